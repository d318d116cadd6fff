// Part of a test program that runs online code in-process: the online code
// linked into it stands in for the program's module.
#include "online/online_entries.h"

namespace {
[[maybe_unused]] const bool kLinked = (UseOnlineEntries(&LinkedOnlineEntries()), true);
}  // namespace
