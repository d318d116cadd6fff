#include "support/program_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

// dlopen by name alone searches the run path of its caller, which is not the
// program when a sanitizer's dlopen stands between: the program's search path
// is walked here instead.
void* OpenProgramModule(const char* file)
{
    void* program = dlopen(nullptr, RTLD_LAZY);
    Dl_serinfo size{};
    if (program && dlinfo(program, RTLD_DI_SERINFOSIZE, &size) == 0) {
        const std::unique_ptr<Dl_serinfo, decltype(&std::free)> info(
            static_cast<Dl_serinfo*>(std::malloc(size.dls_size)), &std::free);
        if (info) {
            *info = size;
            if (dlinfo(program, RTLD_DI_SERINFOSIZE, info.get()) == 0 &&
                dlinfo(program, RTLD_DI_SERINFO, info.get()) == 0) {
                for (unsigned i = 0; i < info->dls_cnt; ++i) {
                    const std::string path = std::string(info->dls_serpath[i].dls_name) + "/" + file;
                    if (access(path.c_str(), F_OK) == 0)
                        return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
                }
            }
        }
    }
    return dlopen(file, RTLD_NOW | RTLD_LOCAL);
}
