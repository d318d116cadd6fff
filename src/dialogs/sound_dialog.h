// "Veltora Sound": the event sounds (edited in the live table at once), the sound
// and music switches and the choice of music. OK stores everything.
#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TRegistryEnhanced;
class TSoundPlayer;

class TfmSound : public QDialog {
public:
    TfmSound(TSoundPlayer& player, TRegistryEnhanced& store, QWidget* parent = nullptr);

    QTabWidget* Pages = nullptr;
    QCheckBox* cbSoundEnabled = nullptr;
    QListWidget* lbEvents = nullptr;
    QListWidget* lbAssociated = nullptr;
    QPushButton* bnPlay = nullptr;
    QPushButton* bnAdd = nullptr;
    QPushButton* bnRemove = nullptr;
    QPushButton* bnDefault = nullptr;
    QCheckBox* cbMusicEnabled = nullptr;
    QRadioButton* rbSingleFile = nullptr;
    QLineEdit* edMusicFile = nullptr;
    QPushButton* bnMusicFile = nullptr;
    QRadioButton* rbJukebox = nullptr;
    QLineEdit* edJukeboxDir = nullptr;
    QPushButton* bnJukeboxDir = nullptr;
    QPushButton* bnOK = nullptr;
    QPushButton* bnCancel = nullptr;

    // The choosers, replaceable by tests: an empty result means cancelled.
    std::function<QString(const QString& title, const QString& filter, const QString& startFolder)> OpenFile;
    std::function<QString(const QString& title, const QString& startFolder)> ChooseFolder;
    // The application's error box, for a file that the Play button cannot play.
    std::function<void(const QString& text)> ShowError;

    void lbEventsClick();
    void bnAddClick();
    void bnRemoveClick();
    void bnPlayClick();
    void bnDefaultClick();
    void bnMusicFileClick();
    void bnJukeboxDirClick();
    void bnOKClick();
    // After OK: the switches, the music file, folder and type into the player.
    void ApplySettings();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void ListFiles();
    void UpdateButtons();
    int Event() const;

    TSoundPlayer& Player_;
    TRegistryEnhanced& Store_;
};
