// Passwords (the lobby's, the proxy's) live in the desktop keyring, never in
// the settings store or a file. Where no keyring service runs they are kept
// for this run only; Write then answers false so the caller can tell the
// user. Passwords are never logged.
#pragma once

#include <QHash>
#include <QString>

class IPasswordStore {
public:
    virtual ~IPasswordStore() = default;
    // The stored password; empty when there is none.
    virtual QString Read(const QString& key) = 0;
    // Keeps the password; false when it is kept for this run only.
    virtual bool Write(const QString& key, const QString& password) = 0;
    virtual void Remove(const QString& key) = 0;
};

// Passwords kept in memory for this run: the fallback of the keyring, and the
// fake keyring of tests.
class TRunPasswordStore : public IPasswordStore {
public:
    // remembers: what Write answers (a fake keyring says true).
    explicit TRunPasswordStore(bool remembers = false) : Remembers_(remembers) {}
    QString Read(const QString& key) override { return Passwords_.value(key); }
    bool Write(const QString& key, const QString& password) override
    {
        Passwords_.insert(key, password);
        return Remembers_;
    }
    void Remove(const QString& key) override { Passwords_.remove(key); }

private:
    bool Remembers_;
    QHash<QString, QString> Passwords_;
};

// The program's store: the keyring (from the online module, opened at the first
// use of a password), or a run-only store when VELTORA_FAKE_KEYRING is set (tests
// run whole programs with it) or the module cannot be loaded.
IPasswordStore& ProgramPasswords();

// The key of the lobby password of a nickname on a server (accounts fold case).
inline QString LobbyPasswordKey(const QString& server, const QString& nickname)
{
    return QStringLiteral("lobby/") + server.toLower() + QLatin1Char('/') + nickname.toLower();
}
