/*
 * Defers creating the real audio until Start or the first PlayWave or PlayMusic, then forwards
 * every call to it, returning false or doing nothing while none exists.
 */
#include "sound/deferred_audio.h"

#include <dlfcn.h>

#include "support/program_module.h"

#include <cstdio>

TDeferredAudio::TDeferredAudio(TFactory factory) : Factory_(std::move(factory)) {}

void TDeferredAudio::Start()
{
    if (Started_)
        return;
    // Set before the factory runs, so a factory that fails is not tried again.
    Started_ = true;
    if (Factory_)
        Real_ = Factory_();
    if (Real_)
        Real_->MusicFinished = [this] {
            if (MusicFinished)
                MusicFinished();
        };
}

bool TDeferredAudio::PlayWave(const QString& file)
{
    Start();
    return Real_ && Real_->PlayWave(file);
}

bool TDeferredAudio::WavePlaying() const
{
    return Real_ && Real_->WavePlaying();
}

void TDeferredAudio::StopWave()
{
    if (Real_)
        Real_->StopWave();
}

bool TDeferredAudio::PlayMusic(const QString& file)
{
    Start();
    return Real_ && Real_->PlayMusic(file);
}

void TDeferredAudio::StopMusic()
{
    if (Real_)
        Real_->StopMusic();
}

bool TDeferredAudio::MusicPlaying() const
{
    return Real_ && Real_->MusicPlaying();
}

std::unique_ptr<IAudio> LoadSdlAudioModule()
{
    // The module is never closed; a missing entry point also yields null.
    void* module = OpenProgramModule("libveltora_sdl_audio.so");
    if (!module) {
        std::fprintf(stderr, "Veltora: no sound: %s\n", dlerror());
        return nullptr;
    }
    // The module stays loaded for the rest of the run: SDL's threads live in it.
    using TCreate = IAudio* (*)();
    const auto create = reinterpret_cast<TCreate>(dlsym(module, "VeltoraCreateSdlAudio"));
    return std::unique_ptr<IAudio>(create ? create() : nullptr);
}
