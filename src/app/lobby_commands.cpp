#include "app/lobby_commands.h"

#include <QApplication>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTimer>

#include "support/data_module.h"
#include "support/plain_text.h"
#include "support/web_services.h"
#include "dialogs/lobby_window.h"
#include "net/game/network_session.h"
#include "net/lobby/module_lobby_client.h"
#include "storage/web_site.h"
#include "table/main_window.h"

TLobbyCommands::TLobbyCommands(TRegistryVeltora* store, IPasswordStore* passwords, QObject* parent)
    : QObject(parent), Store_(store)
{
    Lobby.Passwords = passwords;
    Lobby.SetHost(this);
}

TLobbyCommands::~TLobbyCommands()
{
    Lobby.SetClient(nullptr);
}

void TLobbyCommands::Connect(TfmVelMain& window, TNetworkSession& session)
{
    Window_ = &window;
    Session_ = &session;
    // A game started or ended: the lobby panel goes, the Lobby item follows.
    connect(&session, &TNetworkSession::networkMenusChanged, this, [this](bool active) {
        ShowLobbyPanel(false);
        // The end of a network game disconnects the lobby.
        if (!active && Lobby.State == lsInMatch)
            Lobby.State = lsOffline;
        if (Window_ && Window_->miLobby)
            Window_->miLobby->setEnabled(!active);
    });
}

void TLobbyCommands::SetClient(lobby::ILobbyClient* client)
{
    Lobby.SetClient(client);
    if (Session_)
        Session_->SetLobbyClient(client, false);
}

lobby::ILobbyClient& TLobbyCommands::Client()
{
    if (!Lobby.Client()) {
        lobby::LobbyClientOptions options;
        if (Store_)
            options.caFile = QString::fromStdString(Store_->ReadString("Network\\Lobby CA File", ""));
        OwnClient_ = std::make_unique<lobby::ModuleLobbyClient>(options);
        SetClient(OwnClient_.get());
    }
    return *Lobby.Client();
}

void TLobbyCommands::ShowLobbyPanel(bool shown)
{
    LobbyPanelShown = shown;
    if (Window_)
        Window_->StatusPanel(1)->setVisible(shown);
}

void TLobbyCommands::OpenLobby(bool autoLogin)
{
    if (!Window_)
        return;
    Client();
    // Offline, the window asks the web site for the server: through the proxy
    // as it is stored now.
    if (Lobby.State == lsOffline && dmMain)
        dmMain->LoadProxySettings();
    TVelEngine& e = Window_->Engine();
    // Game commands that come while the lobby is open, or while it closes
    // into a game, wait.
    e.DeferGameData = true;
    {
        const bool hasProfile = e.CurrentPlayer >= 0 && e.CurrentPlayer < static_cast<int>(e.Players.size());
        const QString profile =
            hasProfile ? QString::fromStdString(e.Players[static_cast<std::size_t>(e.CurrentPlayer)].Name) : QString();
        TfmLobbyKR window(Lobby, Store_, profile, Window_);
        fmLobbyKR = &window;
        window.AutoLogin = autoLogin;
        window.FetchServerAddress = [this, &window] {
            if (FetchServerAddress)
                FetchServerAddress(window);
            else
                AskWebSiteForServer(window);
        };
        window.AbortFetch = [] {
            if (dmMain)
                dmMain->HttpClient->Abort();
        };
        if (BeforeShow)
            BeforeShow(window);
        const int result = window.exec();
        fmLobbyKR = nullptr;
        ShowLobbyPanel(Lobby.State == lsInLobby);
        if (result == QDialog::Accepted && Lobby.State == lsInMatch)
            StartNetworkGame(Lobby.NetworkRole, Lobby.Nickname, Lobby.OpponentName);
    }
    e.DeferGameData = false;
    if (Session_)
        Session_->Game().PostGameData();
}

void TLobbyCommands::AskWebSiteForServer(TfmLobbyKR& window)
{
    // A failed request goes on to the login, which reports a failed connection.
    // Meanwhile the window can be closed (AbortFetch).
    TLobbyAddress address;
    bool found = false;
    if (dmMain && Store_) {
        THttpClient& client = *dmMain->HttpClient;
        client.UserInputWhileWaiting = true;
        const auto restore = qScopeGuard([&client] { client.UserInputWhileWaiting = false; });
        found = ::FetchServerAddress(client, QString::fromStdString(WebSiteAddress(*Store_)), address);
    }
    if (found && !address.Server.isEmpty() && address.Port > 0) {
        Lobby.Server = address.Server;
        Lobby.Port = address.Port;
    } else {
        window.AddLine(QStringLiteral("Sorry, cannot find gameserver data."));
    }
}

void TLobbyCommands::PostInvitation()
{
    // A timer, not a queued call: the pauses of a move run queued calls but no
    // timers. A dialog of a move runs timers, so the question looks again.
    QTimer::singleShot(20, this, [this] {
        if (HoldEvents())
            PostInvitation();
        else
            Lobby.WMInvitation();
    });
}

bool TLobbyCommands::HoldEvents()
{
    return Window_ && Window_->MoveRunning();
}

bool TLobbyCommands::AskAcceptInvitation(const QByteArray& opponent)
{
    if (AskInvitation)
        return AskInvitation(opponent);
    QApplication::beep();
    if (Window_) {
        Window_->show();
        Window_->raise();
        Window_->activateWindow();
    }
    QWidget* owner = fmLobbyKR ? static_cast<QWidget*>(fmLobbyKR.data()) : Window_;
    return AskBox(owner,
                  DisplayText(opponent) + " invites you to play a game of Veltora.\nDo you accept the invitation?");
}

bool TLobbyCommands::LobbyWindowOpen()
{
    return fmLobbyKR && !fmLobbyKR->Closing();
}

void TLobbyCommands::ForwardToLobbyWindow(int code, const QByteArray& text)
{
    // Events already arrive queued, in order; handling them at once keeps
    // a game command that follows the agreement behind it.
    fmLobbyKR->WMLobbyEvent(code, text);
}

void TLobbyCommands::StartNetworkGame(TNetworkRole role, const QByteArray& own, const QByteArray& opponent)
{
    if (!Session_)
        return;
    Session_->StartNetworkGame(role, own, opponent);
    const QByteArrayList held = std::exchange(Held_, {});
    for (const QByteArray& command : held)
        Session_->Game().Receive(command.toStdString());
}

void TLobbyCommands::GameCommand(const QByteArray& command)
{
    if (!Session_)
        return;
    if (Session_->Game().NetworkGameActive()) {
        Session_->Game().Receive(command.toStdString());
        return;
    }
    // As much as the receive buffer itself takes.
    qsizetype held = command.size();
    for (const QByteArray& c : Held_)
        held += c.size();
    if (held <= 64 * 1024)
        Held_.push_back(command);
}

void TLobbyCommands::ConnectionDropped()
{
    Held_.clear();
    if (Session_)
        Session_->ConnectionDropped(DisplayText(Lobby.TakeClosingReason()));
    Lobby.State = lsOffline;
}

void TLobbyCommands::EndNetworkGame()
{
    Held_.clear();
    if (Session_)
        Session_->EndNetworkGame();
    Lobby.GoOffline();
}
