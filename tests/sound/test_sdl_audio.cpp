// The real device path: SDL2_mixer writes what it plays into a file (SDL's "disk"
// audio driver), and the samples there must be audible for an event sound and for
// a MIDI piece played through FluidSynth.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <SDL_mixer.h>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "sound/sdl_audio.h"

namespace {

QString DiskFile;

QString Asset(const QString& name)
{
    return QStringLiteral(VELTORA_ASSET_DIR) + "/" + name;
}

// Runs the event loop until Done() holds; false when it does not within the limit.
bool RunUntil(const std::function<bool()>& done, int limitMs = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

qint64 DiskSize()
{
    return QFile(DiskFile).size();
}

// The loudest 16-bit sample written from Offset on.
int LoudestFrom(qint64 offset)
{
    QFile f(DiskFile);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(offset & ~qint64(1)))
        return -1;
    const QByteArray bytes = f.readAll();
    const auto* s = reinterpret_cast<const qint16*>(bytes.constData());
    int loudest = 0;
    for (qsizetype i = 0; i < bytes.size() / 2; ++i)
        loudest = std::max(loudest, std::abs(static_cast<int>(s[i])));
    return loudest;
}

// One quarter-second note on the piano.
QByteArray ShortMidi()
{
    const unsigned char track[] = {0x00, 0xC0, 0x00, 0x00, 0x90, 0x3C, 0x64, 0x83, 0x60, 0x80, 0x3C, 0x00,
                                   0x00, 0xFF, 0x2F, 0x00};
    QByteArray m("MThd\0\0\0\x06\0\0\0\x01\x01\xE0", 14);
    m += QByteArray("MTrk\0\0\0", 7) + char(sizeof track);
    m += QByteArray(reinterpret_cast<const char*>(track), sizeof track);
    return m;
}

} // namespace

TEST(SdlAudio, FindsAGeneralMidiSoundFont)
{
    ASSERT_FALSE(TSdlAudio::FindSoundFonts().isEmpty());
    EXPECT_TRUE(TSdlAudio::FindSoundFonts().first().endsWith(".sf2"));
}

TEST(SdlAudio, AnEventSoundAndAMidiPieceAreAudible)
{
    TSdlAudio audio;
    ASSERT_TRUE(audio.Ready()) << SDL_GetError();
    EXPECT_TRUE(Mix_HasMusicDecoder("FLUIDSYNTH"));

    // An event sound, played to its end.
    const qint64 before = DiskSize();
    ASSERT_TRUE(audio.PlayWave(Asset("sounds/applause.wav")));
    ASSERT_TRUE(RunUntil([&] { return !audio.WavePlaying(); }));
    EXPECT_GT(LoudestFrom(before), 2000);

    // The default music through FluidSynth.
    const qint64 musicStart = DiskSize();
    ASSERT_TRUE(audio.PlayMusic(Asset("music/ARCADIA.MID")));
    EXPECT_TRUE(audio.MusicPlaying());
    // FluidSynth's player keeps wall-clock time: wait for the first notes.
    EXPECT_TRUE(RunUntil([&] { return LoudestFrom(musicStart) > 500; }));
    audio.StopMusic();
    EXPECT_FALSE(audio.MusicPlaying());

    // A short piece runs to its end: the notice reaches the GUI thread.
    QTemporaryDir dir;
    QFile midi(dir.filePath("short.mid"));
    ASSERT_TRUE(midi.open(QIODevice::WriteOnly));
    midi.write(ShortMidi());
    midi.close();
    int ended = 0;
    bool onGuiThread = false;
    audio.MusicFinished = [&] {
        ++ended;
        onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    };
    const qint64 shortStart = DiskSize();
    ASSERT_TRUE(audio.PlayMusic(midi.fileName()));
    ASSERT_TRUE(RunUntil([&] { return ended > 0; }));
    EXPECT_TRUE(onGuiThread);
    EXPECT_GT(LoudestFrom(shortStart), 500);

    // A stopped piece sends no notice; a file that is no music does not play.
    ended = 0;
    ASSERT_TRUE(audio.PlayMusic(Asset("music/meadow.mid")));
    audio.StopMusic();
    QCoreApplication::processEvents();
    EXPECT_EQ(ended, 0);
    EXPECT_FALSE(audio.PlayMusic(Asset("icons/veltora-16.png")));
    EXPECT_FALSE(audio.PlayWave(dir.filePath("missing.wav")));
}

// SDL would put its own SIGINT and SIGTERM handlers in place, which turn the
// program's end into an event that nothing reads.
TEST(SdlAudio, LeavesTheSignalsToTheProgram)
{
    struct sigaction before[2] {};
    const int ends[2] = {SIGINT, SIGTERM};
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(::sigaction(ends[i], nullptr, &before[i]), 0);
    TSdlAudio audio;
    ASSERT_TRUE(audio.Ready()) << SDL_GetError();
    for (int i = 0; i < 2; ++i) {
        struct sigaction now {};
        ASSERT_EQ(::sigaction(ends[i], nullptr, &now), 0);
        EXPECT_EQ(now.sa_handler, before[i].sa_handler) << ends[i];
    }
}

TEST(SdlAudio, WithoutADeviceEverythingIsSilent)
{
    // Only the first device open counts; a driver that does not exist gives none.
    qputenv("SDL_AUDIODRIVER", "no-such-driver");
    TSdlAudio audio;
    qputenv("SDL_AUDIODRIVER", "disk");
    EXPECT_FALSE(audio.Ready());
    EXPECT_FALSE(audio.PlayWave(Asset("sounds/applause.wav")));
    EXPECT_FALSE(audio.PlayMusic(Asset("music/ARCADIA.MID")));
    EXPECT_FALSE(audio.WavePlaying());
    EXPECT_FALSE(audio.MusicPlaying());
}

TEST(SdlAudio, WithoutASoundCardTheTerminalGetsOneLine)
{
    // ALSA with a card that does not exist, as on a machine without sound.
    qputenv("SDL_AUDIODRIVER", "alsa");
    qputenv("ALSA_CARD", "VeltoraNoSuchCard");
    QTemporaryDir folder;
    const QString log = folder.filePath("stderr.txt");
    std::fflush(stderr);
    const int saved = dup(2);
    const int file = ::open(log.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    dup2(file, 2);
    {
        TSdlAudio audio;
        std::fflush(stderr);
        dup2(saved, 2);
    }
    ::close(file);
    ::close(saved);
    qputenv("SDL_AUDIODRIVER", "disk");
    qunsetenv("ALSA_CARD");

    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_LE(text.count('\n'), 1) << text.constData();
}

int main(int argc, char** argv)
{
    QTemporaryDir folder;
    DiskFile = folder.filePath("sdlaudio.raw");
    // SDL's file-writing driver, at the pace of a sound card.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", DiskFile.toLocal8Bit().constData(), 1);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
