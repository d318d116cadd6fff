#include <gtest/gtest.h>

#include "support/keychain_password_store.h"

// The tests run without a keyring service (no session bus): the store must
// keep passwords for the run only and say so. On a desktop with a keyring the
// same calls go to the keyring under a service name of their own.
TEST(PasswordStore, WithoutAKeyringPasswordsLastForTheRunOnly)
{
    const QString service = QStringLiteral("Veltora-test");
    const QString key = LobbyPasswordKey("Lobby.Example", "Alice");
    EXPECT_EQ(key, LobbyPasswordKey("lobby.example", "alice"));

    TKeychainPasswordStore store(service);
    EXPECT_EQ(store.Read(key), QString());
    const bool remembered = store.Write(key, "s3cret");
    EXPECT_EQ(remembered, store.KeyringWorks());
    EXPECT_EQ(store.Read(key), "s3cret");

    // The next run sees it only when the keyring took it.
    TKeychainPasswordStore nextRun(service);
    EXPECT_EQ(nextRun.Read(key), remembered ? QString("s3cret") : QString());

    store.Remove(key);
    EXPECT_EQ(store.Read(key), QString());
    EXPECT_EQ(TKeychainPasswordStore(service).Read(key), QString());
}
