/*
 * Runs the client side of TLS for one stream over GnuTLS without a socket of its own. decrypt()
 * appends encrypted bytes from gloox to received_, which Pull hands to GnuTLS; Push passes every
 * piece of encrypted output straight to the handler's handleEncryptedData. init() builds a
 * non-blocking session on the shared credential set, and decrypt() drives handshake() again on
 * each call until it completes. Only after that does it read records and pass them through inspect
 * to handleDecryptedData. A cleanup() that arrives while decrypt() runs only marks the session,
 * and decrypt() frees it on the way out.
 */
#include "net/lobby/tls_client.h"

#include <algorithm>
#include <cerrno>

#include <gnutls/gnutls.h>

namespace lobby {

// credentials_ is set only after allocation succeeds, so a failed allocation leaves get() null,
// and every init() on these credentials then returns false.
TlsCredentials::TlsCredentials(const std::string& caFile)
{
    gnutls_certificate_credentials_t credentials = nullptr;
    if (gnutls_certificate_allocate_credentials(&credentials) < 0)
        return;
    gnutls_certificate_set_x509_system_trust(credentials);
    if (!caFile.empty())
        gnutls_certificate_set_x509_trust_file(credentials, caFile.c_str(), GNUTLS_X509_FMT_PEM);
    credentials_ = credentials;
}

TlsCredentials::~TlsCredentials()
{
    if (credentials_)
        gnutls_certificate_free_credentials(credentials_);
}

TlsClient::TlsClient(gloox::TLSHandler* handler, const std::string& server,
                     std::shared_ptr<TlsCredentials> credentials)
    : gloox::TLSBase(handler, server), credentials_(std::move(credentials))
{
}

TlsClient::~TlsClient()
{
    Free();
}

// Resets everything init() and the handshake set, so a later handshake() finds session_ null and
// runs init() again; with no session it only clears the flags.
void TlsClient::Free()
{
    if (session_)
        gnutls_deinit(session_);
    session_ = nullptr;
    received_.clear();
    m_secure = false;
    m_valid = false;
    handshaking_ = false;
    cleanupDue_ = false;
}

bool TlsClient::init(const std::string&, const std::string&, const gloox::StringList&)
{
    // Any earlier session is dropped first, and refused_ is cleared only here, so a stream refused
    // by inspect stays refused until a new init().
    Free();
    refused_ = false;
    if (!credentials_ || !credentials_->get())
        return false;
    gnutls_session_t session = nullptr;
    if (gnutls_init(&session, GNUTLS_CLIENT | GNUTLS_NONBLOCK) != GNUTLS_E_SUCCESS)
        return false;
    session_ = session;
    // Limits the session to TLS 1.2 and 1.3 and gives the server name from m_server for SNI.
    if (gnutls_priority_set_direct(session, "NORMAL:-VERS-ALL:+VERS-TLS1.3:+VERS-TLS1.2", nullptr) != GNUTLS_E_SUCCESS
        || gnutls_credentials_set(session, GNUTLS_CRD_CERTIFICATE, credentials_->get()) != GNUTLS_E_SUCCESS
        || gnutls_server_name_set(session, GNUTLS_NAME_DNS, m_server.data(), m_server.size()) != GNUTLS_E_SUCCESS) {
        // A half-built session is freed so that session_ is null again and a later handshake()
        // retries init() from the start.
        Free();
        return false;
    }
    // The transport pointer is this object, so Pull and Push reach received_ and m_handler without
    // any socket.
    gnutls_transport_set_ptr(session, this);
    gnutls_transport_set_pull_function(session, &TlsClient::Pull);
    gnutls_transport_set_push_function(session, &TlsClient::Push);
    m_valid = true;
    return true;
}

ssize_t TlsClient::Pull(void* self, void* data, size_t size)
{
    auto* tls = static_cast<TlsClient*>(self);
    // With nothing buffered, EAGAIN makes GnuTLS report GNUTLS_E_AGAIN to the handshake or record
    // read, so the work waits for the next decrypt().
    if (tls->received_.empty()) {
        gnutls_transport_set_errno(tls->session_, EAGAIN);
        return -1;
    }
    // Hands over at most size bytes (100 buffered and 16384 asked gives 100) and erases them, so
    // each byte reaches GnuTLS once.
    const std::size_t n = std::min(size, tls->received_.size());
    tls->received_.copy(static_cast<char*>(data), n);
    tls->received_.erase(0, n);
    return static_cast<ssize_t>(n);
}

ssize_t TlsClient::Push(void* self, const void* data, size_t size)
{
    auto* tls = static_cast<TlsClient*>(self);
    if (tls->m_handler)
        tls->m_handler->handleEncryptedData(tls, std::string(static_cast<const char*>(data), size));
    // The whole buffer counts as sent, because output is passed on in one piece rather than
    // written to a socket.
    return static_cast<ssize_t>(size);
}

bool TlsClient::handshake()
{
    if (!m_handler)
        return false;
    if (!session_ && !init())
        return false;
    // started fires once per handshake: handshaking_ stays true across the repeated calls until
    // the handshake ends either way.
    if (!handshaking_ && !m_secure) {
        handshaking_ = true;
        if (started)
            started();
    }
    const int ret = gnutls_handshake(session_);
    // A handshake still waiting for bytes returns true with no result yet; the next decrypt()
    // calls handshake() again.
    if (ret == GNUTLS_E_AGAIN || ret == GNUTLS_E_INTERRUPTED || (ret < 0 && !gnutls_error_is_fatal(ret)))
        return true;
    handshaking_ = false;
    // A fatal error reports failure with CertInvalid, and m_secure stays false, so decrypt() reads
    // no records from this session.
    if (ret < 0) {
        m_certInfo.status = gloox::CertInvalid;
        m_handler->handleHandshakeResult(this, false, m_certInfo);
        return false;
    }
    m_secure = true;
    unsigned int status = 0;
    const bool checked = gnutls_certificate_verify_peers3(session_, m_server.c_str(), &status) == GNUTLS_E_SUCCESS;
    int result = gloox::CertOk;
    // A failed check call counts as invalid even with status 0. Each status bit gloox has a name
    // for is ORed onto CertInvalid; an expired certificate from an unknown signer gives
    // CertInvalid | CertSignerUnknown | CertExpired.
    if (!checked || status != 0) {
        result = gloox::CertInvalid;
        if (status & GNUTLS_CERT_SIGNER_NOT_FOUND)
            result |= gloox::CertSignerUnknown;
        if (status & GNUTLS_CERT_REVOKED)
            result |= gloox::CertRevoked;
        if (status & GNUTLS_CERT_EXPIRED)
            result |= gloox::CertExpired;
        if (status & GNUTLS_CERT_NOT_ACTIVATED)
            result |= gloox::CertNotActive;
        if (status & GNUTLS_CERT_UNEXPECTED_OWNER)
            result |= gloox::CertWrongPeer;
        if (status & GNUTLS_CERT_SIGNER_NOT_CA)
            result |= gloox::CertSignerNotCa;
    }
    m_certInfo.status = result;
    m_certInfo.chain = result == gloox::CertOk;
    if (const char* name = gnutls_protocol_get_name(gnutls_protocol_get_version(session_)))
        m_certInfo.protocol = name;
    // The handshake is reported as successful even with an invalid certificate; judging
    // m_certInfo.status is left to the handler.
    m_handler->handleHandshakeResult(this, true, m_certInfo);
    return true;
}

// gnutls_record_send may accept only part of the data, so the loop advances by what it took until
// everything is written; each record reaches the handler through Push.
bool TlsClient::encrypt(const std::string& data)
{
    if (!session_ || !m_secure)
        return false;
    std::size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t ret = gnutls_record_send(session_, data.data() + sent, data.size() - sent);
        if (ret == GNUTLS_E_AGAIN || ret == GNUTLS_E_INTERRUPTED)
            continue;
        if (ret < 0)
            return false;
        sent += static_cast<std::size_t>(ret);
    }
    return true;
}

