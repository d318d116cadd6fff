// The main window: the card table, its menu and status bar, the start-up that
// follows the splash, and the window side of the engine's services.
// main_window.cpp: life cycle, settings and layout; window_commands.cpp: the menu
// and its commands; window_input.cpp: mouse, keys and the computer's turn;
// window_notices.cpp: status bar, hints, notices and the table's repaints.
// Painting, card slides and the status panels are classes of their own.
#pragma once

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QVector>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/whose_turn.h"
#include "engine/engine.h"
#include "table/card_animator.h"
#include "table/card_images.h"
#include "table/geometry/table_maths.h"
#include "table/shell_services.h"
#include "table/status_bar.h"
#include "table/table_painter.h"
#include "table/table_view.h"
#include "sound/sound_player.h"

class QKeyEvent;
class QScreen;

struct TWindowServices {
    ISettingsReader* Settings = nullptr;
    ISettingsWriter* Writer = nullptr;
    IShellServices* Shell = nullptr;
    IPauser* Pauser = nullptr;
    IComputerPlayer* Computer = nullptr;
    IGameDialogs* Dialogs = nullptr;
    TRandom* Random = nullptr;  // the program's generator unless a test fixes one
    IAudio* Audio = nullptr;    // SDL2_mixer unless a test fakes it
    QString DataFolder;        // sounds, music and help; the program's folder when empty
    std::vector<std::string> Args;  // the command-line parameters as bytes, without the program
    bool StartSplashTimer = true;
    int ScreenWidth = 0;       // 0: the primary screen's
    int ScreenHeight = 0;
};

class TfmVelMain : public QMainWindow, public IGameWindow {
public:
    explicit TfmVelMain(const TWindowServices& services, QWidget* parent = nullptr);
    ~TfmVelMain() override;

    TVelEngine& Engine() { return E; }
    TTableView* Table() const { return Table_; }

    // Life cycle
    void FormCreate();
    void FormShow();
    void tmSplashTimer();
    bool FormCloseQuery();
    void FormClose();
    void FormDestroy();
    void UpdateCaption();
    // The two window messages that come from outside the program: the help
    // file's command that opens a page of the Customize or Rules dialog, and
    // the notice that the partner ended the connection.
    void WndProcCommand(int lParam);
    void WndProcConnectionTerminated();
    void SetSplash(QWidget* splash) { Splash_ = splash; }

    // Layout and images
    void ComputeLayout();
    void BuildCardImages(int screenClass);
    void LayoutControls();
    void RelayoutCards();
    // The window size the player chose (in Customize, or stored); the screen may
    // force a smaller one for a while, which never changes the choice.
    int ChosenClass() const { return ChosenClass_; }
    void ChooseClass(int screenClass);
    void ApplyDeckBacks(const TCardbackSetting backs[2]);
    void SetTableColor(TColorRef color);
    const QVector<QPixmap>& CardImages() const { return Images_; }

    // Painting
    void FormPaint(QPainter& painter);

