// Every dialog on every screen: shown with a long player and partner name, its
// whole frame lies on the screen, each control lies inside it, and every text
// shows whole (a cut name shows whole as its tooltip). Under a window manager
// (window_manager_fit.sh) at each screen size; headless against the smallest screen.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QStatusBar>
#include <QScreen>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolTip>
#include <QWindow>

#include <functional>
#include <memory>

#include "dialogs/about_box.h"
#include "dialogs/dialog_title.h"
#include "dialogs/customize.h"
#include "dialogs/deck_dialog.h"
#include "dialogs/details.h"
#include "dialogs/game_dialogs.h"
#include "dialogs/game_over.h"
#include "dialogs/help_window.h"
#include "dialogs/highscores.h"
#include "dialogs/long_text.h"
#include "dialogs/match_history.h"
#include "dialogs/net_settings.h"
#include "dialogs/pattern_dialog.h"
#include "dialogs/rule_differences.h"
#include "dialogs/rules.h"
#include "dialogs/scoring.h"
#include "dialogs/select_player.h"
#include "dialogs/sound_dialog.h"
#include "dialogs/win_ratio.h"
#include "dialog_helpers.h"
#include "program_fixture.h"
#include "frame_wait.h"
#include "sound/fake_audio.h"
#include "sound/sound_player.h"
#include "support/password_store.h"

namespace {

// 118 characters, as a player may type them.
const QString LongName = "Maximiliana Wilhelmina Konstantinopoulou-Papadopoulou of Llanfairpwllgwyngyll, "
                         "Grand Champion of the Tuesday Club";

// The window-manager script sets this variable; without it every check runs headless.
bool UnderWindowManager()
{
    return !qEnvironmentVariableIsEmpty("VELTORA_WM_CHECK");
}

// The whole text of a label shows: on its lines, or cut with the whole text as tooltip.
bool TextShows(const QLabel* label, QString& why)
{
    // An elided label always passes because its tooltip holds the whole text; the comma expression
    // records the cut text and still yields true.
    if (const auto* elided = dynamic_cast<const TElidedLabel*>(label))
        return !elided->Elided() || (why = "cut: " + elided->ShownText(), true);
    // A wrapping label is judged by the height it reports it needs; its width is not checked.
    if (const auto* wrapped = dynamic_cast<const TWrappedLabel*>(label)) {
        why = QString("needs %1 px, has %2").arg(wrapped->TextHeight()).arg(wrapped->contentsRect().height());
        return wrapped->TextHeight() <= wrapped->contentsRect().height();
    }
    const QRect room = label->contentsRect();
    // Rich text is laid out in a QTextDocument with the label's font and no margin. Its width is
    // fixed to the room only when the label wraps, so unwrapped HTML is measured at its natural
    // width.
    if (label->textFormat() == Qt::RichText ||
        (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()))) {
        QTextDocument document;
        document.setDefaultFont(label->font());
        document.setDocumentMargin(0);
        document.setHtml(label->text());
        if (label->wordWrap())
            document.setTextWidth(room.width());
        const QSize need = document.size().toSize();
        why = QString("needs %1x%2, has %3x%4").arg(need.width()).arg(need.height()).arg(room.width()).arg(room.height());
        return need.width() <= room.width() && need.height() <= room.height();
    }
    const QFontMetrics fm(label->font());
    // Wrapped plain text is measured in a box as wide as the room and 65536 pixels tall, so only
    // the height can grow. Unwrapped text is one line: its advance by the font's height.
    const QRect need = label->wordWrap()
                           ? fm.boundingRect(QRect(0, 0, room.width(), 1 << 16), Qt::TextWordWrap, label->text())
                           : QRect(0, 0, fm.horizontalAdvance(label->text()), fm.height());
    why = QString("needs %1x%2, has %3x%4").arg(need.width()).arg(need.height()).arg(room.width()).arg(room.height());
    return need.width() <= room.width() && need.height() <= room.height();
}