void TlsClient::Deliver(const char* data, std::size_t size)
{
    const std::string text(data, size);
    // Once refused, refused_ ends the read loop in decrypt() and makes every later decrypt()
    // return 0.
    if (inspect && !inspect(text)) {
        refused_ = true;
        return;
    }
    if (m_handler)
        m_handler->handleDecryptedData(this, text);
}

int TlsClient::decrypt(const std::string& data)
{
    if (!session_ || refused_)
        return 0;
    received_ += data;
    // busy_ marks that handler callbacks below may call cleanup(), which then must not free the
    // session under this loop.
    busy_ = true;
    int total = 0;
    if (!m_secure)
        handshake();
    // Reads one record at a time; total counts only the plaintext delivered, not handshake bytes.
    char buffer[16384];
    while (m_secure && !cleanupDue_ && !refused_) {
        const std::size_t before = received_.size();
        const ssize_t ret = gnutls_record_recv(session_, buffer, sizeof buffer);
        if (ret > 0) {
            total += static_cast<int>(ret);
            Deliver(buffer, static_cast<std::size_t>(ret));
            continue;
        }
        // A return of 0 is the peer's close notification.
        if (ret == 0 || gnutls_error_is_fatal(static_cast<int>(ret)))
            break;
        // GnuTLS answers "again" after a record of its own (a session
        // ticket) too: go on while it still takes bytes.
        if (received_.empty() || received_.size() == before)
            break;
    }
    busy_ = false;
    // The handler may have ended the stream while data was being handed on.
    if (cleanupDue_)
        Free();
    return total;
}

void TlsClient::cleanup()
{
    // Inside decrypt(), clearing m_secure stops its loop after the current record, and the free is
    // left to decrypt().
    if (busy_) {
        cleanupDue_ = true;
        m_secure = false;
        return;
    }
    Free();
}

}  // namespace lobby
