/*
 * Runs the online lobby screen: login and sign-up, choice of lobby room, public chat, the lists of
 * available players and running games, and invitations. TLobby holds the shared connection state
 * and the room names, and the dialog reads and writes Lobby.State. Button handlers and Login,
 * Connect and DoLogin send requests through Client(). The replies arrive as numbered events in
 * WMLobbyEvent, which moves the state on and refills the lists. Every event and handler ends in
 * UpdateControls, which enables and colours the widgets from the current state. Settings are
 * loaded on the first show and saved in done.
 */
#include "dialogs/lobby_window.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>

#include "support/font_settings.h"
#include "support/general_helpers.h"
#include "support/http_client.h"
#include "support/online_module.h"
#include "support/plain_text.h"
#include "net/lobby/lobby_codec.h"

namespace {
// Used only as the e-mail field of the automatic registration sent on kNoSuchUser.
constexpr char kRegisterEmail[] = "player@veltora.invalid";

QByteArray FirstLine(const QByteArray& text)
{
    // Cuts at the first carriage return: "a b\rc" gives "a b". Text with no '\r' is returned
    // whole.
    const qsizetype cr = text.indexOf('\r');
    return cr < 0 ? text : text.left(cr);
}

QByteArray FirstWord(const QByteArray& text)
{
    // "alice hello there" gives "alice". Text with no blank is returned whole, so an empty text
    // gives an empty word.
    const qsizetype blank = text.indexOf(' ');
    return blank < 0 ? text : text.left(blank);
}

// The n-th blank-separated word (from 0) of the first line.
QByteArray Word(const QByteArray& text, int n)
{
    // Word("x y z", 2) gives "z". An n past the last word gives an empty array, so a short line
    // yields empty text.
    const QList<QByteArray> words = FirstLine(text).split(' ');
    return n < words.size() ? words[n] : QByteArray();
}

// Colours are kept as the numbers the settings always held (0x00BBGGRR).
QColor ColorFromSetting(std::int32_t value)
{
    // Example: 0x00336699 gives red 0x99, green 0x66 and blue 0x33. The top byte is ignored.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}
std::int32_t ColorToSetting(const QColor& c)
{
    // Inverse of ColorFromSetting. The alpha channel is dropped, so it does not survive a save and
    // load.
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

void Paint(QWidget* w, const QColor& color)
{
    QPalette pal = w->palette();
    // Only the Base role changes, which is the background of edit and list widgets. Text colour is
    // left as it is.
    pal.setColor(QPalette::Base, color);
    w->setPalette(pal);
}
} // namespace

// Shown both as the private room field's tooltip and as the message when PrivateRoomNameAccepted
// rejects a name.
const QString TfmLobbyKR::PrivateRoomNameRule =
    QStringLiteral("The name of the private lobby room may have at most %1 characters and no \"#\".")
        .arg(lobby::kMaxPrivateRoomNameLength);

QString CleanNickname(const QString& typed)
{
    // Truncates first, then replaces characters one for one, so the length limit still holds. For
    // example "Jo Ann" becomes "Jo_Ann", and any character above 127 also becomes '_'.
    QString name = typed.left(lobby::kMaxNicknameLength);
    for (QChar& c : name)
        if (c == QLatin1Char(' ') || c.unicode() > 127)
            c = QLatin1Char('_');
    return name;
}

TfmLobbyKR::TfmLobbyKR(TLobby& lobby, TRegistryVeltora* store, const QString& defaultNickname, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                         Qt::WindowCloseButtonHint),
      Lobby(lobby), Store_(store), DefaultNickname_(defaultNickname)
{
    setWindowTitle("Veltora Online Lobby");
    // The layout below is fitted into this fixed size. The chat column takes the spare width,
    // because the side columns use fixed widths.
    setFixedSize(622, 443);

    btLogin = new QPushButton("Log&in", this);
    btLogin->setToolTip("Log in to the Veltora game lobby");
    edNickname = new QLineEdit(this);
    edNickname->setToolTip("Enter the name you want to use for online play");
    auto* lbNickname = new QLabel("Your Nickname:", this);
    lbNickname->setBuddy(edNickname);
    edPassword = new QLineEdit(this);
    edPassword->setEchoMode(QLineEdit::Password);
    edPassword->setToolTip("Your lobby password; it is kept in the desktop keyring");
    auto* lbPassword = new QLabel("Pass&word:", this);
    lbPassword->setBuddy(edPassword);
    rgLobbyType = new TRadioGroup("Type of game:", {"Just for fun", "Competition", "Private Room"}, 1, this);
    edPrivateLobby = new QLineEdit(this);
    mmChat = new QPlainTextEdit(this);
    mmChat->setReadOnly(true);
    mmChat->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmChat->setContextMenuPolicy(Qt::CustomContextMenu);
    mmChat->setMaximumBlockCount(MaxChatLines);
    edChat = new QLineEdit(this);
    edChat->setMaxLength(MaxChatLineLength);
    btSendChat = new QPushButton("Send", this);
    btSendChat->setDefault(true);
    lbLobby = new QListWidget(this);
    btInvite = new QPushButton("In&vite", this);
    btInvite->setToolTip("Start a game with the selected player");
    btStopWaiting = new QPushButton("&Cancel", this);
    btStopWaiting->setToolTip("Stop waiting for the other player to respond");
    lbCurrentMatches = new QListWidget(this);
    btLogout = new QPushButton("Log&out", this);
    btLogout->setToolTip("Log out from the Veltora game lobby");
    btClose = new QPushButton("C&lose, stay available", this);
    btClose->setToolTip("Leave the lobby screen without logging out");
    // With autoDefault off, a focused button does not take over Enter, so Enter in the chat field
    // reaches the default Send button.
    for (QPushButton* b : {btLogin, btInvite, btStopWaiting, btLogout, btClose})
        b->setAutoDefault(false);

    pmChat = new QMenu(this);
    miChangeFont = pmChat->addAction("&Font...");
    miColor = pmChat->addAction("Co&lor...");
    pmChat->addSeparator();
    miCopy = pmChat->addAction("Copy to clipboard");
    miCopy->setShortcut(QKeySequence("Ctrl+C"));

    // Left: login and room type; middle: chat; right: the lists and buttons.
    auto* left = new QVBoxLayout;
    left->addWidget(lbNickname);
    left->addWidget(edNickname);
    left->addWidget(lbPassword);
    left->addWidget(edPassword);
    left->addWidget(btLogin);
    left->addWidget(rgLobbyType);
    left->addWidget(edPrivateLobby);
    left->addStretch();
    left->addWidget(btLogout);
    left->addWidget(btClose);

    auto* middle = new QVBoxLayout;
    middle->addWidget(new QLabel("Chat", this));
    middle->addWidget(mmChat, 1);
    auto* chatHint = new QLabel("Type your message below and press Enter to chat", this);
    chatHint->setWordWrap(true);  // the dialog's width would cut it otherwise
    middle->addWidget(chatHint);
    auto* entry = new QHBoxLayout;
    entry->addWidget(edChat, 1);
    entry->addWidget(btSendChat);
    middle->addLayout(entry);

    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel("Available Players", this));
    right->addWidget(lbLobby, 2);
    auto* inviteRow = new QHBoxLayout;
    inviteRow->addWidget(btInvite);
    inviteRow->addWidget(btStopWaiting);
    right->addLayout(inviteRow);
    right->addWidget(new QLabel("Now Playing", this));
    right->addWidget(lbCurrentMatches, 1);

    auto* grid = new QHBoxLayout(this);
    grid->addLayout(left, 0);
    grid->addLayout(middle, 1);
    grid->addLayout(right, 0);
    lbLobby->setFixedWidth(150);
    lbCurrentMatches->setFixedWidth(150);
    edNickname->setFixedWidth(150);

    connect(btLogin, &QPushButton::clicked, this, [this] { btLoginClick(); });
    connect(btLogout, &QPushButton::clicked, this, [this] { btLogoutClick(); });
    connect(btInvite, &QPushButton::clicked, this, [this] { btInviteClick(); });
    connect(btStopWaiting, &QPushButton::clicked, this, [this] { btStopWaitingClick(); });
    connect(btClose, &QPushButton::clicked, this, [this] { reject(); });
    connect(btSendChat, &QPushButton::clicked, this, [this] { btSendChatClick(); });
    connect(lbLobby, &QListWidget::itemSelectionChanged, this, [this] { UpdateControls(); });
    connect(lbLobby, &QListWidget::itemDoubleClicked, this, [this] { lbLobbyDblClick(); });
    connect(edNickname, &QLineEdit::editingFinished, this, [this] { edNicknameExit(); });
    connect(edNickname, &QLineEdit::textChanged, this, [this] { UpdateControls(); });
    connect(rgLobbyType, &TRadioGroup::Click, this, [this] { rgLobbyTypeClick(); });
    connect(mmChat, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { pmChat->popup(mmChat->mapToGlobal(pos)); });
    connect(miChangeFont, &QAction::triggered, this, [this] { miChangeFontClick(); });
    connect(miColor, &QAction::triggered, this, [this] { miColorClick(); });
    connect(miCopy, &QAction::triggered, this, [this] { miCopyClick(); });
    // The filter turns Enter in the password field into a login instead of a chat send. See
    // eventFilter.
    edPassword->installEventFilter(this);
    // The invitation question and the waits change the state between events.
    connect(&Lobby, &TLobby::StateChanged, this, [this](const QByteArray& line) {
        // An empty line only refreshes the controls and adds nothing to the chat.
        if (!line.isEmpty())
            AddLine(line);
        UpdateControls();
    });

    // The timer is started by LobbyRoomRefused when the room is full. It fires once per start and
    // only rejoins while still waiting, in the lobby and with a client.
    RoomRetry_.setSingleShot(true);
    connect(&RoomRetry_, &QTimer::timeout, this, [this] {
        if (WaitingForRoom_ && Lobby.State == lsInLobby && Client())
            Client()->KR_JoinRoom(Lobby.LobbyRoom);
    });
    edPrivateLobby->setToolTip(PrivateRoomNameRule);

    // These hooks are plain std::function members, so other code can replace them. The default
    // FetchServerAddress only reports the failure, so Connect stops unless the server is already
    // known.
    FetchServerAddress = [this] { AddLine(QStringLiteral("Sorry, cannot find gameserver data.")); };
    Inform = [this](const QString& text) { InformBox(this, text); };
    ChooseColor = [this](const QColor& start) { return QColorDialog::getColor(start, this); };
    // Returns whether the user accepted a font, and changes the passed font only in that case.
    ChooseFont = [this](QFont& font) {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, font, this);
        if (ok)
            font = chosen;
        return ok;
    };
}