// What does not fit in the dialog as it is shown now; empty when all does.
QStringList Misfits(QWidget* dialog, const QRect& area)
{
    QStringList misfits;
    // Under a window manager the frame's real place must lie on the screen.
    QRect frame = FrameOf(dialog);
    if (!UnderWindowManager())
        frame.moveTopLeft(area.topLeft());  // headless: only the size counts
    if (!area.contains(frame))
        misfits << QString("frame %1,%2 %3x%4 off the screen %5x%6")
                       .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())
                       .arg(area.width()).arg(area.height());
    // Checks every descendant, not only direct children; hidden controls and separate windows are
    // skipped.
    for (QWidget* child : dialog->findChildren<QWidget*>()) {
        if (!child->isVisibleTo(dialog) || child->isWindow())
            continue;
        // The control's rectangle in the dialog's coordinates, so it can be tested against
        // dialog->rect().
        const QRect r(child->mapTo(dialog, QPoint(0, 0)), child->size());
        // Names the control in messages by its class plus up to 30 characters of a label's text, a
        // button's text, or else its object name.
        const QString name = child->metaObject()->className() + QString(" ") +
                             (qobject_cast<QLabel*>(child)       ? qobject_cast<QLabel*>(child)->text().left(30)
                              : qobject_cast<QAbstractButton*>(child) ? qobject_cast<QAbstractButton*>(child)->text()
                                                                      : child->objectName());
        if (!dialog->rect().contains(r))
            misfits << name + " lies beyond the dialog's edge";
        QString why;
        // Empty labels are skipped, since there is no text to cut.
        if (const auto* label = qobject_cast<QLabel*>(child); label && !label->text().isEmpty() && !TextShows(label, why))
            misfits << name + ": text cut (" + why + ")";
        // A list's rows show whole (on more lines if it wraps them), or are cut with "…"
        // by a list that gives the whole as tooltip.
        if (const auto* list = qobject_cast<QListWidget*>(child)) {
            const auto* elided = dynamic_cast<const TElidedListWidget*>(list);
            // A row wider than the viewport is a misfit in any list. A row whose text is wider
            // than the row counts only for a list that neither elides nor wraps.
            for (int row = 0; row < list->count(); ++row) {
                const int width = list->visualItemRect(list->item(row)).width();
                if (width > list->viewport()->width())
                    misfits << name + QString(": row %1 is %2 px wide, the list %3").arg(row).arg(width).arg(list->viewport()->width());
                else if (!elided && !list->wordWrap() &&
                         list->fontMetrics().horizontalAdvance(list->item(row)->text()) > width)
                    misfits << name + QString(": row %1 cut without its tooltip").arg(row);
            }
        }
    }
    return misfits;
}

// The settings, sounds and statistics the dialogs show, with the long name in them.
struct TDialogWorld {
    // Each case builds a fresh world, so values one dialog writes to the store never reach the
    // next.
    TTestStore S;
    TFakeAudio Audio;
    // A fixed seed makes the sound player's random choices repeat from run to run.
    TRandom Random{5};
    TSoundPlayer Player{Audio, Random, QString::fromStdString(S.Folder.Path())};
    TRunPasswordStore Keyring{true};
    // The long name comes first and "Ann" second; the name-list test checks rows 0 and 1 in this
    // order.
    std::vector<TPlayerProfile> Players{{LongName.toStdString(), {}}, {"Ann", {}}};
    TCustomizeOptions Options;
    THighscoreTable Hand{};
    THighscoreTable Match{};
    TRuleSettings Rules;
    QVector<QPixmap> Pictures = QVector<QPixmap>(10, QPixmap(67, 104));

    // Every row of the hand highscore table gets a four-digit score and the long name, and the
    // store gets 100 match-history entries naming the player twice, so both dialogs show their
    // widest content.
    TDialogWorld()
    {
        Options.Players = Players;
        Options.CurrentPlayer = 0;
        for (auto& level : Hand)
            for (auto& row : level)
                row = {9999, "31.12.2026", LongName.toStdString()};
        for (int i = 0; i < 100; ++i)
            S.Store.WriteValue("MatchHistory\\Match" + std::to_string(i),
                               ("31.12.2026 23:59: " + LongName + " - Computer: 5120 - 4995, winner: " + LongName)
                                   .toStdString());
    }
};

// One dialog to check: a name for the trace and a factory that builds the dialog from the world it
// is given.
struct TDialogCase {
    const char* Name;
    std::function<std::unique_ptr<QWidget>(TDialogWorld&)> Make;
    bool SizedByItsScreen = false;  // headless, checked against the screen it sized itself by
};

