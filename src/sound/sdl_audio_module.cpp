// The entry of the SDL2_mixer audio module that the program loads once its window shows.
#include "sound/sdl_audio.h"

extern "C" __attribute__((visibility("default"))) IAudio* VeltoraCreateSdlAudio()
{
    return new TSdlAudio();
}