TfmLobbyKR::~TfmLobbyKR() = default;

void TfmLobbyKR::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // FormShow runs on the first show only. A later show, after Close hid the dialog while staying
    // logged in, keeps the widgets as they are.
    if (!Shown_) {
        Shown_ = true;
        FormShow();
    }
}

void TfmLobbyKR::SetChatFont(const QFont& font)
{
    for (QWidget* w : std::initializer_list<QWidget*>{mmChat, edChat, lbLobby, lbCurrentMatches})
        w->setFont(font);
}

void TfmLobbyKR::FormShow()
{
    // Without a store, the chat widgets keep their default font.
    if (Store_)
        SetChatFont(::LoadFont(*Store_, "Lobby").Font);
    LoadSettings();
    if (Lobby.State != lsOffline) {
        // Back to an open connection: the lists come from the server again,
        // and a lobby room that did not let us in is asked again.
        if (Client()) {
            if (Lobby.State == lsInLobby && !Lobby.CurrentRoom().startsWith(Lobby.LobbyRoom))
                Client()->KR_JoinRoom(Lobby.LobbyRoom);
            else
                Client()->KR_GetUserList(Lobby.LobbyRoom);
            Client()->KR_GetAllRooms(kGameIdentifier);
        }
    } else {
        // Offline, leftover lists from an earlier session are emptied before a possible automatic
        // login.
        lbLobby->clear();
        lbCurrentMatches->clear();
        if (AutoLogin)
            Login();
    }
    UpdateControls();
}

