// Event sounds, the help rotation and the music loop against a recording device.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <map>
#include <set>

#include "fake_audio.h"
#include "sound/deferred_audio.h"
#include "sound/sound_player.h"
#include "storage/registry_veltora.h"
#include "storage/temp_folder.h"

namespace {

// Tests sound playing against TFakeAudio, which records each wave and piece it is asked to play
// instead of sounding them. The fixture fills a temporary data folder with a small file for every
// default event sound, so TSoundPlayer can find them by bare name; each test then drives events,
// the help rotation or the music loop and reads back what the fake device received. Other tests
// round-trip the event table through a TRegistryVeltora store, and check that TDeferredAudio calls
// its factory only at Start or at the first play and passes the music end on. Touch writes four
// bytes only so that the file exists, since the fake device never reads it.
void Touch(const QString& file)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("RIFF");
}

// Members are built in declaration order, so Data, Audio and Random exist before Player takes
// references to them and reads Data.path().
struct TPlayerFixture {
    QTemporaryDir Data;
    TFakeAudio Audio;
    // A fixed seed makes the player's random choices the same on every run.
    TRandom Random{4242};
    TSoundPlayer Player{Audio, Random, Data.path()};

    TPlayerFixture()
    {
        // Only the first Count files of each default event are created.
        for (const TSoundEvent& e : DefaultSounds())
            for (int i = 0; i < e.Count; ++i)
                Touch(Data.path() + "/" + e.Files[static_cast<std::size_t>(i)]);
    }
    QString File(const QString& name) const { return Data.path() + "/" + name; }
};

} // namespace

TEST(EventSounds, BareNamesPlayFromTheDataFolderAndMissingFilesAreSilent)
{
    TPlayerFixture f;
    // The default file for seWinHand is the bare name applause.wav, which is looked up in the data
    // folder.
    f.Player.PlayEventSound(seWinHand);
    EXPECT_EQ(f.Audio.Waves, QStringList{f.File("applause.wav")});

    // The absolute path lies in a folder that does not exist, so this event records no wave and
    // the count stays at one.
    f.Player.SoundEvents[seDeal].Files[0] = f.File("nowhere/shufl.wav");
    f.Player.PlayEventSound(seDeal);
    f.Player.PlayEventSound(seLoseHand);  // no file by default
    EXPECT_EQ(f.Audio.Waves.size(), 1);
    EXPECT_FALSE(f.Player.PlayFile("missing.wav"));

    // FailAll makes PlayWave return false before anything is recorded.
    f.Audio.FailAll = true;  // no device: silence, no error
    f.Player.PlayEventSound(seWinHand);
    EXPECT_EQ(f.Audio.Waves.size(), 1);
}

TEST(EventSounds, ThreeFilesAreEachPlayedAboutAThirdOfTheTime)
{
    TPlayerFixture f;
    TSoundEvent& e = f.Player.SoundEvents[seWinMatch];
    e.Count = 3;
    e.Files = {"a.wav", "b.wav", "c.wav"};
    for (const QString& n : e.Files)
        Touch(f.File(n));
    std::map<QString, int> counts;
    // The expected count is 1000 per file, and runs / 20 allows 150 either way, so each count must
    // fall between 850 and 1150.
    const int runs = 3000;
    for (int i = 0; i < runs; ++i) {
        f.Player.PlayEventSound(seWinMatch);
        // Each successful PlayWave appends, so back() is the file chosen by this call.
        ++counts[QFileInfo(f.Audio.Waves.back()).fileName()];
    }
    ASSERT_EQ(counts.size(), 3u);
    for (const auto& [name, n] : counts)
        EXPECT_NEAR(n, runs / 3, runs / 20) << name.toStdString();
}

TEST(EventSounds, SoundOffSilencesEventsAndHelpButNotMusic)
{
    TPlayerFixture f;
    Touch(f.File("ARCADIA.MID"));
    f.Player.SoundOn = false;
    f.Player.MusicOn = true;
    f.Player.MusicType = 0;
    f.Player.PlayEventSound(seDeal);
    f.Player.PlayHelpSound();
    // With MusicType 0 and no MusicFile set, the piece started is ARCADIA.MID from the data
    // folder.
    f.Player.mpMidiNotify();
    EXPECT_TRUE(f.Audio.Waves.isEmpty());
    EXPECT_EQ(f.Audio.Pieces, QStringList{f.File("ARCADIA.MID")});
    EXPECT_EQ(f.Player.HelpSoundCounter, 2);  // the rotation goes on
}

