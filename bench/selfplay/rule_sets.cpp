/*
 * Turns rule texts into TRuleSettings and lists the rule texts the self-play runs use. A text is a
 * comma-separated list: an optional preset name first, then name=value overrides looked up by name
 * in the field table. Flags take 1, true or T and 0, false or F; the two number fields take only 1
 * or 2. The same table builds one-toggle texts that move each field off its default, and
 * RandomRuleToggles draws from those. Level names convert both ways.
 */
#include "rule_sets.h"

#include <sstream>

namespace SelfPlay {

namespace {

// Each entry sets exactly one of Flag and Number; ParseRules and RuleToggleNames pick the branch
// by whether Flag is null.
struct TRuleField {
    const char* Name;
    bool TRuleSettings::*Flag;
    std::int32_t TRuleSettings::*Number;
};

const TRuleField RuleFields[] = {
    {"CanastaRequired", &TRuleSettings::CanastaRequired, nullptr},
    {"NumberOfCanastas", nullptr, &TRuleSettings::NumberOfCanastas},
    {"NumberOfCards", nullptr, &TRuleSettings::NumberOfCards},
    {"AddToCanasta", &TRuleSettings::AddToCanasta, nullptr},
    {"TopCardCounts", &TRuleSettings::TopCardCounts, nullptr},
    {"InitialBlock", &TRuleSettings::InitialBlock, nullptr},
    {"InitialBlockForBoth", &TRuleSettings::InitialBlockForBoth, nullptr},
    {"NaturalPair", &TRuleSettings::NaturalPair, nullptr},
    {"AddExistingMeld", &TRuleSettings::AddExistingMeld, nullptr},
    {"DrawExtra", &TRuleSettings::DrawExtra, nullptr},
    {"ThreeBlock", &TRuleSettings::ThreeBlock, nullptr},
    {"BonusCounts", &TRuleSettings::BonusCounts, nullptr},
    {"WildcardCanasta", &TRuleSettings::WildcardCanasta, nullptr},
};

// An unknown name also returns default settings, so found is the only way to tell it from
// "default".
TRuleSettings Preset(const std::string& name, bool& found)
{
    TRuleSettings r;
    found = true;
    if (name == "default") {
    } else if (name == "two") {
        r.NumberOfCanastas = 2;
        r.NumberOfCards = 2;
    } else if (name == "strict") {
        r.CanastaRequired = true;
        r.TopCardCounts = false;
        r.AddExistingMeld = true;
        r.AddToCanasta = false;
        r.ThreeBlock = true;
    } else if (name == "loose") {
        r.InitialBlock = false;
        r.InitialBlockForBoth = false;
        r.NaturalPair = false;
        r.DrawExtra = false;
        r.BonusCounts = true;
        r.WildcardCanasta = false;
    } else {
        found = false;
    }
    return r;
}

// getline drops a trailing empty piece but keeps inner and leading ones: "a," gives {"a"}, ",a"
// gives {"", "a"}, and empty text gives no parts.
std::vector<std::string> Split(const std::string& s, char sep)
{
    std::vector<std::string> out;
    std::string cur;
    std::istringstream in(s);
    while (std::getline(in, cur, sep))
        out.push_back(cur);
    return out;
}

} // namespace

bool ParseRules(const std::string& text, TRuleSettings& rules, std::string& error)
{
    const std::vector<std::string> parts = Split(text, ',');
    std::size_t first = 0;
    bool found = false;
    // Empty text counts as "default". If the first part is no preset, the loop starts at it
    // instead, so "NumberOfCards=2" alone still parses.
    rules = Preset(parts.empty() ? "default" : parts[0], found);
    if (found)
        first = 1;
    else
        rules = TRuleSettings{};
    // Overrides apply left to right, so a later one wins: "two,NumberOfCards=1" ends with
    // NumberOfCards 1.
    for (std::size_t i = first; i < parts.size(); ++i) {
        const std::string& p = parts[i];
        const auto eq = p.find('=');
        if (eq == std::string::npos) {
            // On any error return, rules keeps the preset and every override applied before the
            // failing part.
            error = "unknown rule preset or field \"" + p + "\"";
            return false;
        }
        const std::string name = p.substr(0, eq);
        const std::string value = p.substr(eq + 1);
        const TRuleField* field = nullptr;
        for (const TRuleField& f : RuleFields)
            if (name == f.Name)
                field = &f;
        if (!field) {
            error = "unknown rule field \"" + name + "\"";
            return false;
        }
        if (field->Flag) {
            if (value == "1" || value == "true" || value == "T")
                rules.*(field->Flag) = true;
            else if (value == "0" || value == "false" || value == "F")
                rules.*(field->Flag) = false;
            else {
                error = "rule " + name + " takes 0 or 1";
                return false;
            }
        } else {
            // Number fields accept only the exact strings "1" and "2"; anything else, such as
            // "02", is an error.
            if (value != "1" && value != "2") {
                error = "rule " + name + " takes 1 or 2";
                return false;
            }
            rules.*(field->Number) = value == "2" ? 2 : 1;
        }
    }
    return true;
}

std::vector<std::string> RulePresetNames()
{
    return {"default", "two", "strict", "loose"};
}

std::vector<std::string> RuleToggleNames()
{
    // Each toggle flips its field from the default: a flag that defaults to true gets "=0", a
    // number that defaults to 2 gets "=1", and any other number gets "=2".
    const TRuleSettings d;
    std::vector<std::string> names;
    for (const TRuleField& f : RuleFields)
        names.push_back(std::string("default,") + f.Name + "=" +
                        (f.Flag ? (d.*(f.Flag) ? "0" : "1") : (d.*(f.Number) == 2 ? "1" : "2")));
    return names;
}

std::vector<std::string> RuleComboNames()
{
    // Every toggle at least once; rules that meet in one decision together.
    return {
        "default,ThreeBlock=1,NumberOfCanastas=2",
        "default,AddExistingMeld=1,ThreeBlock=1",
        "default,NaturalPair=0,AddExistingMeld=1",
        "default,CanastaRequired=1,NumberOfCanastas=2",
        "default,TopCardCounts=0,BonusCounts=1",
        "default,AddToCanasta=0,AddExistingMeld=1",
        "default,NumberOfCards=2,DrawExtra=0",
        "default,InitialBlock=0,NaturalPair=0",
        "default,InitialBlockForBoth=0,TopCardCounts=0,ThreeBlock=1",
        "default,WildcardCanasta=0,BonusCounts=1,NumberOfCanastas=2",
        "default,CanastaRequired=1,AddExistingMeld=1,TopCardCounts=0",
        "default,NaturalPair=0,InitialBlock=0,DrawExtra=0,BonusCounts=1",
        "default,ThreeBlock=1,AddToCanasta=0,NumberOfCanastas=2,NumberOfCards=2",
        "default,AddExistingMeld=1,NaturalPair=0,ThreeBlock=1,WildcardCanasta=0",
        "default,WildcardCanasta=0,NumberOfCards=2",
        "default,DrawExtra=0,ThreeBlock=1",
        "default,InitialBlockForBoth=0,BonusCounts=1",
        "default,InitialBlock=0,AddToCanasta=0,TopCardCounts=0",
        "default,CanastaRequired=1,NaturalPair=0,WildcardCanasta=0",
        "default,AddExistingMeld=1,NumberOfCards=2,NumberOfCanastas=2,TopCardCounts=0",
    };
}

// pick(100) is called once per toggle in table order, so a given pick sequence always gives the
// same text. A percent of 0 gives plain "default"; 100 or more gives every toggle.
std::string RandomRuleToggles(const std::function<int(int)>& pick, int percent)
{
    const std::vector<std::string> toggles = RuleToggleNames();
    std::string rules = "default";
    for (const std::string& toggle : toggles)
        if (pick(100) < percent)
            rules += toggle.substr(toggle.find(','));
    return rules;
}

// Matching is exact and case-sensitive; on an unknown name level is left unchanged.
bool ParseLevel(const std::string& text, TComputerLevel& level)
{
    if (text == "beginner")
        level = clBeginner;
    else if (text == "advanced")
        level = clAdvanced;
    else if (text == "expert")
        level = clExpert;
    else
        return false;
    return true;
}

// clNetwork, and any value outside the listed cases, gives "?".
const char* LevelName(TComputerLevel level)
{
    switch (level) {
    case clBeginner:
        return "beginner";
    case clAdvanced:
        return "advanced";
    case clExpert:
        return "expert";
    case clNetwork:
        break;
    }
    return "?";
}

} // namespace SelfPlay
