// Splits a text at a separator into a list of parts and joins a list back.
#pragma once

#include <string>
#include <vector>

class TBrkApart {
public:
    bool AllowEmptyString = false;
    std::string BaseString;
    std::string BreakString;
    bool CaseSensitive = false;
    std::vector<std::string> StringList;

    // BaseString split at every BreakString into StringList.
    void BreakApart();
    // StringList joined with BreakString into BaseString.
    void Join();
};
