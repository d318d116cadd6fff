-- Room rules of the lobby, loaded on the multi-user-chat component:
--  * a room nickname must name the occupant's own account, so nobody can
--    appear or chat under someone else's name;
--  * a game room ("Veltora#<nick>#<nick>#", two players) is open only to
--    the players it names, from its creation on; both names are nicknames
--    the sign-up accepts and the other player's account exists, since every
--    player's list shows the two names; it is never persistent and goes when
--    its last player leaves; the server sets it up, and its players change
--    neither its configuration nor its subject; any other name that reads
--    as a game (one holding "Veltora#" in any case) is refused;
--  * every other room is a lobby room and belongs to the server: its creator
--    gets no affiliation, the server sets its configuration, and no player
--    changes affiliations or configuration there; it is kept on disk, so a
--    name too long for the file that keeps it is refused;
--  * limits: rooms one session sits in, rooms an account creates, and room
--    messages per session.
-- Room addresses are "<game>.<name>" with every byte other than a-z, 0-9,
-- '-' and '_' written as '=' and two hex digits, and in no other spelling (a
-- raw '#', a needless "=65" for 'e'): one name, one address; a nickname's
-- account is its bytes as Latin-1 (control bytes as U+E000..U+E01F), escaped
-- as in XEP-0106.
local st = require "util.stanza";
local jid_util = require "util.jid";
local nodeprep = require "util.encodings".stringprep.nodeprep;
local create_throttle = require "util.throttle".create;
local new_cache = require "util.cache".new;
local usermanager = require "core.usermanager";
local um_is_admin = usermanager.is_admin;
local rules = module:require "veltora_rules";
local path_encode = require "util.datamanager".path_encode;

local max_rooms_per_session = module:get_option_number("veltora_max_rooms_per_session", 10);
local creations_max = module:get_option_number("veltora_room_creations_max", 20);
local creations_period = module:get_option_number("veltora_room_creations_period", 600);
local messages_max = module:get_option_number("veltora_room_messages_max", 20);
local messages_period = module:get_option_number("veltora_room_messages_period", 10);

local game_room_prefix = "Veltora#";

local function utf8_of_bytes(bytes)
	return (bytes:gsub("[%z\1-\31\128-\255]", function (c)
		local b = c:byte();
		if b < 32 then
			local cp = 0xE000 + b;
			return string.char(0xE0 + (cp >> 12), 0x80 + ((cp >> 6) & 0x3F), 0x80 + (cp & 0x3F));
		end
		return string.char(0xC0 + (b >> 6), 0x80 + (b & 0x3F));
	end));
end

local function account_of(nickname_bytes)
	return nodeprep(jid_util.escape(utf8_of_bytes(nickname_bytes)));
end

local function escape_part(part)
	return (part:gsub("[^a-z0-9_%-]", function (c) return ("=%02x"):format(c:byte()); end));
end

local function unescape_part(part)
	return (part:gsub("=(%x%x)", function (hex) return string.char(tonumber(hex, 16)); end));
end

-- The room name behind a room address in the clients' own spelling, or nil.
local function room_name(room_jid)
	local node = jid_util.node(room_jid);
	local game, escaped = (node or ""):match("^([^.]*)%.(.*)$");
	if not escaped then return nil; end
	local name = unescape_part(escaped);
	if escape_part(unescape_part(game)) ~= game or escape_part(name) ~= escaped then return nil; end
	return name;
end

-- A name that holds "Veltora#", in any case, reads as a game.
local function reads_as_game(name)
	return name:lower():find(game_room_prefix:lower(), 1, true) ~= nil;
end

-- The two players of a well-formed game room name, or nil.
local function game_room_players(name)
	local first, second = name:match("^Veltora#([^#]+)#([^#]+)#$");
	if not first then return nil; end
	return { first, second };
end

