// The yardstick for the program's start-up: a bare Qt main window with a menu
// bar and a status bar, nothing else.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle("Bare window");
    for (const char* title : {"&Game", "&Options", "&Help"})
        window.menuBar()->addMenu(title)->addAction("Item");
    window.statusBar()->showMessage("Ready");
    // The game's window size, so that both hold the same backing store.
    const char* size = std::getenv("BARE_WINDOW_SIZE");
    int w = 800, h = 600;
    if (size)
        std::sscanf(size, "%dx%d", &w, &h);
    window.resize(w, h);
    window.show();
    return app.exec();
}
