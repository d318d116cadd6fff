// Modules the program loads on demand (sound, online play) lie in a folder of
// its run path: the library folder's veltora/ beside the program's bin folder,
// in the build tree as when installed.
#pragma once

// dlopen of the first folder of the program's own search path that holds file,
// else of file by name; null when it cannot be loaded (dlerror says why).
void* OpenProgramModule(const char* file);
