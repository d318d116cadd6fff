// What the window plays: event sounds from the live event table, the help-sound
// rotation, and the music: one file over and over, or every MIDI file of a folder
// in a shuffled order (the jukebox). Missing or unplayable files are skipped silently.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

#include "engine/random.h"
#include "sound/audio.h"
#include "sound/sound_events.h"

class TSoundPlayer {
public:
    // DataFolder: where bare file names lie (with or without a trailing slash).
    TSoundPlayer(IAudio& audio, TRandom& random, const QString& dataFolder);
    ~TSoundPlayer();
    TSoundPlayer(const TSoundPlayer&) = delete;
    TSoundPlayer& operator=(const TSoundPlayer&) = delete;

    bool SoundOn = true;
    bool MusicOn = false;
    int MusicType = 1;             // 0 one file, 1 jukebox folder
    QString MusicFile = "ARCADIA.MID";
    QString MusicFolder;           // without a trailing slash
    TSoundEventTable SoundEvents = DefaultSounds();
    QStringList PlayList;
    int PlayListIndex = -1;        // the next entry; -1 builds the list anew
    std::uint16_t HelpSoundCounter = 1;

    // Event 0..14; nothing when sound is off or the event has no file.
    void PlayEventSound(int event);
    // The next of the three help sounds.
    void PlayHelpSound();
    // A file on the event channel whatever the sound switch says; false when it
    // cannot be played.
    bool PlayFile(const QString& file);
    bool SoundPlaying() const { return Audio_.WavePlaying(); }
    void StopSounds();

    // Starts or stops the music by the settings; also called at each end of a piece.
    void mpMidiNotify();
    // Stops the piece playing and starts the music of the current settings.
    void RestartMusic();

    // A bare name as a file of the data folder; any other name unchanged.
    QString FullPath(const QString& file) const;
    const QString& DataFolder() const { return DataFolder_; }
    IAudio& Audio() { return Audio_; }

private:
    void BuildPlayList();

    IAudio& Audio_;
    TRandom& Random_;
    QString DataFolder_;
};
