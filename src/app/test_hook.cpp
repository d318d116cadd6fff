/*
 * Runs a test driver over a local socket named by the VELTORA_TEST_HOOK variable. A reader thread
 * splits the incoming bytes into lines and queues each line onto the hook's own thread. There it
 * is run against the main window, the lobby, the chat or the current message box, and answered
 * with one line that starts with "ok" or "error". Commands that act as the player on the table
 * wait until no move is running. "state" answers with space-separated name=value pairs whose
 * values are percent-encoded.
 */
#include "app/test_hook.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <thread>
#include <sys/socket.h>
#include <unistd.h>

#include "app/chat_commands.h"
#include "app/lobby_commands.h"
#include "app/local_socket.h"
#include "dialogs/chat.h"
#include "dialogs/lobby_window.h"
#include "net/game/network_session.h"
#include "table/main_window.h"

namespace {

// The key that picks a hand column, by card rank (joker, 2..10, J, Q, K, A).
constexpr char kRankKeys[] = "W234567890JQKA";

// The longest command line taken, its '\n' included.
constexpr qsizetype kMaxCommand = 1 << 20;

// The cards' faces (ids) in pile order; which of the two decks a card is
// from only picks its back, and partners may hold the other copy.
QByteArray CardList(const TPile& pile)
{
    // Ids are joined with commas, e.g. ids 5 and 17 give "5,17"; an empty pile gives empty bytes.
    QByteArrayList ids;
    for (int i = 0; i < pile.Count; ++i)
        ids << QByteArray::number(pile.Cards[static_cast<std::size_t>(i)].Id);
    return ids.join(',');
}

QByteArray RankKeys(const TPile& pile)
{
    QByteArray keys;
    for (int i = 0; i < pile.Count; ++i) {
        const int rank = pile.Cards[static_cast<std::size_t>(i)].Rank;
        // The sizeof limit leaves out the closing NUL, so ranks 0 to 13 map to a key (0 gives 'W',
        // 13 gives 'A'), and 14 or more gives '?'.
        keys += rank < static_cast<int>(sizeof kRankKeys) - 1 ? kRankKeys[rank] : '?';
    }
    return keys;
}

// A key of the "key" command as Qt names it, with the text it types.
bool ParseKey(const QByteArray& name, int& key, QString& text)
{
    // "F1" to "F12" become Qt::Key_F1 + n - 1 with no text, e.g. "F5" gives Key_F1 + 4; a lone "F"
    // has size 1 and falls through to the letter case.
    if (name.size() >= 2 && name[0] == 'F') {
        bool ok = false;
        const int n = name.mid(1).toInt(&ok);
        if (!ok || n < 1 || n > 12)
            return false;
        key = Qt::Key_F1 + n - 1;
        return true;
    }
    if (name == "Escape") {
        key = Qt::Key_Escape;
        return true;
    }
    // Only a single printable ASCII character is taken; Qt's letter keys are the upper-case codes,
    // so "q" gives key 'Q' with text "q".
    if (name.size() != 1 || name[0] < '!' || name[0] > '~')
        return false;
    const char c = name[0];
    key = c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
    text = QString(QChar(c));
    return true;
}

void PostKey(QWidget* target, int key, const QString& text)
{
    // Both press and release are posted, so the target sees a whole keystroke once the event loop
    // reaches them.
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
}

void ClickLater(QAbstractButton* button)
{
    // The zero timer lets Run return and the reply go out before a click that opens a modal dialog
    // blocks; with the button as context, the click is dropped if the button is gone.
    QTimer::singleShot(0, button, [button] { button->click(); });
}

class TTestHook : public QObject {
public:
    explicit TTestHook(const TTestHookTargets& t) : T(t) {}
    ~TTestHook() override
    {
        // A negative descriptor means Open never connected, so no reader thread exists.
        if (Fd_ < 0)
            return;
        ::shutdown(Fd_, SHUT_RDWR);
        if (Reader_.joinable())
            Reader_.join();
        ::close(Fd_);
    }
    TTestHook(const TTestHook&) = delete;
    TTestHook& operator=(const TTestHook&) = delete;