void TfmLobbyKR::LoadSettings()
{
    const std::string fallback = DefaultNickname_.toStdString();
    const QColor window = QApplication::palette().color(QPalette::Base);
    if (Store_) {
        edNickname->setText(QString::fromLatin1(Store_->ReadString("Network\\Username", fallback)));
        // The stored type is clamped to the three radio buttons: 5 becomes 2 and -1 becomes 0.
        rgLobbyType->SetItemIndex(qBound(0, Store_->ReadInteger("Network\\GameType", 0), 2));
        Lobby.Server = QByteArray::fromStdString(Store_->ReadString("Network\\Server", ""));
        Lobby.Port = Store_->ReadInteger("Network\\Port", 0);
        edPrivateLobby->setText(QString::fromLatin1(Store_->ReadString("Network\\PrivateLobbyRoom", "")));
        // When no colour is stored, the colour defaults to the current palette's Base colour,
        // passed through the same number format.
        BackgroundColor = ColorFromSetting(Store_->ReadInteger("Network\\Background Color", ColorToSetting(window)));
    } else {
        edNickname->setText(DefaultNickname_);
        rgLobbyType->SetItemIndex(0);
        BackgroundColor = window;
    }
    // Lobby gets the nickname and private room from the fields at once, before any login.
    Lobby.SetNickname(SendableText(edNickname->text()));
    Lobby.PrivateLobby = kPrivateLobbyPrefix + SendableText(edPrivateLobby->text());
}

