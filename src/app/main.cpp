// The program's entry.
#include <fontconfig/fontconfig.h>
#include <sqlite3.h>

#include <thread>

#include "app/program.h"

namespace {
// Reading the font configuration and SQLite's own set-up take some milliseconds:
// a second thread does both while the display is connected, before the first
// text or the settings store needs them.
class TLibrarySetUp {
public:
    TLibrarySetUp()
        : Thread_([] {
              FcInit();
              sqlite3_initialize();
          })
    {
    }
    ~TLibrarySetUp() { Thread_.join(); }

private:
    std::thread Thread_;
};
} // namespace

int main(int argc, char** argv)
{
    const TLibrarySetUp libraries;
    TVeltoraApplication app(argc, argv);
    app.setApplicationName("Veltora");
    return RunVeltora(app);
}