-- Room nicknames are UTF-8 on the wire; back to the program's bytes.
local function bytes_of_utf8(text)
	local ok, out = pcall(function ()
		local bytes = {};
		for _, cp in utf8.codes(text) do
			if cp < 0x100 then bytes[#bytes + 1] = string.char(cp);
			elseif cp >= 0xE000 and cp < 0xE020 then bytes[#bytes + 1] = string.char(cp - 0xE000);
			else return nil; end
		end
		return table.concat(bytes);
	end);
	return ok and out or nil;
end

local function refuse(event, text)
	event.origin.send(st.error_reply(event.stanza, "auth", "forbidden", text, event.room.jid));
	return true;
end

local function check(event, occupant_jid)
	local account = jid_util.node(event.stanza.attr.from);
	if not account then return refuse(event, "Only lobby accounts may enter rooms"); end
	local nick = bytes_of_utf8(jid_util.resource(occupant_jid) or "");
	if not nick or account_of(nick) ~= account then
		return refuse(event, "Your room nickname must be your own name");
	end
	local name = room_name(event.room.jid);
	if not name then
		return refuse(event, "A room's address is <game>.<name>, every byte but a-z, 0-9, '-' and '_' as =XX");
	end
	if reads_as_game(name) then
		local players = game_room_players(name);
		if not players or not rules.valid_nickname(players[1]) or not rules.valid_nickname(players[2])
			or account_of(players[1]) == account_of(players[2]) then
			return refuse(event, "A game room is named Veltora#<player>#<player>#");
		end
		local own = account_of(players[1]) == account and 1 or account_of(players[2]) == account and 2;
		if not own then
			return refuse(event, "This game room is open only to its two players");
		end
		local partner = account_of(players[3 - own]);
		if not (partner and usermanager.user_exists(partner, jid_util.host(event.stanza.attr.from))) then
			return refuse(event, "A game room names two players of this lobby");
		end
	end
end

-- A kept room lives in files named after its address (escaped, plus
-- ".dat~" while written), and a file name holds at most 255 bytes.
local function keepable(room_jid)
	local node = jid_util.node(room_jid);
	return node ~= nil and #path_encode(node) + #".dat~" <= 255;
end

local function is_lobby_room(room)
	local name = room_name(room.jid);
	return name ~= nil and not reads_as_game(name);
end

local function is_game_room(room)
	local name = room_name(room.jid);
	return name ~= nil and reads_as_game(name);
end

local function throttled(cache, key, max, period)
	local throttle = cache:get(key);
	if not throttle then
		throttle = create_throttle(max, period);
		cache:set(key, throttle);
	end
	return not throttle:poll(1);
end

local creations = new_cache(1000);
local messages = new_cache(10000);

local function rooms_of(real_jid)
	local count = 0;
	for room in prosody.hosts[module.host].modules.muc.live_rooms() do
		if room:get_occupant_jid(real_jid) then count = count + 1; end
	end
	return count;
end

-- Before the room exists: a refused creator leaves no room behind.
module:hook("muc-room-pre-create", function (event)
	if check(event, event.stanza.attr.to) then return true; end
	if is_lobby_room(event.room) and not keepable(event.room.jid) then
		event.origin.send(st.error_reply(event.stanza, "modify", "not-acceptable",
			"This room name is too long to keep", event.room.jid));
		return true;
	end
	local account = jid_util.bare(event.stanza.attr.from);
	if throttled(creations, account, creations_max, creations_period) then
		event.origin.send(st.error_reply(event.stanza, "wait", "resource-constraint",
			"Too many new rooms; try again later", event.room.jid));
		return true;
	end
end, 50);

-- A room's presences to a player online here go straight to the session:
-- what the router would do for them, without its events. A lobby room sends
-- the square of its occupant count in presences while it fills, mostly one
-- presence to every occupant in turn: it is written out once, and only its
-- addressee changes.
local full_sessions = prosody.full_sessions;
local xml_escape = st.xml_escape;
local addressee = "\1to\1";
local last = { stanza = nil, kind = nil, tags = 0, head = "", tail = "" };

local function serialized(stanza, to)
	local kind, tags = stanza.attr.type, #stanza.tags;
	if last.stanza ~= stanza or last.kind ~= kind or last.tags ~= tags then
		stanza.attr.to = addressee;
		local text = tostring(stanza);
		stanza.attr.to = to;
		local at = text:find(addressee, 1, true);
		last.stanza, last.kind, last.tags = stanza, kind, tags;
		last.head, last.tail = text:sub(1, at - 1), text:sub(at + #addressee);
	end
	return last.head..xml_escape(to)..last.tail;
end

local function route_stanza(room, stanza) -- luacheck: ignore 212
	local kind = stanza.attr.type;
	if stanza.name == "presence" and (kind == nil or kind == "unavailable") then
		local to = stanza.attr.to;
		local session = full_sessions[to];
		if session and session.filter and session.rawsend then
			local out = session.filter("stanzas/out", stanza);
			if out then
				session.rawsend(out == stanza and serialized(stanza, to) or out);
			end
			return;
		end
	end
	last.stanza = nil;
	module:send(stanza);
end

module:hook("muc-room-restored", function (event)
	event.room.route_stanza = route_stanza;
end, 10);

-- The settings every player's list relies on.
local function set_up(room)
	room:set_public(true);
	room:set_members_only(false);
	room:set_moderated(false);
	room:set_whois("anyone");
	room:set_historylength(0);
end

-- After the core made the creator owner: a game room lives only while a
-- player is in it, a lobby room is the server's.
module:hook("muc-room-pre-create", function (event)
	local room = event.room;
	room.route_stanza = route_stanza;
	if is_game_room(room) then
		set_up(room);
		room:set_persistent(false);
		return;
	end
	if not is_lobby_room(room) then return; end
	room:set_affiliation(true, jid_util.bare(event.stanza.attr.from), "none");
	set_up(room);
	room:set_persistent(true);
end, -2);

-- Game rooms and rooms of other spellings kept from before these rules are
-- deleted, not restored; so is a lobby room whose files could not be written.
module:hook("muc-room-pre-restore", function (event)
	local name = room_name(event.jid);
	if name and not reads_as_game(name) and keepable(event.jid) then return; end
	local node = jid_util.node(event.jid);
	module:open_store("persistent", "map"):set(nil, event.jid, nil);
	if keepable(event.jid) then
		module:open_store("config"):set(node, nil);
		module:open_store("state"):set(node, nil);
	end
	module:log("info", "Deleted the kept room %s", event.jid);
	return false;
end);

-- Lobby rooms kept from before this rule lose their players' affiliations.
module:hook("muc-room-restored", function (event)
	local room = event.room;
	if not is_lobby_room(room) then return; end
	for jid in pairs(room._affiliations) do
		room:set_affiliation(true, jid, "none");
	end
end);

module:hook("muc-pre-set-affiliation", function (event)
	if event.actor and is_lobby_room(event.room) and not um_is_admin(event.actor, module.host) then
		event.allowed = false;
		event.error = { type = "auth", condition = "forbidden" };
	end
end);

-- Configuration, destruction and affiliation lists of a lobby room are not
-- for players.
local function refuse_admin_query(event)
	local stanza = event.stanza;
	local room = prosody.hosts[module.host].modules.muc.get_room_from_jid(jid_util.bare(stanza.attr.to));
	if room and is_lobby_room(room) and not um_is_admin(stanza.attr.from, module.host) then
		event.origin.send(st.error_reply(stanza, "auth", "forbidden", "Lobby rooms belong to the server"));
		return true;
	end
end
for _, name in ipairs({ "muc#owner", "muc#admin" }) do
	module:hook("iq-set/bare/http://jabber.org/protocol/"..name..":query", refuse_admin_query, 10);
	module:hook("iq-get/bare/http://jabber.org/protocol/"..name..":query", refuse_admin_query, 10);
end

-- The room list shows a game room from its start (prosody lists the rooms
-- it has saved, and a game room is never saved to disk).
module:hook("muc-room-created", function (event)
	if is_game_room(event.room) then event.room:save(); end
end);

-- A game room's configuration is the server's: a form its owner submits
-- (the program asks for what the server set already; an older one asked to
-- keep the room) is answered and changes nothing.
module:hook("iq-set/bare/http://jabber.org/protocol/muc#owner:query", function (event)
	local stanza = event.stanza;
	local room = prosody.hosts[module.host].modules.muc.get_room_from_jid(jid_util.bare(stanza.attr.to));
	local query = stanza.tags[1];
	local form = query and query.tags[1];
	if room and is_game_room(room) and form and form.name == "x" and form.attr.xmlns == "jabber:x:data"
		and not um_is_admin(stanza.attr.from, module.host) then
		event.origin.send(st.reply(stanza));
		return true;
	end
end, 10);

-- Nor do its players set a game room's subject.
module:hook("muc-occupant-groupchat", function (event)
	local stanza = event.stanza;
	if is_game_room(event.room) and stanza:get_child("subject") and not stanza:get_child("body")
		and not stanza:get_child("thread") then
		event.origin.send(st.error_reply(stanza, "auth", "forbidden", "A game room has no subject", event.room.jid));
		return true;
	end
end, 60);

module:hook("muc-occupant-pre-join", function (event)
	if check(event, event.occupant.nick) then return true; end
	local from = event.stanza.attr.from;
	if rooms_of(from) >= max_rooms_per_session then
		event.origin.send(st.error_reply(event.stanza, "wait", "resource-constraint",
			"You are in too many rooms", event.room.jid));
		return true;
	end
end, 50);

module:hook("muc-occupant-groupchat", function (event)
	if throttled(messages, event.stanza.attr.from, messages_max, messages_period) then
		event.origin.send(st.error_reply(event.stanza, "wait", "policy-violation",
			"Too many messages; slow down", event.room.jid));
		return true;
	end
end, 50);

module:hook("muc-occupant-pre-change", function (event)
	return check(event, event.dest_occupant.nick);
end, 50);
