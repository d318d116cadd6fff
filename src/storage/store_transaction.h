// A group of store writes that is one durable commit, all or nothing.
//
//     TStoreTransaction t(store);
//     store.WriteValue(...); ...   // the writes join the group
//     t.Commit();                  // one commit; throws ERegistryException on failure
//
// Leaving the scope without Commit (an exception, an early return) rolls every write of
// the group back. The group covers the user's file; scopes nest, and only the outermost
// commits. Writes dropped because the file takes none are dropped as outside a group.
#pragma once

#include "storage/registry_enhanced.h"

class TStoreTransaction {
public:
    // Runs the store's BeforeWrite first; throws what it throws.
    explicit TStoreTransaction(TRegistryEnhanced& store);
    ~TStoreTransaction(); // rolls back if not committed
    TStoreTransaction(const TStoreTransaction&) = delete;
    TStoreTransaction& operator=(const TStoreTransaction&) = delete;

    // One durable commit of every write since the scope began; throws ERegistryException
    // when it fails or when a write of the group failed, and then nothing is written.
    void Commit();

private:
    TRegistryEnhanced& Store_;
    bool Ended_ = false;
};
