// The partner chat as the program runs it: the chat window lives from the start of a
// network game to its end, keys typed on the table start a chat line, and the menu
// item "&Chat window always on top".
#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>

#include <functional>

#include "dialogs/chat.h"

class TfmVelMain;
class TNetworkSession;
class TRegistryVeltora;

class TChatCommands {
public:
    explicit TChatCommands(TRegistryVeltora& store) : Store_(store) {}
    ~TChatCommands();

    // Once the main window and its network game exist: the chat window follows
    // the game, opening at its start, showing the partner's lines and closing at
    // its end; lines typed in it go to the partner.
    void Connect(TfmVelMain& window, TNetworkSession& session);

    // The network game's side: whether a partner is there to send to, our own
    // nickname, and the sending of a "CHAT" line. Given to every chat window.
    std::function<bool()> CanSend;
    std::function<QByteArray()> OwnNickname;
    std::function<void(const QByteArray& line)> SendChat;

    // The start and end of a network game; a "CHAT" line received.
    void OpenChat();
    void CloseChat();
    void ChatLine(const QByteArray& line);
    // A key typed on the table during a network game.
    void ForwardKeyToChat(int key, const QString& text);

    // The menu items handled here; false for any other.
    bool MenuCommand(const QString& name);
    void miChatWindowontopClick();

    TfmChat* fmChat() const { return fmChat_; }

private:
    TRegistryVeltora& Store_;
    TfmVelMain* Window_ = nullptr;
    QPointer<TfmChat> fmChat_;
};
