/*
 * Splits BaseString at each BreakString into StringList, and Join reverses it. Matching ignores
 * ASCII letter case unless CaseSensitive is set. The parts are cut from the original BaseString,
 * so they keep their case. Empty parts are dropped unless AllowEmptyString is set.
 */
#include "storage/brkapart.h"

namespace {

std::string LowerAscii(std::string s)
{
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

} // namespace

void TBrkApart::BreakApart()
{
    StringList.clear();
    // Lowering keeps every length, so positions found in text apply to BaseString.
    const std::string sep = CaseSensitive ? BreakString : LowerAscii(BreakString);
    const std::string text = CaseSensitive ? BaseString : LowerAscii(BaseString);
    std::size_t start = 0;
    while (true) {
        // An empty separator gives the whole text as one part. "a,,b" at "," gives "a","b", or
        // "a","","b" with AllowEmptyString.
        const std::size_t at = sep.empty() ? std::string::npos : text.find(sep, start);
        const std::size_t end = at == std::string::npos ? BaseString.size() : at;
        std::string part = BaseString.substr(start, end - start);
        if (!part.empty() || AllowEmptyString)
            StringList.push_back(std::move(part));
        if (at == std::string::npos)
            break;
        start = at + sep.size();
    }
}

void TBrkApart::Join()
{
    BaseString.clear();
    if (StringList.empty())
        return;
    // The first part is always taken, even when empty.
    BaseString = StringList[0];
    for (std::size_t i = 1; i < StringList.size(); ++i) {
        if (!StringList[i].empty() || AllowEmptyString)
            BaseString += BreakString + StringList[i];
    }
}
