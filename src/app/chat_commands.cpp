/*
 * Runs the chat window of a network game. Connect stores the main window, binds the three
 * callbacks to the session's role and the engine, and ties the session's chatOpened, chatClosed
 * and chatLine signals to OpenChat, CloseChat and ChatLine. fmChat_ is a QPointer, so it turns
 * null once the window is destroyed by any path, and the methods check it before use.
 */
#include "app/chat_commands.h"

#include <QAction>

#include "net/game/network_session.h"
#include "storage/registry_veltora.h"
#include "table/main_window.h"

TChatCommands::~TChatCommands()
{
    delete fmChat_.data();
}

void TChatCommands::Connect(TfmVelMain& window, TNetworkSession& session)
{
    Window_ = &window;
    TVelEngine& e = window.Engine();
    // The lambdas hold the session and engine by reference, so both must stay alive while these
    // callbacks can be called.
    CanSend = [&session] { return session.Game().Role() != nrNone; };
    OwnNickname = [&e] { return QByteArray::fromStdString(e.OwnNickname); };
    SendChat = [&e](const QByteArray& line) { e.SendGameCommand(ntChat, line.toStdString()); };
    // The session is the context object, so these connections end when the session is destroyed.
    QObject::connect(&session, &TNetworkSession::chatOpened, &session, [this] { OpenChat(); });
    QObject::connect(&session, &TNetworkSession::chatClosed, &session, [this] { CloseChat(); });
    QObject::connect(&session, &TNetworkSession::chatLine, &session,
                     [this](const QByteArray& line) { ChatLine(line); });
}

void TChatCommands::OpenChat()
{
    if (!Window_)
        return;
    // A second chatOpened replaces the window instead of leaving two open.
    delete fmChat_.data();
    fmChat_ = new TfmChat(Store_, Window_->miChatWindowontop->isChecked(), Window_);
    // These go through this object at call time, so callbacks set after the window opens still
    // apply; unset ones mean no sending and an empty nickname.
    fmChat_->CanSend = [this] { return CanSend && CanSend(); };
    fmChat_->OwnNickname = [this] { return OwnNickname ? OwnNickname() : QByteArray(); };
    fmChat_->SendChat = [this](const QByteArray& line) {
        if (SendChat)
            SendChat(line);
    };
    fmChat_->show();
}

void TChatCommands::CloseChat()
{
    delete fmChat_.data();
}

void TChatCommands::ChatLine(const QByteArray& line)
{
    if (fmChat_)
        fmChat_->ReceiveLine(line);
}

void TChatCommands::ForwardKeyToChat(int /*key*/, const QString& text)
{
    if (fmChat_)
        fmChat_->ForwardKey(text);
}

bool TChatCommands::MenuCommand(const QString& name)
{
    if (name == "miChatWindowontopClick") {
        miChatWindowontopClick();
        return true;
    }
    return false;
}

void TChatCommands::miChatWindowontopClick()
{
    // Outside a network game the item does nothing.
    if (!Window_ || !Window_->Engine().NetworkGameActive())
        return;
    // The item is checkable: the menu has already toggled its tick.
    const bool onTop = Window_->miChatWindowontop->isChecked();
    Window_->ChatOnTop = onTop;
    if (fmChat_)
        fmChat_->SetOnTop(onTop);
    // Stored so the next chat window starts with the same setting.
    Store_.WriteValue("Network\\Chat on Top", onTop);
}
