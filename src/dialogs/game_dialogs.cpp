/*
 * Runs the end-of-hand dialogs and writes their statistics to the store later, in order. Every
 * dialog goes through Exec, which passes it to BeforeShow before exec(). While it is open, a
 * QPointer member holds it so RaiseResultDialogs can bring it to the front. High-score, history
 * and profile writes first collect in Pending_. CommitStatistics appends them to Unsaved_ behind
 * earlier refused writes and calls WriteUnsaved. A refusal starts tmRetry, and the store's
 * BeforeWrite hook flushes Unsaved_ before any other write. SaveStatisticsAtExit makes the last
 * attempt and then lets the store go.
 */
#include "dialogs/game_dialogs.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QInputDialog>
#include <QLocale>

#include "dialogs/details.h"
#include "dialogs/dialog_title.h"
#include "dialogs/game_over.h"
#include "dialogs/highscores.h"
#include "dialogs/scoring.h"

TGameDialogs::TGameDialogs(TRegistryEnhanced* store, ISettingsReader& reader)
    : Store_(store), Reader_(reader)
{
    // The default prompt runs NamePrompt modally over Owner and changes name only on Accept, so a
    // cancel leaves the caller's default text in place.
    AskName = [this](const QString& caption, QString& name) {
        const auto dialog = NamePrompt(Owner, caption, name);
        const bool ok = dialog->exec() == QDialog::Accepted;
        if (ok)
            name = dialog->textValue();
        return ok;
    };
    // Queued, so the quit runs once control is back in the event loop, after the call that ended
    // the game has returned.
    Terminate = [] { QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection); };
    tmRetry.setInterval(RetryIntervalMs);
    // Each timeout tries the kept statistics again. WriteUnsaved restarts the timer itself on a
    // refusal, and the exception is caught here so it never leaves the slot into Qt's event loop.
    QObject::connect(&tmRetry, &QTimer::timeout, [this] {
        try {
            WriteUnsaved();
        } catch (const ERegistryException&) {
            // Still refused: kept for the next try, the player was told.
        }
    });
    // Any write to the store first flushes the committed statistics, keeping them ahead of later
    // writes. Writing_ keeps WriteUnsaved's own writes through the store from re-entering it. A
    // refusal here propagates into the write that triggered the hook.
    if (Store_)
        Store_->BeforeWrite = [this] {
            if (!Writing_)
                WriteUnsaved();
        };
}

// Returns an owned, unshown prompt filled with name. The caller runs exec() and reads textValue()
// afterwards.
std::unique_ptr<QInputDialog> TGameDialogs::NamePrompt(QWidget* owner, const QString& caption, const QString& name)
{
    auto dialog = std::make_unique<QInputDialog>(owner);
    dialog->setWindowTitle(caption);
    dialog->setLabelText("Enter your name:");
    dialog->setTextValue(name);
    KeepTitleWhole(*dialog);
    return dialog;
}

// The hook captures this, so it is cleared before the object goes away; otherwise the store could
// call into a destroyed object.
TGameDialogs::~TGameDialogs()
{
    if (Store_)
        Store_->BeforeWrite = nullptr;
}

namespace {
// Why the store refused, in the player's words.
QString RefusalReason(const ERegistryException& e, const std::string& file)
{
    const QString name = QString::fromStdString(file);
    // Locked and DiskFull get their own wording. Other falls through to the generic text with the
    // exception's message.
    switch (e.Cause()) {
    case ERegistryException::Locked:
        return "another program is using Veltora's settings file (" + name + ")";
    case ERegistryException::DiskFull:
        return "the disk is full (" + name + ")";
    case ERegistryException::Other:
        break;
    }
    // what() is read as local 8-bit, the same encoding SaveStatisticsAtExit uses for the text it
    // throws.
    return "the settings file " + name + " cannot be written (" + QString::fromLocal8Bit(e.what()) + ")";
}
} // namespace

// With no store or nothing kept, the timer stops. On a refusal, Writing_ is reset, the retry timer
// starts and the exception is rethrown so the caller decides whether to tell the player.
void TGameDialogs::WriteUnsaved()
{
    if (!Store_ || Unsaved_.Empty()) {
        tmRetry.stop();
        return;
    }
    Writing_ = true;
    try {
        Unsaved_.Apply(*Store_);
    } catch (const ERegistryException&) {
        Writing_ = false;
        tmRetry.start();
        throw;
    }
    Writing_ = false;
    // A success re-arms the one-time warning, so a later refusal is reported again.
    Told_ = false;
    tmRetry.stop();
}

