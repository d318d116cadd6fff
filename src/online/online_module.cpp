// The one exported function of the online module that the program loads at its
// first online step (see support/online_module.h).
#include "online/online_entries.h"

extern "C" __attribute__((visibility("default"))) const TOnlineEntries* VeltoraOnlineEntries()
{
    return &LinkedOnlineEntries();
}
