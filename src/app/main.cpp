// The program's entry.
#include <fontconfig/fontconfig.h>

#include <thread>

#include "app/program.h"

int main(int argc, char** argv)
{
    // Fontconfig reads its configuration and font caches (some milliseconds) on
    // another core while Qt connects to the display; the first text drawn then
    // finds them read. Joined before anything draws text.
    std::thread fonts([] { FcInit(); });
    TVeltoraApplication app(argc, argv);
    fonts.join();
    app.setApplicationName("Veltora");
    return RunVeltora(app);
}
