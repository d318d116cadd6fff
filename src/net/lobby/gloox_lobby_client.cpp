/*
 * Implements the lobby client over XMPP with gloox. Accounts map to addresses on the domain, rooms
 * to multi-user chat rooms on the room service, and private commands to headline messages.
 * KR_Connect only opens a TCP connection. KR_Login or KR_Register then builds a Session, which is
 * one gloox client plus the handlers it calls, and its callbacks return to this object through
 * owner. Answers to asynchronous requests are matched by context number in requests_, and every
 * event reaches listeners through a queued Post that is dropped once generation_ has moved on.
 * Incoming data is limited in size and depth before gloox parses it, and presences and messages
 * count only when their nickname belongs to the sending account.
 */
#include "net/lobby/gloox_lobby_client.h"

#include <algorithm>
#include <optional>

#include <gloox/client.h>
#include <gloox/disco.h>
#include <gloox/error.h>
#include <gloox/iq.h>
#include <gloox/iqhandler.h>
#include <gloox/message.h>
#include <gloox/messagehandler.h>
#include <gloox/presence.h>
#include <gloox/presencehandler.h>
#include <gloox/registration.h>
#include <gloox/registrationhandler.h>
#include <gloox/connectionlistener.h>
#include <gloox/discohandler.h>
#include <gloox/stanzaextension.h>
#include <gloox/tag.h>

#include <QMetaObject>
#include <QRandomGenerator>
#include <QTcpSocket>

#include "net/lobby/lobby_codec.h"
#include "net/lobby/qt_gloox_connection.h"
#include "net/lobby/tls_client.h"
#include "net/lobby/xml_guard.h"

