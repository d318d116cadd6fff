// The Customize dialog: table colour, window size, notices, player profiles, the
// computer's level and speed, discarding, animation and autosave. OK and Apply put the
// controls into the main window's options and store them.
#pragma once

#include <QCheckBox>
#include <QColor>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>

#include <cstdint>
#include <functional>
#include <vector>

#include "dialogs/long_text.h"
#include "dialogs/radio_group.h"
#include "engine/game_state.h"
#include "storage/registry_enhanced.h"

// The main window's options that the dialog edits.
struct TCustomizeOptions {
    std::uint32_t Color = 0x008000;  // the table colour as a colour reference (red in the low byte)
    int ScreenClass = 0;  // the window size chosen; a small screen may force a smaller one
    TComputerLevel ComputerLevel = clBeginner;  // the configured level
    int Aggression = 50;
    int MouseOptions = 0;
    int MoveDelay = 300;
    bool AutoSave = true;
    bool ShowStatusbar = true;
    std::vector<TPlayerProfile> Players;
    std::int32_t CurrentPlayer = -1;
    bool CardMovement = true;
    int CardSpeed = 10;
    bool ShowHighscores = true;
    bool ShowTurns = true;
    bool SelectPlayerOnStartup = true;
};

// What the dialog reads of the running program.
struct TCustomizeSituation {
    int MaxScreenClass = 3;
    bool GameInProgress = false;
    bool NetworkGame = false;
    TComputerLevel RunningLevel = clBeginner;  // the level the running game uses
    QString AutosaveFile;  // deleted when autosave is switched off
};

class TfmCustomize : public QDialog {
    Q_OBJECT
public:
    // Window: the main window's options, read when the dialog is shown and written by
    // OK and Apply (Reset Stats changes its profiles at once). Store may be null.
    TfmCustomize(TCustomizeOptions& window, const TCustomizeSituation& situation, int customizePage,
                 TRegistryEnhanced* store, QWidget* owner = nullptr);
    ~TfmCustomize() override;

    // The page shown last, for the next opening.
    int LastPage = 0;

    // What the dialog asks the user; tests replace them. AskText and ChooseColor
    // return false when cancelled.
    std::function<bool(const QString& caption, const QString& prompt, QString& text)> AskText;
    std::function<bool(const QString& question)> Confirm;
    std::function<void(const QString& text)> Warn;
    std::function<bool(QColor& color)> ChooseColor;
    // After Apply has put the options into the window: the table is laid out again.
    std::function<void()> Relayout;

    void FormActivate();
    // The screen changed while the dialog is open: only the sizes that fit now
    // are offered, and the size chosen shows as far as the screen allows. Only a
    // click on a size changes the choice.
    void SetMaxScreenClass(int maxScreenClass);
    void OptionChange();
    void bnBackgroundClick();
    void rgLevelClick();
    void tbAggressiveChange();
    void ckCardMovesClick();
    void bnPlayerNewClick();
    void bnPlayerRenameClick();
    void bnPlayerDeleteClick();
    void lbPlayersClick();
    void bnSetCurrentClick();
    void bnResetStatsClick();
    bool IsValidPlayerName(const QString& name);
    void OKBtnClick();
    void bnApplyClick();

    // The dialog's copy of the profiles, in list order.
    const std::vector<TPlayerProfile>& PlayersCopy() const { return Copy_; }
    QColor BackgroundColor() const;

    QTabWidget* PageControl1;
    // Screen
    QGroupBox* gbBackground;
    QFrame* bvBackgroundColor;
    QFrame* shBackground;
    QPushButton* bnChange;
    QCheckBox* ckShowStatusbar;
    QCheckBox* ckShowWhoseTurn;
    QCheckBox* ckShowHighscores;
    QGroupBox* gbWindowSize;
    QRadioButton* rb640;
    QRadioButton* rb800;
    QRadioButton* rb1024;
    QRadioButton* rb1280;
    // Players
    QGroupBox* gbCurrentPlayer;
    TElidedLabel* lbCurrentPlayer;
    QGroupBox* gbPlayerList;
    TElidedListWidget* lbPlayers;
    QPushButton* bnSetCurrent;
    QPushButton* bnResetStats;
    QPushButton* bnPlayerDelete;
    QPushButton* bnPlayerRename;
    QPushButton* bnPlayerNew;
    QCheckBox* ckSelectPlayer;
    // Level
    QLabel* lbWarning;
    TRadioGroup* rgLevel;
    QGroupBox* gbAggression;
    QSlider* tbAggressive;
    QLabel* lbAgressive;
    // General
    TRadioGroup* rgDiscard;
    QGroupBox* gbDelay;
    QSlider* tbDelay;
    QGroupBox* gbCardMove;
    QCheckBox* ckCardMoves;
    QSlider* tbCardMoves;
    QCheckBox* ckSaveExit;

    QPushButton* bnOk;
    QPushButton* bnCancel;
    QPushButton* bnApply;

private:
    void SetBackground(const QColor& color);
    void SelectPlayer(int row);
    void MakeCurrent();
    void UpdatePlayerButtons();
    void SaveOptions();
    void SaveProfiles(const std::vector<TPlayerProfile>& players, std::int32_t currentPlayer);

    TCustomizeOptions& Window_;
    TCustomizeSituation Situation_;
    TRegistryEnhanced* Store_;
    std::vector<TPlayerProfile> Copy_;
    // Per entry of the copy: the index in the window's list whose statistics it
    // shares, -1 for a name added here.
    std::vector<int> Origins_;
    QColor Background_;
    int ChosenClass_ = 0;
};
