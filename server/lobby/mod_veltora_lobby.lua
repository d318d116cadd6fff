-- Lobby rules a standard XMPP server lacks:
--  * one login per account at a time (a second one is refused with <conflict/>);
--  * at sign-up, nicknames of 1 to veltora_max_nickname_length printable ASCII
--    characters without blank, '#' (it separates the players in a game
--    room's name) or '\' (escaped differently by XMPP implementations);
--  * one sign-up per stream;
--  * only clients of the games in veltora_games: the client names its game
--    identifier as the start of its resource, "<game>/<anything>".
local jid_util = require "util.jid";

local max_length = module:get_option_number("veltora_max_nickname_length", 16);
local games = module:get_option_set("veltora_games", { "Veltora501" });

local function refuse(event, text)
	event.allowed = false;
	event.error = { type = "modify", condition = "not-acceptable", text = text };
end

module:hook("user-registering", function (event)
	local session = event.session;
	if session and session.veltora_signed_up then
		return refuse(event, "One sign-up per connection");
	end
	local name = jid_util.unescape(event.username) or event.username;
	if #name > max_length then
		return refuse(event, ("Nicknames have at most %d characters"):format(max_length));
	end
	if #name == 0 or name:find("[^\33-\126]") or name:find("[#\\]") then
		return refuse(event, "Nicknames hold printable ASCII characters other than blank, '#' and '\\'");
	end
end);

module:hook("user-registered", function (event)
	if event.session then event.session.veltora_signed_up = true; end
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
