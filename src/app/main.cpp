// The program's entry.
#include "app/program.h"

int main(int argc, char** argv)
{
    TVeltoraApplication app(argc, argv);
    app.setApplicationName("Veltora");
    return RunVeltora(app);
}