void TfmLobbyKR::SaveSettings()
{
    // Without a store nothing is saved. The username is not written here: kLoginAccepted writes
    // it, so only a name that logged in is kept.
    if (!Store_)
        return;
    Store_->WriteValue("Network\\GameType", std::int32_t{qMax(0, rgLobbyType->ItemIndex())});
    Store_->WriteValue("Network\\Server", Lobby.Server.toStdString());
    Store_->WriteValue("Network\\Port", std::int32_t{Lobby.Port});
    Store_->WriteValue("Network\\PrivateLobbyRoom", SendableText(edPrivateLobby->text()).toStdString());
    Store_->WriteValue("Network\\Background Color", ColorToSetting(BackgroundColor));
}

void TfmLobbyKR::UpdateControls()
{
    const TLobbyState s = Lobby.State;
    const bool offline = s == lsOffline;
    const bool inLobby = s == lsInLobby;
    QListWidgetItem* selected = lbLobby->currentItem();
    // The player's own entry does not count, so no one can invite themselves.
    const bool otherSelected = selected && selected->isSelected() &&
                               SendableText(selected->text()) != Lobby.Nickname;
    // A nickname needs at least two characters before Login is enabled.
    btLogin->setEnabled(offline && edNickname->text().size() >= 2);
    btLogout->setEnabled(inLobby);
    btInvite->setEnabled(inLobby && otherSelected);
    // Cancel is only meaningful while an invitation is pending or has been accepted.
    btStopWaiting->setEnabled(s == lsInviting || s == lsAccepted);
    edNickname->setEnabled(offline);
    edPassword->setEnabled(offline);
    // The private room field is editable only offline with Private Room chosen. Otherwise it is
    // painted in the button colour so it looks disabled.
    const bool privateRoom = offline && rgLobbyType->ItemIndex() == 2;
    edPrivateLobby->setEnabled(privateRoom);
    const QColor face = QApplication::palette().color(QPalette::Button);
    Paint(edPrivateLobby, privateRoom ? QApplication::palette().color(QPalette::Base) : face);
    Paint(mmChat, inLobby ? BackgroundColor : face);
    Paint(edChat, inLobby ? BackgroundColor : face);
    Paint(lbLobby, BackgroundColor);
    Paint(lbCurrentMatches, BackgroundColor);
    // Outside lsInLobby both lists are emptied. The next user and room list events fill them
    // again.
    if (!inLobby) {
        lbLobby->clear();
        lbCurrentMatches->clear();
    }
    btClose->setText(inLobby ? "Hide, stay avai&lable" : "C&lose");
}

void TfmLobbyKR::AddLine(const QString& line)
{
    mmChat->appendPlainText(line);
}

void TfmLobbyKR::Login()
{
    // Without the online module there is nothing to log in with.
    if (const QString missing = OnlineMissingText(); !missing.isEmpty()) {
        // Reports the text returned by OnlineMissingText in the chat and does not try to connect.
        AddLine(missing);
        return;
    }
    const int type = qMax(0, rgLobbyType->ItemIndex());
    // The checks run in this order: online module, empty private name, invalid private name, then
    // the Busy guard. Each one returns before BeginWait, so no wait is left open.
    if (type == 2 && edPrivateLobby->text().isEmpty()) {
        Inform("Please enter the name of the private lobby room in the \"Private Room\" field.\r"
               "Only people who know this name can log in to the private lobby.\r\r"
               "This is often used for tournaments, or when you want to play with a particular person only.");
        return;
    }
    if (type == 2 && !PrivateRoomNameAccepted())
        return;
    // Busy stops a second Login or Logout while one is still running. done also reads it to abort
    // a pending server lookup.
    if (Busy)
        return;
    Busy = true;
    BeginWait();
    try {
        // Login does nothing when the dialog is not offline, apart from refreshing the controls.
        if (Lobby.State == lsOffline) {
            mmChat->clear();
            Lobby.Opponent.clear();
            Lobby.GameRoom.clear();
            Lobby.GameType = static_cast<std::uint8_t>(type);
            Lobby.PrivateLobby = kPrivateLobbyPrefix + SendableText(edPrivateLobby->text());
            Lobby.LobbyRoom = Lobby.LobbyRoomOf(type);
            Lobby.SetNickname(SendableText(edNickname->text()));
            // The stored typed password is cleared here and refilled by DoLogin from the field.
            Lobby.TypedPassword.clear();
            SigningUp_ = false;
            CreatingRoom_ = WaitingForRoom_ = false;
            Connect();
        }
        UpdateControls();
    } catch (const EHttpException& e) {
        // The web site that names the lobby server: the client says what went wrong.
        AddLine(QString::fromUtf8(e.what()));
    } catch (...) {
        AddLine(QStringLiteral("Could not establish a connection."));
    }
    // EndWait and Busy = false also run after either catch, so a failed connect leaves no wait
    // cursor behind.
    EndWait();
    Busy = false;
}

