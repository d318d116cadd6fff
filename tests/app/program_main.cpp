// The program tests run the whole program in this process; what it writes goes to a
// private temporary folder.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>

#include "app/application.h"

int main(int argc, char** argv)
{
    QTemporaryDir home;
    const QByteArray root = home.path().toLocal8Bit();
    setenv("VELTORA_DATA_DIR", (root + "/data").constData(), 1);
    setenv("VELTORA_CONFIG_DIR", (root + "/config").constData(), 1);
    setenv("XDG_RUNTIME_DIR", root.constData(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    TVeltoraApplication app(argc, argv);
    app.setApplicationName("Veltora");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