    bool Open(const QString& path)
    {
        Fd_ = ConnectLocalSocket(QFile::encodeName(path), 10000);
        if (Fd_ < 0)
            return false;
        // The thread starts only after Fd_ holds the connected socket it reads.
        Reader_ = std::thread([this] { ReadLines(); });
        return true;
    }

private:
    // The lines are read on a thread of their own and run as queued calls, which
    // the pauses of a move let through (they hold sockets back).
    void ReadLines()
    {
        QByteArray in;
        char bytes[4096];
        for (;;) {
            // An interrupted recv is retried; a closed peer (0) or any other error ends the
            // thread.
            const ssize_t n = ::recv(Fd_, bytes, sizeof bytes, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return;
            in.append(bytes, n);
            // Each complete line is cut off and trimmed, and a partial line waits for more bytes,
            // e.g. "state\nkey F" runs "state" and keeps "key F".
            for (qsizetype end; (end = in.indexOf('\n')) >= 0;) {
                const QByteArray line = in.left(end).trimmed();
                in.remove(0, end + 1);
                // The queued call runs on the thread that owns the hook, where widgets may be
                // touched, and the reply is sent from there.
                QMetaObject::invokeMethod(
                    this, [this, line] { SendOnLocalSocket(Fd_, Run(line) + '\n', 10000); }, Qt::QueuedConnection);
            }
            // An unfinished line longer than the limit is dropped; what follows it up to the next
            // newline is then read as a command of its own.
            if (in.size() > kMaxCommand)
                in.clear();
        }
    }

    // Input for the main window, as the player gives it: after the answer, once no
    // move is under way.
    void WhenIdle(const std::function<void()>& action, int waitMs = 0)
    {
        // With the hook as context, the action retries every 20 ms while a move is running and
        // runs once none is.
        QTimer::singleShot(waitMs, this, [this, action] {
            if (T.Window->MoveRunning())
                WhenIdle(action, 20);
            else
                action();
        });
    }

    QByteArray Run(const QByteArray& line)
    {
        // The verb is everything before the first space, e.g. "login ann pw" gives verb "login"
        // and rest "ann pw".
        const qsizetype space = line.indexOf(' ');
        const QByteArray verb = space < 0 ? line : line.left(space);
        const QByteArray rest = space < 0 ? QByteArray() : line.mid(space + 1);
        TfmLobbyKR* lobby = T.Lobby->LobbyWindow();
        if (verb == "state")
            return "ok " + State();
        if (verb == "lobby" || verb == "disconnect") {
            // The item is checked as enabled now but triggered only later, once the table is idle.
            QAction* item = verb == "lobby" ? T.Window->miLobby : T.Window->miStopWaiting;
            if (!item->isEnabled())
                return "error the menu item is disabled";
            WhenIdle([item] { item->trigger(); });
            return "ok";
        }
        if (verb == "login") {
            // Exactly two words are needed, so a nickname or password containing a space is
            // refused.
            const QList<QByteArray> words = rest.split(' ');
            if (!lobby || words.size() != 2)
                return "error no lobby window, or not NICK PASSWORD";
            lobby->edNickname->setText(QString::fromUtf8(words[0]));
            lobby->edPassword->setText(QString::fromUtf8(words[1]));
            if (!lobby->btLogin->isEnabled())
                return "error Login is disabled";
            ClickLater(lobby->btLogin);
            return "ok";
        }
        if (verb == "invite") {
            if (!lobby)
                return "error no lobby window";
            const auto items = lobby->lbLobby->findItems(QString::fromUtf8(rest), Qt::MatchExactly);
            if (items.isEmpty())
                return "error not in the list";
            lobby->lbLobby->setCurrentItem(items[0]);
            if (!lobby->btInvite->isEnabled())
                return "error Invite is disabled";
            ClickLater(lobby->btInvite);
            return "ok";
        }
        if (verb == "close") {
            if (!lobby)
                return "error no lobby window";
            ClickLater(lobby->btClose);
            return "ok";
        }
        if (verb == "answer") {
            // This works only when the active modal widget is a QMessageBox; mnemonics are
            // stripped so that "&Yes" matches "answer Yes".
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return "error no message box";
            for (QAbstractButton* button : box->buttons())
                if (button->text().remove('&') == QString::fromUtf8(rest)) {
                    ClickLater(button);
                    return "ok";
                }
            return "error no such button";
        }
        if (verb == "key") {
            int key = 0;
            QString text;
            if (!ParseKey(rest, key, text))
                return "error unknown key";
            WhenIdle([this, key, text] { PostKey(T.Window, key, text); });
            return "ok";
        }
        if (verb == "lobbychat") {
            if (!lobby)
                return "error no lobby window";
            lobby->edChat->setText(QString::fromUtf8(rest));
            ClickLater(lobby->btSendChat);
            return "ok";
        }
        if (verb == "chat") {
            TfmChat* chat = T.Chat->fmChat();
            if (!chat)
                return "error no chat window";
            chat->edChat->setText(QString::fromUtf8(rest));
            // The chat line is sent by posting Return to its edit field rather than by clicking a
            // button.
            PostKey(chat->edChat, Qt::Key_Return, "\r");
            return "ok";
        }
        if (verb == "shot") {
            // For "shot table /tmp/a.png", at is the first space; with no space, left(-1) returns
            // the whole rest, so the at < 0 test is what rejects a missing path.
            const qsizetype at = rest.indexOf(' ');
            const QByteArray what = rest.left(at);
            QWidget* window = what == "lobby"   ? static_cast<QWidget*>(lobby)
                              : what == "table" ? static_cast<QWidget*>(T.Window)
                              : what == "chat"  ? static_cast<QWidget*>(T.Chat->fmChat())
                                                : nullptr;
            if (!window || at < 0)
                return "error no such window";
            return window->grab().save(QString::fromLocal8Bit(rest.mid(at + 1)), "PNG") ? "ok" : "error not saved";
        }
        if (verb == "minimize") {
            // The minimizing is deferred like the quit below, so the "ok" reply is sent first.
            QTimer::singleShot(0, T.Window, [w = T.Window] { w->setWindowState(w->windowState() | Qt::WindowMinimized); });
            return "ok";
        }
        if (verb == "quit") {
            QTimer::singleShot(0, T.Window, [w = T.Window] { w->close(); });
            return "ok";
        }
        return "error unknown command";
    }

    QByteArray State()
    {
        // Pairs keep this order; an absent chat or lobby window only leaves out its own entries.
        QList<QPair<QByteArray, QByteArray>> s;
        TLobbyCommands& lobby = *T.Lobby;
        s << qMakePair(QByteArray("lobby"), QByteArray::number(lobby.Lobby.State));
        QByteArrayList players;
        if (TfmLobbyKR* w = lobby.LobbyWindow()) {
            for (int i = 0; i < w->lbLobby->count(); ++i)
                players << w->lbLobby->item(i)->text().toUtf8();
            s << qMakePair(QByteArray("lobbychat"), w->mmChat->toPlainText().toUtf8());
        }
        // lobbywindow is always reported, so an empty players list can be told apart from a
        // missing lobby window.
        s << qMakePair(QByteArray("lobbywindow"), QByteArray(lobby.LobbyWindow() ? "1" : "0"));
        s << qMakePair(QByteArray("players"), players.join(','));
        QByteArray modal;
        if (QWidget* w = QApplication::activeModalWidget()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            modal = box ? box->text().toUtf8() : QByteArray(w->metaObject()->className());
        }
        s << qMakePair(QByteArray("modal"), modal);
        s << qMakePair(QByteArray("minimized"), QByteArray(T.Window->isMinimized() ? "1" : "0"));
        s << qMakePair(QByteArray("busy"), QByteArray(T.Window->MoveRunning() ? "1" : "0"));
        TVelEngine& e = T.Window->Engine();
        // Whether a network game is active is taken from the session's game, not from the table's
        // engine.
        s << qMakePair(QByteArray("net"), QByteArray(T.Session->Game().NetworkGameActive() ? "1" : "0"));
        s << qMakePair(QByteArray("phase"), QByteArray::number(static_cast<int>(e.GameState)));
        s << qMakePair(QByteArray("tomove"), QByteArray(e.OpponentToMove ? "opponent" : "me"));
        s << qMakePair(QByteArray("drawn"), QByteArray(e.HasDrawn ? "1" : "0"));
        s << qMakePair(QByteArray("stock"), QByteArray::number(e.Stock.Count));
        s << qMakePair(QByteArray("discard"), CardList(e.DiscardPile));
        s << qMakePair(QByteArray("hand"), CardList(e.PlayerHand));
        s << qMakePair(QByteArray("keys"), RankKeys(e.PlayerHand));
        s << qMakePair(QByteArray("opphand"), CardList(e.OpponentHand));
        s << qMakePair(QByteArray("table"), CardList(e.PlayerTable));
        s << qMakePair(QByteArray("opptable"), CardList(e.OpponentTable));
        if (TfmChat* chat = T.Chat->fmChat())
            s << qMakePair(QByteArray("chat"), chat->mmChat->toPlainText().toUtf8());
        QByteArray text;
        for (const auto& [name, value] : s)
            text += name + '=' + value.toPercentEncoding() + ' ';
        return text.trimmed();
    }

    TTestHookTargets T;
    int Fd_ = -1;
    std::thread Reader_;
};

} // namespace

std::unique_ptr<QObject> StartTestHook(const TTestHookTargets& targets)
{
    // Without the variable no hook is made and nothing is printed.
    const QString path = qEnvironmentVariable("VELTORA_TEST_HOOK");
    if (path.isEmpty())
        return nullptr;
    auto hook = std::make_unique<TTestHook>(targets);
    if (!hook->Open(path)) {
        // A connection that fails is only reported; the program goes on without a hook, and the
        // hook object with its negative descriptor is simply destroyed.
        std::fprintf(stderr, "Veltora: the test hook cannot reach %s\n", qPrintable(path));
        return nullptr;
    }
    return hook;
}
