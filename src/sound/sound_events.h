// The fifteen sound events: their names, their built-in files and the table that
// the settings store keeps below the key "Sound".
#pragma once

#include <QString>

#include <array>
#include <cstdint>

#include "engine/services.h"

class TRegistryEnhanced;

constexpr int SoundEventCount = 15;
constexpr int MaxEventFiles = 3;
constexpr int seExit = 1;
constexpr int seHelp1 = 2;
constexpr int seEndTurn = 14;

struct TSoundEvent {
    std::uint8_t Count = 0;  // entries 0..Count-1 of Files are in use
    std::array<QString, MaxEventFiles> Files;
    bool operator==(const TSoundEvent&) const = default;
};

using TSoundEventTable = std::array<TSoundEvent, SoundEventCount>;

extern const char* const SoundEventNames[SoundEventCount];
// A file name without a folder means a file in the program's data folder.
const TSoundEventTable& DefaultSounds();

// The table as stored: Name + "1" empty or missing gives the defaults, "<none>" no
// sound, else up to three files up to the first empty one.
TSoundEventTable ReadSoundEvents(ISettingsReader& settings);
// Replaces the whole key "Sound" with the table.
void WriteSoundEvents(TRegistryEnhanced& store, const TSoundEventTable& events);