TEST(EventSounds, HelpRotationWrapsAtTheFourthPress)
{
    TPlayerFixture f;
    for (int i = 0; i < 5; ++i)
        f.Player.PlayHelpSound();
    // Three files rotate, so the fourth press starts again at help.wav and the fifth plays
    // manuel.wav.
    EXPECT_EQ(f.Audio.WaveNames(),
              (QStringList{"help.wav", "manuel.wav", "nowwhat.wav", "help.wav", "manuel.wav"}));
}

TEST(EventTable, NoneSilencesAnEventAndAMissingValueGivesTheDefaults)
{
    TTempFolder dir;
    TRegistryVeltora store(TStoreFiles{dir / "user.db", dir / "machine.db"});
    store.Key = kVeltoraKey;

    store.WriteValue("Sound\\Lose Hand1", TSettingValue("<none>"));
    store.WriteValue("Sound\\Win Hand1", TSettingValue("/x/one.wav"));
    store.WriteValue("Sound\\Win Hand2", TSettingValue("two.wav"));
    store.WriteValue("Sound\\Win Hand4", TSettingValue("ignored.wav"));
    store.WriteValue("Sound\\Deal1", TSettingValue(""));
    store.WriteValue("Sound\\Start1", TSettingValue("first.wav"));
    store.WriteValue("Sound\\Start3", TSettingValue("after-a-gap.wav"));

    TSoundEventTable t = ReadSoundEvents(store);
    EXPECT_EQ(t[seLoseHand].Count, 0);
    EXPECT_EQ(t[seWinHand].Count, 2);
    EXPECT_EQ(t[seWinHand].Files[1], "two.wav");
    EXPECT_EQ(t[seDeal], DefaultSounds()[seDeal]);
    EXPECT_EQ(t[seStart].Count, 1);
    EXPECT_EQ(t[seExit], DefaultSounds()[seExit]);

    // Written back: every event either lists its files or says "<none>".
    t[seMixedCanasta] = {};
    WriteSoundEvents(store, t);
    EXPECT_EQ(store.ReadString("Sound\\Lose Hand1", ""), "<none>");
    EXPECT_EQ(store.ReadString("Sound\\Mixed Canasta1", ""), "<none>");
    EXPECT_EQ(store.ReadString("Sound\\Win Hand4", "gone"), "gone");
    EXPECT_EQ(store.ReadString("Sound\\Deal1", ""), "shufl.wav");
    EXPECT_EQ(ReadSoundEvents(store), t);

    // Deleting the "<none>" value brings the default back.
    store.DeleteKey("Sound");
    store.WriteValue("Sound\\Mixed Canasta1", TSettingValue("<none>"));
    EXPECT_EQ(ReadSoundEvents(store)[seLoseHand].Count, 0);  // no default file either
    EXPECT_EQ(ReadSoundEvents(store)[seMixedCanasta].Count, 0);
    store.DeleteKey("Sound");
    EXPECT_EQ(ReadSoundEvents(store)[seMixedCanasta], DefaultSounds()[seMixedCanasta]);
}

TEST(Music, ASingleFileLoopsAndAMissingOneIsSilent)
{
    TPlayerFixture f;
    f.Player.MusicOn = true;
    f.Player.MusicType = 0;
    f.Player.MusicFile = "Song.mid";  // case kept: the file is "Song.mid"
    // The file does not exist yet, so nothing starts and no error is raised.
    f.Player.mpMidiNotify();
    EXPECT_TRUE(f.Audio.Pieces.isEmpty());

    Touch(f.File("Song.mid"));
    f.Player.mpMidiNotify();
    // EndPiece fires MusicFinished, and the player starts the same file again.
    f.Audio.EndPiece();
    EXPECT_EQ(f.Audio.Pieces, QStringList(2, f.File("Song.mid")));

    f.Player.MusicOn = false;
    // With music off, the end notice starts nothing.
    f.Audio.EndPiece();
    EXPECT_FALSE(f.Audio.Playing);
    EXPECT_EQ(f.Audio.Pieces.size(), 2);
}

TEST(Music, TheJukeboxPlaysEveryFileBeforeARepeat)
{
    TPlayerFixture f;
    QTemporaryDir box;
    // two.MID plays but notes.txt never does, so the extension test ignores letter case.
    for (const char* n : {"one.mid", "two.MID", "three.mid", "notes.txt"})
        Touch(box.path() + "/" + n);
    f.Player.MusicOn = true;
    f.Player.MusicType = 1;
    f.Player.MusicFolder = box.path();
    f.Player.mpMidiNotify();
    // One start plus 11 endings gives 12 pieces, which is four passes over the three files.
    for (int i = 0; i < 11; ++i)
        f.Audio.EndPiece();
    ASSERT_EQ(f.Audio.Pieces.size(), 12);
    std::set<QStringList> orders;
    for (int pass = 0; pass < 4; ++pass) {
        QStringList order = f.Audio.Pieces.mid(pass * 3, 3);
        orders.insert(order);
        order.sort();
        EXPECT_EQ(order, (QStringList{box.path() + "/one.mid", box.path() + "/three.mid", box.path() + "/two.MID"}))
            << "pass " << pass;
    }
    EXPECT_GT(orders.size(), 1u);  // drawn anew for each pass
}