void TfmLobbyKR::Connect()
{
    // The server address is fetched only if it is not known yet.
    if (!ServerKnown() && FetchServerAddress)
        FetchServerAddress();
    // Closing_ is checked after the fetch because done may have run while it was waiting.
    if (Closing_ || !ServerKnown() || !Client())
        return;
    // Either a typed password or one that Lobby can supply is required. Otherwise the login is not
    // attempted.
    if (edPassword->text().isEmpty() && Lobby.GetLoginPassword().isEmpty()) {
        AddLine(QStringLiteral("Please enter your lobby password."));
        return;
    }
    AddLine(QStringLiteral("Connecting..."));
    // A result of zero or more counts as connected.
    if (Client()->KR_Connect(Lobby.Server, Lobby.Port) >= 0) {
        DoLogin();
        return;
    }
    // The cached address may be stale.
    if (FetchServerAddress)
        FetchServerAddress();
    // A second fetch, then at most one more connect attempt. After that the user sees the failure
    // line.
    if (Closing_)
        return;
    if (ServerKnown() && Client()->KR_Connect(Lobby.Server, Lobby.Port) >= 0)
        DoLogin();
    else
        AddLine(QStringLiteral("Sorry, cannot login to the gameserver."));
}

void TfmLobbyKR::DoLogin()
{
    // Closed while the connection was being made.
    if (Closing_) {
        // The connection was opened but is dropped again, because the dialog is closing.
        Client()->KR_Disconnect();
        return;
    }
    Lobby.SetNickname(SendableText(edNickname->text()));
    Lobby.PrivateLobby = kPrivateLobbyPrefix + SendableText(edPrivateLobby->text());
    // A typed password is kept only once a login with it succeeds.
    if (!edPassword->text().isEmpty()) {
        Lobby.TypedPassword = edPassword->text();
        edPassword->clear();
    }
    // From here the server's reply decides what happens next. kLoginAccepted or kNoSuchUser
    // continue the login, and the error codes end it in ShowErrorAndDisconnect.
    Lobby.State = lsLoggingIn;
    // JustConnected makes EnteredLobbyRoom print the "Connected" line once for this login.
    Lobby.JustConnected = true;
    Client()->KR_Login(Lobby.Nickname, Lobby.GetLoginPassword().toUtf8(), kGameIdentifier);
}

void TfmLobbyKR::Logout()
{
    if (Busy)
        return;
    Busy = true;
    BeginWait();
    try {
        // With an open connection the state becomes lsLoggingOut, and the kConnectionClosed event
        // later sets lsOffline. Otherwise it goes offline at once.
        if ((Lobby.State == lsLoggingIn || Lobby.State == lsInLobby) && Client()) {
            Client()->KR_Disconnect();
            Lobby.State = lsLoggingOut;
        } else {
            Lobby.State = lsOffline;
        }
        lbLobby->clear();
        lbCurrentMatches->clear();
        mmChat->clear();
        UpdateControls();
    } catch (...) {
    }
    // The wait cursor stays until the library reports the closed connection.
    if (Lobby.State != lsLoggingOut)
        EndWait();
    // Exceptions from the disconnect are swallowed, and Busy is still reset.
    Busy = false;
}

void TfmLobbyKR::InviteSelectedPlayer()
{
    QListWidgetItem* item = lbLobby->currentItem();
    if (!item)
        return;
    // Uses the current item. The double-click path only gets here when btInvite is enabled, which
    // needs a selected item other than the player's own.
    Lobby.Invite(SendableText(item->text()));
    AddLine(QStringLiteral("[Inviting your opponent, please wait...]"));
    UpdateControls();
}

void TfmLobbyKR::btStopWaitingClick()
{
    Lobby.StopWaiting();
    AddLine(QStringLiteral("[Invitation canceled.]"));
    UpdateControls();
}

void TfmLobbyKR::lbLobbyDblClick()
{
    if (btInvite->isEnabled())
        InviteSelectedPlayer();
}

void TfmLobbyKR::edNicknameExit()
{
    const QString clean = CleanNickname(edNickname->text());
    // The text is set only when cleaning changed it, so textChanged fires only for a real change.
    if (clean != edNickname->text())
        edNickname->setText(clean);
}

bool TfmLobbyKR::PrivateRoomNameAccepted()
{
    // The check runs on the sendable form of the text, which is what would be sent as the room
    // name.
    if (lobby::IsValidPrivateRoomName(SendableText(edPrivateLobby->text()).toStdString()))
        return true;
    Inform(PrivateRoomNameRule);
    return false;
}

