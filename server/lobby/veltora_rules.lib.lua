-- Rules both lobby modules apply (module:require "veltora_rules").
local rules = {};

-- A nickname the lobby signs up: 1 to max_length printable ASCII characters
-- other than blank, '#' (it separates the players in a game room's name) and
-- '\' (escaped differently by XMPP implementations). The program applies the
-- same rule (IsValidNickname).
rules.max_nickname_length = 16;

function rules.nickname_problem(name, max_length)
	max_length = max_length or rules.max_nickname_length;
	if #name > max_length then
		return ("Nicknames have at most %d characters"):format(max_length);
	end
	if #name == 0 or name:find("[^\33-\126]") or name:find("[#\\]") then
		return "Nicknames hold printable ASCII characters other than blank, '#' and '\\'";
	end
end

function rules.valid_nickname(name, max_length)
	return rules.nickname_problem(name, max_length) == nil;
end

return rules;
