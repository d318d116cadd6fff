// The Sound dialog: live edits of the event table, what OK stores and Cancel keeps.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include "../sound/fake_audio.h"
#include "dialogs/sound_dialog.h"
#include "sound/sound_player.h"
#include "storage/registry_veltora.h"
#include "storage/temp_folder.h"

namespace {

// Builds a sound player over a temporary folder with two store files, fake audio and a seeded
// random source. Errors collects the messages the dialog would show, and NextFile is what the file
// chooser returns.
struct TSoundDialogFixture {
    TTempFolder Dir;
    TRegistryVeltora Store{TStoreFiles{Dir / "user.db", Dir / "machine.db"}};
    TFakeAudio Audio;
    TRandom Random{9};
    TSoundPlayer Player{Audio, Random, QString::fromStdString(Dir.Path())};
    QStringList Errors;
    QString NextFile;

    // The store key must be set before the dialog or the player reads or writes the store.
    TSoundDialogFixture() { Store.Key = kVeltoraKey; }
    void Hook(TfmSound& d)
    {
        // Replaces the file chooser and the error box with these lambdas, so the test never opens
        // a modal window.
        d.OpenFile = [this](const QString&, const QString&, const QString&) { return NextFile; };
        d.ShowError = [this](const QString& text) { Errors << text; };
    }
    QString MakeFile(const QString& name)
    {
        // Writes a small file under the temp folder and returns its full path, for use as a
        // chooser answer.
        Dir.WriteFile(name.toStdString(), "RIFF");
        return QString::fromStdString(Dir / name.toStdString());
    }
};

} // namespace

TEST(SoundDialog, EditsActOnTheLiveTableAndOnlyOkStoresThem)
{
    TSoundDialogFixture f;
    const QString extra = f.MakeFile("extra.wav");
    {
        TfmSound d(f.Player, f.Store);
        f.Hook(d);
        EXPECT_EQ(d.lbEvents->count(), SoundEventCount);
        EXPECT_EQ(d.lbAssociated->count(), 1);  // "Deal": shufl.wav, selected
        EXPECT_TRUE(d.bnRemove->isEnabled());

        // The dialog edits the player's own table: removing the only file drops Count to 0 at once
        // and disables both Remove and Play.
        d.bnRemoveClick();  // "Deal" loses its sound
        EXPECT_EQ(d.lbAssociated->count(), 0);
        EXPECT_FALSE(d.bnRemove->isEnabled());
        EXPECT_FALSE(d.bnPlay->isEnabled());
        EXPECT_EQ(f.Player.SoundEvents[seDeal].Count, 0);

        d.lbEvents->setCurrentRow(seLoseHand);
        f.NextFile = extra;
        // Three adds reach the limit of three files per event, so Add becomes disabled.
        for (int i = 0; i < 3; ++i)
            d.bnAddClick();
        EXPECT_EQ(f.Player.SoundEvents[seLoseHand].Count, 3);
        EXPECT_FALSE(d.bnAdd->isEnabled());  // three is the most
        d.lbAssociated->setCurrentRow(0);
        // Delete removes the selected row 0. The selection moves to the last remaining row, index
        // 1 of 2, and Add is enabled again because the count is now below three.
        QTest::keyClick(d.lbAssociated, Qt::Key_Delete);
        EXPECT_EQ(f.Player.SoundEvents[seLoseHand].Count, 2);
        EXPECT_EQ(d.lbAssociated->currentRow(), 1);  // the last one is selected
        EXPECT_TRUE(d.bnAdd->isEnabled());
        // reject is the Cancel path. The edits stay in the player's table, but nothing is written
        // to the store.
        d.reject();
    }
    // Cancel: the edits stay for this run, nothing is stored.
    EXPECT_EQ(f.Player.SoundEvents[seDeal].Count, 0);
    EXPECT_EQ(f.Player.SoundEvents[seLoseHand].Files[0], extra);
    EXPECT_FALSE(f.Store.ValueExists("Sound\\Deal1"));

    // A new dialog on the same player starts from the table as edited above.
    TfmSound d(f.Player, f.Store);
    f.Hook(d);
    d.lbEvents->setCurrentRow(seMixedCanasta);
    d.bnDefaultClick();  // unchanged default
    d.cbSoundEnabled->setChecked(false);
    d.cbMusicEnabled->setChecked(true);
    d.rbSingleFile->setChecked(true);
    d.edMusicFile->setText("/music/Theme.MID");
    d.edJukeboxDir->setText("/music/box");
    // Set to 2 so the check after OK shows that accepting resets it to -1.
    f.Player.PlayListIndex = 2;
    d.bnOKClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // Each default argument is the opposite of the expected value, so a value that was never
    // written makes the check fail.
    EXPECT_FALSE(f.Store.ReadBool("Settings\\Sound", true));
    EXPECT_TRUE(f.Store.ReadBool("Settings\\Music", false));
    // Choosing the single-file radio button is stored as Music Type 0.
    EXPECT_EQ(f.Store.ReadInteger("Settings\\Music Type", 1), 0);
    EXPECT_EQ(f.Store.ReadString("Music\\File", ""), "/music/Theme.MID");
    EXPECT_EQ(f.Store.ReadString("Music\\Dir", ""), "/music/box");
    EXPECT_EQ(f.Player.PlayListIndex, -1);
    EXPECT_EQ(f.Store.ReadString("Sound\\Deal1", ""), "<none>");
    // Entries are numbered from 1, and both remaining Lose Hand files are the extra file.
    EXPECT_EQ(f.Store.ReadString("Sound\\Lose Hand2", ""), extra.toStdString());
    EXPECT_EQ(f.Store.ReadString("Sound\\Mixed Canasta1", ""), "mixed.wav");
    // Reading the events back from the store gives exactly the player's live table.
    EXPECT_EQ(ReadSoundEvents(f.Store), f.Player.SoundEvents);
    // ApplySettings copies the dialog's switches, music type, file and folder onto the player.
    d.ApplySettings();
    EXPECT_FALSE(f.Player.SoundOn);
    EXPECT_TRUE(f.Player.MusicOn);
    EXPECT_EQ(f.Player.MusicType, 0);
    EXPECT_EQ(f.Player.MusicFile, "/music/Theme.MID");
    EXPECT_EQ(f.Player.MusicFolder, "/music/box");
}

