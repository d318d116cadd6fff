// The help window, the About box and the "What's This?" texts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QWidget>
#include <QPalette>
#include <QTemporaryDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QTextBrowser>
#include <QTextDocument>

#include "dialogs/about_box.h"
#include "dialogs/help_contexts.h"
#include "dialogs/help_window.h"
#include "dialogs/splash.h"
#include "dialogs/splash_panel.h"
#include "support/general_helpers.h"

TEST(Help, EveryNamedContextHasAShortText)
{
    // The numbers the dialogs carry.
    std::vector<int> contexts = {1018, 1019, 1020, 1021, 1022, 1023, 1043, 1044, 1045, 1046, 1047, 1060, 1061, 1062,
                                 1084, 1104, 1111, 1115, 1116};
    for (int c = 1024; c <= 1042; ++c)
        contexts.push_back(c);
    for (int c = 1063; c <= 1083; ++c)
        contexts.push_back(c);
    for (int c : contexts) {
        const QString text = WhatsThisText(c);
        EXPECT_FALSE(text.isEmpty()) << c;
        EXPECT_LT(text.size(), 160) << c;
    }
    EXPECT_TRUE(WhatsThisText(0).isEmpty());
}

TEST(Help, ContentsLinksAndCommands)
{
    THelpWindow help(QStringLiteral(VELTORA_ASSET_DIR) + "/help");
    std::vector<int> commands;
    help.Command = [&commands](int n) { commands.push_back(n); };
    help.ShowContents();
    EXPECT_EQ(help.Browser()->documentTitle(), "Veltora Help: Contents");

    // Every page the contents names exists and has a title.
    const QStringList pages = QDir(QStringLiteral(VELTORA_ASSET_DIR) + "/help").entryList({"*.html"});
    EXPECT_GE(pages.size(), 7);
    for (const QString& page : pages) {
        emit help.Browser()->anchorClicked(QUrl(page));
        EXPECT_FALSE(help.Browser()->documentTitle().isEmpty()) << page.toStdString();
        EXPECT_TRUE(help.Browser()->source().toString().endsWith(page));
    }
    emit help.Browser()->anchorClicked(QUrl("command:2"));
    emit help.Browser()->anchorClicked(QUrl("../../etc/passwd"));
    EXPECT_EQ(commands, std::vector<int>{2});
    EXPECT_TRUE(help.Browser()->source().toString().endsWith(pages.last()));
}

TEST(Help, AboutBoxShowsVersionAndBuild)
{
    TAboutBox about;
    about.show();
    EXPECT_EQ(about.lbVersion->text(), "Version 5.0");
    EXPECT_EQ(about.lbFileVersion->text(), "Build " + GetFileVersion());
    EXPECT_NE(GetFileVersion(), "unknown");
    EXPECT_TRUE(about.laVeltoraemail->text().contains("/support.php"));
}

// The splash's panel, drawn when no stored one fits, is what the window shows:
// the bevel, the dark title and the white card in the lower right corner.
TEST(Help, SplashShowsItsPanel)
{
    TfmSplash splash;
    splash.show();
    EXPECT_EQ(splash.lbVersion->text(), "Version 5.0");
    const QImage shot = splash.grab().toImage();
    ASSERT_EQ(shot.size(), QSize(229, 141) * splash.devicePixelRatioF());
    const qreal dpr = splash.devicePixelRatioF();
    auto at = [&](int x, int y) { return shot.pixelColor(qRound(x * dpr), qRound(y * dpr)); };
    const int background = at(5, 100).lightness();
    EXPECT_GT(at(0, 70).lightness(), background);  // the bevel's light edge
    EXPECT_LT(at(228, 70).lightness(), background); // and its dark one
    EXPECT_EQ(at(229 - 8 - 21, 141 - 6 - 4), QColor(Qt::white)); // the card's blank, below its pip
    int dark = 0;
    for (int x = 40; x < 190; ++x)
        dark += at(x, 36).lightness() < 80;
    EXPECT_GT(dark, 10); // the title runs through that line
}

// A box that opens while the splash is up (the start-up's "cannot save its settings")
// is not covered: the splash is hidden while it is up, and back once it has closed.
TEST(Help, SplashStepsAsideForABox)
{
    TfmSplash splash;
    splash.show();
    bool hiddenDuring = false;
    QTimer::singleShot(0, [&] {
        hiddenDuring = !splash.isVisible();
        QApplication::activeModalWidget()->close();
    });
    QMessageBox box(QMessageBox::Critical, "Veltora", "Veltora cannot save its settings");
    box.exec();
    EXPECT_TRUE(hiddenDuring);
    EXPECT_TRUE(QTest::qWaitFor([&] { return splash.isVisible(); }, 5000));
}

// The panels the build stores are, pixel for pixel, the ones the program would draw.
TEST(Help, StoredSplashPanelsAreTheDrawnOnes)
{
    const QColor background = QWidget().palette().color(QPalette::Window);
    for (qreal dpr : {1.0, 2.0}) {
        const QString file = QStringLiteral(VELTORA_DATA_STAGE "/") + SplashPanelFile(dpr);
        const QSize size(SplashWidth, SplashHeight);
        const QImage stored = ReadSplashPanel(file, size, dpr, background);
        ASSERT_FALSE(stored.isNull()) << file.toStdString();
        EXPECT_EQ(stored.devicePixelRatio(), dpr);
        EXPECT_EQ(stored.convertToFormat(QImage::Format_ARGB32_Premultiplied), DrawSplashPanel(size, dpr, background))
            << file.toStdString();
    }
    EXPECT_TRUE(SplashPanelFile(1.5).isEmpty());
}

// A stored panel for another size, pixel ratio or background, or a file that is not
// one whole panel, is refused: the splash then draws its own.
TEST(Help, StoredSplashPanelOnlyWhereItFits)
{
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QSize size(SplashWidth, SplashHeight);
    const QColor background(0xef, 0xef, 0xef);
    const QString good = folder.filePath("good.panel");
    ASSERT_TRUE(SaveSplashPanel(DrawSplashPanel(size, 1.0, background), background, good));
    QFile in(good);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    auto write = [&](const char* name, const QByteArray& content) {
        QFile f(folder.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return f.fileName();
    };
    QByteArray otherMagic = bytes;
    otherMagic[0] = 'X';
    const QString png = folder.filePath("panel.png");
    ASSERT_TRUE(DrawSplashPanel(size, 1.0, background).save(png));
    struct Case {
        const char* name;
        QString file;
        QSize size;
        qreal dpr;
        QColor background;
        bool read;
    } cases[] = {
        {"fits", good, size, 1.0, background, true},
        {"another background", good, size, 1.0, QColor(Qt::darkGray), false},
        {"another pixel ratio", good, size, 2.0, background, false},
        {"another size", good, QSize(200, 141), 1.0, background, false},
        {"cut short", write("short.panel", bytes.left(bytes.size() - 1)), size, 1.0, background, false},
        {"a byte too many", write("long.panel", bytes + '\0'), size, 1.0, background, false},
        {"another kind of file", write("magic.panel", otherMagic), size, 1.0, background, false},
        {"a picture file", png, size, 1.0, background, false},
        {"empty", write("empty.panel", {}), size, 1.0, background, false},
        {"missing", folder.filePath("none.panel"), size, 1.0, background, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(!ReadSplashPanel(c.file, c.size, c.dpr, c.background).isNull(), c.read) << c.name;
}
