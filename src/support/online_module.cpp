#include "support/online_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {
constexpr char kModuleFile[] = "libveltora_online.so";

bool Tried = false;
const TOnlineEntries* Entries = nullptr;

// Opens the module from the first folder of the program's own search path (its
// run path: the build tree's module folder, or lib/veltora beside an installed
// program) that holds it. dlopen by name alone searches the run path of its
// caller, which is not the program when a sanitizer's dlopen stands between.
void* OpenModule()
{
    void* program = dlopen(nullptr, RTLD_LAZY);
    Dl_serinfo size{};
    if (program && dlinfo(program, RTLD_DI_SERINFOSIZE, &size) == 0) {
        const std::unique_ptr<Dl_serinfo, decltype(&std::free)> info(
            static_cast<Dl_serinfo*>(std::malloc(size.dls_size)), &std::free);
        if (info) {
            *info = size;
            if (dlinfo(program, RTLD_DI_SERINFOSIZE, info.get()) == 0 && dlinfo(program, RTLD_DI_SERINFO, info.get()) == 0) {
                for (unsigned i = 0; i < info->dls_cnt; ++i) {
                    const std::string file = std::string(info->dls_serpath[i].dls_name) + "/" + kModuleFile;
                    if (access(file.c_str(), F_OK) == 0)
                        return dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
                }
            }
        }
    }
    return dlopen(kModuleFile, RTLD_NOW | RTLD_LOCAL);
}
}  // namespace

const TOnlineEntries* OnlineModule()
{
    if (Tried)
        return Entries;
    Tried = true;
    void* module = OpenModule();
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
