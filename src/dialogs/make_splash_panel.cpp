// Build tool: draws the splash window's panel into the data folder.
//   make_splash_panel FOLDER
// One file per pixel ratio the program reads, on the background the splash
// window has with the default style.
#include <QApplication>
#include <QDir>
#include <QPalette>
#include <QWidget>

#include <cstdio>

#include "dialogs/splash_panel.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_splash_panel FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const QColor background = QWidget().palette().color(QPalette::Window);
    for (qreal dpr : {1.0, 2.0}) {
        const QString file = folder.filePath(SplashPanelFile(dpr));
        if (!SaveSplashPanel(DrawSplashPanel(QSize(SplashWidth, SplashHeight), dpr, background), background, file)) {
            std::fprintf(stderr, "make_splash_panel: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
