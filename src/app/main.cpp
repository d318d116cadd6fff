// The program's entry.
#include <fontconfig/fontconfig.h>

#include <thread>

#include "app/program.h"

namespace {
// Reading the font configuration takes several milliseconds; a second thread
// reads it while the display is connected, before the first text needs it.
class TFontConfigReader {
public:
    TFontConfigReader() : Thread_([] { FcInit(); }) {}
    ~TFontConfigReader() { Thread_.join(); }

private:
    std::thread Thread_;
};
} // namespace

int main(int argc, char** argv)
{
    const TFontConfigReader fonts;
    TVeltoraApplication app(argc, argv);
    app.setApplicationName("Veltora");
    return RunVeltora(app);
}
