// "Veltora Chat": the partner chat of a network game, a small tool window beside the
// table. Lines from the partner are plain text in the program's 8-bit character set.
#pragma once

#include <QByteArray>
#include <QTimer>
#include <QWidget>

#include <functional>

#include "support/font_settings.h"

class QLineEdit;
class QMenu;
class QPlainTextEdit;
class TRegistryVeltora;

class TfmChat : public QWidget {
public:
    // owner: the main window, which gets the game keys and gives the fall-back position.
    TfmChat(TRegistryVeltora& store, bool onTop, QWidget* owner);
    ~TfmChat() override;

    static constexpr int MaxLineLength = 255;
    static constexpr int MaxLines = 101;

    QPlainTextEdit* mmChat = nullptr;
    QLineEdit* edChat = nullptr;
    QMenu* mnFont = nullptr;
    QTimer tmMessage;

    // Set by the network game: whether a partner is there to send to, our own
    // nickname and the sending of a "CHAT" line.
    std::function<bool()> CanSend;
    std::function<QByteArray()> OwnNickname;
    std::function<void(const QByteArray& line)> SendChat;
    // The font dialog, replaceable by tests: true when the user chose.
    std::function<bool(QFont& font)> ChooseFont;

    void AddLine(const QString& s);
    // A "CHAT" line from the partner: the window comes up and flashes.
    void ReceiveLine(const QByteArray& line);
    // A key typed on the table starts a chat line.
    void ForwardKey(const QString& text);
    void SetOnTop(bool onTop);

    void FormResize();
    void SetFont1Click();
    void edChatEnter();
    void tmMessageTimer();

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void ApplyFont(const TFontSetting& font);
    void SetAreaColor(const QColor& color);
    void BringToFront();

    TRegistryVeltora& Store_;
    TFontSetting Font_;
};
