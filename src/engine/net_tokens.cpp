/*
 * Turns game commands into text frames and back. A frame is a token name, the 0xFE separator, a
 * payload and 0xFF, and NextToken cuts fields off the front of a received text so that TokenIndex
 * can map the first field back to a TNetToken. Cards travel either as one character, offset by 32
 * with 64 added for deck 1, or as an id character paired with a small number. BuildFrame and
 * TokenIndex both index the name table by the enum value, so the table must keep the enum's order.
 */
#include "net_tokens.h"

#include "cards.h"

// Entry i is the name of token i, so a name out of order would send and read a different command.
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

void EncodeCard(const TCard& card, std::string& s)
{
    // Example: Id 5 in deck 1 gives 32 + 5 + 64 = 101, and in deck 0 it gives 37; only the lowest
    // bit of Deck is kept.
    s += static_cast<char>(32 + card.Id + 64 * (card.Deck & 1));
}

bool DecodeCardChar(char c, TCard& card)
{
    const int v = static_cast<unsigned char>(c) - 32;
    if (v < 0)
        return false;
    // Clearing bit 64 gets the id back whatever the deck: character 101 gives v = 69, and 69 with
    // bit 64 cleared is 5.
    const int id = v & ~64;
    if (id < 1 || id > 55)
        return false;
    TCard out;
    out.Id = static_cast<std::uint8_t>(id);
    out.Deck = (v & 64) ? 1 : 0;
    // Ids above JokerId get rank 0 and 0 points.
    out.Rank = static_cast<std::uint8_t>(id <= JokerId ? RankOf(id) : 0);
    out.Points = id <= JokerId ? CardPoints(id) : 0;
    card = out;
    return true;
}

bool DecodeCardByte(const std::string& s, int& id, int& b)
{
    if (s.size() < 2)
        return false;
    const int i = static_cast<unsigned char>(s[0]) - 32;
    const int n = static_cast<unsigned char>(s[1]) - 32;
    if (i < 1 || i > 55 || n < 0 || n > 13)
        return false;
    id = i;
    b = n;
    return true;
}

std::string NextToken(std::string& s)
{
    // Either byte ends a field. With neither present, the whole remaining text is the field and s
    // is left empty.
    const std::size_t p = s.find_first_of(std::string{FieldSeparator, FrameEnd});
    if (p == std::string::npos) {
        std::string all;
        all.swap(s);
        return all;
    }
    std::string token = s.substr(0, p);
    // The separator goes with the field, so the next call starts at the following field.
    s.erase(0, p + 1);
    return token;
}

TNetToken TokenIndex(const std::string& s)
{
    for (int i = 0; i < NetTokenCount; ++i)
        if (s == NetTokenNames[i])
            return static_cast<TNetToken>(i);
    return ntUnknown;
}

std::string BuildFrame(TNetToken token, const std::string& payload)
{
    std::string frame = NetTokenNames[token];
    frame += FieldSeparator;
    frame += payload;
    frame += FrameEnd;
    return frame;
}