// Each factory returns the dialog already filled; a few set their texts or scores here so every
// label carries the long name.
const TDialogCase DialogCases[] = {
    {"customize", [](TDialogWorld& w) {
         return std::make_unique<TfmCustomize>(w.Options, TCustomizeSituation{}, 0, &w.S.Store);
     }},
    {"sound", [](TDialogWorld& w) { return std::make_unique<TfmSound>(w.Player, w.S.Store); }},
    {"decks", [](TDialogWorld& w) { return std::make_unique<TfmDeck>(w.S.Store); }},
    {"patterns", [](TDialogWorld& w) { return std::make_unique<TfmPattern>(w.Pictures); }},
    {"rules", [](TDialogWorld& w) { return std::make_unique<TfmRules>(w.Rules, false, 0, &w.S.Store); }},
    {"hall-of-fame", [](TDialogWorld& w) {
         auto d = std::make_unique<TfmHighscores>(w.Hand, w.Match, &w.S.Store, 0);
         d->SetBoldRank(1);
         return d;
     }},
    {"win-ratio", [](TDialogWorld& w) { return std::make_unique<TfmWinRatio>(w.Players, 0); }},
    {"match-history", [](TDialogWorld& w) { return std::make_unique<TfmMatchHistory>(w.S.Store); }},
    {"select-player", [](TDialogWorld& w) { return std::make_unique<TfmSelectPlayer>(w.Players, 0); }},
    {"name-prompt", [](TDialogWorld&) {
         // This prompt is built by TGameDialogs rather than directly, and the test leaves its
         // title as it is.
         return TGameDialogs::NamePrompt(nullptr, "Match Score in Highscore List", LongName);
     }},
    {"scoring", [](TDialogWorld&) {
         auto d = std::make_unique<TfmScoring>();
         d->SetScores(LongName + "'s Score:", 1995, -120);
         return d;
     }},
    {"details", [](TDialogWorld&) {
         auto d = std::make_unique<TfmDetails>();
         d->PlayerName = LongName;
         d->lbOpponent->setText(LongName);
         d->FormActivate();
         return d;
     }},
    {"game-over", [](TDialogWorld&) {
         auto d = std::make_unique<TfmGameOver>();
         d->lbComment->setText("Congratulations " + LongName + "! You crushed " + LongName + ".");
         d->SetTotals(LongName + "'s score:", 5120, 1995);
         d->SetNetworkMode(false);
         return d;
     }},
    {"game-over-network", [](TDialogWorld&) {
         auto d = std::make_unique<TfmGameOver>();
         d->lbComment->setText("Too bad, " + LongName + ", " + LongName + " beat you.");
         d->SetTotals(LongName + "'s score:", 4000, 5120);
         d->SetNetworkMode(true);
         return d;
     }},
    {"about", [](TDialogWorld&) { return std::make_unique<TAboutBox>(); }},
    {"network-settings", [](TDialogWorld& w) { return std::make_unique<TfmNetSettings>(w.S.Store, w.Keyring); }},
    {"rule-differences", [](TDialogWorld&) { return std::make_unique<TfmRuleDifferences>(); }},
    {"help", [](TDialogWorld&) {
         // The help window is the only case marked as sized by its screen; headless it is measured
         // against the real screen instead of 640x480.
         auto d = std::make_unique<THelpWindow>(QStringLiteral(VELTORA_ASSET_DIR) + "/help");
         d->ShowContents();
         return d;
     }, true},
};

} // namespace

