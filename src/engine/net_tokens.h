// Game command tokens in wire order.
#pragma once

#include <cstdint>
#include <string>

enum TNetToken : std::uint8_t {
    ntOK,
    ntSendAgain,
    ntQuit,
    ntChat,
    ntPlayerId,
    ntDeal,
    ntMeld,
    ntUn,
    ntDiscard,
    ntDrawNew,
    ntDrawPileTop,
    ntDrawPileRest,
    ntUndoPile,
    ntMeldWildcard,
    ntDiscardRedThree,
    ntPassDiscard,
    ntRules,
    ntNewGame,
    ntHandOver,
    ntUnknown,
    ntLoadGame,
};

constexpr int NetTokenCount = 21;
extern const char* const NetTokenNames[NetTokenCount];

constexpr char FieldSeparator = '\xFE';
constexpr char FrameEnd = '\xFF';

struct TCard;
// Appends chr(32 + Id) and chr(32 + b): a card without its deck and a small number.
void EncodeCardByte(const TCard& card, std::string& s, int b);

// Card wire characters: chr(32 + Id + 64 * Deck), 33..85 for deck 0 and
// 97..149 for deck 1.
void EncodeCard(const TCard& card, std::string& s);
// Reads one card character; false (card untouched) unless its id lies in
// 1..55. Rank and points come from the id.
bool DecodeCardChar(char c, TCard& card);
// Reads the two characters of EncodeCardByte: an id in 1..55 and a number in
// 0..13; false when either is out of range.
bool DecodeCardByte(const std::string& s, int& id, int& b);

// Cuts the next field off the front of a command text: the characters up to
// the first 0xFE or 0xFF, which is dropped with them.
std::string NextToken(std::string& s);
// The token named exactly (with case) by s; ntUnknown when none is.
TNetToken TokenIndex(const std::string& s);
// The token's name, 0xFE, the payload, 0xFF.
std::string BuildFrame(TNetToken token, const std::string& payload);
