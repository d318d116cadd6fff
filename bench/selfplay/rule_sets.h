// Rule sets and levels by name, as the self-play command line and the
// position fuzzer write them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/game_state.h"

namespace SelfPlay {

// Parses a rule set: a preset name ("default", "two", "strict", "loose"),
// optionally followed by ",Field=value" pairs naming any of the thirteen
// fields (booleans 0/1/true/false). Returns false with a message on error.
bool ParseRules(const std::string& text, TRuleSettings& rules, std::string& error);
std::vector<std::string> RulePresetNames();
// The default rules with one of the thirteen fields turned the other way, one
// rule set per field (as ParseRules reads them).
std::vector<std::string> RuleToggleNames();
// Fixed combinations of two to four of those toggles, for the rules that
// only show together (as ParseRules reads them).
std::vector<std::string> RuleComboNames();
// The rules with each of the thirteen fields turned the other way with the
// given chance in percent, chosen by pick (0 .. n-1); as ParseRules reads them.
std::string RandomRuleToggles(const std::function<int(int)>& pick, int percent);
bool ParseLevel(const std::string& text, TComputerLevel& level);
const char* LevelName(TComputerLevel level);

} // namespace SelfPlay
