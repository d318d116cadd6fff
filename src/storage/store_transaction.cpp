/*
 * Brackets the user file's write group: BeforeWrite runs first, and Ended_ makes sure Commit or
 * the destructor closes the group exactly once.
 */
#include "storage/store_transaction.h"

TStoreTransaction::TStoreTransaction(TRegistryEnhanced& store) : Store_(store)
{
    Store_.RunBeforeWrite();
    Store_.User_->BeginGroup();
}

TStoreTransaction::~TStoreTransaction()
{
    if (!Ended_)
        Store_.User_->EndGroup(false);
}

void TStoreTransaction::Commit()
{
    if (Ended_)
        return;
    Ended_ = true;
    Store_.User_->EndGroup(true);
}
