// The keyring store, built into the online module.
#pragma once

#include "support/password_store.h"

// The desktop keyring through QtKeychain (Secret Service or KWallet). The
// first failure of the keyring itself switches to the run-only store for the
// rest of the run.
class TKeychainPasswordStore : public IPasswordStore {
public:
    explicit TKeychainPasswordStore(QString service = QStringLiteral("Veltora"));
    QString Read(const QString& key) override;
    bool Write(const QString& key, const QString& password) override;
    void Remove(const QString& key) override;
    // False once the keyring has failed in this run.
    bool KeyringWorks() const { return !Broken_; }

private:
    QString Service_;
    bool Broken_ = false;
    TRunPasswordStore RunOnly_;
};
