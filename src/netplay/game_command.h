// One received game command, parsed whole: every field read and
// range-checked before anything of it is applied.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/cards.h"
#include "engine/net_tokens.h"

constexpr const char* ProtocolVersion = "501";
constexpr int RuleFieldCount = 13;
constexpr std::size_t DealTextLength = 109;

struct TGameCommand {
    TNetToken Token = ntUnknown;
    std::string Name;        // the token's name as received
    int Id = 0;              // MELD, DISCARD, DISCARDREDTHREE, MELDWILDCARD, UN
    int Column = 0;          // MELDWILDCARD, UN
    std::string Deal;        // DEAL: the starter character and 108 slot characters
    std::string Text;        // CHAT: the line; PLAYERID: the nickname
    std::string Version;     // PLAYERID
    std::array<std::string, RuleFieldCount> Rules;  // RULES
    std::string Payload;     // LOADGAME: the thirteen fields as received
};

// The fields of a payload: split at 0xFE, the closing 0xFF removed.
std::vector<std::string> SplitFields(std::string payload);
// A signed decimal number of at most nine digits within [lo, hi].
bool ParseNumber(const std::string& s, int lo, int hi, int& value);

// Parses one frame (up to and including its 0xFF). False with a reason when
// a field is missing, left over, no decimal number or out of its range; an
// unknown token gives ntUnknown and true (the caller warns once for it).
bool ParseGameCommand(const std::string& frame, TGameCommand& command, std::string& reason);

// A frame shown in a message: separators as "|", other unprintable bytes as
// "?", cut to a readable length.
std::string PrintableFrame(const std::string& frame);
