/*
 * Binds one TNetworkGame to the Qt program by acting as the game's host. It turns the game's
 * requests into lobby commands, message boxes and signals, and feeds the game the lobby client's
 * events. OnLobbyEvent forwards the paired opponent's private commands to the game and treats a
 * closed connection, or the opponent leaving, as a dropped connection. The game's dispatch
 * requests are merged into one queued call, which waits in 20 ms steps while HoldGameData reports
 * a move under way. Refused-command warnings share one box that is shown without waiting and
 * counts later refusals while it is open.
 */
#include "net/game/network_session.h"

#include <QMetaObject>
#include <QWidget>

#include "net/lobby/lobby_client.h"
#include "support/plain_text.h"

namespace {
QString Text(const std::string& s)
{
    // Latin-1 maps each byte to one character, so every byte of the game's text becomes one
    // character whatever its value.
    return QString::fromLatin1(s.data(), static_cast<int>(s.size()));
}
} // namespace

TNetworkSession::TNetworkSession(TVelEngine& engine, QWidget* window, QObject* parent)
    : QObject(parent), E(engine), Window_(window), Game_(engine, *this)
{
    // These defaults open boxes on the window; the hooks are public, so the program or tests can
    // replace them after construction.
    Inform = [this](const QString& text) { InformBox(Window_, text); };
    Warn = [this](const QString& text) { WarnOfRefusal(text); };
    Confirm = [this](const QString& text) { return AskBox(Window_, text); };
    // Single-shot: RunPostedDispatch restarts it itself for as long as the game data is held,
    // which gives one look every 20 ms.
    DispatchLater_.setSingleShot(true);
    DispatchLater_.setInterval(20);
    connect(&DispatchLater_, &QTimer::timeout, this, [this] { RunPostedDispatch(); });
}

TNetworkSession::~TNetworkSession()
{
    // RefusalBox_ is a QPointer, so if the window has already destroyed its child box the pointer
    // reads null and the delete does nothing.
    delete RefusalBox_;
}

void TNetworkSession::SetLobbyClient(lobby::ILobbyClient* client, bool ownEvents)
{
    // Only this session's connections to the previous client are cut, so setting the same client
    // again does not deliver each event twice.
    if (Client_)
        disconnect(Client_, nullptr, this, nullptr);
    Client_ = client;
    if (client && ownEvents)
        connect(client, &lobby::ILobbyClient::lobbyEvent, this,
                [this](int code, const QByteArray& text) { OnLobbyEvent(code, text); });
}

void TNetworkSession::StartNetworkGame(TNetworkRole role, const QByteArray& ownNickname, const QByteArray& opponent)
{
    Game_.StartNetworkGame(role, ownNickname.toStdString(), opponent.toStdString());
}

bool TNetworkSession::IsOpponent(const QByteArray& nickname) const
{
    // Accounts fold case: the lobby routes "Bob" and "bob" to one player.
    return nickname.toLower() == QByteArray::fromStdString(E.OpponentName).toLower();
}

void TNetworkSession::OnLobbyEvent(int code, const QByteArray& text)
{
    if (!Game_.NetworkGameActive())
        return;
    // The event text starts with the sender's nickname. For example, "Bob move 5" gives first
    // "Bob", and a private command hands "move 5" to the game.
    const int blank = text.indexOf(' ');
    const QByteArray first = blank < 0 ? text : text.left(blank);
    switch (code) {
    // The check blank > 0 rejects text with no blank at all, and text with an empty sender before
    // its first blank.
    case lobby::kPrivateCommand:
        // Only the paired opponent's commands reach the game.
        if (blank > 0 && IsOpponent(first))
            Game_.Receive(text.mid(blank + 1).toStdString());
        break;
    case lobby::kConnectionClosed:
        ConnectionDropped();
        break;
    case lobby::kUserLeft:
    case lobby::kUserGone:
        if (IsOpponent(first))
            ConnectionDropped();
        break;
    default:
        break;
    }
}

void TNetworkSession::ConnectionDropped(const QString& why)
{
    if (!Game_.NetworkGameActive())
        return;
    QString text = "Connection with " + Text(E.OpponentName) + " has been terminated.";
    if (!why.isEmpty())
        text += "\r" + why;
    // The callback gets the saved path, which is empty when nothing was saved (as SaveGameAs
    // returns without a SaveGame hook); the text then leaves out the save line.
    Game_.EndWithoutPartner([this, text](const std::string& path) {
        Inform(path.empty() ? text : text + "\rThe game has been saved as\r" + QString::fromStdString(path));
    });
}