namespace lobby {
namespace {

// XMPP namespaces for multi-user chat (joining, user, owner and admin), user nicknames, processing
// hints, delayed delivery and data forms.
const std::string kNsMuc = "http://jabber.org/protocol/muc";
const std::string kNsMucUser = "http://jabber.org/protocol/muc#user";
const std::string kNsMucOwner = "http://jabber.org/protocol/muc#owner";
const std::string kNsMucAdmin = "http://jabber.org/protocol/muc#admin";
const std::string kNsNick = "http://jabber.org/protocol/nick";
const std::string kNsHints = "urn:xmpp:hints";
const std::string kNsDelay = "urn:xmpp:delay";
const std::string kNsData = "jabber:x:data";

// What a server may send: everything before the login together, one stanza
// after it (a room list of thousands of rooms fits), and the nesting depth
// of elements (XMPP needs fewer than ten).
constexpr std::size_t kMaxBytesBeforeLogin = 256 * 1024;
constexpr std::size_t kMaxStanzaBytes = 1024 * 1024;
constexpr int kMaxXmlDepth = 32;
// The longest private command the program sends (a whole game, about 5 KB)
// with room to spare; longer ones are dropped.
constexpr std::size_t kMaxPrivateCommandBytes = 16 * 1024;

enum ExtensionType : int {
    // Numbered above gloox's own extension types so that the lobby's types do not clash with them;
    // kExtOut marks extensions that are only sent.
    kExtMucUser = gloox::ExtUser + 101,
    kExtNick,
    kExtDelay,
    kExtBody,
    kExtOut,
};

// A stanza child kept as a plain tag: our own view of the few elements the
// lobby reads, and the carrier of the elements it writes.
class RawExtension : public gloox::StanzaExtension {
public:
    // Owns tag and deletes it. A registered instance holds none and serves only as the template
    // that newInstance copies for each matching stanza child.
    RawExtension(int type, std::string filter, gloox::Tag* tag = nullptr)
        : gloox::StanzaExtension(type), filter_(std::move(filter)), tag_(tag)
    {
    }
    ~RawExtension() override { delete tag_; }
    const std::string& filterString() const override { return filter_; }
    gloox::StanzaExtension* newInstance(const gloox::Tag* tag) const override
    {
        // Each parsed stanza gets its own extension, holding a clone of the matched element.
        return new RawExtension(extensionType(), filter_, tag ? tag->clone() : nullptr);
    }
    // Serialisation receives a copy, so the extension's own tag stays valid for raw() and for its
    // destructor.
    gloox::Tag* tag() const override { return tag_ ? tag_->clone() : nullptr; }
    gloox::StanzaExtension* clone() const override { return newInstance(tag_); }
    const gloox::Tag* raw() const { return tag_; }

private:
    std::string filter_;
    gloox::Tag* tag_;
};

// Internal failure code: the server refused the name as not acceptable.
constexpr int kNotAcceptable = -1;

RawExtension* Outgoing(gloox::Tag* tag)
{
    // The filter matches no incoming message, presence or iq, and this extension is never
    // registered; it only carries tag into a sent stanza.
    return new RawExtension(kExtOut, "/never", tag);
}

const gloox::Tag* Find(const gloox::Stanza& stanza, int type)
{
    // Returns the matched element, or null when the stanza has no extension of that type.
    const auto* ext = stanza.findExtension<RawExtension>(type);
    return ext ? ext->raw() : nullptr;
}

// The text of a message as the lobby server judges it: its one <body/>
// child, in any namespace or language, holding text only. A message with
// several bodies, or a body with elements in it, has none (the server
// refuses such messages; another server may pass them, and libraries differ
// in which body they read).
std::optional<std::string> MessageText(const gloox::Message& msg)
{
    const gloox::Tag* body = nullptr;
    for (const gloox::StanzaExtension* ext : msg.extensions()) {
        if (ext->extensionType() != kExtBody)
            continue;
        const gloox::Tag* tag = static_cast<const RawExtension*>(ext)->raw();
        // A second body, a body with child elements, or an extension without a tag makes the text
        // absent; for example, two <body/> children give nullopt even when both hold text.
        if (body || !tag || !tag->children().empty())
            return std::nullopt;
        body = tag;
    }
    if (!body)
        return std::nullopt;
    // An empty body gives an empty string, which the callers treat differently from no body.
    return body->cdata();
}

// Why a room would not let us in (the second line of 4072): full or busy
// for now, not there, or not for us.
std::string JoinRefusal(const gloox::Error* error)
{
    // A missing error counts as undefined and ends as kRoomRefused.
    const gloox::StanzaError condition = error ? error->error() : gloox::StanzaErrorUndefined;
    if (condition == gloox::StanzaErrorItemNotFound || condition == gloox::StanzaErrorRemoteServerNotFound)
        return kRoomMissing;
    // A resource constraint, an unavailable service and any error of type wait are all taken as a
    // full room.
    if (condition == gloox::StanzaErrorResourceConstraint || condition == gloox::StanzaErrorServiceUnavailable ||
        (error && error->type() == gloox::StanzaErrorTypeWait))
        return kRoomFull;
    return kRoomRefused;
}

std::string Z(const QByteArray& text)
{
    // Cuts the text at its first NUL: "abc\0def" becomes "abc", and text without a NUL passes
    // whole.
    const qsizetype end = text.indexOf('\0');
    return end < 0 ? text.toStdString() : text.left(end).toStdString();
}

QByteArray Q(const std::string& text)
{
    return QByteArray::fromStdString(text);
}

void AddField(gloox::Tag* form, const std::string& var, const std::string& value)
{
    // Tags built with a parent become its children and go with it; the result is a field element
    // with a var attribute and a value child.
    auto* field = new gloox::Tag(form, "field");
    field->addAttribute("var", var);
    new gloox::Tag(field, "value", value);
}

}  // namespace

// One XMPP stream: a gloox client and the handlers it calls. A retired
// session keeps quiet until it is deleted from the event loop.
class GlooxLobbyClient::Session : public gloox::ConnectionListener,
                                  public gloox::MessageHandler,
                                  public gloox::PresenceHandler,
                                  public gloox::DiscoHandler,
                                  public gloox::IqHandler,
                                  public gloox::RegistrationHandler {
public:
    Session(GlooxLobbyClient* owner, bool registering) : owner(owner), registering(registering) {}
    ~Session() override
    {
        // The registration is released before the client it was built on.
        registration.reset();
        client.reset();
    }

    void onConnect() override
    {
        // owner is null once the session is retired or its lobby client is destroyed, so late
        // callbacks here and below do nothing.
        if (owner)
            owner->OnConnect(*this);
    }
    void onDisconnect(gloox::ConnectionError e) override
    {
        if (owner)
            owner->OnDisconnect(*this, e);
    }
    void onResourceBindError(const gloox::Error* error) override
    {
        if (owner)
            owner->OnBindError(*this, error ? error->error() : gloox::StanzaErrorUndefined);
    }
    void onSessionCreateError(const gloox::Error*) override
    {
        if (owner)
            owner->OnBindError(*this, gloox::StanzaErrorUndefined);
    }
    bool onTLSConnect(const gloox::CertInfo& info) override
    {
        // status is the verification of the peer's chain against the CA
        // file and of its name; gloox's own "chain" flag misses a server
        // that sends no intermediate, so status alone decides.
        return owner && owner->OnTls(*this, info.status);
    }
    void handleMessage(const gloox::Message& msg, gloox::MessageSession*) override
    {
        if (owner)
            owner->OnMessage(msg);
    }
    void handlePresence(const gloox::Presence& presence) override
    {
        if (owner)
            owner->OnPresence(presence);
    }
    void handleDiscoInfo(const gloox::JID&, const gloox::Disco::Info&, int context) override
    {
        // Reaching this handler means the room answered, so the refusal text is empty, which means
        // found.
        if (owner)
            owner->OnDiscoInfo(context, {});
    }
    void handleDiscoItems(const gloox::JID&, const gloox::Disco::Items& items, int context) override
    {
        if (!owner)
            return;
        std::vector<std::string> jids;
        for (const gloox::Disco::Item* item : items.items())
            jids.push_back(item->jid().full());
        owner->OnDiscoItems(context, jids);
    }
    void handleDiscoError(const gloox::JID&, const gloox::Error* error, int context) override
    {
        if (owner) {
            // Both handlers see the error. Each looks up the context and ignores kinds that are
            // not its own, so a join or create check gets its refusal and a room or user list ends
            // empty.
            owner->OnDiscoInfo(context, JoinRefusal(error));
            owner->OnDiscoItems(context, {});
        }
    }
    // Unsolicited IQs are not handled here.
    bool handleIq(const gloox::IQ&) override { return false; }
    void handleIqID(const gloox::IQ& iq, int context) override
    {
        // Passes on whether the reply was a result, plus the error condition when there is one,
        // for the request numbered context.
        if (owner)
            owner->OnIqResult(context, iq.subtype() == gloox::IQ::Result,
                              iq.error() ? iq.error()->error() : gloox::StanzaErrorUndefined);
    }
    // Registration is driven by createAccount in OnConnect; these callbacks carry nothing the
    // lobby uses.
    void handleRegistrationFields(const gloox::JID&, int, std::string) override {}
    void handleAlreadyRegistered(const gloox::JID&) override {}
    void handleRegistrationResult(const gloox::JID&, gloox::RegistrationResult result) override
    {
        if (owner)
            owner->OnRegistrationResult(*this, result);
    }
    void handleDataForm(const gloox::JID&, const gloox::DataForm&) override {}
    void handleOOB(const gloox::JID&, const gloox::OOB&) override {}

    // Data from the server, before gloox parses it: raw bytes until TLS
    // starts, decrypted ones after.
    bool Inspect(std::string_view data, bool decrypted)
    {
        // Before login, all data counts toward one total, and the stream is refused once that
        // total passes 256 KB.
        if (!loggedIn) {
            receivedBeforeLogin += data.size();
            if (receivedBeforeLogin > kMaxBytesBeforeLogin)
                return Refuse("The lobby server sent too much data during the login.");
        }
        // Only the stream gloox will parse goes through the guard: raw bytes until TLS starts,
        // then only the decrypted ones; the encrypted bytes after TLS are skipped here.
        if (tlsStarted != decrypted)
            return true;
        if (!guard.Feed(data))
            return Refuse("The lobby server sent a message too large or too deeply nested.");
        return true;
    }
    bool Refuse(const char* text)
    {
        // The first reason is kept, and OnDisconnect reports it when the stream ends.
        if (failureText.empty())
            failureText = text;
        return false;
    }

    GlooxLobbyClient* owner;
    bool registering;
    bool registered = false;
    bool tlsRejected = false;
    bool tlsStarted = false;
    bool loggedIn = false;
    int failureCode = 0;  // event to report when the stream ends
    std::string failureText;  // error to report when the stream ends
    std::size_t receivedBeforeLogin = 0;
    XmlGuard guard{kMaxStanzaBytes, kMaxXmlDepth};
    std::unique_ptr<gloox::Client> client;
    std::unique_ptr<gloox::Registration> registration;
};

GlooxLobbyClient::GlooxLobbyClient(LobbyClientOptions options, QObject* parent)
    : ILobbyClient(parent), options_(std::move(options))
{
    keepAlive_.setInterval(options_.keepAliveMs);
    connect(&keepAlive_, &QTimer::timeout, this, [this] {
        // Whitespace pings go out only while the client is logged in with a live session.
        if (phase_ == Phase::LoggedIn && session_)
            session_->client->whitespacePing();
    });
    // A server that accepts the connection but never answers must not leave
    // the login waiting for ever.
    loginTimer_.setSingleShot(true);
    loginTimer_.setInterval(options_.connectTimeoutMs);
    connect(&loginTimer_, &QTimer::timeout, this, [this] {
        // Acts only during login or registration; a session that reaches login stops the timer in
        // OnConnect.
        if (phase_ == Phase::LoggingIn || phase_ == Phase::Registering)
            EndSession(true, "The lobby server did not answer.");
    });
}

GlooxLobbyClient::~GlooxLobbyClient()
{
    if (session_) {
        // The session is silenced first, so its disconnect cannot call back into this object while
        // it is being destroyed.
        session_->owner = nullptr;
        session_->client->disconnect();
    }
    session_.reset();
    retired_.clear();
    // A connection made by KR_Connect but never taken by a session is still held here.
    delete preConnected_;
}

void GlooxLobbyClient::Post(int code, const std::string& text)
{
    const int generation = generation_;
    QMetaObject::invokeMethod(
        this,
        [this, generation, code, text = Q(text)] {
            // Events posted before EndSession bumped generation_ are dropped on delivery.
            if (generation == generation_)
                emit lobbyEvent(code, text);
        },
        Qt::QueuedConnection);
}

void GlooxLobbyClient::PostPrivateCommand(const std::string& account, const std::string& copy,
                                          const std::string& text)
{
    const int generation = generation_;
    QMetaObject::invokeMethod(
        this,
        [this, generation, account, copy, text = Q(text)] {
            // The copy is checked at delivery, so a KeepPartnerCopy made after the command arrived
            // still applies to it.
            if (generation != generation_)
                return;
            // Another copy of the partner's account plays no part in the game.
            if (account == keptAccount_ && copy != keptCopy_)
                return;
            // Records which copy of each account last sent a command, for KeepPartnerCopy. For
            // example, with the partner kept at copy r1, a command from copy r2 is dropped and one
            // from r1 is delivered.
            lastCopy_[account] = copy;
            emit lobbyEvent(kPrivateCommand, text);
        },
        Qt::QueuedConnection);
}

void GlooxLobbyClient::Retire()
{
    if (!session_)
        return;
    session_->owner = nullptr;
    session_->client->disconnect();
    retired_.push_back(std::move(session_));
    // Deletion waits for the event loop because Retire runs inside the session's own callbacks
    // (OnDisconnect), and the session must outlive them.
    QMetaObject::invokeMethod(this, [this] { retired_.clear(); }, Qt::QueuedConnection);
}

void GlooxLobbyClient::EndSession(bool report, const std::string& error)
{
    const bool wasOnline = phase_ != Phase::Offline;
    Retire();
    // A connection still waiting for a session is aborted and deleted later.
    if (preConnected_) {
        preConnected_->abort();
        preConnected_->deleteLater();
        preConnected_ = nullptr;
    }
    keepAlive_.stop();
    loginTimer_.stop();
    phase_ = Phase::Offline;
    // Bumped before the closing events are posted, so of this session's events only those are
    // delivered.
    ++generation_;
    password_.clear();
    motd_.clear();
    motdReceived_ = motdWanted_ = false;
    room_.clear();
    occupants_.clear();
    joining_.reset();
    configuring_.clear();
    requests_.clear();
    lastCopy_.clear();
    keptAccount_.clear();
    keptCopy_.clear();
    // A client that was already offline posts nothing; an error text comes before
    // kConnectionClosed.
    if (!wasOnline)
        return;
    if (!error.empty())
        Post(kError, error);
    if (report)
        Post(kConnectionClosed);
}

int GlooxLobbyClient::KR_Connect(const QByteArray& host, qint32 port)
{
    if (phase_ != Phase::Offline)
        EndSession(false);
    // An empty host, a port of zero or less, or a port above 65535 fails at once with -1 and
    // leaves the client offline.
    if (host.isEmpty() || port <= 0 || port > 65535)
        return -1;
    host_ = QString::fromLatin1(Z(host));
    port_ = static_cast<quint16>(port);
    // The domain defaults to the host, and the room service to "rooms." followed by the domain.
    domain_ = options_.domain.isEmpty() ? Z(host) : Z(options_.domain);
    roomService_ = options_.roomService.isEmpty() ? "rooms." + domain_ : Z(options_.roomService);
    // Only the TCP connection is made here; it waits in preConnected_ until KR_Login or
    // KR_Register hands it to a session. Failure returns -1 and leaves the client offline.
    preConnected_ = QtGlooxConnection::ConnectAndWait(host_, port_, options_.connectTimeoutMs);
    if (!preConnected_)
        return -1;
    phase_ = Phase::Open;
    return 0;
}

void GlooxLobbyClient::StartSession(bool registering)
{
    Retire();
    auto session = std::make_unique<Session>(this, registering);
    if (registering) {
        // A registering stream has no account yet, so its client knows only the domain.
        session->client = std::make_unique<gloox::Client>(domain_);
    } else {
        gloox::JID jid;
        jid.setServer(domain_);
        jid.setUsername(NicknameToNode(nickname_));
        // The resource is the game id plus a random hex number, so each login is a separate copy
        // of the account that KeepPartnerCopy can tell apart.
        jid.setResource(gameId_ + "/" + QByteArray::number(QRandomGenerator::global()->generate(), 16).toStdString());
        session->client = std::make_unique<gloox::Client>(jid, BytesToWire(password_));
        session->client->disableRoster();
    }
    gloox::Client& client = *session->client;
    client.setTls(gloox::TLSRequired);
    client.setCompression(false);
    // Nothing tells a peer which library or version this is.
    client.disco()->setVersion("", "");
    client.disco()->removeFeature(gloox::XMLNS_VERSION);
    client.removeIqHandler(client.disco(), gloox::ExtVersion);
    // One credential set (the trust list) serves every stream of this client.
    if (!credentials_)
        credentials_ = std::make_shared<TlsCredentials>(options_.caFile.toStdString());
    auto* tls = new TlsClient(&client, domain_, credentials_);
    tls->init();
    auto* connection = new QtGlooxConnection(&client, preConnected_, host_, port_, options_.connectTimeoutMs);
    // The pre-connected socket now belongs to the session's connection and is cleared so that
    // EndSession does not abort it; a later session passes a null socket along with host_ and
    // port_.
    preConnected_ = nullptr;
    Session* raw = session.get();
    // The hooks hold the raw Session pointer; a retired session stays alive until retired_ is
    // cleared from the event loop.
    connection->inspect = [raw](std::string_view data) { return raw->Inspect(data, false); };
    tls->started = [raw] { raw->tlsStarted = true; };
    tls->inspect = [raw, connection](const std::string& data) {
        if (raw->Inspect(data, true))
            return true;
        // Refused decrypted data makes the connection fail, which ends the stream.
        connection->Fail();
        return false;
    };
    client.setEncryptionImpl(tls);
    client.setConnectionImpl(connection);
    client.registerConnectionListener(session.get());
    client.registerMessageHandler(session.get());
    client.registerPresenceHandler(session.get());
    // These filters choose which stanza children gloox parses into RawExtension copies for Find
    // and MessageText to read; the body filter takes a body in any namespace.
    client.registerStanzaExtension(new RawExtension(kExtMucUser, "/presence/x[@xmlns='" + kNsMucUser + "']"));
    client.registerStanzaExtension(new RawExtension(kExtNick, "/message/nick[@xmlns='" + kNsNick + "']"));
    client.registerStanzaExtension(new RawExtension(kExtDelay, "/message/delay[@xmlns='" + kNsDelay + "']"));
    client.registerStanzaExtension(new RawExtension(kExtBody, "/message/body"));
    if (registering) {
        session->registration = std::make_unique<gloox::Registration>(&client);
        session->registration->registerRegistrationHandler(session.get());
    }
    session_ = std::move(session);
    // The timer starts before the non-blocking connect, so a silent server ends the attempt.
    loginTimer_.start();
    session_->client->connect(false);
}

void GlooxLobbyClient::KR_Login(const QByteArray& nickname, const QByteArray& password, const QByteArray& gameId)
{
    if (phase_ != Phase::Open)
        return;
    nickname_ = Z(nickname);
    password_ = Z(password);
    gameId_ = Z(gameId);
    // No account can have a name the sign-up refuses.
    gloox::JID check;
    // setUsername returns false for a node gloox cannot prepare. Like an invalid nickname, this is
    // answered with kNoSuchUser, and the client stays Open.
    if (!IsValidNickname(nickname_) || !check.setUsername(NicknameToNode(nickname_))) {
        Post(kNoSuchUser, nickname_);
        return;
    }
    phase_ = Phase::LoggingIn;
    StartSession(false);
}

void GlooxLobbyClient::KR_Register(const QByteArray& nickname, const QByteArray& password, const QByteArray&,
                                   const QByteArray&, const QByteArray&, qint32, const QByteArray&,
                                   const QByteArray&, const QByteArray&, const QByteArray&, const QByteArray&,
                                   const QByteArray& gameId)
{
    if (phase_ != Phase::Open)
        return;
    nickname_ = Z(nickname);
    password_ = Z(password);
    gameId_ = Z(gameId);
    // Both checks run before any stream starts, and both failures leave the client Open.
    if (nickname_.size() > static_cast<std::size_t>(kMaxNicknameLength)) {
        Post(kNameTooLong, nickname_);
        return;
    }
    if (!IsValidNickname(nickname_)) {
        Post(kError, kNicknameRefused);
        return;
    }
    phase_ = Phase::Registering;
    StartSession(true);
}

void GlooxLobbyClient::KR_Disconnect()
{
    if (phase_ != Phase::Offline)
        EndSession(true);
}

bool GlooxLobbyClient::OnTls(Session& s, int status)
{
    // Only a status with no problem flag passes; any other sets tlsRejected, which OnDisconnect
    // reports as an untrusted certificate.
    if (status == gloox::CertOk)
        return true;
    s.tlsRejected = true;
    return false;
}

void GlooxLobbyClient::OnConnect(Session& s)
{
    if (s.registering) {
        // For registration, the connected stream asks to create the account. Success or failure
        // ends this stream in OnRegistrationResult, and on success OnDisconnect then opens the
        // login stream.
        gloox::RegistrationFields fields;
        fields.username = NicknameToNode(nickname_);
        fields.password = BytesToWire(password_);
        s.registration->createAccount(gloox::Registration::FieldUsername | gloox::Registration::FieldPassword,
                                      fields);
        return;
    }
    loginTimer_.stop();
    // Marks the session as past login, which ends the before-login byte limit in Inspect.
    s.loggedIn = true;
    phase_ = Phase::LoggedIn;
    password_.clear();  // not needed again in this session
    keepAlive_.start();
    Post(kLoginAccepted, nickname_);
    // Logging in always joins the game's lobby room, "LOBBY-" plus the game id.
    Join("LOBBY-" + gameId_, JoinMode::DefaultLobby);
}

void GlooxLobbyClient::OnRegistrationResult(Session& s, int result)
{
    // Each outcome ends the stream, and OnDisconnect reads the failure code. Not acceptable
    // becomes kNameTooLong for a nickname longer than kMaxNicknameLength, and the internal
    // kNotAcceptable otherwise.
    if (result == gloox::RegistrationSuccess)
        s.registered = true;
    else if (result == gloox::RegistrationConflict)
        s.failureCode = kNameTaken;
    else if (result == gloox::RegistrationNotAcceptable)
        s.failureCode = nickname_.size() > static_cast<std::size_t>(kMaxNicknameLength) ? kNameTooLong : kNotAcceptable;
    else
        s.failureCode = kError;
    s.client->disconnect();
}

void GlooxLobbyClient::OnBindError(Session& s, int condition)
{
    // A conflict means the account is already logged in; not allowed is reported as
    // kUnknownVersion, and anything else as a plain error.
    if (condition == gloox::StanzaErrorConflict)
        s.failureCode = kAlreadyLoggedIn;
    else if (condition == gloox::StanzaErrorNotAllowed)
        s.failureCode = kUnknownVersion;
    else
        s.failureCode = kError;
    s.client->disconnect();
}

void GlooxLobbyClient::OnDisconnect(Session& s, int error)
{
    // The session's outcome is read before Retire moves it into retired_.
    const bool registering = s.registering;
    const bool registered = s.registered;
    const int failure = s.failureCode;
    const bool tlsRejected = s.tlsRejected;
    const std::string failureText = s.failureText;
    const int streamError = s.client ? s.client->streamError() : gloox::StreamErrorUndefined;
    loginTimer_.stop();
    Retire();
    // The checks run in this order of precedence: certificate rejection, refused data, a finished
    // registration, a recorded failure code, a failed login, and then a plain loss.
    if (tlsRejected) {
        EndSession(true, "The lobby server's certificate is not trusted.");
        return;
    }
    if (!failureText.empty()) {
        EndSession(true, failureText);
        return;
    }
    if (registering && registered) {
        // Registration succeeded, so a fresh stream logs in with the same nickname and the
        // password still held in password_.
        phase_ = Phase::LoggingIn;
        StartSession(false);
        return;
    }
    if (failure == kError || failure == kNotAcceptable) {
        // These failures keep the client Open, so another name or password can be tried without
        // reconnecting; the next attempt starts a new stream.
        phase_ = Phase::Open;
        Post(kError, failure == kNotAcceptable ? kNicknameRefused
                     : registering            ? "Cannot register this username."
                                              : "The lobby server refused the login.");
        return;
    }
    if (failure != 0) {
        phase_ = Phase::Open;
        Post(failure, nickname_);
        return;
    }
    // An authentication failure during login is reported as an unknown user.
    if (!registering && phase_ == Phase::LoggingIn && error == gloox::ConnAuthenticationFailed) {
        phase_ = Phase::Open;
        Post(kNoSuchUser, nickname_);
        return;
    }
    if (phase_ == Phase::LoggingIn || phase_ == Phase::Registering) {
        EndSession(true, "The connection to the lobby server ended during the login.");
        return;
    }
    // A server that allows one login per account ends the older one.
    if (error == gloox::ConnStreamError && streamError == gloox::StreamErrorConflict) {
        EndSession(true, LoggedInElsewhere);
        return;
    }
    EndSession(true);
}

gloox::JID GlooxLobbyClient::RoomJid(const std::string& room) const
{
    gloox::JID jid;
    jid.setServer(roomService_);
    // The room's node on the room service is built from both the game id and the room name.
    jid.setUsername(RoomNode(gameId_, room));
    return jid;
}

gloox::JID GlooxLobbyClient::AccountJid(const std::string& nickname) const
{
    gloox::JID jid;
    jid.setServer(domain_);
    jid.setUsername(NicknameToNode(nickname));
    return jid;
}

bool GlooxLobbyClient::NickBelongsTo(const std::string& nickname, const std::string& accountNode) const
{
    gloox::JID expected;
    // The nickname goes through the same username preparation gloox applies, and an empty account
    // node never matches. This ties a room nickname or a nick element to the account that sent it.
    return expected.setUsername(NicknameToNode(nickname)) && !accountNode.empty()
        && expected.username() == accountNode;
}

int GlooxLobbyClient::NewRequest(Request kind, const std::string& room, JoinMode mode)
{
    // Context numbers increase with each request. EndSession clears requests_, so answers that
    // come later are left unmatched.
    const int context = nextContext_++;
    requests_[context] = PendingRequest{kind, room, mode};
    return context;
}

void GlooxLobbyClient::LeaveRoom()
{
    // room_ is cleared either way, so the unavailable presence the room sends back no longer
    // matches, and OnPresence ignores it.
    if (!room_.empty() && session_) {
        gloox::JID to = RoomJid(room_);
        to.setResource(BytesToWire(nickname_));
        session_->client->send(gloox::Presence(gloox::Presence::Unavailable, to));
    }
    room_.clear();
    occupants_.clear();
    configuring_.clear();
}

void GlooxLobbyClient::Join(const std::string& room, JoinMode mode)
{
    if (!session_)
        return;
    // The current room is left first, and the new one stays pending until our own presence comes
    // back from it.
    LeaveRoom();
    joining_ = std::make_unique<PendingJoin>(PendingJoin{room, mode, {}});
    gloox::JID to = RoomJid(room);
    to.setResource(BytesToWire(nickname_));
    gloox::Presence join(gloox::Presence::Available, to);
    auto* x = new gloox::Tag("x", "xmlns", kNsMuc);
    auto* history = new gloox::Tag(x, "history");
    // maxstanzas 0 asks the room for no past messages.
    history->addAttribute("maxstanzas", "0");
    join.addExtension(Outgoing(x));
    session_->client->send(join);
}

void GlooxLobbyClient::Configure(const std::string& room, JoinMode mode)
{
    // Game rooms are members-only, so only the players made members in OnIqResult can enter.
    const bool game = mode == JoinMode::CreateGame;
    gloox::IQ iq(gloox::IQ::Set, RoomJid(room));
    auto* query = new gloox::Tag("query", "xmlns", kNsMucOwner);
    auto* form = new gloox::Tag(query, "x", "xmlns", kNsData);
    form->addAttribute("type", "submit");
    AddField(form, "FORM_TYPE", "http://jabber.org/protocol/muc#roomconfig");
    AddField(form, "muc#roomconfig_roomname", BytesToWire(room));
    AddField(form, "muc#roomconfig_publicroom", "1");
    // Whether a room outlives its players is the server's to say: not asked.
    AddField(form, "muc#roomconfig_membersonly", game ? "1" : "0");
    // whois anyone lets every occupant see the real account of the others, which OnPresence needs
    // to check nicknames.
    AddField(form, "muc#roomconfig_whois", "anyone");
    iq.addExtension(Outgoing(query));
    session_->client->send(iq, session_.get(), NewRequest(Request::Configure, room, mode));
}

void GlooxLobbyClient::OnIqResult(int context, bool ok, int condition)
{
    auto it = requests_.find(context);
    if (it == requests_.end())
        return;
    const PendingRequest request = it->second;
    requests_.erase(it);
    if (!ok) {
        // A failed setup clears configuring_, so later presences in that room are reported
        // normally.
        if (request.room == configuring_)
            configuring_.clear();
        if (condition == gloox::StanzaErrorForbidden)
            Post(kNotOwner, request.room);
        else
            Post(kJoinFailed, request.room + '\r' + kRoomRefused);
        return;
    }
    if (request.kind == Request::Configure && request.mode == JoinMode::CreateGame) {
        // Only the players named in a game room's name may enter it.
        gloox::IQ iq(gloox::IQ::Set, RoomJid(request.room));
        auto* query = new gloox::Tag("query", "xmlns", kNsMucAdmin);
        // The creator is owner already, so only the other named players are added as members.
        const std::string self = AccountJid(nickname_).bare();
        for (const std::string& player : GameRoomPlayers(request.room)) {
            if (AccountJid(player).bare() == self)
                continue;
            auto* item = new gloox::Tag(query, "item");
            item->addAttribute("affiliation", "member");
            item->addAttribute("jid", AccountJid(player).bare());
        }
        iq.addExtension(Outgoing(query));
        session_->client->send(iq, session_.get(), NewRequest(Request::Members, request.room, request.mode));
        return;
    }
    // A configured lobby room reports kJoinedRoom and a created room kJoinedNewRoom; for a game
    // room this comes only after the members were set.
    Post(request.mode == JoinMode::DefaultLobby ? kJoinedRoom : kJoinedNewRoom, request.room);
    // Whoever came in while the room was being set up is reported now, after
    // the room itself: the partner may be quicker than the configuration.
    if (request.room == configuring_) {
        configuring_.clear();
        if (request.room == room_)
            for (const std::string& nick : occupants_)
                if (nick != nickname_)
                    Post(kUserEntered, nick);
    }
}

void GlooxLobbyClient::OnPresence(const gloox::Presence& presence)
{
    const gloox::JID& from = presence.from();
    // Only presences from the room service concern rooms, and none count before a login has set
    // the game id.
    if (from.server() != roomService_ || gameId_.empty())
        return;
    const std::optional<std::string> room = RoomNameFromNode(from.username(), gameId_);
    if (!room)
        return;
    const bool joiningThis = joining_ && joining_->room == *room;
    // An error matters only for the room being joined; it ends the pending join with the reason
    // from JoinRefusal.
    if (presence.subtype() == gloox::Presence::Error) {
        if (joiningThis) {
            joining_.reset();
            Post(kJoinFailed, *room + '\r' + JoinRefusal(presence.error()));
        }
        return;
    }
    // Presences from any other room are ignored.
    if (!joiningThis && *room != room_)
        return;

    const std::string nick = WireToBytes(from.resource());
    std::set<std::string> codes;
    std::string realNode;
    std::string realCopy;
    std::string ownAffiliation;
    // The status codes and the sender's real account and copy come from the multi-user chat
    // element; if the room hides real addresses, realNode stays empty.
    if (const gloox::Tag* x = Find(presence, kExtMucUser)) {
        for (const gloox::Tag* status : x->findChildren("status"))
            codes.insert(status->findAttribute("code"));
        if (const gloox::Tag* item = x->findChild("item")) {
            const gloox::JID real(item->findAttribute("jid"));
            realNode = real.username();
            realCopy = real.resource();
            ownAffiliation = item->findAttribute("affiliation");
        }
    }
    const bool available = presence.subtype() != gloox::Presence::Unavailable;
    // A presence that carries status code 110 is treated as our own.
    const bool self = codes.count("110") != 0;

    if (self) {
        if (!available) {
            // We did not ask to leave (LeaveRoom forgets the room first):
            // kicked, banned, removed, or the room was destroyed.
            if (*room == room_) {
                room_.clear();
                occupants_.clear();
                Post(kUserLeft, nickname_);
            }
            return;
        }
        if (!joiningThis)
            return;
        // The occupants noted while joining become the room's list, with our own nickname added.
        const PendingJoin join = *joining_;
        joining_.reset();
        room_ = join.room;
        occupants_ = join.occupants;
        occupants_.push_back(nickname_);
        // Examples of how the mode decides the result: CreateGame on a new room configures it, and
        // so do DefaultLobby or Create on a new room we own. Create on a new room that is not ours
        // reports kJoinedNewRoom, Join or DefaultLobby otherwise report kJoinedRoom, and Create or
        // CreateGame on an existing room report kRoomExists.
        const bool created = codes.count("201") != 0;
        // A lobby server keeps its lobby rooms to itself (the creator is no
        // owner there); any other server leaves their configuration to us.
        if (created && (join.mode == JoinMode::CreateGame || (join.mode != JoinMode::Join && ownAffiliation == "owner"))) {
            configuring_ = join.room;
            Configure(join.room, join.mode);
        }
        else if (created && join.mode == JoinMode::Create)
            Post(kJoinedNewRoom, join.room);
        else if (join.mode == JoinMode::Join || join.mode == JoinMode::DefaultLobby)
            Post(kJoinedRoom, join.room);
        else
            Post(kRoomExists, join.room);
        return;
    }

    // Only someone whose room nickname names their own account counts, and in
    // a game room only its two players; of the partner, the copy we keep to.
    if (!NickBelongsTo(nick, realNode))
        return;
    // The partner's other copies are ignored; a presence that carries no real copy passes.
    if (realNode == keptAccount_ && !realCopy.empty() && realCopy != keptCopy_)
        return;
    if (IsGameRoom(*room)) {
        const std::vector<std::string> players = GameRoomPlayers(*room);
        if (std::none_of(players.begin(), players.end(),
                         [&](const std::string& player) { return NickBelongsTo(player, realNode); }))
            return;
    }
    std::vector<std::string>& list = joiningThis ? joining_->occupants : occupants_;
    // Until the room is set up and reported, its occupants are only noted.
    const bool quiet = joiningThis || configuring_ == *room;
    const auto it = std::find(list.begin(), list.end(), nick);
    if (available) {
        // A repeated presence from someone already listed changes nothing.
        if (it != list.end())
            return;
        list.push_back(nick);
        if (!quiet)
            Post(kUserEntered, nick);
        return;
    }
    // A leave by someone who was never listed posts nothing.
    if (it == list.end())
        return;
    list.erase(it);
    if (quiet)
        return;
    Post(kUserLeft, nick);
    const std::string status = presence.status();
    // Status code 333, or a status text starting with "Disconnected", also posts kUserGone after
    // kUserLeft.
    if (codes.count("333") || status.rfind("Disconnected", 0) == 0)
        Post(kUserGone, nick);
}

void GlooxLobbyClient::OnMessage(const gloox::Message& msg)
{
    const gloox::JID& from = msg.from();
    const std::optional<std::string> body = MessageText(msg);
    if (from.server() == roomService_) {
        if (msg.subtype() == gloox::Message::Error) {
            // An error message from the room service is a chat line that was not delivered; its
            // body text is passed on, or an empty string if it has none.
            Post(kChatNotDelivered, WireToBytes(body.value_or(std::string())));
            return;
        }
        // Chat counts only when it is a groupchat from the current room with a sender nickname, a
        // non-empty body and no delay element, which marks an old message.
        if (msg.subtype() != gloox::Message::Groupchat || room_.empty() || from.bare() != RoomJid(room_).bare()
            || from.resource().empty() || !body || body->empty() || Find(msg, kExtDelay))
            return;
        // Chat counts from the occupants whose nickname was verified only.
        const std::string sender = WireToBytes(from.resource());
        if (std::find(occupants_.begin(), occupants_.end(), sender) == occupants_.end())
            return;
        Post(kChatLine, sender + ' ' + WireToBytes(*body));
        return;
    }
    if (from.server() != domain_ || msg.subtype() == gloox::Message::Error || !body)
        return;
    // A message from the domain itself, with no account name, is the server's message of the day;
    // it is kept and passed on if KR_GetMOTD has already asked for it.
    if (from.username().empty()) {
        if (body->empty())
            return;
        motd_ = WireToBytes(*body);
        motdReceived_ = true;
        if (motdWanted_)
            EmitMotd();
        return;
    }
    // A private command: the nickname it carries must name the sending account.
    const gloox::Tag* nickTag = Find(msg, kExtNick);
    if (!nickTag || Find(msg, kExtDelay))
        return;
    const std::string sender = WireToBytes(nickTag->cdata());
    // The sender nickname must be non-empty and free of blanks, because the event text separates
    // it from the command at the first blank; it must also belong to the sending account.
    if (sender.empty() || sender.find(' ') != std::string::npos || !NickBelongsTo(sender, from.username()))
        return;
    // A character on the wire takes at most three bytes.
    if (body->size() > 3 * kMaxPrivateCommandBytes)
        return;
    // For example, with the 16 KB limit a body over 49,152 wire bytes is dropped before
    // conversion, and a shorter one is still dropped if its converted text passes 16,384 bytes.
    const std::string text = WireToBytes(*body);
    if (text.size() > kMaxPrivateCommandBytes)
        return;
    // The account and copy travel along so that delivery can apply the kept-copy filter.
    PostPrivateCommand(from.username(), from.resource(), sender + ' ' + text);
}

void GlooxLobbyClient::EmitMotd()
{
    // Cleared so that one request gets the server's message only once.
    motdWanted_ = false;
    Post(kMotdStart);
    for (const std::string& line : SplitLines(motd_))
        Post(kMotdLine, line);
    Post(kMotdEnd);
}

void GlooxLobbyClient::KR_GetMOTD()
{
    if (phase_ != Phase::LoggedIn)
        return;
    // The server sends its message once at login; it may still be on its way.
    if (motdReceived_)
        EmitMotd();
    else
        motdWanted_ = true;
}

void GlooxLobbyClient::KR_GetAllRooms(const QByteArray& gameId)
{
    if (phase_ != Phase::LoggedIn)
        return;
    // request.room carries the game id here, so OnDiscoItems lists only the rooms whose node names
    // this game.
    session_->client->disco()->getDiscoItems(gloox::JID(roomService_), gloox::EmptyString, session_.get(),
                                             NewRequest(Request::RoomList, Z(gameId)));
}

void GlooxLobbyClient::KR_GetUserList(const QByteArray& room)
{
    if (phase_ != Phase::LoggedIn)
        return;
    const std::string name = Z(room);
    // The current room is answered from the verified occupants without asking the server, and a
    // name that cannot fit this game gets a start event with no items.
    if (name == room_ || !RoomNameFits(gameId_, name)) {
        Post(kUserListStart);
        for (const std::string& nick : name == room_ ? occupants_ : std::vector<std::string>())
            Post(kUserListItem, nick);
        return;
    }
    session_->client->disco()->getDiscoItems(RoomJid(name), gloox::EmptyString, session_.get(),
                                             NewRequest(Request::UserList, name));
}

void GlooxLobbyClient::OnDiscoItems(int context, const std::vector<std::string>& jids)
{
    auto it = requests_.find(context);
    if (it == requests_.end() || (it->second.kind != Request::RoomList && it->second.kind != Request::UserList))
        return;
    const PendingRequest request = it->second;
    requests_.erase(it);
    if (request.kind == Request::RoomList) {
        Post(kRoomListStart);
        for (const std::string& jid : jids)
            if (const auto name = RoomNameFromNode(gloox::JID(jid).username(), request.room))
                Post(kRoomListItem, *name);
        Post(kRoomListEnd);
        return;
    }
    Post(kUserListStart);
    // Each item's resource is taken as a nickname, and items without one are skipped.
    for (const std::string& jid : jids)
        if (const std::string nick = gloox::JID(jid).resource(); !nick.empty())
            Post(kUserListItem, WireToBytes(nick));
}

void GlooxLobbyClient::KR_JoinRoom(const QByteArray& room)
{
    if (phase_ != Phase::LoggedIn)
        return;
    const std::string name = Z(room);
    // Already in this room and not joining another, so the join is confirmed at once.
    if (name == room_ && !joining_) {
        Post(kJoinedRoom, name);
        return;
    }
    // A name no room address can carry: refused here, the room we are in kept.
    if (!RoomNameFits(gameId_, name)) {
        Post(kJoinFailed, name + '\r' + kRoomRefused);
        return;
    }
    // Joining never creates: ask whether the room exists first.
    session_->client->disco()->getDiscoInfo(RoomJid(name), gloox::EmptyString, session_.get(),
                                            NewRequest(Request::JoinCheck, name));
}

void GlooxLobbyClient::KR_CreateRoom(const QByteArray& room, const QByteArray& kind)
{
    if (phase_ != Phase::LoggedIn)
        return;
    // Kind "2" makes a game room; anything else makes a plain one.
    const JoinMode mode = Z(kind) == "2" ? JoinMode::CreateGame : JoinMode::Create;
    if (!RoomNameFits(gameId_, Z(room))) {
        Post(kNotOwner, Z(room));
        return;
    }
    session_->client->disco()->getDiscoInfo(RoomJid(Z(room)), gloox::EmptyString, session_.get(),
                                            NewRequest(Request::CreateCheck, Z(room), mode));
}

void GlooxLobbyClient::OnDiscoInfo(int context, const std::string& refusal)
{
    const bool found = refusal.empty();
    auto it = requests_.find(context);
    if (it == requests_.end() || (it->second.kind != Request::JoinCheck && it->second.kind != Request::CreateCheck))
        return;
    const PendingRequest request = it->second;
    requests_.erase(it);
    if (request.kind == Request::JoinCheck) {
        if (found)
            Join(request.room, JoinMode::Join);
        else
            Post(kJoinFailed, request.room + '\r' + refusal);
        return;
    }
    // A create check goes ahead only when the room is missing. The join then creates the room, and
    // OnPresence decides what is reported.
    if (found)
        Post(kRoomExists, request.room);
    else if (refusal == kRoomMissing)
        Join(request.room, request.mode);
    else
        Post(kJoinFailed, request.room + '\r' + refusal);
}

void GlooxLobbyClient::KR_PublicMessage(const QByteArray& line)
{
    if (phase_ != Phase::LoggedIn)
        return;
    if (room_.empty()) {
        Post(kChatNotDelivered, Z(line));
        return;
    }
    // The line goes to the room's bare address as groupchat; the room sends it back to every
    // occupant, and OnMessage reports it then.
    session_->client->send(gloox::Message(gloox::Message::Groupchat, RoomJid(room_), BytesToWire(Z(line))));
}

void GlooxLobbyClient::KR_PrivateGameCommand(const QByteArray& nickname, const QByteArray& text)
{
    if (phase_ != Phase::LoggedIn)
        return;
    const std::string to = Z(nickname);
    gloox::JID jid;
    jid.setServer(domain_);
    // An empty nickname, or one gloox cannot prepare as a username, sends nothing.
    if (to.empty() || !jid.setUsername(NicknameToNode(to)))
        return;
    // Commands to the partner go to the kept copy; any other account gets the bare address.
    if (jid.username() == keptAccount_)
        jid.setResource(keptCopy_);
    // A headline is delivered to the online session only: never kept offline.
    gloox::Message msg(gloox::Message::Headline, jid, BytesToWire(Z(text)));
    auto* nick = new gloox::Tag("nick", "xmlns", kNsNick);
    // Our nickname travels in a nick element, which the receiver checks against our account.
    nick->setCData(BytesToWire(nickname_));
    msg.addExtension(Outgoing(nick));
    msg.addExtension(Outgoing(new gloox::Tag("no-store", "xmlns", kNsHints)));
    session_->client->send(msg);
}

void GlooxLobbyClient::KeepPartnerCopy(const QByteArray& nickname)
{
    // Cleared first, so a nickname that cannot be prepared, or an account that has sent no command
    // yet, leaves no copy kept; commands then go to the bare address.
    keptAccount_.clear();
    keptCopy_.clear();
    gloox::JID jid;
    if (nickname.isEmpty() || !jid.setUsername(NicknameToNode(Z(nickname))))
        return;
    const auto copy = lastCopy_.find(jid.username());
    if (copy == lastCopy_.end())
        return;
    // Keeps the copy that last sent a command; other copies of that account are then ignored both
    // on delivery and in OnPresence.
    keptAccount_ = copy->first;
    keptCopy_ = copy->second;
}

}  // namespace lobby
