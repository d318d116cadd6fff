// The main window's side of the online lobby: the one lobby connection for
// the whole run, the routing of its events (to the lobby window while it is
// open, else to the invitation question and the network game), the
// invitation question, OpenLobby and the "Lobby Active" panel.
#pragma once

#include <QByteArrayList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

#include "dialogs/lobby_window.h"
#include "net/online/lobby.h"
#include "storage/registry_veltora.h"

class TfmVelMain;
class TNetworkSession;

class TLobbyCommands : public QObject, private ILobbyHost {
    Q_OBJECT
public:
    TLobbyCommands(TRegistryVeltora* store, IPasswordStore* passwords, QObject* parent = nullptr);
    ~TLobbyCommands() override;

    // Once the main window and its network game exist.
    void Connect(TfmVelMain& window, TNetworkSession& session);
    // The lobby client; the default is the XMPP client with the CA file of
    // the setting "Network\Lobby CA File" (empty: the system's bundle).
    // Tests give their own before the lobby is first opened.
    void SetClient(lobby::ILobbyClient* client);

    void OpenLobby(bool autoLogin);
    void miLobbyClick() { OpenLobby(false); }
    void ShowLobbyPanel(bool shown);
    bool LobbyPanelShown = false;

    TLobby Lobby;
    // The open lobby window, or null.
    TfmLobbyKR* LobbyWindow() const { return fmLobbyKR; }
    // Hooks for tests: the invitation question, and a look at the lobby
    // window as it opens.
    std::function<bool(const QByteArray& opponent)> AskInvitation;
    std::function<void(TfmLobbyKR&)> BeforeShow;
    // Asks the web site for the lobby server's address (Server and Port of
    // the lobby); given to the lobby window.
    std::function<void(TfmLobbyKR&)> FetchServerAddress;

private:
    lobby::ILobbyClient& Client();
    // The lobby server's address from the web site's "gameserver.txt"; raises
    // EHttpException when the site cannot be reached.
    void AskWebSiteForServer(TfmLobbyKR& window);
    // ILobbyHost
    void PostInvitation() override;
    bool HoldEvents() override;
    bool AskAcceptInvitation(const QByteArray& opponent) override;
    bool LobbyWindowOpen() override;
    void ForwardToLobbyWindow(int code, const QByteArray& text) override;
    void StartNetworkGame(TNetworkRole role, const QByteArray& own, const QByteArray& opponent) override;
    void GameCommand(const QByteArray& command) override;
    void ConnectionDropped() override;
    void EndNetworkGame() override;

    TRegistryVeltora* Store_;
    TfmVelMain* Window_ = nullptr;
    TNetworkSession* Session_ = nullptr;
    std::unique_ptr<lobby::ILobbyClient> OwnClient_;
    QPointer<TfmLobbyKR> fmLobbyKR;
    // Game commands of the agreed partner that came before the game started.
    QByteArrayList Held_;
};