// Each dialog is built, shown, and then checked on every page against the screen area; all misfits
// of a page are joined into one failure message.
TEST(WindowManager, EveryDialogOnTheScreen)
{
    const bool managed = UnderWindowManager();
    QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    if (!managed)
        area = QRect(0, 0, 640, 480);  // the smallest screen, less nothing for a frame
    const QString size = QString("%1x%2").arg(area.width()).arg(area.height());
    const QString artifacts = qEnvironmentVariable("VELTORA_ARTIFACT_DIR");
    for (const TDialogCase& c : DialogCases) {
        SCOPED_TRACE(std::string(c.Name) + " on " + size.toStdString());
        TDialogWorld world;
        const std::unique_ptr<QWidget> dialog = c.Make(world);
        // Keeps each dialog's title whole, except the name prompt.
        if (auto* d = qobject_cast<QDialog*>(dialog.get()); d && c.Name != std::string("name-prompt"))
            KeepTitleWhole(*d);
        dialog->show();
        // A window manager needs time to add the frame and finish moving the window; headless,
        // exposure is enough.
        if (managed) {
            ASSERT_TRUE(WaitForFrame(dialog.get()));
            ASSERT_TRUE(WaitUntilSettled(dialog.get(), 500));
        } else {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get(), WindowManagerWaitMs));
        }
        // Every page of a dialog with pages.
        const auto tabs = dialog->findChildren<QTabWidget*>();
        // Only the first tab widget's pages are stepped through; a dialog without one is checked
        // once.
        const int pages = tabs.isEmpty() ? 1 : tabs.first()->count();
        for (int page = 0; page < pages; ++page) {
            if (!tabs.isEmpty())
                tabs.first()->setCurrentIndex(page);
            // Lets the page change finish its layout before anything is measured.
            QCoreApplication::processEvents();
            const QStringList misfits = Misfits(
                dialog.get(), c.SizedByItsScreen && !managed ? QGuiApplication::primaryScreen()->availableGeometry() : area);
            EXPECT_TRUE(misfits.isEmpty()) << "page " << page << ": " << misfits.join("; ").toStdString();
            // Screenshots are taken only under a window manager on a 640-pixel-wide screen, and
            // only when an artifact folder is given.
            if (managed && area.width() == 640 && !artifacts.isEmpty() && QDir().mkpath(artifacts + "/dialogs"))
                QGuiApplication::primaryScreen()->grabWindow(0).save(
                    artifacts + QString("/dialogs/%1-%2-%3.png").arg(c.Name).arg(page).arg(size));
        }
        // Hidden before the next case, so only one dialog is on screen at a time.
        dialog->hide();
    }
}

// The lists of player names: a long name is cut with "…" and its tooltip is the
// whole name; a short one shows whole. Select Player and Customize's player page.
TEST(NameLists, LongNameCutWithTheWholeAsTooltip)
{
    TDialogWorld world;
    TfmSelectPlayer select(world.Players, 0);
    // Customize is opened with argument 1 and switched to page 1, its page with the player list.
    TfmCustomize customize(world.Options, TCustomizeSituation{}, 1, &world.S.Store);
    customize.PageControl1->setCurrentIndex(1);
    for (QDialog* d : {static_cast<QDialog*>(&select), static_cast<QDialog*>(&customize)}) {
        SCOPED_TRACE(d->windowTitle().toStdString());
        d->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
        // Each of the two dialogs holds an eliding list, and the first one found is checked.
        auto* list = d->findChild<TElidedListWidget*>();
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(list->isVisible());
        // The long name must end in the ellipsis character U+2026 and be shorter than the whole.
        EXPECT_TRUE(list->ShownText(0).endsWith(QChar(0x2026))) << list->ShownText(0).toStdString();
        EXPECT_LT(list->ShownText(0).size(), LongName.size());
        EXPECT_EQ(list->ShownText(1), "Ann");
        EXPECT_LE(list->visualItemRect(list->item(0)).width(), list->viewport()->width());
        const QPoint at = list->visualItemRect(list->item(0)).center();
        // The tooltip event goes to the viewport at row 0's centre, in viewport coordinates, just
        // as a hovering mouse would send it.
        QHelpEvent tip(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(list->viewport(), &tip);
        EXPECT_EQ(QToolTip::text(), LongName);
        // Hides the tooltip so the next dialog's check does not read this one's text.
        QToolTip::hideText();
        d->hide();
    }
}

// The screen shrinks under open dialogs, the modal one and one beside it: each is
// moved back onto the screen, and stays where it is when the screen grows again.
TEST(ScreenChange, OpenDialogsComeBackOntoTheScreen)
{
    TProgramFixture f;
    f.S.Store.WriteValue("Settings\\Resolution", std::string("100,100,1024x768"));
    TfmVelMain& w = f.Start();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QScreen* screen = w.windowHandle()->screen();
    // Imitates a screen change without xrandr: the window's screen size is set first, then the
    // screen emits its new available area.
    auto change = [&](int width, int height) {
        w.ScreenWidth = width;
        w.ScreenHeight = height;
        emit screen->availableGeometryChanged(QRect(0, 0, width, height));
    };
    TfmSound sound(w.Sound(), f.S.Store, &w);
    sound.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sound));
    // The Sound dialog's frame is put in the bottom-right corner of a 1280x1024 screen, so every
    // smaller size leaves it partly off the screen.
    sound.move(1280 - FrameOf(&sound).width(), 1024 - FrameOf(&sound).height());
    // This hook runs for the modal Customize dialog, which is the dialog opened below, so the
    // checks run while it is open.
    f.Commands.Dialogs.BeforeShow = [&](QWidget* d) {
        auto* c = static_cast<TfmCustomize*>(d);
        Answer(d, [&, c] {
            c->move(279, 175);
            const QPoint before = FrameOf(c).topLeft();
            // Shrinks to the smallest screen first, then grows; growing must not move the dialogs
            // back.
            for (const QSize size : {QSize(640, 480), QSize(800, 600), QSize(1280, 1024)}) {
                SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
                change(size.width(), size.height());
                const QRect area(QPoint(0, 0), size);
                EXPECT_TRUE(QTest::qWaitFor([&] { return area.contains(FrameOf(c)) && area.contains(FrameOf(&sound)); },
                                            WindowManagerWaitMs))
                    << "Customize at " << FrameOf(c).x() << "," << FrameOf(c).y() << ", Sound at "
                    << FrameOf(&sound).x() << "," << FrameOf(&sound).y();
            }
            // Moved only as far as the smallest screen asked.
            EXPECT_EQ(FrameOf(c).topLeft(), QPoint(std::min(before.x(), 640 - FrameOf(c).width()),
                                                   std::min(before.y(), 480 - FrameOf(c).height())));
            // Cancel closes the modal dialog, so the command that opened it can return.
            c->bnCancel->click();
        });
    };
    // Command 1 opens Customize, and the hook above runs inside it.
    w.WndProcCommand(1);
    w.hide();
}

