// IAudio through SDL2_mixer: channel 0 for event sounds, Mix_Music for the music,
// MIDI through FluidSynth with a General MIDI sound font. Without an audio device,
// or when SDL does not start, every call is silent and returns false.
#pragma once

#include <QObject>
#include <QStringList>

#include "sound/audio.h"

struct Mix_Chunk;
struct _Mix_Music;

class TSdlAudio : public QObject, public IAudio {
    Q_OBJECT
public:
    explicit TSdlAudio(QObject* parent = nullptr);
    ~TSdlAudio() override;

    bool Ready() const { return Ready_; }

    bool PlayWave(const QString& file) override;
    bool WavePlaying() const override;
    void StopWave() override;
    bool PlayMusic(const QString& file) override;
    void StopMusic() override;
    bool MusicPlaying() const override;

    // General MIDI sound fonts in the usual places, best first: $SDL_SOUNDFONTS,
    // then sounds/sf2 and soundfonts below $XDG_DATA_HOME and $XDG_DATA_DIRS.
    static QStringList FindSoundFonts();

private:
    // Reached through a queued call from SDL's audio thread.
    Q_INVOKABLE void PieceEnded(quint64 generation);
    static void MusicFinishedHook();

    bool Ready_ = false;
    Mix_Chunk* Chunk_ = nullptr;
    _Mix_Music* Music_ = nullptr;
};