void TfmLobbyKR::rgLobbyTypeClick()
{
    int type = qMax(0, rgLobbyType->ItemIndex());
    // Logged in, a private room the lobby cannot keep is not chosen: the
    // room type stays (offline, the login checks the name).
    if (type == 2 && Lobby.State != lsOffline && !edPrivateLobby->text().isEmpty() && !PrivateRoomNameAccepted()) {
        // The radio group goes back to the type Lobby already has, so it always shows the room
        // actually in use.
        type = Lobby.GameType;
        rgLobbyType->SetItemIndex(type);
    }
    // Reset so that a refusal of the new room may lead to one attempt at creating it in
    // LobbyRoomRefused.
    CreatingRoom_ = false;
    Lobby.GameType = static_cast<std::uint8_t>(type);
    if (type == 2)
        Lobby.PrivateLobby = kPrivateLobbyPrefix + SendableText(edPrivateLobby->text());
    Lobby.LobbyRoom = Lobby.LobbyRoomOf(type);
    // In the lobby, switching type joins the new room at once. Offline it only takes effect at the
    // next Login.
    if (Lobby.State == lsInLobby && Client())
        Client()->KR_JoinRoom(Lobby.LobbyRoom);
    UpdateControls();
}

void TfmLobbyKR::btSendChatClick()
{
    // While a full room is being retried the text stays in the field, so it can be sent later.
    if (WaitingForRoom_ && !edChat->text().isEmpty()) {
        AddLine(QStringLiteral("Not sent: you are not in the lobby room yet."));
        return;
    }
    if (Lobby.State != lsOffline && Client() && !edChat->text().isEmpty())
        Client()->KR_PublicMessage(SendableText(edChat->text()).left(MaxChatLineLength));
    edChat->clear();
}

void TfmLobbyKR::miCopyClick()
{
    // Selecting everything copies the whole chat. The selection is then removed so the view does
    // not stay highlighted.
    mmChat->selectAll();
    mmChat->copy();
    QTextCursor cursor = mmChat->textCursor();
    cursor.clearSelection();
    mmChat->setTextCursor(cursor);
    edChat->setFocus();
}

void TfmLobbyKR::miColorClick()
{
    const QColor chosen = ChooseColor(BackgroundColor);
    if (!chosen.isValid())
        return;
    BackgroundColor = chosen;
    // Only the chat is repainted now. The other widgets take the new colour on the next
    // UpdateControls, and done saves it.
    Paint(mmChat, chosen);
}

void TfmLobbyKR::miChangeFontClick()
{
    QFont font = mmChat->font();
    if (!ChooseFont(font))
        return;
    SetChatFont(font);
    if (Store_) {
        // Only the font is replaced, so any other stored fields of the lobby font setting keep
        // their values.
        TFontSetting kept = ::LoadFont(*Store_, "Lobby");
        kept.Font = font;
        ::SaveFont(*Store_, "Lobby", kept);
    }
}

bool TfmLobbyKR::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edPassword && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (btLogin->isEnabled())
                Login();
            // Enter is consumed even when Login is disabled, so it never reaches the default Send
            // button.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfmLobbyKR::done(int result)
{
    if (Lobby.State == lsLoggingIn) {
        // The closed connection is reported to the main window.
        if (Client())
            Client()->KR_Disconnect();
        // With a client the state becomes lsLoggingOut, so the closed connection event still
        // finishes the logout.
        Lobby.State = Client() ? lsLoggingOut : lsOffline;
        Lobby.TypedPassword.clear();
    } else if (Lobby.State == lsInviting || Lobby.State == lsAccepted) {
        // A pending invitation is withdrawn before the dialog goes away.
        btStopWaitingClick();
    }
    EndWait();
    Closing_ = true;
    // A login that waits for the web site stops waiting.
    if (Busy && AbortFetch)
        AbortFetch();
    // Closing_ is set before AbortFetch, so Connect sees it when the aborted fetch returns and
    // stops there.
    SaveSettings();
    QDialog::done(result);
}

void TfmLobbyKR::EnteredLobbyRoom()
{
    // Entering the room ends any full room retry and any pending room creation.
    CreatingRoom_ = WaitingForRoom_ = false;
    RoomRetry_.stop();
    if (Lobby.JustConnected) {
        Lobby.JustConnected = false;
        AddLine(QStringLiteral("Connected with the Veltora game lobby."));
    }
}

void TfmLobbyKR::LobbyRoomRefused(const QByteArray& room, const QByteArray& why)
{
    // Full room: the message is shown only on the first refusal, and the timer then retries every
    // RoomRetryDelay until the room lets the player in.
    if (why == lobby::kRoomFull) {
        if (!WaitingForRoom_)
            AddLine(QStringLiteral("The lobby room is full: you will enter it as soon as there is space."));
        WaitingForRoom_ = true;
        RoomRetry_.start(RoomRetryDelay);
    } else if ((why.isEmpty() || why == lobby::kRoomMissing) && !CreatingRoom_) {
        // A missing room is created once. CreatingRoom_ stops a second refusal from creating it
        // again, and that refusal goes to the error path instead.
        CreatingRoom_ = true;
        if (Client())
            Client()->KR_CreateRoom(Lobby.LobbyRoom, "0");
    } else {
        // Any other reason ends the session.
        ShowErrorAndDisconnect("Cannot join: the lobby server does not let you into the room " + DisplayText(room) +
                               ".");
    }
}

