#include "net_tokens.h"

const char* const NetTokenNames[NetTokenCount] = {
    "OK",      "SENDAGAIN",   "QUIT",         "CHAT",     "PLAYERID",     "DEAL",            "MELD",
    "UN",      "DISCARD",     "DRAWNEW",      "DRAWPILETOP", "DRAWPILEREST", "UNDOPILE",     "MELDWILDCARD",
    "DISCARDREDTHREE", "PASSDISCARD", "RULES", "NEWGAME", "HANDOVER", "UNKNOWN", "LOADGAME",
};
