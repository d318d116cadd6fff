// An IAudio that opens the real one later: when Start() is called (the window
// does so once it shows) or at the first sound, whichever comes first. The
// program's audio (SDL2_mixer with its sound libraries) lives in a module that
// is loaded then, so the window does not wait for it.
#pragma once

#include <functional>
#include <memory>

#include "sound/audio.h"

class TDeferredAudio : public IAudio {
public:
    using TFactory = std::function<std::unique_ptr<IAudio>()>;
    explicit TDeferredAudio(TFactory factory);

    // Opens the real audio now; later calls do nothing. Without one (the module
    // is missing or fails), every call stays silent.
    void Start();
    bool Started() const { return Started_; }

    bool PlayWave(const QString& file) override;
    bool WavePlaying() const override;
    void StopWave() override;
    bool PlayMusic(const QString& file) override;
    void StopMusic() override;
    bool MusicPlaying() const override;

private:
    TFactory Factory_;
    bool Started_ = false;
    std::unique_ptr<IAudio> Real_;
};

// The SDL2_mixer audio from its module (libveltora_sdl_audio.so, found through
// the program's run path); null when the module cannot be loaded.
std::unique_ptr<IAudio> LoadSdlAudioModule();
