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
