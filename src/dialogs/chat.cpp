/*
 * A chat tool window with a read-only memo of lines above an entry line. The network game plugs in
 * through CanSend, OwnNickname and SendChat; a received line brings the window up and tints the
 * memo for 200 ms through the single-shot timer. Position and size come from the store at
 * construction, checked against the screen, and go back to it in the destructor; the font is
 * stored under "Chat". Closing only hides the window, and F6 to F10 typed here are passed to the
 * owner.
 */
#include "dialogs/chat.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontDialog>
#include <QFontInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>

#include "support/text8.h"
#include "storage/registry_veltora.h"

namespace {
// Pixel size used when the stored one is missing or out of range.
constexpr int kDefaultWidth = 429;
constexpr int kDefaultHeight = 108;
// Memo background while a received line is being flagged.
const QColor kFlashColor(255, 255, 128);

// A stored size outside its range gives the default.
int SizeOr(int value, int def, int largest)
{
    // Example: with largest 768, a stored 30 or 900 gives def, while 500 is kept; the lower bound
    // is 40 pixels.
    return value >= 40 && value <= largest ? value : def;
}
} // namespace

TfmChat::TfmChat(TRegistryVeltora& store, bool onTop, QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint), Store_(store)
{
    setWindowTitle(QStringLiteral("Veltora Chat"));
    mmChat = new QPlainTextEdit(this);
    mmChat->setReadOnly(true);
    mmChat->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Once 101 lines are held, appending drops the oldest one.
    mmChat->setMaximumBlockCount(MaxLines);
    mmChat->setToolTip(QStringLiteral("This area shows the messages that your partner sent you."));
    edChat = new QLineEdit(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(mmChat, 1);
    layout->addWidget(edChat);

    mnFont = new QMenu(this);
    mnFont->addAction(QStringLiteral("Change &Font..."), this, [this] { SetFont1Click(); });
    // Both widgets get the same font menu in place of their standard context menu, at the click
    // position mapped to screen coordinates.
    for (QWidget* w : {static_cast<QWidget*>(mmChat), static_cast<QWidget*>(edChat)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint& pos) { mnFont->popup(w->mapToGlobal(pos)); });
    }
    connect(edChat, &QLineEdit::returnPressed, this, [this] { edChatEnter(); });
    tmMessage.setSingleShot(true);
    tmMessage.setInterval(200);
    connect(&tmMessage, &QTimer::timeout, this, [this] { tmMessageTimer(); });

    // FormCreate
    mmChat->clear();
    edChat->clear();
    SetOnTop(onTop);
    ApplyFont(LoadFont(store, "Chat"));

    // The owner's screen is used, else the primary one, else a 1024 x 768 size is assumed.
    const QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->geometry().size() : QSize(1024, 768);
    const QPoint ownerPos = owner ? owner->pos() : QPoint();
    // A stored Top or Left below 0 or beyond the screen size falls back to the owner's position;
    // example: a stored top of -5 gives the owner's y.
    int top = store.ReadInteger("Chat\\Top", ownerPos.y());
    if (top < 0 || top > screenSize.height())
        top = ownerPos.y();
    int left = store.ReadInteger("Chat\\Left", ownerPos.x());
    if (left < 0 || left > screenSize.width())
        left = ownerPos.x();
    const int height = SizeOr(store.ReadInteger("Chat\\Height", kDefaultHeight), kDefaultHeight, screenSize.height());
    const int width = SizeOr(store.ReadInteger("Chat\\Width", kDefaultWidth), kDefaultWidth, screenSize.width());
    move(left, top);
    resize(width, height);
}

TfmChat::~TfmChat()
{
    // FormDestroy. A destructor cannot pass a refused write on; the store has told
    // the user about a file that takes no writes.
    try {
        Store_.WriteValue("Chat\\Top", std::int32_t(y()));
        Store_.WriteValue("Chat\\Height", std::int32_t(height()));
        Store_.WriteValue("Chat\\Width", std::int32_t(width()));
        Store_.WriteValue("Chat\\Left", std::int32_t(x()));
    } catch (const std::exception&) {
    }
}