    // Input. A click on the table acts on release, and only when press and
    // release fell on the same card, pile or column; points are as shown.
    void FormMouseDown(Qt::MouseButton button, int x, int y);
    void TableMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);
    // The click itself, at a point where the engine places the cards.
    void FormMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);
    // A point as shown on the table to where the engine places the cards:
    // long hand columns are shown closed up.
    QPoint PlacedPoint(int x, int y) const;
    void FormMouseMove();
    // Returns true when the key was used up.
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers, const QString& text = {});
    // A key pressed on the window or the table, read as the key rather than the
    // character it types.
    bool KeyPressed(QKeyEvent* e);
    void DisplayHint(const QString& hint);
    void tmLEDTimer();
    void tmWhoseTurnTimer();

    // Commands
    void bnEndHandClick();
    void miNewClick();
    void miExitClick();
    void miDeckClick();
    void miSoundClick();
    void miAboutClick();
    void miHelpTopicsClick();
    void miVeltoraHomePageClick();
    void miMatchHistoryClick();
    void miCheckUpgradeClick();

    // Sounds and music.
    TSoundPlayer& Sound() { return *Sound_; }
    void mpMidiNotify();

    // IGameWindow
    void InvalidateArea(int x, int y, int width, int height) override;
    void InvalidateAll() override;
    void AnimateCardMove(const TCard& card, int fromX, int fromY, int toX, int toY, bool highlight) override;
    void Delay(int milliseconds) override;
    void PlayEventSound(int event) override;
    void ShowStatusText(const std::string& text, bool error) override;
    void Beep() override;
    void SetEndHandButton(bool visible, bool enabled) override;
    void RefreshStatusBar() override;
    void BeginWait() override;
    void EndWait() override;
    void ProcessMessages() override;
    void SetUndoMenus(bool enabled) override;
    void SetRulesHint(const std::string& hint) override;
    void ShowWhoseTurn(const std::string& text) override;
    void FatalMessage(const std::string& text) override;
    void ShowInfo(const std::string& text) override;
    void ShowWarning(const std::string& text) override;
    void ToggleOpenComputerHand() override;

    // Options and state that this window keeps.
    TColorRef TableColor = clGreen;
    bool SelectPlayerOnStartup = true;
    bool ShowStatusbar = true;
    TComputerLevel SavedComputerLevel = clBeginner;
    bool CardMovement = true;
    int CardSpeed = 10;
    TCardbackSetting Cardbacks[2];
    bool ShowHighscores = true;
    bool ChatOnTop = true;
    int MaxScreenClass = 0;
    int WindowLeft = 0;
    int WindowTop = 0;
    bool PaintingOff = true;
    bool HintShowing = false;
    bool KeepGivenName = false;
    bool FileGiven = false;
    std::string GameFileName;
    std::uint8_t KeyboardAction = 0;
    int CustomizePage = 0;
    int RulesPage = 0;
    bool Destroyed = false;
    bool Ending = false;  // told to end (a signal): closing asks nothing
    bool Closed = false;  // the close went through: the program is ending
    // Whether a signal has come that the event loop has not acted on yet: the pauses
    // of a move stop for it (the loop acts once the move is over).
    std::function<bool()> EndPending;

    // A move or the computer's turn is under way: input aimed at this window is
    // dropped, and a close, a new frame or layout of the table, or a command from the
    // help window waits for its end (a change of the screen must wait too).
    bool MoveRunning() const { return BusyDepth_ > 0 || ComputerTurnDepth_ > 0; }
    // The window is to close (a signal, or a close that waits for the move): the rest
    // of the move is played without slides and pauses.
    bool EndRequested() const { return Ending || CloseAsked_ || (EndPending && EndPending()); }
    int ExitSoundLimitMs = 3000;  // the longest wait for the exit sound
    // Called by FormDestroy once the autosave and the window's settings are written,
    // before the wait for the exit sound: the program's own last writes.
    std::function<void()> AfterExitWrites;
    // What FormDestroy could not save (the program tells the player).
    std::vector<TExitLoss> ExitLosses;

    QStatusBar* sbMain() const { return statusBar(); }
    QLabel* StatusPanel(int i) const { return StatusBar_->Panel(i); }
    TTableStatusBar& StatusBar() { return *StatusBar_; }
    QPushButton* bnEndHand = nullptr;
    QTimer tmSplash;
    QTimer tmWhoseTurn;
    QPointer<TfmWhoseTurn> fmWhoseTurn;
    QAction* miUndoMeld = nullptr;
    QAction* miUndoAll = nullptr;
    QAction* miRules = nullptr;
    QAction* miLobby = nullptr;
    QAction* miStopWaiting = nullptr;
    QAction* miChatWindowontop = nullptr;
    QAction* miShowRuleDifferences = nullptr;

    // The overlay of a sliding or highlighted card.
    const TCardOverlay& Overlay() const { return Animator_.Overlay(); }

    // The screen's available size, from the window's screen unless a test sets it.
    int ScreenWidth = 0;
    int ScreenHeight = 0;
    // Called once the window has been fitted to a screen whose size changed:
    // an open Customize dialog offers the sizes that fit now.
    std::function<void()> ScreenFitted;

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // Runs the computer's turns and drops the input aimed at the table that
    // arrived meanwhile: clicks and keys made while the opponent was to move
    // must not fire once the turn is back.
    class TComputerTurnGuard : public IComputerPlayer {
    public:
        explicit TComputerTurnGuard(TfmVelMain& owner) : Owner_(owner) {}
        IComputerPlayer* Inner = nullptr;
        void PlayTurn(TVelEngine& engine, TComputerLevel level) override;
        void NewHand() override
        {
            if (Inner)
                Inner->NewHand();
        }

    private:
        TfmVelMain& Owner_;
    };
    bool IsOwnInputEvent(QObject* watched, QEvent* e) const;
    // What a click at a placed point would act on: the stock, the discard
    // pile, a hand card, or a column of the player's melds.
    struct TClickTarget {
        THitKind Kind = hitNothing;
        int Which = 0;  // the hand card's index, or the meld column
        bool operator==(const TClickTarget&) const = default;
    };
    TClickTarget ClickTargetAt(QPoint placed) const;
    // The table's bottom edge, where long hand columns end.
    int TableBottom() const;

    void BuildMenu();
    void PlaceWindow();
    // The screen's available area, unless a test set the screen's size.
    void ReadScreenArea();
    // The frame as the window manager has it now (the widget keeps the one it
    // had at its last move or resize, which may be from before the frame came).
    TFrameMargins FrameNow() const;
    // Once mapped, the window manager's frame is known: the class and the
    // place are chosen again with it.
    void ScheduleFrameCheck();
    // A window still without a frame is taken as frameless once the wait is
    // over; a frame that comes later still counts.
    void CheckFrame(bool waitedLongEnough = false);
    static constexpr int FrameWaitMs = 600;
    static constexpr int FramePollMs = 100;
    static constexpr int FrameLookMs = 30000;
    // The screen's size or the window's screen changed: the window follows.
    void WatchScreen(QScreen* screen);
    void FitToScreen();
    // The program's other open windows (dialogs, boxes, the chat) are moved back
    // onto their screen, at once, even during a move.
    void BringWindowsOnScreen();
    // The class the player chose applied as far as the screen allows: the
    // window placed, the cards moved, the images rebuilt.
    void ApplyScreenClass();
    void ReadSettings();
    std::string AutosaveFile() const;
    void RepaintRect(const QRect& r);
    // The score panels follow every repaint the engine asks for.
    void ShowScores();

    TVelEngine E;
    TWindowServices Services_;
    IShellServices DefaultShell_;
    ISettingsWriter DefaultWriter_;
    TEventPauser DefaultPauser_;
    IShellServices* Shell_;
    ISettingsWriter* Writer_;
    IPauser* Pauser_;
    std::unique_ptr<IAudio> DefaultAudio_;
    std::unique_ptr<TSoundPlayer> Sound_;
    TTableView* Table_ = nullptr;
    std::unique_ptr<TTableStatusBar> StatusBar_;
    QVector<QPixmap> Images_;
    TTablePainter Painter_{E, Images_};
    TCardAnimator Animator_;
    QPointer<QWidget> Splash_;
    int WaitDepth_ = 0;
    bool SplashDone_ = false;
    TComputerTurnGuard TurnGuard_{*this};
    int ComputerTurnDepth_ = 0;  // the computer's turns under way (nested in a load or a deal)
    int BusyDepth_ = 0;          // the player's moves and the pauses under way
    // Counts a move for as long as it lives.
    struct TBusy {
        explicit TBusy(int& depth) : Depth(depth) { ++Depth; }
        ~TBusy() { --Depth; }
        TBusy(const TBusy&) = delete;
        TBusy& operator=(const TBusy&) = delete;
        int& Depth;
    };
    // What waited for the end of the move: a close, a frame check, a new layout, the
    // help window's commands.
    bool CloseAsked_ = false;
    bool FrameCheckOwed_ = false;
    bool RelayoutOwed_ = false;
    std::vector<int> OwedCommands_;
    QTimer AfterMove_;
    void RunOwedWork();
    // The start-up has resumed a saved game or dealt the first hand: before that, an
    // exit leaves the autosave as it is.
    bool GameStarted_ = false;
    Qt::MouseButton PressButton_ = Qt::NoButton;
    TClickTarget PressTarget_;
    TFrameMargins Frame_;
    bool FrameSeen_ = false;  // the window has been shown and its frame read
    QTimer FramePoll_;
    int FramePolls_ = 0;
    bool FrameCheckPending_ = false;
    int ScreenLeft_ = 0;
    int ScreenTop_ = 0;
    int ChosenClass_ = 0;
    QTimer ScreenFit_;
    QMetaObject::Connection ScreenSizeWatch_;
    QMetaObject::Connection ScreenAreaWatch_;

};
