-- Lobby rules a standard XMPP server lacks:
--  * one login per account at a time (a second one is refused with <conflict/>);
--  * nicknames of at most veltora_max_nickname_length characters at sign-up;
--  * only clients of the games in veltora_games: the client names its game
--    identifier as the start of its resource, "<game>/<anything>".
local jid_util = require "util.jid";

local max_length = module:get_option_number("veltora_max_nickname_length", 16);
local games = module:get_option_set("veltora_games", { "Veltora501" });

local function char_count(text)
	local _, count = text:gsub("[^\128-\191]", "");
	return count;
end

module:hook("user-registering", function (event)
	local name = jid_util.unescape(event.username) or event.username;
	if char_count(name) > max_length then
		event.allowed = false;
		event.error = { type = "modify", condition = "not-acceptable",
			text = ("Nicknames have at most %d characters"):format(max_length) };
	end
end);

module:hook("pre-resource-bind", function (event)
	local session, resource = event.session, event.resource or "";
	local game = resource:match("^(.-)/");
	if not game or not games:contains(game) then
		event.error = { type = "cancel", condition = "not-allowed", text = "Unknown client version" };
		return false;
	end
	local user = prosody.hosts[session.host].sessions[session.username];
	if user and next(user.sessions) ~= nil then
		event.error = { type = "cancel", condition = "conflict", text = "This user is already logged in" };
		return false;
	end
end);
