// The online lobby window: log in, pick the kind of lobby room, chat, see who
// is available and which games run, invite a player or wait for an answer.
// Opened modally by the main window; the lobby connection outlives it. It
// closes with Accepted as soon as a game is agreed.
#pragma once

#include <QColor>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>

#include "support/text8.h"
#include "dialogs/radio_group.h"
#include "net/online/lobby.h"
#include "storage/registry_veltora.h"

// The nickname field's rule: at most 16 characters, each blank and each
// character above 127 becomes "_".
QString CleanNickname(const QString& typed);

class TfmLobbyKR : public QDialog {
    Q_OBJECT
public:
    // defaultNickname: the current player profile's name.
    TfmLobbyKR(TLobby& lobby, TRegistryVeltora* store, const QString& defaultNickname, QWidget* owner = nullptr);
    ~TfmLobbyKR() override;

    // The longest chat line sent or shown (without the sender's nickname);
    // the chat area keeps its newest MaxChatLines lines.
    static constexpr int MaxChatLineLength = 255;
    static constexpr int MaxChatLines = 1000;
    // A full lobby room is asked again this often until it lets us in.
    std::chrono::milliseconds RoomRetryDelay{10000};
    // The rule of the private room field, as the player is told it.
    static const QString PrivateRoomNameRule;

    bool AutoLogin = false;
    // Asks the web site for the lobby server's address (fills Server and
    // Port of the lobby); the default writes "Sorry, cannot find gameserver data.".
    std::function<void()> FetchServerAddress;
    // Ends a FetchServerAddress under way at once: the window closes while it waits.
    std::function<void()> AbortFetch;
    // The information box of a missing private room name; tests replace it.
    std::function<void(const QString&)> Inform;
    // The colour and font dialogs; tests replace them.
    std::function<QColor(const QColor&)> ChooseColor;
    std::function<bool(QFont&)> ChooseFont;

    // While the window is open and not closing it gets every lobby event.
    bool Closing() const { return Closing_; }
    void WMLobbyEvent(int code, const QByteArray& text);

    // Handlers of the form.
    void FormShow();
    void btLoginClick() { Login(); }
    void btLogoutClick() { Logout(); }
    void btInviteClick() { InviteSelectedPlayer(); }
    void btStopWaitingClick();
    void lbLobbyDblClick();
    void edNicknameExit();
    void rgLobbyTypeClick();
    void btSendChatClick();
    void miChangeFontClick();
    void miColorClick();
    void miCopyClick();

    void LoadSettings();
    void SaveSettings();
    void UpdateControls();
    void Login();
    void DoLogin();
    // Steps of Login once the fields are taken: the address, the connection
    // (retried once with a fresh address), then DoLogin.
    void Connect();
    void Logout();
    void InviteSelectedPlayer();
    void ShowErrorAndDisconnect(const QString& text);
    // A line of the chat area (connection and login failures go here too).
    void AddLine(const QString& line);

    QPushButton* btLogin;
    QLineEdit* edNickname;
    QLineEdit* edPassword;
    TRadioGroup* rgLobbyType;
    QLineEdit* edPrivateLobby;
    QPlainTextEdit* mmChat;
    QLineEdit* edChat;
    QPushButton* btSendChat;
    QListWidget* lbLobby;
    QPushButton* btInvite;
    QPushButton* btStopWaiting;
    QListWidget* lbCurrentMatches;
    QPushButton* btLogout;
    QPushButton* btClose;
    QMenu* pmChat;
    QAction* miChangeFont;
    QAction* miColor;
    QAction* miCopy;

    QColor BackgroundColor;

    // The window closes in every state: a login under way is given up, and
    // so is the wait for an answer or a confirmation.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    // Enter in the password field logs in.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddLine(const QByteArray& line) { AddLine(DisplayText(line)); }
    void AddPlayer(const QByteArray& name);
    void RemovePlayer(const QByteArray& name);
    bool ServerKnown() const { return !Lobby.Server.isEmpty() && Lobby.Port != 0; }
    void SetChatFont(const QFont& font);
    lobby::ILobbyClient* Client() const { return Lobby.Client(); }
    // The way into the chosen lobby room: the room is there, to be made, or
    // full for now (asked again until it lets us in); any other refusal ends
    // the login, said plainly.
    void EnteredLobbyRoom();
    void LobbyRoomRefused(const QByteArray& room, const QByteArray& why);
    // Whether the private room field's name is one the lobby can keep; says so when not.
    bool PrivateRoomNameAccepted();

    TLobby& Lobby;
    TRegistryVeltora* Store_;
    QString DefaultNickname_;
    bool Busy = false;
    bool Shown_ = false;
    bool Closing_ = false;
    // A sign-up after the login was refused: the name being taken then means
    // the password was wrong.
    bool SigningUp_ = false;
    // The chosen lobby room was not there and we asked to make it.
    bool CreatingRoom_ = false;
    // The chosen lobby room was full: in no room until it lets us in.
    bool WaitingForRoom_ = false;
    QTimer RoomRetry_;
    QStringList FRooms;
};
