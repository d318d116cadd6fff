/*
 * Collects what the exit failed to save, one reason per thing, and turns it into one sentence.
 * StoreRefused, StoreDropped and GameNotSaved turn a cause into reason text and pass it to Add,
 * which keeps only the first reason for each thing. Sentence groups things by identical reason
 * text in first-met order, sorts each group by enum value, and joins the clauses with ", and ".
 * For example, Statistics lost to a full disk and WindowPlace to an unwritable file F give
 * "Veltora could not save the scores and statistics of the last games because the disk is full,
 * and the window's place on the screen because its settings file F cannot be written."
 */
#include "app/exit_report.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace {

// Settings, and any value not listed, get "its settings".
const char* Name(TExitLoss::TWhat what)
{
    switch (what) {
    case TExitLoss::GameInProgress:
        return "the game in progress";
    case TExitLoss::Statistics:
        return "the scores and statistics of the last games";
    case TExitLoss::WindowPlace:
        return "the window's place on the screen";
    case TExitLoss::Settings:
        break;
    }
    return "its settings";
}

// One shared text, so a full disk met by the store and by the autosave ends up in a single clause.
const char* const DiskFull = "the disk is full";

// "a", "a and b", "a, b and c".
std::string Listed(const std::vector<std::string>& items)
{
    // For three items, i=1 adds ", " and i=2, the last, adds " and "; no items give an empty
    // string.
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            text += i + 1 == items.size() ? " and " : ", ";
        text += items[i];
    }
    return text;
}

} // namespace

void TExitReport::Add(TExitLoss::TWhat what, std::string reason)
{
    for (const TLoss& loss : Losses_)
        if (loss.What == what)
            return; // the first reason it was lost for is the one told
    Losses_.push_back({what, std::move(reason)});
}

void TExitReport::StoreRefused(TExitLoss::TWhat what, ERegistryException::TCause cause)
{
    switch (cause) {
    case ERegistryException::Locked:
        Add(what, "another program is using its settings file " + SettingsFile_);
        return;
    case ERegistryException::DiskFull:
        Add(what, DiskFull);
        return;
    case ERegistryException::Other:
        break;
    }
    Add(what, "its settings file " + SettingsFile_ + " cannot be written");
}

void TExitReport::StoreDropped(const std::string& why)
{
    Add(TExitLoss::Settings, "its settings file " + SettingsFile_ + " cannot be written (" + why + ")");
}

void TExitReport::GameNotSaved(const std::string& file, const std::string& why)
{
    // The writer's reasons end with the system's text ("cannot write the file: ...").
    const bool full = std::string_view(why).ends_with(std::strerror(ENOSPC));
    Add(TExitLoss::GameInProgress, full ? std::string(DiskFull) : file + " cannot be written (" + why + ")");
}

std::string TExitReport::Sentence() const
{
    if (Losses_.empty())
        return {};
    // One clause per reason, in the order first met; its things in their own order.
    std::vector<std::string> reasons;
    for (const TLoss& loss : Losses_)
        if (std::find(reasons.begin(), reasons.end(), loss.Reason) == reasons.end())
            reasons.push_back(loss.Reason);
    std::string sentence = "Veltora could not save ";
    for (std::size_t r = 0; r < reasons.size(); ++r) {
        // Grouping compares the whole reason text, so two reasons differing in any character make
        // two clauses.
        std::vector<TLoss> group;
        for (const TLoss& loss : Losses_)
            if (loss.Reason == reasons[r])
                group.push_back(loss);
        // Within a clause, things follow the enum's order, not the order they were lost in.
        std::sort(group.begin(), group.end(), [](const TLoss& a, const TLoss& b) { return a.What < b.What; });
        std::vector<std::string> names;
        for (const TLoss& loss : group)
            names.emplace_back(Name(loss.What));
        if (r > 0)
            sentence += ", and ";
        sentence += Listed(names) + " because " + reasons[r];
    }
    return sentence + ".";
}
