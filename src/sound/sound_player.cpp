/*
 * Plays event sounds and music through IAudio and picks files with Random_. The constructor hooks
 * Audio_.MusicFinished to mpMidiNotify, so the end of each piece starts the next. The destructor
 * unhooks it because the hook captures this. In mode 0 the music is MusicFile replayed each time.
 * Otherwise it is a jukebox over a shuffled list of the folder's .mid files, with PlayListIndex
 * marking the next entry and -1 forcing a rebuild.
 */
#include "sound/sound_player.h"

#include <QDir>
#include <QFileInfo>

TSoundPlayer::TSoundPlayer(IAudio& audio, TRandom& random, const QString& dataFolder)
    : Audio_(audio), Random_(random), DataFolder_(dataFolder)
{
    // FullPath appends bare names directly: "/data" becomes "/data/", and "shufl.wav" then becomes
    // "/data/shufl.wav".
    if (!DataFolder_.isEmpty() && !DataFolder_.endsWith('/'))
        DataFolder_ += '/';
    // cleanPath takes the slash off again: "/data/" gives "/data".
    MusicFolder = QDir::cleanPath(DataFolder_);
    Audio_.MusicFinished = [this] { mpMidiNotify(); };
}

TSoundPlayer::~TSoundPlayer()
{
    Audio_.MusicFinished = nullptr;
}

QString TSoundPlayer::FullPath(const QString& file) const
{
    // Any slash counts as a folder, so "sub/x.wav" is used as given and not looked up in the data
    // folder.
    return file.contains('/') ? file : DataFolder_ + file;
}

void TSoundPlayer::PlayEventSound(int event)
{
    if (!SoundOn || event < 0 || event >= SoundEventCount)
        return;
    const TSoundEvent& e = SoundEvents[static_cast<std::size_t>(event)];
    if (e.Count == 0)
        return;
    // The count is capped at MaxEventFiles, the size of Files.
    const int k = Random_.Random(qMin<int>(e.Count, MaxEventFiles));
    PlayFile(e.Files[static_cast<std::size_t>(k)]);
}

void TSoundPlayer::PlayHelpSound()
{
    // The counter starts at 1, so the rotation runs 1 → seHelp1, 2 → seHelp1+1, 0 → seHelp1+2, and
    // then starts over.
    static constexpr int ByRemainder[3] = {seHelp1 + 2, seHelp1, seHelp1 + 1};
    PlayEventSound(ByRemainder[HelpSoundCounter % 3]);
    ++HelpSoundCounter;
}

bool TSoundPlayer::PlayFile(const QString& file)
{
    const QString f = FullPath(file);
    // Any sound still playing is stopped even when the new file is missing.
    if (!QFileInfo(f).isFile()) {
        Audio_.StopWave();
        return false;
    }
    return Audio_.PlayWave(f);
}

void TSoundPlayer::StopSounds()
{
    Audio_.StopWave();
}

void TSoundPlayer::BuildPlayList()
{
    PlayList.clear();
    const QDir folder(MusicFolder);
    // Name filters match without regard to case: ".MID" counts as well.
    for (const QString& name : folder.entryList({"*.mid"}, QDir::Files, QDir::Unsorted))
        PlayList << MusicFolder + "/" + name;
    if (PlayList.isEmpty())
        return;
    // An empty list leaves PlayListIndex at -1, so the next call scans the folder again.
    PlayListIndex = 0;
    const int n = static_cast<int>(PlayList.size());
    // Makes n swaps of two random positions; a and b may coincide.
    for (int i = 0; i < n; ++i) {
        const int a = Random_.Random(n);
        const int b = Random_.Random(n);
        PlayList.swapItemsAt(a, b);
    }
}

void TSoundPlayer::mpMidiNotify()
{
    // Stops first, so a pass that finds nothing playable leaves silence.
    Audio_.StopMusic();
    if (!MusicOn)
        return;
    if (MusicType == 0) {
        const QString f = FullPath(MusicFile);
        if (QFileInfo(f).isFile())
            Audio_.PlayMusic(f);
        return;
    }
    // The jukebox: entries from PlayListIndex on, until one plays; once the list is
    // used up it is built and shuffled anew, and a fresh list that plays nothing
    // leaves the music off until the next call.
    bool fresh = false;
    for (;;) {
        if (PlayListIndex == -1) {
            BuildPlayList();
            fresh = true;
        }
        if (PlayList.isEmpty() || PlayListIndex < 0)
            return;
        while (PlayListIndex >= 0 && PlayListIndex < PlayList.size()) {
            const QString f = PlayList[PlayListIndex];
            // Advances before playing, so the next end of a piece continues after this entry; past
            // the last entry -1 triggers a rebuild. With 3 entries and index 2, index becomes -1.
            if (++PlayListIndex >= PlayList.size())
                PlayListIndex = -1;
            if (QFileInfo(f).isFile() && Audio_.PlayMusic(f))
                return;
        }
        // A used-up old list gets one more pass with a fresh list; a fresh list that plays nothing
        // ends the loop.
        PlayListIndex = -1;
        if (fresh)
            return;
    }
}

void TSoundPlayer::RestartMusic()
{
    Audio_.StopMusic();
    mpMidiNotify();
}
