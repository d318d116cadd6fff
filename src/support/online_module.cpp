#include "support/online_module.h"

#include "support/program_module.h"

#include <dlfcn.h>

#include <cstdio>

namespace {
constexpr char kModuleFile[] = "libveltora_online.so";

bool Tried = false;
const TOnlineEntries* Entries = nullptr;
}  // namespace

const TOnlineEntries* OnlineModule()
{
    if (Tried)
        return Entries;
    Tried = true;
    void* module = OpenProgramModule(kModuleFile);
    if (!module) {
        std::fprintf(stderr, "Veltora: no online play: %s\n", dlerror());
        return nullptr;
    }
    // The module stays loaded for the rest of the run: its objects live as long.
    using TEntry = const TOnlineEntries* (*)();
    const auto entry = reinterpret_cast<TEntry>(dlsym(module, kOnlineModuleEntry));
    Entries = entry ? entry() : nullptr;
    if (!Entries)
        std::fprintf(stderr, "Veltora: no online play: %s has no %s\n", kModuleFile, kOnlineModuleEntry);
    return Entries;
}

void UseOnlineEntries(const TOnlineEntries* entries)
{
    Tried = true;
    Entries = entries;
}