TEST(Music, TheJukeboxSkipsVanishedFilesAndSeesNewOnesAfterARebuild)
{
    TPlayerFixture f;
    QTemporaryDir box;
    f.Player.MusicOn = true;
    f.Player.MusicFolder = box.path();
    f.Player.mpMidiNotify();  // empty folder: silence, no error
    EXPECT_TRUE(f.Audio.Pieces.isEmpty());

    Touch(box.path() + "/a.mid");
    Touch(box.path() + "/b.mid");
    f.Player.mpMidiNotify();
    ASSERT_EQ(f.Audio.Pieces.size(), 1);
    // The other file goes away while the first plays: the list is used up, built
    // again, and the file still there plays next.
    const QString first = f.Audio.Pieces[0];
    // This removes whichever file did not start, leaving only the one now playing.
    QFile::remove(first == box.path() + "/a.mid" ? box.path() + "/b.mid" : box.path() + "/a.mid");
    f.Audio.EndPiece();
    EXPECT_EQ(f.Audio.Pieces.back(), first);

    QFile::remove(first);
    f.Audio.EndPiece();  // nothing left: silence
    EXPECT_FALSE(f.Audio.Playing);

    // A file that does not play is skipped like a missing one.
    Touch(box.path() + "/c.mid");
    Touch(box.path() + "/d.mid");
    f.Audio.Unplayable << box.path() + "/d.mid";
    // RestartMusic is called three times. d.mid fails in PlayMusic and is skipped, so each call
    // falls on c.mid.
    f.Player.PlayListIndex = -1;  // as after the Sound dialog's OK
    for (int i = 0; i < 3; ++i)
        f.Player.RestartMusic();
    EXPECT_EQ(f.Audio.Pieces.mid(f.Audio.Pieces.size() - 3), QStringList(3, box.path() + "/c.mid"));
}

// The window's audio opens after the window shows, or earlier at the first sound.
TEST(DeferredAudio, OpensOnceAtStartOrAtTheFirstSoundAndPassesTheMusicEndOn)
{
    int opened = 0;
    TFakeAudio* real = nullptr;
    // The factory counts its calls and keeps a raw pointer to the device it hands over, which
    // TDeferredAudio then owns.
    TDeferredAudio audio([&]() -> std::unique_ptr<IAudio> {
        ++opened;
        auto a = std::make_unique<TFakeAudio>();
        real = a.get();
        return a;
    });
    int ended = 0;
    audio.MusicFinished = [&] { ++ended; };

    // Asking and stopping open nothing.
    audio.StopWave();
    audio.StopMusic();
    EXPECT_FALSE(audio.WavePlaying());
    EXPECT_FALSE(audio.MusicPlaying());
    EXPECT_EQ(opened, 0);

    // A sound before the start opens the device and plays.
    EXPECT_TRUE(audio.PlayMusic("a.mid"));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(real->Pieces, QStringList{"a.mid"});
    EXPECT_TRUE(audio.MusicPlaying());
    // The device is already open, so Start opens no second one.
    audio.Start();
    EXPECT_TRUE(audio.PlayWave("b.wav"));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(real->Waves, QStringList{"b.wav"});

    // An end on the inner device reaches the callback set on the outer TDeferredAudio.
    real->EndPiece();
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(audio.MusicPlaying());
}

TEST(DeferredAudio, WithoutADeviceEveryCallIsSilent)
{
    int opened = 0;
    TDeferredAudio audio([&]() -> std::unique_ptr<IAudio> {
        ++opened;
        // A null device leaves the wrapper started, but every play fails, and the factory is not
        // asked again.
        return nullptr;
    });
    audio.Start();
    EXPECT_TRUE(audio.Started());
    EXPECT_FALSE(audio.PlayWave("b.wav"));
    EXPECT_FALSE(audio.PlayMusic("a.mid"));
    EXPECT_FALSE(audio.WavePlaying());
    EXPECT_FALSE(audio.MusicPlaying());
    EXPECT_EQ(opened, 1);
}
