#include "sound/sdl_audio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>

#include <SDL.h>
#include <SDL_mixer.h>
#include <alsa/asoundlib.h>

#include <atomic>
#include <cstdio>

namespace {

constexpr int kEventChannel = 0;

// The one player that SDL's music hook reaches, and the piece it is playing.
std::atomic<TSdlAudio*> Current{nullptr};
std::atomic<quint64> Generation{0};

// ALSA reports each step of a failed device search on stderr (eight lines without
// a sound card); the one line that counts is written when the device fails to open.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

} // namespace

QStringList TSdlAudio::FindSoundFonts()
{
    QStringList fonts;
    const auto add = [&fonts](const QString& file) {
        const QFileInfo info(file);
        if (info.isFile() && info.isReadable() && !fonts.contains(info.canonicalFilePath()))
            fonts << info.canonicalFilePath();
    };
    for (const QString& f : qEnvironmentVariable("SDL_SOUNDFONTS").split(':', Qt::SkipEmptyParts))
        add(f);

    QStringList roots;
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (home.isEmpty() && !qEnvironmentVariable("HOME").isEmpty())
        home = qEnvironmentVariable("HOME") + "/.local/share";
    if (!home.isEmpty())
        roots << home;
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty())
        dirs = "/usr/local/share:/usr/share";
    roots << dirs.split(':', Qt::SkipEmptyParts);

    // The Debian General MIDI fonts first, then any other font of those folders.
    const QStringList preferred = {"TimGM6mb.sf2", "default-GM.sf2", "FluidR3_GM.sf2"};
    QStringList folders;
    for (const QString& root : roots)
        folders << root + "/sounds/sf2" << root + "/soundfonts";
    for (const QString& name : preferred)
        for (const QString& folder : folders)
            add(folder + "/" + name);
    for (const QString& folder : folders)
        for (const QString& name : QDir(folder).entryList({"*.sf2", "*.sf3"}, QDir::Files, QDir::Name))
            add(folder + "/" + name);
    return fonts;
}

TSdlAudio::TSdlAudio(QObject* parent) : QObject(parent)
{
    // SDL's own SIGINT and SIGTERM handlers would turn the program's end into an
    // event nothing reads: the program handles them itself.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    snd_lib_error_set_handler(&QuietAlsa);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "Veltora: no sound: %s\n", SDL_GetError());
        return;
    }
    Mix_Init(MIX_INIT_MID);
    const QStringList fonts = FindSoundFonts();
    if (!fonts.isEmpty())
        Mix_SetSoundFonts(fonts.join(':').toLocal8Bit().constData());
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 2048) != 0) {
        std::fprintf(stderr, "Veltora: no sound: %s\n", Mix_GetError());
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    Mix_AllocateChannels(1);
    Ready_ = true;
    Current = this;
    Mix_HookMusicFinished(&TSdlAudio::MusicFinishedHook);
}

TSdlAudio::~TSdlAudio()
{
    if (!Ready_)
        return;
    Mix_HookMusicFinished(nullptr);
    Current = nullptr;
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    if (Chunk_)
        Mix_FreeChunk(Chunk_);
    if (Music_)
        Mix_FreeMusic(Music_);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool TSdlAudio::PlayWave(const QString& file)
{
    if (!Ready_)
        return false;
    StopWave();
    Chunk_ = Mix_LoadWAV(QFile::encodeName(file).constData());
    return Chunk_ && Mix_PlayChannel(kEventChannel, Chunk_, 0) == kEventChannel;
}

bool TSdlAudio::WavePlaying() const
{
    return Ready_ && Mix_Playing(kEventChannel) != 0;
}

void TSdlAudio::StopWave()
{
    if (!Ready_)
        return;
    Mix_HaltChannel(kEventChannel);
    if (Chunk_) {
        Mix_FreeChunk(Chunk_);
        Chunk_ = nullptr;
    }
}

bool TSdlAudio::PlayMusic(const QString& file)
{
    if (!Ready_)
        return false;
    StopMusic();
    Music_ = Mix_LoadMUS(QFile::encodeName(file).constData());
    if (!Music_)
        return false;
    ++Generation;
    if (Mix_PlayMusic(Music_, 0) != 0) {
        Mix_FreeMusic(Music_);
        Music_ = nullptr;
        return false;
    }
    return true;
}

void TSdlAudio::StopMusic()
{
    if (!Ready_)
        return;
    // A halt is no end of the piece: no notification.
    ++Generation;
    Mix_HookMusicFinished(nullptr);
    Mix_HaltMusic();
    Mix_HookMusicFinished(&TSdlAudio::MusicFinishedHook);
    if (Music_) {
        Mix_FreeMusic(Music_);
        Music_ = nullptr;
    }
}

bool TSdlAudio::MusicPlaying() const
{
    return Ready_ && Music_ && Mix_PlayingMusic() != 0;
}

void TSdlAudio::MusicFinishedHook()
{
    // SDL's audio thread: nothing but a queued call to the GUI thread.
    TSdlAudio* self = Current;
    if (!self)
        return;
    const quint64 generation = Generation;
    QMetaObject::invokeMethod(self, "PieceEnded", Qt::QueuedConnection, Q_ARG(quint64, generation));
}

void TSdlAudio::PieceEnded(quint64 generation)
{
    // A piece stopped or replaced since the hook fired is not reported.
    if (generation != Generation || !Music_)
        return;
    if (MusicFinished)
        MusicFinished();
}