// The screen's size changes under the running program (xrandr): the window
// with its frame follows it, an open Customize dialog offers only the window
// sizes that fit the screen as it is now, the open dialogs stay on the screen,
// and once the screen is large again the size chosen comes back, also after OK.
TEST(WindowManager, WindowFollowsTheScreen)
{
    if (!UnderWindowManager() || !CanResizeScreen())
        GTEST_SKIP() << "needs a window manager and xrandr";
    const QSize start = QGuiApplication::primaryScreen()->geometry().size();
    std::vector<QSize> sizes;
    // Tries 800x600 and then the starting size again, but only when the screen starts larger than
    // 800x600.
    if (start.width() > 800 && start.height() > 600)
        sizes = {QSize(800, 600), start};
    if (sizes.empty())
        GTEST_SKIP() << "no smaller screen than " << start.width() << "x" << start.height();

    TProgramFixture f;
    f.S.Store.WriteValue("Settings\\Resolution", std::string("0,0,1280x1024"));
    TfmVelMain& w = f.Start(false, true);
    w.show();
    ASSERT_TRUE(WaitForFrame(&w));
    w.tmSplashTimer();
    ASSERT_TRUE(WaitUntilSettled(&w));
    const int chosen = w.ChosenClass();
    // The stored 1280x1024 size must give class 3, which matches rb1280, the fourth size button
    // below.
    ASSERT_EQ(chosen, 3);
    const QString artifacts = qEnvironmentVariable("VELTORA_ARTIFACT_DIR");
    // A dialog beside the modal one, in the screen's far corner.
    TfmSound sound(w.Sound(), f.S.Store, &w);
    sound.show();
    ASSERT_TRUE(WaitForFrame(&sound));
    const QRect startArea = QGuiApplication::primaryScreen()->availableGeometry();
    // QRect's right() and bottom() are the last pixel, so adding 1 puts the frame's edge flush
    // with the screen's edge.
    sound.move(startArea.right() + 1 - FrameOf(&sound).width(), startArea.bottom() + 1 - FrameOf(&sound).height());
    ASSERT_TRUE(WaitUntilSettled(&sound, 500));

    // Checked with the Customize dialog open, as a player may have it.
    f.Commands.Dialogs.BeforeShow = [&](QWidget* d) {
        auto* c = static_cast<TfmCustomize*>(d);
        Answer(d, [&, c] {
            // Closed however the checks end.
            std::unique_ptr<QAbstractButton, void (*)(QAbstractButton*)> cancel(
                c->bnCancel, [](QAbstractButton* b) { b->click(); });
            ASSERT_TRUE(WaitForFrame(c));
            c->move(startArea.right() + 1 - FrameOf(c).width(), startArea.bottom() + 1 - FrameOf(c).height());
            ASSERT_TRUE(WaitUntilSettled(c, 500));
            for (const QSize& size : sizes) {
                const std::string where = std::to_string(size.width()) + "x" + std::to_string(size.height());
                SCOPED_TRACE("screen changed to " + where);
                // Changes the screen with xrandr.
                ASSERT_TRUE(ResizeScreen(size));
                const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
                // Fitted once the class is the largest that fits with the frame, and settled.
                ASSERT_TRUE(QTest::qWaitFor(
                    [&] {
                        const QRect frame = FrameOf(&w);
                        const QRect inside = w.geometry();
                        const TFrameMargins m{inside.left() - frame.left(), inside.top() - frame.top(),
                                              frame.right() - inside.right(), frame.bottom() - inside.bottom()};
                        return w.MaxScreenClass == MaxScreenClassFor(area.width(), area.height(), m) &&
                               w.Engine().ScreenClass == std::min(chosen, w.MaxScreenClass) &&
                               area.contains(frame);
                    },
                    WindowManagerWaitMs))
                    << "frame " << FrameOf(&w).width() << "x" << FrameOf(&w).height() << " class "
                    << w.Engine().ScreenClass;
                ASSERT_TRUE(WaitUntilSettled(&w));
                EXPECT_TRUE(area.contains(FrameOf(&w)));
                // The status bar's rectangle in screen coordinates, to check that the window's
                // bottom edge is visible.
                const QRect bar(w.statusBar()->mapToGlobal(QPoint(0, 0)), w.statusBar()->size());
                EXPECT_TRUE(area.contains(bar));
                // The table is laid out for the class: the hand's row lies on the table.
                EXPECT_EQ(w.Engine().Layout.WindowHeight, WindowSizes[w.Engine().ScreenClass].Height);
                QRadioButton* const buttons[] = {c->rb640, c->rb800, c->rb1024, c->rb1280};
                for (int k = 0; k < 4; ++k) {
                    // Sizes up to the largest that fits can be chosen, and only the current
                    // class's button is checked.
                    EXPECT_EQ(buttons[k]->isEnabled(), k <= w.MaxScreenClass) << "size button " << k;
                    EXPECT_EQ(buttons[k]->isChecked(), k == w.Engine().ScreenClass) << "size button " << k;
                }
                // The dialogs whole on the screen, OK and Cancel included.
                for (QWidget* dialog : {static_cast<QWidget*>(c), static_cast<QWidget*>(&sound)})
                    EXPECT_TRUE(QTest::qWaitFor([&] { return area.contains(FrameOf(dialog)); }, WindowManagerWaitMs))
                        << dialog->metaObject()->className() << " at " << FrameOf(dialog).x() << ","
                        << FrameOf(dialog).y() << " " << FrameOf(dialog).width() << "x" << FrameOf(dialog).height();
                // One screenshot per screen size, named after that size.
                if (!artifacts.isEmpty() && QDir().mkpath(artifacts))
                    QGuiApplication::primaryScreen()->grabWindow(0).save(
                        artifacts + QString("/screen-changed-to-%1.png").arg(QString::fromStdString(where)));
            }
            // The guard is released so the dialog is closed by OK alone and not clicked twice.
            cancel.release();
            c->bnOk->click();
        });
    };
    w.WndProcCommand(1);  // the help file's command that opens Customize
    // Once the screen is large again after OK, the chosen class survives the shrink and is used
    // again, capped by what the screen allows.
    EXPECT_EQ(w.ChosenClass(), chosen);
    EXPECT_EQ(w.Engine().ScreenClass, std::min(chosen, w.MaxScreenClass));
    w.hide();
}
