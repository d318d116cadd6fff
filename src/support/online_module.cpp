#include "support/online_module.h"

#include <dlfcn.h>

#include <cstdio>

namespace {
bool Tried = false;
const TOnlineEntries* Entries = nullptr;
}  // namespace

const TOnlineEntries* OnlineModule()
{
    if (Tried)
        return Entries;
    Tried = true;
    // Called from the program itself, so its run path (the build tree's module
    // folder, or lib/veltora beside an installed program) is searched.
    void* module = dlopen("libveltora_online.so", RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "Veltora: no online play: %s\n", dlerror());
        return nullptr;
    }
    // The module stays loaded for the rest of the run: its objects live as long.
    using TEntry = const TOnlineEntries* (*)();
    const auto entry = reinterpret_cast<TEntry>(dlsym(module, kOnlineModuleEntry));
    Entries = entry ? entry() : nullptr;
    if (!Entries)
        std::fprintf(stderr, "Veltora: no online play: libveltora_online.so has no %s\n", kOnlineModuleEntry);
    return Entries;
}

void UseOnlineEntries(const TOnlineEntries* entries)
{
    Tried = true;
    Entries = entries;
}