void TfmLobbyKR::ShowErrorAndDisconnect(const QString& text)
{
    // Goes straight to lsOffline, unlike Logout, and ends the wait cursor itself.
    CreatingRoom_ = WaitingForRoom_ = false;
    RoomRetry_.stop();
    if (!text.isEmpty())
        AddLine(text);
    if (Client())
        Client()->KR_Disconnect();
    Lobby.State = lsOffline;
    Lobby.TypedPassword.clear();
    EndWait();
    UpdateControls();
}

void TfmLobbyKR::AddPlayer(const QByteArray& name)
{
    const QString shown = DisplayText(name);
    // Empty names and names already shown are skipped, so repeated list items do not duplicate
    // entries.
    if (!name.isEmpty() && lbLobby->findItems(shown, Qt::MatchExactly).isEmpty())
        lbLobby->addItem(shown);
}

void TfmLobbyKR::RemovePlayer(const QByteArray& name)
{
    // Deleting a QListWidgetItem also removes it from its list, so every matching entry
    // disappears.
    for (QListWidgetItem* item : lbLobby->findItems(DisplayText(name), Qt::MatchExactly))
        delete item;
}

void TfmLobbyKR::WMLobbyEvent(int code, const QByteArray& text)
{
    using namespace lobby;
    lobby::ILobbyClient* client = Client();
    // Most codes only use the first line of the event text.
    const QByteArray line = FirstLine(text);
    switch (code) {
    // The connection is gone: the lobby state and any room retries are reset, and the wait cursor
    // left by Logout ends here.
    case kConnectionClosed:
        Lobby.State = lsOffline;
        Lobby.TypedPassword.clear();
        CreatingRoom_ = WaitingForRoom_ = false;
        RoomRetry_.stop();
        EndWait();
        break;
    case kError:
        ShowErrorAndDisconnect("Unknown error: " + DisplayText(text));
        break;
    case kChatLine: {
        const QByteArray sender = FirstWord(line);
        // "alice hello" becomes "alice: hello". The part after the sender's blank is cut to
        // MaxChatLineLength characters.
        AddLine(sender + ": " + line.mid(sender.size() + 1, MaxChatLineLength));
        break;
    }
    case kRoomListStart:
        // Rooms are collected in FRooms and shown only at kRoomListEnd, so the visible list is
        // replaced in one step.
        FRooms.clear();
        break;
    case kRoomListItem:
        // Only a well-formed game of two nicknames: no other text reaches the list.
        if (const auto players = GameRoomNicknames(line.toStdString()))
            FRooms.append(DisplayText(QByteArray::fromStdString(players->first)) + " - " +
                          DisplayText(QByteArray::fromStdString(players->second)));
        // Items that are not a game of two nicknames are dropped without a message.
        break;
    case kRoomListEnd:
        lbCurrentMatches->clear();
        lbCurrentMatches->addItems(FRooms);
        break;
    case kJoinedRoom:
    case kJoinedNewRoom:
        // A room that starts with kDefaultLobbyRoom also triggers a join of the chosen room when
        // the two names differ, and a refresh of the game list.
        if (line.startsWith(kDefaultLobbyRoom) && client) {
            if (Lobby.LobbyRoom != line)
                client->KR_JoinRoom(Lobby.LobbyRoom);
            client->KR_GetAllRooms(kGameIdentifier);
        }
        // Connected once the player is in the chosen room.
        if (!Lobby.LobbyRoom.isEmpty() && line.startsWith(Lobby.LobbyRoom) && client) {
            EnteredLobbyRoom();
            edChat->setFocus();
            UpdateControls();
            client->KR_GetUserList(Lobby.LobbyRoom);
        }
        break;
    case kUserEntered:
        AddPlayer(line);
        if (client)
            client->KR_GetAllRooms(kGameIdentifier);
        break;
    case kUserLeft:
        // kUserLeft takes the first word of the whole text, while kUserEntered uses the whole
        // first line.
        RemovePlayer(FirstWord(text));
        if (client)
            client->KR_GetAllRooms(kGameIdentifier);
        break;
    case kUserListStart:
        lbLobby->clear();
        break;
    case kUserListItem:
        AddPlayer(FirstWord(text));
        break;
    case kMotdStart:
        AddLine(QString());
        AddLine(QStringLiteral("=== Message of the Day ==="));
        break;
    case kMotdLine:
        AddLine(line);
        break;
    case kMotdEnd:
        AddLine(QStringLiteral("=== End of Message of the Day ==="));
        AddLine(QString());
        break;
    case kPrivateCommand: {
        const QByteArray reply = Lobby.HandlePrivateCommand(text);
        if (!reply.isEmpty())
            AddLine(reply);
        UpdateControls();
        // A private command that starts a match closes the dialog with Accepted.
        if (Lobby.State == lsInMatch)
            done(QDialog::Accepted);
        break;
    }
    case kLoginAccepted:
        // The typed password is kept only now that the login succeeded. Without a keyring it stays
        // for this session only.
        if (!Lobby.KeepTypedPassword())
            AddLine(QStringLiteral("[No keyring is available: your password is kept until Veltora closes and will "
                                   "not be remembered.]"));
        if (Store_)
            Store_->WriteValue("Network\\Username", SendableText(edNickname->text()).toStdString());
        if (client)
            client->KR_GetMOTD();
        // The state becomes lsInLobby here, but the "Connected" line waits until the chosen room
        // is entered.
        Lobby.State = lsInLobby;
        break;
    case kUserGone:
        // A player who is not in the list may be in a game, so the game list is asked for again
        // instead.
        if (!lbLobby->findItems(DisplayText(line), Qt::MatchExactly).isEmpty())
            RemovePlayer(line);
        else if (client)
            client->KR_GetAllRooms(kGameIdentifier);
        break;
    case kChatNotDelivered:
        ShowErrorAndDisconnect("Unable to send chat message.");
        break;
    case kNameTaken:
        ShowErrorAndDisconnect(SigningUp_ ? "Cannot log in: wrong password for this username."
                                          : "Cannot register: this username is already in use.");
        break;
    case kNameTooLong:
        ShowErrorAndDisconnect("Cannot register: this username is too long (max 16 characters).");
        break;
    case kNameLoggedIn:
        ShowErrorAndDisconnect("Cannot register: this username is already logged in.");
        break;
    case kJoinFailed: {
        // The room, then on a line of its own why it did not let us in.
        const QByteArray why = FirstLine(text.mid(line.size() + 1));
        // A refusal of the chosen lobby room goes to LobbyRoomRefused, which may retry or create
        // the room.
        if (!Lobby.LobbyRoom.isEmpty() && line.startsWith(Lobby.LobbyRoom)) {
            LobbyRoomRefused(line, why);
        } else if (line == kDefaultLobbyRoom && Lobby.State == lsInLobby && client) {
            // The room the server puts us in first is no way in: straight to the chosen one.
            client->KR_JoinRoom(Lobby.LobbyRoom);
            client->KR_GetAllRooms(kGameIdentifier);
        } else {
            ShowErrorAndDisconnect("Cannot join: room " + DisplayText(line) + " does not exist");
        }
        break;
    }
    case kNotOwner:
        ShowErrorAndDisconnect("Cannot close room: you are not the owner");
        break;
    case kRoomExists:
        // The lobby room someone made meanwhile is joined; otherwise the game room.
        if (client)
            client->KR_JoinRoom(!Lobby.LobbyRoom.isEmpty() && line.startsWith(Lobby.LobbyRoom) && line != Lobby.GameRoom
                                    ? Lobby.LobbyRoom
                                    : Lobby.GameRoom);
        break;
    case kNoSuchUser:
        // An unknown user is signed up with the same nickname and password. The remaining fields
        // are filled with fixed values.
        SigningUp_ = true;
        if (client)
            client->KR_Register(Lobby.Nickname, Lobby.GetLoginPassword().toUtf8(), "a", "a", kRegisterEmail, 0, "a",
                                "a", "a", "a", "a", kGameIdentifier);
        break;
    case kAlreadyLoggedIn:
        ShowErrorAndDisconnect("Cannot log in: this user is already logged in. If you got disconnected, please "
                               "wait a few minutes before logging in again.");
        break;
    case kBanned:
        ShowErrorAndDisconnect("Cannot log in: username has been banned.");
        break;
    case kUpgradeAdvised:
        AddLine(QStringLiteral("Please upgrade to the latest version of Veltora."));
        break;
    case kUpgradeRequired:
        ShowErrorAndDisconnect("Please upgrade to the latest version of Veltora. You can download it from " +
                               DisplayText(Word(text, 2)));
        break;
    case kUnknownVersion:
        ShowErrorAndDisconnect("Error: unknown client version.");
        break;
    default:
        break;
    }
    // Every event, handled or not, ends with the controls matching the new state.
    UpdateControls();
}
