// TLS for the lobby's XMPP streams, on GnuTLS, in place of the XMPP
// library's default: the library's own client allocates a fresh credential
// set (the system's whole trust list) for every stream and on every cleanup
// and never frees it. Here one credential set, made once, serves every
// stream of a client, and a stream's TLS state is freed with it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <sys/types.h>

#include <gloox/tlsbase.h>

struct gnutls_session_int;
struct gnutls_certificate_credentials_st;

namespace lobby {

// Trusted authorities: the system's and, when given, those of a PEM file.
class TlsCredentials {
public:
    explicit TlsCredentials(const std::string& caFile);
    ~TlsCredentials();
    TlsCredentials(const TlsCredentials&) = delete;
    TlsCredentials& operator=(const TlsCredentials&) = delete;
    gnutls_certificate_credentials_st* get() const { return credentials_; }

private:
    gnutls_certificate_credentials_st* credentials_ = nullptr;
};

// The client side of one stream's TLS (TLS 1.2 or later). The handshake
// result names the certificate check in CertInfo::status: CertOk when the
// chain leads to a trusted authority and names the server, else CertInvalid
// with the reasons gloox knows.
class TlsClient : public gloox::TLSBase {
public:
    TlsClient(gloox::TLSHandler* handler, const std::string& server, std::shared_ptr<TlsCredentials> credentials);
    ~TlsClient() override;

    // Sees every piece of decrypted data before the handler does; false
    // drops it and everything after it.
    std::function<bool(const std::string&)> inspect;
    // Called when the handshake begins (the stream turns to TLS).
    std::function<void()> started;

    bool init(const std::string& clientKey = gloox::EmptyString, const std::string& clientCerts = gloox::EmptyString,
              const gloox::StringList& cacerts = gloox::StringList()) override;
    bool encrypt(const std::string& data) override;
    int decrypt(const std::string& data) override;
    void cleanup() override;
    bool handshake() override;
    void setCACerts(const gloox::StringList&) override {}
    void setClientCert(const std::string&, const std::string&) override {}

private:
    void Free();
    void Deliver(const char* data, std::size_t size);
    static ssize_t Pull(void* self, void* data, size_t size);
    static ssize_t Push(void* self, const void* data, size_t size);

    std::shared_ptr<TlsCredentials> credentials_;
    gnutls_session_int* session_ = nullptr;
    std::string received_;  // encrypted bytes not yet taken by GnuTLS
    bool handshaking_ = false;
    bool busy_ = false;         // inside decrypt(): a cleanup waits for its end
    bool cleanupDue_ = false;
    bool refused_ = false;      // inspect said no
};

}  // namespace lobby
