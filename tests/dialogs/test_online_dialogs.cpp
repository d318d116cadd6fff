#include <gtest/gtest.h>

#include <QFontInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "app/support/general_helpers.h"
#include "app/support/http_client.h"
#include "dialog_helpers.h"
#include "dialogs/chat.h"
#include "dialogs/check_upgrade.h"
#include "support/local_http_server.h"

namespace {

// The main window as the chat sees it: where it stands and the keys it gets.
class TOwner : public QWidget {
public:
    QList<int> Keys;

protected:
    void keyPressEvent(QKeyEvent* e) override { Keys.append(e->key()); }
};

class ChatWindow : public ::testing::Test {
protected:
    TTestStore S;
    TOwner Owner;
    QList<QByteArray> Sent;
    bool Partner = true;

    void SetUp() override { Owner.move(30, 40); }

    std::unique_ptr<TfmChat> Open()
    {
        auto chat = std::make_unique<TfmChat>(S.Store, true, &Owner);
        chat->CanSend = [this] { return Partner; };
        chat->OwnNickname = [] { return QByteArray("Bob"); };
        chat->SendChat = [this](const QByteArray& line) { Sent.append(line); };
        return chat;
    }
    static QStringList Lines(const TfmChat& chat) { return chat.mmChat->toPlainText().split('\n'); }
};

TEST_F(ChatWindow, EnterSendsTheLineInTheCharacterSetCutTo255)
{
    auto chat = Open();
    chat->edChat->setText(QString::fromUtf8("na\u00efve \u00ff <i>x</i>"));
    QTest::keyClick(chat->edChat, Qt::Key_Return);
    ASSERT_EQ(Sent.size(), 1);
    EXPECT_EQ(Sent[0], QByteArray("Bob: na\xefve _ <i>x</i>"));
    EXPECT_EQ(Lines(*chat).last(), QString::fromUtf8("Bob: na\u00efve _ <i>x</i>"));
    EXPECT_TRUE(chat->edChat->text().isEmpty());

    chat->edChat->setText(QString(300, QLatin1Char('x')));
    QTest::keyClick(chat->edChat, Qt::Key_Enter);
    ASSERT_EQ(Sent.size(), 2);
    EXPECT_EQ(Sent[1].size(), 255);
    EXPECT_TRUE(Sent[1].startsWith("Bob: xxx"));

    // Without a partner Enter does nothing.
    Partner = false;
    chat->edChat->setText("hello");
    QTest::keyClick(chat->edChat, Qt::Key_Return);
    EXPECT_EQ(Sent.size(), 2);
    EXPECT_EQ(chat->edChat->text(), "hello");
}

TEST_F(ChatWindow, ReceivedLinesArePlainTextAndTheAreaKeepsTheNewest101)
{
    auto chat = Open();
    const QColor normal = chat->mmChat->palette().color(QPalette::Base);
    chat->ReceiveLine(QByteArray("Ann: <b>hi</b>\r\n&lt;\xe9\xff"));
    EXPECT_TRUE(chat->isVisible());
    EXPECT_EQ(chat->mmChat->toPlainText(), QString::fromUtf8("Ann: <b>hi</b>__&lt;\u00e9\u00ff"));
    EXPECT_EQ(chat->mmChat->palette().color(QPalette::Base), QColor(255, 255, 128));
    EXPECT_TRUE(chat->tmMessage.isActive());
    chat->tmMessageTimer();
    EXPECT_EQ(chat->mmChat->palette().color(QPalette::Base), normal);

    for (int i = 1; i <= 150; ++i)
        chat->ReceiveLine("Ann: line " + QByteArray::number(i));
    const QStringList lines = Lines(*chat);
    ASSERT_EQ(lines.size(), 101);
    EXPECT_EQ(lines.first(), "Ann: line 50");
    EXPECT_EQ(lines.last(), "Ann: line 150");

    chat->ReceiveLine(QByteArray(400, 'y'));
    EXPECT_EQ(Lines(*chat).last().size(), 255);
}

TEST_F(ChatWindow, GameKeysGoToTheTableAndTypedKeysToTheEntry)
{
    auto chat = Open();
    chat->show();
    for (int key : {Qt::Key_F6, Qt::Key_F10})
        QTest::keyClick(chat->edChat, Qt::Key(key));
    QTest::keyClick(chat->mmChat, Qt::Key_F8);
    QCoreApplication::processEvents();
    EXPECT_EQ(Owner.Keys, (QList<int>{Qt::Key_F6, Qt::Key_F10, Qt::Key_F8}));
    EXPECT_TRUE(chat->edChat->text().isEmpty());

    chat->hide();
    chat->ForwardKey("h");
    EXPECT_TRUE(chat->isVisible());
    EXPECT_EQ(chat->edChat->text(), "h");

    // Closing only hides the window.
    chat->close();
    EXPECT_FALSE(chat->isVisible());
    chat->ReceiveLine("Ann: back");
    EXPECT_TRUE(chat->isVisible());
}

TEST_F(ChatWindow, StoredPlaceOffTheScreenFallsBackToTheMainWindow)
{
    struct TCase {
        int Left, Top;
        QPoint Expected;
    };
    const TCase cases[] = {
        {-20, 10, {30, 10}},
        {5000, 10, {30, 10}},
        {10, -5, {10, 40}},
        {10, 5000, {10, 40}},
        {15, 25, {15, 25}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Left << "," << c.Top);
        S.Store.WriteValue("Chat\\Left", std::int32_t(c.Left));
        S.Store.WriteValue("Chat\\Top", std::int32_t(c.Top));
        EXPECT_EQ(Open()->pos(), c.Expected);
    }

    // The size is kept when the window goes.
    S.Store.WriteValue("Chat\\Width", std::int32_t(-3));
    {
        auto chat = Open();
        EXPECT_EQ(chat->width(), 429);
        EXPECT_EQ(chat->height(), 108);
        chat->resize(500, 150);
        chat->move(60, 70);
    }
    EXPECT_EQ(S.Store.ReadInteger("Chat\\Width", 0), 500);
    EXPECT_EQ(S.Store.ReadInteger("Chat\\Height", 0), 150);
    EXPECT_EQ(S.Store.ReadInteger("Chat\\Left", 0), 60);
    EXPECT_EQ(S.Store.ReadInteger("Chat\\Top", 0), 70);
}

TEST_F(ChatWindow, ChosenFontIsStoredAndSizesTheEntry)
{
    auto chat = Open();
    EXPECT_EQ(chat->mmChat->font().pointSize(), 8);
    EXPECT_EQ(chat->edChat->height(), 9 + QFontInfo(chat->edChat->font()).pixelSize());
    chat->ChooseFont = [](QFont& font) {
        font.setPointSize(14);
        font.setItalic(true);
        return true;
    };
    chat->SetFont1Click();
    EXPECT_EQ(chat->edChat->font().pointSize(), 14);
    EXPECT_EQ(chat->edChat->height(), 9 + QFontInfo(chat->edChat->font()).pixelSize());
    EXPECT_EQ(S.Store.ReadInteger("Chat\\Font.Size", 0), 14);
    EXPECT_TRUE(S.Store.ReadBool("Chat\\Font.Italic", false));
    // The next window starts with it.
    EXPECT_TRUE(Open()->mmChat->font().italic());

    chat->ChooseFont = [](QFont&) { return false; };
    chat->SetFont1Click();
    EXPECT_EQ(chat->mmChat->font().pointSize(), 14);
}

TEST(CheckUpgrade, OffersTheDownloadPageForAnyOtherVersion)
{
    TLocalHttpServer site;
    THttpClient client;
    struct TCase {
        TLocalHttpServer::TPage Page;
        QString Latest;
        bool Offered;
    };
    const TCase cases[] = {
        {{200, "99.0\r\n"}, "99.0", true},
        {{200, GetFileVersion().toUtf8() + "\n"}, GetFileVersion(), false},
        {{200, "<html><body>moved</body></html>"}, "unknown", false},
        {{404, "99.0"}, "unknown", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Latest.toStdString());
        site.Pages["/version.txt"] = c.Page;
        TfmCheckUpgrade dialog(client, site.Url("/"));
        EXPECT_EQ(dialog.lbCurrent->text(), "You currently have version " + GetFileVersion());
        EXPECT_EQ(dialog.lbLatest->text(), "The latest version is " + c.Latest);
        EXPECT_EQ(dialog.bnDownload->isEnabled(), c.Offered);
        EXPECT_EQ(dialog.lbAvailable->isVisibleTo(&dialog), c.Offered);
    }

    site.Pages["/version.txt"] = {200, "99.0"};
    TfmCheckUpgrade dialog(client, site.Url("/"));
    QUrl opened;
    dialog.OpenUrl = [&](const QUrl& url) { opened = url; };
    AnswerWith(dialog.bnDownload);
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(opened, QUrl(site.Url("/download.html")));
}

} // namespace
