/*
 * Keeps passwords in the system keyring through QtKeychain, running each job synchronously. After
 * a failed keyring job, Broken_ is set and RunOnly_ serves every later call, because Broken_ is
 * never cleared here.
 */
#include "support/keychain_password_store.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

#include <utility>

namespace {
// Runs a keychain job to its end; the loop takes no user input meanwhile.
QKeychain::Error Run(QKeychain::Job& job)
{
    // The job lives on the caller's stack, so it must not delete itself.
    job.setAutoDelete(false);
    // Never the library's clear-text fallback.
    job.setInsecureFallback(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    // The call blocks until the job finishes, still handling other events.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return job.error();
}

bool KeyringFailed(QKeychain::Error error)
{
    // A missing entry is an answer, not a keyring failure.
    return error != QKeychain::NoError && error != QKeychain::EntryNotFound;
}
} // namespace

TKeychainPasswordStore::TKeychainPasswordStore(QString service) : Service_(std::move(service)) {}

QString TKeychainPasswordStore::Read(const QString& key)
{
    if (!Broken_) {
        QKeychain::ReadPasswordJob job(Service_);
        job.setKey(key);
        const QKeychain::Error error = Run(job);
        if (error == QKeychain::NoError)
            return job.textData();
        Broken_ = KeyringFailed(error);
        // EntryNotFound gives an empty password and keeps the keyring in use.
        if (!Broken_)
            return {};
    }
    return RunOnly_.Read(key);
}

bool TKeychainPasswordStore::Write(const QString& key, const QString& password)
{
    if (!Broken_) {
        QKeychain::WritePasswordJob job(Service_);
        job.setKey(key);
        job.setTextData(password);
        if (Run(job) == QKeychain::NoError)
            return true;
        // Any write error switches to RunOnly_; false tells the caller the keyring did not take
        // the password.
        Broken_ = true;
    }
    RunOnly_.Write(key, password);
    return false;
}

void TKeychainPasswordStore::Remove(const QString& key)
{
    // Removing from RunOnly_ first also clears a copy left by an earlier fallback.
    RunOnly_.Remove(key);
    if (Broken_)
        return;
    QKeychain::DeletePasswordJob job(Service_);
    job.setKey(key);
    // A failed removal leaves nothing behind that a read would find later.
    Run(job);
}
