// The two players of the window: one channel for event sounds and one for music.
// The SDL2_mixer implementation plays through the sound card; tests use a fake.
#pragma once

#include <QString>

#include <functional>

struct IAudio {
    virtual ~IAudio() = default;

    // Plays a wave file on the event channel, cutting off the sound still playing
    // there. False when the file cannot be played (or there is no audio device).
    virtual bool PlayWave(const QString& file) = 0;
    virtual bool WavePlaying() const = 0;
    virtual void StopWave() = 0;

    // Plays a music file once. When the piece ends by itself, MusicFinished is
    // called on the GUI thread; stopping it does not call it.
    virtual bool PlayMusic(const QString& file) = 0;
    virtual void StopMusic() = 0;
    virtual bool MusicPlaying() const = 0;

    std::function<void()> MusicFinished;
};