void TNetworkSession::miStopWaitingClick()
{
    if (!Game_.NetworkGameActive() || !Confirm("Are you sure you want to disconnect?"))
        return;
    Game_.EndNetworkGame();
    // After the game ends, the engine is told that the opponent no longer has the move.
    E.OpponentToMove = false;
}

void TNetworkSession::SendPrivateCommand(const std::string& to, const std::string& frame)
{
    if (Client_)
        Client_->KR_PrivateGameCommand(QByteArray::fromStdString(to), QByteArray::fromStdString(frame));
}

void TNetworkSession::PostDispatch()
{
    // A posted dispatch that has not run yet covers this request too, so any number of posts
    // before it runs lead to a single Dispatch.
    if (DispatchPosted_)
        return;
    DispatchPosted_ = true;
    QMetaObject::invokeMethod(this, [this] { RunPostedDispatch(); }, Qt::QueuedConnection);
}

void TNetworkSession::RunPostedDispatch()
{
    // While the data is held, DispatchPosted_ stays true so new posts add nothing, and the timer
    // looks again after 20 ms.
    if (HoldGameData && HoldGameData()) {
        DispatchLater_.start();
        return;
    }
    // Cleared before Dispatch so that a post made from inside Dispatch queues a fresh run.
    DispatchPosted_ = false;
    Game_.Dispatch();
}

void TNetworkSession::ShowWarning(const std::string& text)
{
    Warn(Text(text));
}

void TNetworkSession::ShowInfo(const std::string& text)
{
    Inform(Text(text));
}

void TNetworkSession::ConnectionStatusChanged(TConnectionStatus status, const std::string& text)
{
    // A game that ended leaves no warning about its commands behind.
    if (status == csNotConnected && RefusalBox_)
        RefusalBox_->hide();
    emit statusTextChanged(Text(text));
}

// The box does not wait for its answer: the commands behind the refused one
// go on, and every further refusal while it is open only counts into it.
void TNetworkSession::WarnOfRefusal(const QString& text)
{
    if (RefusalBox_ && RefusalBox_->isVisible()) {
        // For example, the first refusal opens the box with no count. The second shows "1 more
        // command was refused since." and the third "2 more commands were refused since."
        ++RefusalsSince_;
        RefusalBox_->setInformativeText(QString::number(RefusalsSince_) +
                                        (RefusalsSince_ == 1 ? " more command was refused since."
                                                             : " more commands were refused since."));
        return;
    }
    if (!RefusalBox_) {
        // Made on first use with the window as parent, then reused; the plain-text format shows
        // the refusal text literally.
        RefusalBox_ = new QMessageBox(QMessageBox::Warning, ApplicationTitle(), QString(), QMessageBox::Ok, Window_);
        RefusalBox_->setTextFormat(Qt::PlainText);
    }
    RefusalsSince_ = 0;
    RefusalBox_->setText(text);
    RefusalBox_->setInformativeText(QString());
    // open() returns at once instead of running its own event loop as exec() would, so the game
    // goes on while the box is up.
    RefusalBox_->open();
}

QMessageBox* TNetworkSession::RefusalWarning() const
{
    // A box that exists but was closed counts as no warning.
    return RefusalBox_ && RefusalBox_->isVisible() ? RefusalBox_.data() : nullptr;
}

void TNetworkSession::RuleDifferences(const std::vector<TRuleDifference>& rows)
{
    emit ruleDifferencesChanged(rows, Game_.OpponentRulesReceived());
}

void TNetworkSession::HideRuleDifferences()
{
    // An empty row list tells the window to go.
    emit ruleDifferencesChanged({}, Game_.OpponentRulesReceived());
}

void TNetworkSession::BringRuleDifferencesForward()
{
    emit ruleDifferencesForward();
}

void TNetworkSession::DisconnectLobby()
{
    if (Client_)
        Client_->KR_Disconnect();
}

TRuleSettings TNetworkSession::StoredRules()
{
    // Without the hook, the engine's current rules are returned.
    return LoadRuleSettings ? LoadRuleSettings() : E.Rules;
}

std::string TNetworkSession::SaveGameAs(const std::string& fileName)
{
    return SaveGame ? SaveGame(fileName) : std::string();
}
