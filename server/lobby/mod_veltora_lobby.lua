-- Lobby rules a standard XMPP server lacks:
--  * one login per account at a time (a second one is refused with <conflict/>);
--  * at sign-up, nicknames of 1 to veltora_max_nickname_length printable ASCII
--    characters without blank, '#' (it separates the players in a game
--    room's name) or '\' (escaped differently by XMPP implementations);
--  * one sign-up per stream;
--  * only clients of the games in veltora_games: the client names its game
--    identifier as the start of its resource, "<game>/<anything>";
--  * a message's text is its one <body/>: a message with several bodies (in
--    any namespace or language) or with elements inside its body is refused,
--    since XMPP libraries differ in which body they read;
--  * message lengths: a line to a room (chat) or to a player (a private
--    command, a whole game at most) has a cap in characters;
--  * invitations ("INVITE_REQUEST" commands) per sender account and period.
local jid_util = require "util.jid";
local st = require "util.stanza";
local create_throttle = require "util.throttle".create;
local new_cache = require "util.cache".new;
local rules = module:require "veltora_rules";

local max_length = module:get_option_number("veltora_max_nickname_length", rules.max_nickname_length);
local games = module:get_option_set("veltora_games", { "Veltora501" });
local max_chat_length = module:get_option_number("veltora_max_chat_length", 1024);
local max_command_length = module:get_option_number("veltora_max_command_length", 16384);
local invitations_max = module:get_option_number("veltora_invitations_max", 10);
local invitations_period = module:get_option_number("veltora_invitations_period", 300);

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
	local problem = rules.nickname_problem(name, max_length);
	if problem then
		return refuse(event, problem);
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

-- A program byte is one character on the wire (control bytes as U+E000..
-- U+E01F), so characters count as the program's bytes.
local function characters(text)
	return utf8.len(text) or #text;
end

-- The receiving program trims blanks and control bytes (DEL too) before it
-- reads a command's name.
local function is_invitation(body)
	local i = 1;
	while true do
		local c = body:byte(i);
		if c == nil then return false; end
		if c <= 32 or c == 127 then
			i = i + 1;
		elseif c == 0xEE and body:byte(i + 1) == 0x80 and (body:byte(i + 2) or 0) >= 0x80
			and (body:byte(i + 2) or 0) <= 0x9F then
			i = i + 3;
		else
			break;
		end
	end
	return body:sub(i, i + #"INVITE_REQUEST" - 1) == "INVITE_REQUEST";
end

local invitations = new_cache(10000);

local function refuse_message(event, condition, text)
	event.origin.send(st.error_reply(event.stanza, "modify", condition, text));
	return true;
end

-- The one body of a message, as the program reads it: false when the
-- message has several, or one with elements inside; nil when it has none.
local function the_body(stanza)
	local body;
	for _, tag in ipairs(stanza.tags) do
		if tag.name == "body" then
			if body or #tag.tags > 0 then return false; end
			body = tag;
		end
	end
	return body and body:get_text();
end

local function check_message(event)
	local stanza = event.stanza;
	local body = the_body(stanza);
	if body == false then
		return refuse_message(event, "not-acceptable", "A message has at most one body, of text only");
	end
	if not body then return; end
	local to_player = jid_util.host(stanza.attr.to) == module.host;
	local cap = to_player and max_command_length or max_chat_length;
	if characters(body) > cap then
		return refuse_message(event, "not-acceptable", ("Messages have at most %d characters"):format(cap));
	end
	if to_player and is_invitation(body) then
		local sender = jid_util.bare(stanza.attr.from or "") or event.origin.username;
		local throttle = invitations:get(sender);
		if not throttle then
			throttle = create_throttle(invitations_max, invitations_period);
			invitations:set(sender, throttle);
		end
		if not throttle:poll(1) then
			return refuse_message(event, "policy-violation", "Too many invitations; try again later");
		end
	end
end
for _, kind in ipairs({ "/bare", "/full", "/host" }) do
	module:hook("pre-message"..kind, check_message, 10);
end
