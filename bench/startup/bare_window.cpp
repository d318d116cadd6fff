// The yardstick for the program's start-up: a bare Qt main window with a menu
// bar and a status bar, nothing else.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle("Bare window");
    for (const char* title : {"&Game", "&Options", "&Help"})
        window.menuBar()->addMenu(title)->addAction("Item");
    window.statusBar()->showMessage("Ready");
    window.resize(800, 600);
    window.show();
    return app.exec();
}
