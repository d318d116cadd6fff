#include "sound/sound_events.h"

#include "storage/registry_enhanced.h"

namespace {
constexpr const char* kNone = "<none>";

// Each name fills the next slot of Files and raises Count; every call in this file passes at most
// one name.
TSoundEvent Files(std::initializer_list<const char*> files)
{
    TSoundEvent e;
    for (const char* f : files)
        e.Files[e.Count++] = QString::fromLatin1(f);
    return e;
}
} // namespace

const char* const SoundEventNames[SoundEventCount] = {
    "Deal",      "Exit",          "Help (1st)",      "Help (2nd)", "Help (3rd)",
    "Highscore", "Lose Hand",     "Lose Match",      "Mixed Canasta", "Natural Canasta",
    "Start",     "Take Huge Pile", "Win Match",      "Win Hand",   "End Turn (network games)",
};

const TSoundEventTable& DefaultSounds()
{
    // Built on the first call only. The order must match SoundEventNames: entries 6 and 7 ("Lose
    // Hand", "Lose Match") have no file and stay silent.
    static const TSoundEventTable table = {
        Files({"shufl.wav"}),   Files({"done.wav"}),    Files({"help.wav"}),    Files({"manuel.wav"}),
        Files({"nowwhat.wav"}), Files({"exelnt.wav"}),  Files({}),              Files({}),
        Files({"mixed.wav"}),   Files({"natural.wav"}), Files({"welcome.wav"}), Files({"yeah.wav"}),
        Files({"wonderfl.wav"}), Files({"applause.wav"}), Files({"yourturn.wav"}),
    };
    return table;
}

TSoundEventTable ReadSoundEvents(ISettingsReader& settings)
{
    TSoundEventTable table;
    for (int e = 0; e < SoundEventCount; ++e) {
        // For event 0 the key is "Sound\Deal", and its values are "Sound\Deal1", "Sound\Deal2" and
        // so on.
        const std::string key = std::string("Sound\\") + SoundEventNames[e];
        TSoundEvent& event = table[static_cast<std::size_t>(e)];
        const std::string first = settings.ReadString(key + "1", "");
        if (first.empty()) {
            event = DefaultSounds()[static_cast<std::size_t>(e)];
            continue;
        }
        if (first == kNone)
            continue;
        event.Files[event.Count++] = QString::fromStdString(first);
        // A gap ends the list: with Deal1 and Deal3 set but Deal2 empty, only Deal1 is read.
        while (event.Count < MaxEventFiles) {
            const std::string next = settings.ReadString(key + std::to_string(event.Count + 1), "");
            if (next.empty())
                break;
            event.Files[event.Count++] = QString::fromStdString(next);
        }
    }
    return table;
}

void WriteSoundEvents(TRegistryEnhanced& store, const TSoundEventTable& events)
{
    // Clearing first keeps stale values out: a list of three files saved as one would otherwise
    // leave Deal2 and Deal3 to be read back.
    store.DeleteKey("Sound");
    for (int e = 0; e < SoundEventCount; ++e) {
        const std::string key = std::string("Sound\\") + SoundEventNames[e];
        const TSoundEvent& event = events[static_cast<std::size_t>(e)];
        // A missing first value would read back as the defaults, so an empty event needs the
        // explicit marker.
        if (event.Count == 0)
            store.WriteValue(key + "1", TSettingValue(kNone));
        for (int i = 0; i < event.Count && i < MaxEventFiles; ++i)
            store.WriteValue(key + std::to_string(i + 1),
                             TSettingValue(event.Files[static_cast<std::size_t>(i)].toStdString()));
    }
}
