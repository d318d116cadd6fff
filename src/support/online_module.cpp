#include "support/online_module.h"

#include "support/program_module.h"

#include <dlfcn.h>

#include <cstdio>

namespace {
constexpr char kModuleFile[] = "libveltora_online.so";

bool Tried = false;
const TOnlineEntries* Entries = nullptr;
// Why the module cannot be loaded, as the loader says it.
QString Problem;
}  // namespace

const TOnlineEntries* OnlineModule()
{
    if (Tried)
        return Entries;
    Tried = true;
    void* module = OpenProgramModule(kModuleFile);
    if (!module) {
        Problem = QString::fromLocal8Bit(dlerror());
        std::fprintf(stderr, "Veltora: no online play: %s\n", qPrintable(Problem));
        return nullptr;
    }
    // The module stays loaded for the rest of the run: its objects live as long.
    using TEntry = const TOnlineEntries* (*)();
    const auto entry = reinterpret_cast<TEntry>(dlsym(module, kOnlineModuleEntry));
    Entries = entry ? entry() : nullptr;
    if (!Entries) {
        Problem = QStringLiteral("%1 has no %2").arg(kModuleFile, kOnlineModuleEntry);
        std::fprintf(stderr, "Veltora: no online play: %s\n", qPrintable(Problem));
    }
    return Entries;
}

QString OnlineMissingText()
{
    if (OnlineModule())
        return {};
    return Problem.isEmpty() ? QStringLiteral("Online play is not installed.")
                             : QStringLiteral("Online play is not installed (%1).").arg(Problem);
}

void UseOnlineEntries(const TOnlineEntries* entries)
{
    Tried = true;
    Entries = entries;
    Problem.clear();
}
