-- Room rules of the lobby, loaded on the multi-user-chat component:
--  * a room nickname must name the occupant's own account, so nobody can
--    appear or chat under someone else's name;
--  * a game room ("Veltora#<nick>#<nick>#") is open only to the players it
--    names, from its creation on.
-- Room addresses are "<game>.<name>" with every byte other than a-z, 0-9,
-- '-' and '_' written as '=' and two hex digits; a nickname's account is its
-- bytes as Latin-1 (control bytes as U+E000..U+E01F), escaped as in XEP-0106.
local st = require "util.stanza";
local jid_util = require "util.jid";
local nodeprep = require "util.encodings".stringprep.nodeprep;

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

-- The room name behind a room address, or nil.
local function room_name(room_jid)
	local node = jid_util.node(room_jid);
	local escaped = node and node:match("^[^.]*%.(.*)$");
	if not escaped then return nil; end
	return (escaped:gsub("=(%x%x)", function (hex) return string.char(tonumber(hex, 16)); end));
end

local function game_room_players(name)
	local players = {};
	for part in name:sub(#game_room_prefix):gmatch("#([^#]+)") do
		players[#players + 1] = part;
	end
	return players;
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
	if name and name:sub(1, #game_room_prefix) == game_room_prefix then
		for _, player in ipairs(game_room_players(name)) do
			if account_of(player) == account then return; end
		end
		return refuse(event, "This game room is open only to its two players");
	end
end

-- Before the room exists: a refused creator leaves no room behind.
module:hook("muc-room-pre-create", function (event)
	return check(event, event.stanza.attr.to);
end, 50);

module:hook("muc-occupant-pre-join", function (event)
	return check(event, event.occupant.nick);
end, 50);

module:hook("muc-occupant-pre-change", function (event)
	return check(event, event.dest_occupant.nick);
end, 50);
