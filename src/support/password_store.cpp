#include "support/password_store.h"

#include <memory>

#include "support/online_module.h"

namespace {
// Opens the real store at the first call: the keyring loads the online module.
class TProgramPasswords : public IPasswordStore {
public:
    QString Read(const QString& key) override { return Store().Read(key); }
    bool Write(const QString& key, const QString& password) override { return Store().Write(key, password); }
    void Remove(const QString& key) override { Store().Remove(key); }

private:
    IPasswordStore& Store()
    {
        if (Store_)
            return *Store_;
        if (qEnvironmentVariableIsSet("VELTORA_FAKE_KEYRING")) {
            Store_ = std::make_unique<TRunPasswordStore>(true);
        } else if (const TOnlineEntries* online = OnlineModule(); online && online->CreatePasswordStore) {
            Store_.reset(online->CreatePasswordStore());
        }
        // Without the module, as when the keyring fails: for this run only.
        if (!Store_)
            Store_ = std::make_unique<TRunPasswordStore>();
        return *Store_;
    }

    std::unique_ptr<IPasswordStore> Store_;
};
} // namespace

IPasswordStore& ProgramPasswords()
{
    static TProgramPasswords store;
    return store;
}
