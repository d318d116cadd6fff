#include "net_tokens.h"

#include "cards.h"

const char* const NetTokenNames[NetTokenCount] = {
    "OK",      "SENDAGAIN",   "QUIT",         "CHAT",     "PLAYERID",     "DEAL",            "MELD",
    "UN",      "DISCARD",     "DRAWNEW",      "DRAWPILETOP", "DRAWPILEREST", "UNDOPILE",     "MELDWILDCARD",
    "DISCARDREDTHREE", "PASSDISCARD", "RULES", "NEWGAME", "HANDOVER", "UNKNOWN", "LOADGAME",
};

void EncodeCardByte(const TCard& card, std::string& s, int b)
{
    s += static_cast<char>(32 + card.Id);
    s += static_cast<char>(32 + b);
}
