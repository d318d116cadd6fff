#include "net/game/network_session.h"

#include <QMetaObject>
#include <QWidget>

#include "dialogs/rule_differences.h"
#include "net/lobby/lobby_client.h"
#include "support/plain_text.h"

namespace {
QString Text(const std::string& s)
{
    return QString::fromLatin1(s.data(), static_cast<int>(s.size()));
}
} // namespace

TNetworkSession::TNetworkSession(TVelEngine& engine, QWidget* window, QObject* parent)
    : QObject(parent), E(engine), Window_(window), Game_(engine, *this)
{
    Inform = [this](const QString& text) { InformBox(Window_, text); };
    Warn = [this](const QString& text) { WarnBox(Window_, text); };
    Confirm = [this](const QString& text) { return AskBox(Window_, text); };
}

TNetworkSession::~TNetworkSession()
{
    delete fmRuleDifferences_;
}

void TNetworkSession::SetLobbyClient(lobby::ILobbyClient* client, bool ownEvents)
{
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
    const int blank = text.indexOf(' ');
    const QByteArray first = blank < 0 ? text : text.left(blank);
    switch (code) {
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

void TNetworkSession::ConnectionDropped()
{
    if (!Game_.NetworkGameActive())
        return;
    const std::string name = E.OpponentName;
    const std::string path = Game_.SaveNetworkGame();
    Game_.EndNetworkGame();
    QString text = "Connection with " + Text(name) + " has been terminated.";
    if (!path.empty())
        text += "\rThe game has been saved as\r" + QString::fromStdString(path);
    Inform(text);
}

void TNetworkSession::miStopWaitingClick()
{
    if (!Game_.NetworkGameActive() || !Confirm("Are you sure you want to disconnect?"))
        return;
    Game_.EndNetworkGame();
    E.OpponentToMove = false;
}

void TNetworkSession::SendPrivateCommand(const std::string& to, const std::string& frame)
{
    if (Client_)
        Client_->KR_PrivateGameCommand(QByteArray::fromStdString(to), QByteArray::fromStdString(frame));
}

void TNetworkSession::PostDispatch()
{
    if (DispatchPosted_)
        return;
    DispatchPosted_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            DispatchPosted_ = false;
            Game_.Dispatch();
        },
        Qt::QueuedConnection);
}

void TNetworkSession::ShowWarning(const std::string& text)
{
    Warn(Text(text));
}

void TNetworkSession::ShowInfo(const std::string& text)
{
    Inform(Text(text));
}

void TNetworkSession::ConnectionStatusChanged(TConnectionStatus, const std::string& text)
{
    emit statusTextChanged(Text(text));
}

void TNetworkSession::RuleDifferences(const std::vector<TRuleDifference>& rows)
{
    if (rows.empty()) {
        HideRuleDifferences();
        return;
    }
    if (!fmRuleDifferences_) {
        fmRuleDifferences_ = new TfmRuleDifferences(Window_);
        fmRuleDifferences_->OnUseOpponentsRules = [this] { Game_.UseOpponentsRules(); };
    }
    fmRuleDifferences_->SetRows(rows);
    fmRuleDifferences_->SetOpponentRulesKnown(Game_.OpponentRulesReceived());
    fmRuleDifferences_->ShowCentred();
}

void TNetworkSession::HideRuleDifferences()
{
    if (fmRuleDifferences_)
        fmRuleDifferences_->hide();
}

void TNetworkSession::BringRuleDifferencesForward()
{
    if (fmRuleDifferences_)
        fmRuleDifferences_->ShowCentred();
}

void TNetworkSession::DisconnectLobby()
{
    if (Client_)
        Client_->KR_Disconnect();
}

TRuleSettings TNetworkSession::StoredRules()
{
    return LoadRuleSettings ? LoadRuleSettings() : E.Rules;
}

std::string TNetworkSession::SaveGameAs(const std::string& fileName)
{
    return SaveGame ? SaveGame(fileName) : std::string();
}
