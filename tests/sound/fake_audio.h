// An audio device that records what it is asked to play.
#pragma once

#include <QFileInfo>
#include <QStringList>

#include "sound/audio.h"

struct TFakeAudio : IAudio {
    QStringList Waves;   // every wave played, in order
    QStringList Pieces;  // every music piece started
    bool Playing = false;
    bool WaveBusy = false;
    bool FailAll = false;  // as without a device
    QStringList Unplayable;  // files that exist but do not play
    int WavePlaysFor = -1;   // when set, the number of WavePlaying calls that answer true
    mutable int WavePlayingCalls = 0;

    bool PlayWave(const QString& file) override
    {
        if (FailAll)
            return false;
        Waves << file;
        WaveBusy = true;
        return true;
    }
    bool WavePlaying() const override
    {
        ++WavePlayingCalls;
        return WavePlaysFor >= 0 ? WavePlayingCalls <= WavePlaysFor : WaveBusy;
    }
    void StopWave() override { WaveBusy = false; }
    bool PlayMusic(const QString& file) override
    {
        if (FailAll || Unplayable.contains(file))
            return false;
        Pieces << file;
        Playing = true;
        return true;
    }
    void StopMusic() override { Playing = false; }
    bool MusicPlaying() const override { return Playing; }
    // The piece playing comes to its end.
    void EndPiece()
    {
        Playing = false;
        if (MusicFinished)
            MusicFinished();
    }
    QStringList WaveNames() const
    {
        QStringList names;
        for (const QString& w : Waves)
            names << QFileInfo(w).fileName();
        return names;
    }
};