void TfmChat::SetOnTop(bool onTop)
{
    // Changing a window flag hides a visible widget in Qt, so a window that was shown is shown
    // again.
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (shown)
        show();
}

void TfmChat::ApplyFont(const TFontSetting& font)
{
    Font_ = font;
    for (QWidget* w : {static_cast<QWidget*>(mmChat), static_cast<QWidget*>(edChat)}) {
        w->setFont(font.Font);
        QPalette pal = w->palette();
        pal.setColor(QPalette::Text, font.Color);
        w->setPalette(pal);
    }
    // The entry line's height follows the new font.
    FormResize();
}

void TfmChat::FormResize()
{
    // The entry line is 9 pixels higher than its characters; the memo takes the rest.
    edChat->setFixedHeight(9 + QFontInfo(edChat->font()).pixelSize());
}

void TfmChat::SetFont1Click()
{
    QFont font = mmChat->font();
    // When ChooseFont is set it replaces the font dialog; either way only the face changes and the
    // colour stays that of Font_.
    const bool chosen = ChooseFont ? ChooseFont(font) : [&] {
        bool ok = false;
        font = QFontDialog::getFont(&ok, mmChat->font(), this);
        return ok;
    }();
    if (!chosen)
        return;
    ApplyFont({font, Font_.Color});
    // Stored only after a font was actually chosen.
    SaveFont(Store_, "Chat", Font_);
}

void TfmChat::AddLine(const QString& s)
{
    // The memo keeps the newest MaxLines lines.
    mmChat->appendPlainText(s);
}

void TfmChat::edChatEnter()
{
    // With CanSend unset or false nothing is sent or echoed, and the typed text stays in the
    // entry.
    if (!CanSend || !CanSend())
        return;
    const QByteArray nickname = OwnNickname ? OwnNickname() : QByteArray();
    // The line is "nickname: text" converted to the 8-bit set and cut to 255 bytes after
    // conversion; the memo shows the same cut bytes the partner receives.
    const QByteArray line = SendableText(DisplayText(nickname) + QStringLiteral(": ") + edChat->text()).left(MaxLineLength);
    if (SendChat)
        SendChat(line);
    AddLine(DisplayText(line));
    edChat->clear();
}

void TfmChat::ReceiveLine(const QByteArray& line)
{
    BringToFront();
    // Restarting the single-shot timer means a second line within 200 ms extends the tint.
    tmMessage.start();
    SetAreaColor(kFlashColor);
    // Incoming lines are cut to the same 255 bytes before display.
    AddLine(DisplayText(line.left(MaxLineLength)));
}

void TfmChat::tmMessageTimer()
{
    tmMessage.stop();
    // Back to the application palette's base colour, not a colour saved from the memo.
    SetAreaColor(QGuiApplication::palette().color(QPalette::Base));
}

void TfmChat::SetAreaColor(const QColor& color)
{
    QPalette pal = mmChat->palette();
    pal.setColor(QPalette::Base, color);
    mmChat->setPalette(pal);
}

void TfmChat::ForwardKey(const QString& text)
{
    BringToFront();
    edChat->setFocus();
    // The entry gets focus first, so the character from the table is inserted at its cursor as the
    // start of a line.
    edChat->insert(text);
}

void TfmChat::BringToFront()
{
    show();
    raise();
    activateWindow();
}

void TfmChat::closeEvent(QCloseEvent* e)
{
    // FormClose: hidden, not freed.
    e->ignore();
    hide();
}

void TfmChat::keyPressEvent(QKeyEvent* e)
{
    // The game keys go to the table, which comes to the front.
    const int key = e->key();
    // F6 to F10 that reach this window are re-posted to the owner as a plain key press with no
    // modifiers, asynchronously, and the owner is raised; without an owner they take the normal
    // path.
    if (key >= Qt::Key_F6 && key <= Qt::Key_F10 && parentWidget()) {
        QWidget* owner = parentWidget();
        QCoreApplication::postEvent(owner, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
        owner->raise();
        owner->activateWindow();
        return;
    }
    QWidget::keyPressEvent(e);
}
