// The Decks dialog and its pattern chooser; "&Apply" on a real main window.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QDir>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "dialogs/deck_dialog.h"
#include "dialogs/pattern_dialog.h"
#include "storage/registry_veltora.h"
#include "storage/temp_folder.h"
#include "table/main_window.h"
#include "window_fakes.h"

namespace {

// Gives each test its own temporary folder holding both store files, so no test sees settings
// another one wrote; the store's key is set before any value is written or read.
struct TDeckFixture {
    TTempFolder Dir;
    TRegistryVeltora Store{TStoreFiles{Dir / "user.db", Dir / "machine.db"}};
    TDeckFixture() { Store.Key = kVeltoraKey; }
};

// Sends a lone release with no press before it and no button still held, straight to the widget;
// the global position is mapped from the widget so a handler reading either coordinate gets the
// same point.
void Release(QWidget* w, int x, int y, Qt::MouseButton button = Qt::LeftButton)
{
    QMouseEvent e(QEvent::MouseButtonRelease, QPointF(x, y), w->mapToGlobal(QPointF(x, y)), button, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

// The seeded values show what the dialog reads: Pattern0=7 leaves deck 0 at type 0 and colour 128,
// Type1=2 leaves deck 1's pattern at 1, and a 300-character file name arrives uncut. OK then
// writes Type and Color for deck 0 but only Type (2) for deck 1, leaving Pattern0 alone and
// creating neither Color1 nor Pattern1.
TEST(DeckDialog, ReadsItsOwnDefaultsAndOkWritesOnlyTheChosenTypesValue)
{
    TDeckFixture f;
    f.Store.WriteValue("Cardback\\Pattern0", TSettingValue(std::int32_t(7)));
    f.Store.WriteValue("Cardback\\Type1", TSettingValue(std::int32_t(2)));
    f.Store.WriteValue("Cardback\\Filename1", TSettingValue(std::string(300, 'x')));
    TfmDeck d(f.Store);
    EXPECT_EQ(d.Backs[0].Type, 0);
    EXPECT_EQ(d.Backs[0].Color, 128u);
    EXPECT_EQ(d.Backs[1].Pattern, 1);
    EXPECT_EQ(d.Backs[1].Filename.size(), 300);  // kept whole
    EXPECT_EQ(d.rgCardbackType->checkedId(), 0);
    EXPECT_FALSE(d.bnApply->isEnabled());

    // Stands in for the colour picker so no modal window opens; returning true counts as the
    // player accepting the colour.
    d.ChooseColor = [](QColor& c) {
        c = QColor(0x12, 0x34, 0x56);
        return true;
    };
    d.bnChangeClick();
    // QColor(0x12, 0x34, 0x56) is stored as 0x563412: red in the low byte, blue in the high byte.
    EXPECT_EQ(d.Backs[0].Color, 0x563412u);
    EXPECT_TRUE(d.bnApply->isEnabled());
    d.bnOKClick();
    EXPECT_EQ(f.Store.ReadInteger("Cardback\\Type0", -1), 0);
    EXPECT_EQ(f.Store.ReadInteger("Cardback\\Color0", -1), 0x563412);
    EXPECT_EQ(f.Store.ReadInteger("Cardback\\Pattern0", -1), 7);  // untouched
    EXPECT_EQ(f.Store.ReadInteger("Cardback\\Type1", -1), 2);
    EXPECT_FALSE(f.Store.ValueExists("Cardback\\Color1"));
    EXPECT_FALSE(f.Store.ValueExists("Cardback\\Pattern1"));
}

// The three cases run in order against deck 1 set to type 2. The first makes back.bmp the file;
// "cancelled" returns an empty path and "not a picture" points at a file holding "hello", and both
// leave back.bmp in place.
TEST(DeckDialog, CustomPictureCancelledOrUnreadableKeepsTheOldFileButEnablesApply)
{
    TDeckFixture f;
    TfmDeck d(f.Store);
    d.rgDeck->button(1)->click();
    EXPECT_EQ(d.EditedDeck, 1);
    d.rgCardbackType->button(2)->click();
    EXPECT_EQ(d.Backs[1].Type, 2);
    f.Dir.WriteFile("not-a-picture.bmp", "hello");
    QImage picture(10, 10, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString(f.Dir / "back.bmp")));
    const struct {
        const char* name;
        QString chosen;
        QString kept;
    } cases[] = {
        {"a picture", QString::fromStdString(f.Dir / "back.bmp"), QString::fromStdString(f.Dir / "back.bmp")},
        {"cancelled", QString(), QString::fromStdString(f.Dir / "back.bmp")},
        {"not a picture", QString::fromStdString(f.Dir / "not-a-picture.bmp"),
         QString::fromStdString(f.Dir / "back.bmp")},
    };
    for (const auto& c : cases) {
        // Applying first disables Apply, so its enabled state after the change comes from that
        // change alone, even when the file stays the same.
        d.bnApplyClick();
        ASSERT_FALSE(d.bnApply->isEnabled());
        d.ChoosePicture = [&c] { return c.chosen; };
        d.bnChangeClick();
        EXPECT_EQ(d.Backs[1].Filename, c.kept) << c.name;
        EXPECT_TRUE(d.bnApply->isEnabled()) << c.name;
        // The preview still shows a picture in every case, including when the chosen file could
        // not be read.
        EXPECT_FALSE(d.imCardback->pixmap().isNull()) << c.name;
    }
}

TEST(DeckDialog, ApplyChangesOneDecksBacksOnTheTableAtOnce)
{
    TDeckFixture f;
    TWindowFixture wf;
    // The window is built over fake services at 1024x768, and the splash timer is fired by hand so
    // the card images exist before they are read.
    TfmVelMain w(wf.Services({}, 1024, 768));
    w.tmSplashTimer();
    // Indices 53 and 54 hold the two decks' back images; they are copied to QImage so the before
    // and after states can be compared pixel by pixel.
    const QImage back0 = w.CardImages()[53].toImage();
    const QImage back1 = w.CardImages()[54].toImage();

    TfmDeck d(f.Store, &w);
    // Apply goes through this hook to the window, so only the backs handed over here reach the
    // table.
    d.ApplyBacks = [&w](const TCardbackSetting backs[2]) { w.ApplyDeckBacks(backs); };
    // Starting from the table's own backs means deck 0 is handed back unchanged, which is why
    // image 53 must stay equal below.
    d.Backs[0] = w.Cardbacks[0];  // as the table shows them
    d.Backs[1] = w.Cardbacks[1];
    d.rgDeck->button(1)->click();
    d.rgCardbackType->button(1)->click();
    // Picks pattern 4 without showing the pattern chooser, and returning true accepts it.
    d.ChoosePattern = [](int& p) {
        p = 4;
        return true;
    };
    d.bnChangeClick();
    d.bnApplyClick();
    EXPECT_FALSE(d.bnApply->isEnabled());
    EXPECT_EQ(w.Cardbacks[1].Type, 1);
    EXPECT_EQ(w.Cardbacks[1].Pattern, 4);
    EXPECT_EQ(w.CardImages()[53].toImage(), back0);
    EXPECT_NE(w.CardImages()[54].toImage(), back1);
    EXPECT_EQ(f.Store.ReadInteger("Cardback\\Pattern1", -1), 4);

    // The dialog as the player sees it, kept for the documentation when asked for.
    if (const QString folder = qEnvironmentVariable("VELTORA_ARTIFACT_DIR"); !folder.isEmpty()) {
        // The dialog is shown only for this screenshot, after the checks, so they never depend on
        // it being visible.
        QDir().mkpath(folder);
        d.show();
        EXPECT_TRUE(d.grab().save(folder + "/decks-dialog.png"));
    }
}

// The pictures are 53x81 pixels on a 58-pixel column pitch and an 86-pixel row pitch, five to a
// row, starting at 5,5. For example 237,5 is 5 + 4*58 and selects picture 4, while 63,91 is the
// second row's second picture, 6. A miss leaves the last selection in place.
TEST(PatternChooser, OnlyALeftClickOnAPictureSelectsIt)
{
    QVector<QPixmap> pictures(10, QPixmap(53, 81));
    TfmPattern p(pictures);
    p.Selected = 3;
    const struct {
        int x, y;
        Qt::MouseButton button;
        int selected;
    } cases[] = {
        {5, 5, Qt::LeftButton, 0},          // the first picture's top-left corner
        {58, 5, Qt::LeftButton, 0},         // the gap after it (its right edge excluded)
        {63, 90, Qt::LeftButton, 0},        // the gap between the rows
        {63, 91, Qt::LeftButton, 6},        // the second row's second picture
        {63 + 52, 91 + 80, Qt::LeftButton, 6},
        {237, 5, Qt::RightButton, 6},       // other buttons do nothing
        {237, 5, Qt::LeftButton, 4},
        {2, 2, Qt::LeftButton, 4},          // the margin
    };
    for (const auto& c : cases) {
        Release(&p, c.x, c.y, c.button);
        EXPECT_EQ(p.Selected, c.selected) << c.x << "," << c.y;
    }
    // 62,5 lies in the gap just before picture 1, which spans x 63..115 and y 5..85, so 63,86 is
    // already a miss.
    EXPECT_EQ(TfmPattern::PictureAt(58 + 5 - 1, 5), -1);
    EXPECT_EQ(TfmPattern::PictureAt(58 + 5, 5 + 80), 1);
    EXPECT_EQ(TfmPattern::PictureAt(58 + 5, 5 + 81), -1);
}