// After this call Store_ is null, so every later WriteUnsaved, CommitStatistics and
// SaveStatisticsAtExit returns at once.
void TGameDialogs::SaveStatisticsAtExit()
{
    TRegistryEnhanced* store = Store_;
    if (!store)
        return;
    // Stopped first so no retry fires during the final attempt.
    tmRetry.stop();
    std::string lost;
    ERegistryException::TCause cause = ERegistryException::Other;
    try {
        WriteUnsaved();
    } catch (const ERegistryException& e) {
        lost = ("The scores and statistics of the last games could not be saved because " +
                RefusalReason(e, store->Files().UserFile) + ".")
                   .toLocal8Bit()
                   .toStdString();
        // The thrown exception carries the same cause as the refusal. For example, a Locked
        // refusal yields "...because another program is using Veltora's settings file (...)".
        cause = e.Cause();
    }
    // The store is let go even when the write failed, before anything is thrown.
    store->BeforeWrite = nullptr;
    Store_ = nullptr;
    if (!lost.empty())
        throw ERegistryException(lost, cause);
}

void TGameDialogs::LoadHighscores()
{
    ::LoadHighscores(Reader_, HandHighscores, MatchHighscores);
}

int TGameDialogs::Exec(QWidget* dialog)
{
    // Every caller in this file passes a QDialog, which the cast relies on.
    auto* d = static_cast<QDialog*>(dialog);
    KeepTitleWhole(*d);
    if (BeforeShow)
        BeforeShow(d);
    return d->exec();
}

QString TGameDialogs::CurrentPlayerName() const
{
    // A CurrentPlayer of -1 or past the end of Players gives "Player".
    if (Engine->CurrentPlayer >= 0 && Engine->CurrentPlayer < static_cast<std::int32_t>(Engine->Players.size()))
        return QString::fromStdString(Engine->Players[static_cast<std::size_t>(Engine->CurrentPlayer)].Name);
    return "Player";
}

bool TGameDialogs::ShowScoring(const std::string& opponentCaption, std::int32_t playerScore, std::int32_t opponentScore)
{
    TfmScoring dialog(Owner);
    dialog.SetScores(QString::fromStdString(opponentCaption), playerScore, opponentScore);
    // Set only while exec() runs; the dialog lives on the stack and dies at return.
    fmScoring = &dialog;
    const int result = Exec(&dialog);
    fmScoring = nullptr;
    // True only when the player closed the dialog with the details result.
    return result == TfmScoring::mrDetails;
}

void TGameDialogs::ShowDetails(const std::string& opponentLabel, const TScoreDetails& player,
                               const TScoreDetails& opponent)
{
    TfmDetails dialog(Owner);
    dialog.PlayerDetails = player;
    dialog.OpponentDetails = opponent;
    dialog.PlayerName = CurrentPlayerName();
    dialog.lbOpponent->setText(QString::fromStdString(opponentLabel));
    fmDetails = &dialog;
    Exec(&dialog);
    fmDetails = nullptr;
}

void TGameDialogs::UpdateHighScores(THighscoreList list, std::int32_t score, TEndOfHandContext& context)
{
    const bool network = Engine->NetworkGameActive();
    // Outside a network game only positive scores count. A network game records either side's
    // result under clNetwork.
    if (!network && score <= 0)
        return;
    // The computer level is clamped to clBeginner..clExpert, so an out-of-range value still picks
    // a valid row of the table.
    const int level = network ? clNetwork : qBound<int>(clBeginner, Engine->ComputerLevel, clExpert);
    const THighscoreKind k = list == hlMatch ? hkMatch : hkHand;
    THighscoreTable& table = k == hkMatch ? MatchHighscores : HandHighscores;
    THighscoreLevel& rows = table[static_cast<std::size_t>(level)];
    // A network loss is ranked by its size. For example, -120 becomes 120 and is stored under
    // context.OpponentLabel at 188.
    const std::int32_t a = score < 0 ? -score : score;
    // Rank 0 means the score does not make the list, so nothing is inserted or shown.
    if (HighscoreRank(rows, a) == 0)
        return;

    const bool show = ShowHighscores();
    std::string name;
    if (score > 0) {
        if (show) {
            Engine->Window().PlayEventSound(seHighscore);
            // The name is asked at most once per end of hand. NameAsked is set after the first
            // insertion, so a second list reuses context.PlayerName.
            if (!context.NameAsked && AskName) {
                QString typed = QString::fromStdString(context.PlayerName);
                AskName(k == hkHand ? "Hand Score in Highscore List" : "Match Score in Highscore List", typed);
                context.PlayerName = typed.toStdString();
            }
        }
        name = context.PlayerName;
    } else {
        name = context.OpponentLabel;
    }
    const std::string today = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat).toStdString();
    // The returned rank is the row the dialog shows in bold.
    const int rank = InsertHighscore(rows, a, today, name);
    context.NameAsked = true;

    if (show) {
        TfmHighscores dialog(HandHighscores, MatchHighscores, Store_, level, Owner);
        dialog.rgHighscoreType->SetItemIndex(k);
        // Selecting the page does not fill it by itself; the click handler loads the hand or match
        // rows for that index.
        dialog.rgHighscoreTypeClick();
        dialog.SetBoldRank(rank);
        fmHighscores = &dialog;
        Exec(&dialog);
        fmHighscores = nullptr;
    }
    // A Clear in the dialog may have emptied this level again: the rows as they are now.
    SaveHighscoreLevel(Pending_, k, level, rows);
}

