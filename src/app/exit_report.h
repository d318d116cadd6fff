// What the exit could not save and why, told to the player in one plain sentence:
// "Veltora could not save the game in progress because the disk is full." The same
// reason is named once for all the things it cost.
#pragma once

#include <string>
#include <vector>

#include "storage/registry_db.h"
#include "table/shell_services.h"

class TExitReport {
public:
    // settingsFile: the user's settings file, named in the reasons that concern it.
    explicit TExitReport(std::string settingsFile) : SettingsFile_(std::move(settingsFile)) {}

    // A write of the settings store refused (ERegistryException's cause).
    void StoreRefused(TExitLoss::TWhat what, ERegistryException::TCause cause);
    // The settings file takes no writes at all (why: the store's reason).
    void StoreDropped(const std::string& why);
    // The autosave, file, was not written (why: the system's reason).
    void GameNotSaved(const std::string& file, const std::string& why);

    bool Empty() const { return Losses_.empty(); }
    // The sentence; empty when everything was saved.
    std::string Sentence() const;

private:
    void Add(TExitLoss::TWhat what, std::string reason);

    std::string SettingsFile_;
    struct TLoss {
        TExitLoss::TWhat What;
        std::string Reason;
    };
    std::vector<TLoss> Losses_;
};