TEST(SoundDialog, PlayReportsAFileThatCannotBePlayedAndChoosersKeepNames)
{
    TSoundDialogFixture f;
    f.Player.SoundOn = false;  // Play works whatever the switch says
    TfmSound d(f.Player, f.Store);
    f.Hook(d);
    d.lbEvents->setCurrentRow(seWinHand);
    d.bnPlayClick();  // applause.wav is not in this folder
    // ASSERT stops the test before Errors[0] is read if no error was reported.
    ASSERT_EQ(f.Errors.size(), 1);
    EXPECT_TRUE(f.Errors[0].contains("applause.wav"));

    f.MakeFile("applause.wav");
    // Once the file exists, Play reports no new error and the fake audio records the wave by name.
    d.bnPlayClick();
    EXPECT_EQ(f.Errors.size(), 1);
    EXPECT_EQ(f.Audio.WaveNames(), QStringList{"applause.wav"});

    // The music file keeps its case; the single-file choice follows.
    d.rbJukebox->setChecked(true);
    // Choosing a music file while Jukebox is selected keeps the file name's case and switches the
    // choice to single file.
    f.NextFile = f.MakeFile("Theme.MID");
    d.bnMusicFileClick();
    EXPECT_EQ(d.edMusicFile->text(), f.NextFile);
    EXPECT_TRUE(d.rbSingleFile->isChecked());
    // Appending x gives a path that does not exist. The chooser's answer is ignored, and the edit
    // still ends with Theme.MID.
    f.NextFile = f.MakeFile("gone.mid") + "x";  // no such file: nothing changes
    d.bnMusicFileClick();
    EXPECT_TRUE(d.edMusicFile->text().endsWith("Theme.MID"));

    // The folder chooser returns a path with a trailing slash. The edit shows it without the
    // slash, and the Jukebox choice is selected.
    d.ChooseFolder = [](const QString&, const QString&) { return QString("/music/box/"); };
    d.bnJukeboxDirClick();
    EXPECT_EQ(d.edJukeboxDir->text(), "/music/box");
    EXPECT_TRUE(d.rbJukebox->isChecked());
}