void TGameDialogs::AddMatchHistory(std::int32_t playerTotal, std::int32_t opponentTotal,
                                   const TEndOfHandContext& context)
{
    // The history is read through UnsavedReader_, so a new entry builds on entries still waiting
    // in Unsaved_.
    const std::string now = QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat).toStdString();
    ::AddMatchHistory(UnsavedReader_, Pending_,
                      MatchHistoryEntry(now, context.PlayerName, context.OpponentLabel, playerTotal, opponentTotal));
}

void TGameDialogs::SavePlayerStats(const std::vector<TPlayerProfile>& players, std::int32_t currentPlayer)
{
    ::SavePlayerStats(Pending_, players, currentPlayer);
}

void TGameDialogs::CommitStatistics()
{
    if (!Store_)
        return;
    // After what was refused before, in one commit with it.
    Unsaved_.Append(std::move(Pending_));
    try {
        WriteUnsaved();
    } catch (const ERegistryException& e) {
        // Kept and tried again; the player is told once until they are saved.
        if (!Told_ && Engine)
            Engine->Window().ShowWarning(("The scores and statistics of this game are not saved yet because " +
                                          RefusalReason(e, Store_->Files().UserFile) +
                                          ". Veltora keeps them and saves them as soon as it can, at the latest "
                                          "when you exit.")
                                             .toStdString());
        // Set even without an Engine, so no warning follows until a write succeeds.
        Told_ = true;
    }
}

bool TGameDialogs::ShowGameOver(const TGameOverInfo& info)
{
    TfmGameOver dialog(Owner);
    dialog.OwnName = QString::fromStdString(info.OwnName);
    dialog.OpponentLabel = QString::fromStdString(info.OpponentLabel);
    // Both callbacks are optional; without them the dialog gets game type 0 and an empty site.
    dialog.GameType = GameType ? GameType() : 0;
    dialog.WebSite = WebSite ? WebSite() : QString();
    dialog.lbComment->setText(QString::fromStdString(info.Comment));
    dialog.SetTotals(QString::fromStdString(info.OpponentCaption), info.PlayerTotal, info.OpponentTotal);
    dialog.SetNetworkMode(info.NetworkMode);
    fmGameOver = &dialog;
    const int result = Exec(&dialog);
    fmGameOver = nullptr;
    // In network mode the OK button also ends with mrYes.
    return result == TfmGameOver::mrYes;
}

void TGameDialogs::DeleteAutoSave()
{
    // The result of remove() is ignored, so a missing autosave file is no error.
    if (AutosaveFile)
        QFile::remove(AutosaveFile());
}

void TGameDialogs::TerminateApplication()
{
    if (Terminate)
        Terminate();
}

void TGameDialogs::miHiscoreClick()
{
    // Opens at the engine's current computer level with no bold row; Engine must be set.
    TfmHighscores dialog(HandHighscores, MatchHighscores, Store_, Engine->ComputerLevel, Owner);
    fmHighscores = &dialog;
    Exec(&dialog);
    fmHighscores = nullptr;
}

void TGameDialogs::RaiseResultDialogs()
{
    // data() is null for a dialog not open or already destroyed, so only live dialogs are raised.
    for (QWidget* dialog : {fmGameOver.data(), fmHighscores.data(), fmScoring.data(), fmDetails.data()})
        if (dialog)
            dialog->raise();
}
