/*
 * Turns one received frame into a TGameCommand. The name comes first, and the rest is split into
 * fields. Each token's case then checks the field count and the value ranges, and the result is
 * copied to the caller only at the end, so a false return leaves the caller's command untouched.
 * PrintableFrame renders frames for the refusal warnings.
 */
#include "netplay/game_command.h"

#include <vector>

// The payload is taken by value so that the closing FrameEnd can be dropped from the copy. The
// result always holds at least one field: an empty payload gives one empty field, and "a" followed
// by a separator gives "a" and "".
std::vector<std::string> SplitFields(std::string payload)
{
    std::vector<std::string> fields;
    if (!payload.empty() && payload.back() == FrameEnd)
        payload.pop_back();
    std::string cur;
    for (char c : payload) {
        if (c == FieldSeparator) {
            fields.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    fields.push_back(cur);
    return fields;
}

bool ParseNumber(const std::string& s, int lo, int hi, int& value)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
        negative = s[i] == '-';
        ++i;
    }
    // A lone sign, an empty string and more than nine digits all fail. Nine digits keep v below
    // 10^9, so it fits an int before the range check. Example: "+007" within [0, 10] gives 7.
    if (i == s.size() || s.size() - i > 9)
        return false;
    long v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        v = v * 10 + (s[i] - '0');
    }
    if (negative)
        v = -v;
    if (v < lo || v > hi)
        return false;
    value = static_cast<int>(v);
    return true;
}

namespace {

// Each character after the starter names a slot by its code minus 32, so '!' is slot 1. Every slot
// must lie in [0, MaxPileCards) and may occur only once.
bool ParseDeal(const std::string& deal, std::string& reason)
{
    if (deal.size() != DealTextLength) {
        reason = "a deal of " + std::to_string(deal.size()) + " characters";
        return false;
    }
    if (deal[0] != '0' && deal[0] != '1') {
        reason = "no starter in the deal";
        return false;
    }
    std::array<bool, MaxPileCards> used{};
    for (std::size_t k = 1; k < deal.size(); ++k) {
        const int slot = static_cast<unsigned char>(deal[k]) - 32;
        if (slot < 0 || slot >= MaxPileCards) {
            reason = "a deal slot out of range";
            return false;
        }
        if (used[static_cast<std::size_t>(slot)]) {
            reason = "a deal slot named twice";
            return false;
        }
        used[static_cast<std::size_t>(slot)] = true;
    }
    return true;
}

// Zero-based fields 1 and 2 take "1" or "2"; every other rule field takes "T" or "F".
bool IsRuleField(const std::string& f, int index)
{
    if (index == 1 || index == 2)
        return f == "1" || f == "2";
    return f == "T" || f == "F";
}

} // namespace

bool ParseGameCommand(const std::string& frame, TGameCommand& command, std::string& reason)
{
    TGameCommand c;
    std::string rest = frame;
    c.Name = NextToken(rest);
    c.Token = TokenIndex(c.Name);
    const std::vector<std::string> f = SplitFields(rest);
    // A frame closed right after its name has no payload at all.
    const bool bare = rest.empty();
    // An n of zero accepts no payload at all or a single empty field. Any other n needs a payload
    // that splits into exactly n fields.
    auto fields = [&](std::size_t n) {
        if (n == 0 ? (bare || (f.size() == 1 && f[0].empty())) : (!bare && f.size() == n))
            return true;
        reason = "expected " + std::to_string(n) + " fields";
        return false;
    };
    auto cardId = [&](const std::string& s, int& id) {
        if (ParseNumber(s, 1, JokerId, id))
            return true;
        reason = "a card id out of range";
        return false;
    };

    switch (c.Token) {
    case ntOK:
    case ntSendAgain:
    case ntQuit:
    // An unknown token still parses, with no fields read, so the dispatcher gives its own warning
    // for it.
    case ntUnknown:
        break;
    case ntChat:
        if (!fields(1))
            return false;
        c.Text = f[0];
        if (c.Text.size() > 255) {
            reason = "a chat line too long";
            return false;
        }
        break;
    case ntPlayerId:
        if (!fields(3))
            return false;
        c.Text = f[0];
        c.Version = f[2];
        if (c.Text.empty() || c.Text.size() > 255) {
            reason = "no valid nickname";
            return false;
        }
        break;
    case ntDeal:
        if (!fields(1) || !ParseDeal(f[0], reason))
            return false;
        c.Deal = f[0];
        break;
    case ntMeld:
    case ntDiscard:
    case ntDiscardRedThree:
        if (!fields(1) || !cardId(f[0], c.Id))
            return false;
        break;
    case ntUn:
        if (!fields(1))
            return false;
        // The field needs exactly two characters, which DecodeCardByte turns into the id and the
        // column, and the id may not be higher than JokerId.
        if (f[0].size() != 2 || !DecodeCardByte(f[0], c.Id, c.Column) || c.Id > JokerId) {
            reason = "a card or column out of range";
            return false;
        }
        break;
    case ntMeldWildcard:
        if (!fields(2) || !cardId(f[0], c.Id))
            return false;
        if (!ParseNumber(f[1], 0, RankColumns - 1, c.Column)) {
            reason = "a column out of range";
            return false;
        }
        break;
    case ntDrawNew:
    case ntDrawPileTop:
    case ntDrawPileRest:
    case ntUndoPile:
    case ntPassDiscard:
    case ntNewGame:
    case ntHandOver:
        if (!fields(0))
            return false;
        break;
    case ntRules:
        if (!fields(RuleFieldCount))
            return false;
        for (int i = 0; i < RuleFieldCount; ++i) {
            if (!IsRuleField(f[static_cast<std::size_t>(i)], i)) {
                reason = "rule " + std::to_string(i + 1) + " is no rule value";
                return false;
            }
            c.Rules[static_cast<std::size_t>(i)] = f[static_cast<std::size_t>(i)];
        }
        break;
    // The payload is kept as received, minus its FrameEnd; none of its fields are checked here.
    case ntLoadGame:
        c.Payload = rest;
        if (!c.Payload.empty() && c.Payload.back() == FrameEnd)
            c.Payload.pop_back();
        break;
    }
    command = c;
    return true;
}

std::string PrintableFrame(const std::string& frame)
{
    constexpr std::size_t MaxShown = 80;
    std::string out;
    for (std::size_t i = 0; i < frame.size() && i < MaxShown; ++i) {
        const unsigned char b = static_cast<unsigned char>(frame[i]);
        if (frame[i] == FieldSeparator || frame[i] == FrameEnd)
            out += '|';
        else if (b < 32 || b > 126)
            out += '?';
        else
            out += frame[i];
    }
    if (frame.size() > MaxShown)
        out += "...";
    return out;
}
