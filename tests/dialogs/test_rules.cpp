// The Rules dialog, the stored rules and the running game's rules.
#include <gtest/gtest.h>

#include "dialogs/rules.h"
#include "dialogs/scoring.h"
#include "program_fixture.h"
#include "storage/statistics.h"

namespace {

// Gathers every rule-setting control of the dialog, so that the in-game case can check that each
// of them is disabled while OK and Cancel stay usable.
std::vector<QWidget*> RuleControls(TfmRules& d)
{
    return {d.ckAddTop, d.ckTopCount, d.ckInitFreeze, d.ckNaturalPair, d.ckInitBlock, d.ckAddExisting,
            d.ckDrawExtra, d.ckFreezeDiscard, d.ckRequired, d.ckBonus, d.ckwildcardallowed, d.rgGoOut,
            d.rgDrawn, d.bnHoyle};
}

TEST(RulesDialog, EnablingRules)
{
    // Each row gives the dialog's inputs (game running, the two stored flags) and the enabled
    // state the two dependent checkboxes must show. InitialBlock off leaves ckInitBlock disabled,
    // NaturalPair off leaves ckAddExisting disabled, and with a game running both are disabled
    // whatever the flags say.
    struct TCase {
        bool InGame, InitialBlock, NaturalPair;
        bool InitBlockEnabled, AddExistingEnabled;
    } cases[] = {
        {false, true, true, true, true},
        {false, false, true, false, true},
        {false, true, false, true, false},
        {true, true, true, false, false},
    };
    for (const TCase& c : cases) {
        TRuleSettings r;
        r.InitialBlock = c.InitialBlock;
        r.NaturalPair = c.NaturalPair;
        TfmRules d(r, c.InGame, 0, nullptr);
        // The warning label is visible only while a game is in progress.
        EXPECT_EQ(d.lbWarning->isHidden(), !c.InGame);
        EXPECT_EQ(d.ckInitBlock->isEnabled(), c.InitBlockEnabled);
        EXPECT_EQ(d.ckAddExisting->isEnabled(), c.AddExistingEnabled);
        if (c.InGame) {
            // The class name in the failure message tells which control was still enabled.
            for (QWidget* w : RuleControls(d))
                EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
            EXPECT_TRUE(d.bnOK->isEnabled());
            EXPECT_TRUE(d.bnCancel->isEnabled());
        }
    }
    // The dependencies also react to clicks: toggling a controlling box changes its dependent box
    // at once, not only when the dialog is built.
    TRuleSettings r;
    r.InitialBlock = false;
    TfmRules d(r, false, 0, nullptr);
    d.ckInitFreeze->click();
    EXPECT_TRUE(d.ckInitBlock->isEnabled());
    d.ckNaturalPair->click();
    EXPECT_FALSE(d.ckAddExisting->isEnabled());
    // The caption of ckRequired follows the selected rgGoOut item. Selecting item 1 switches it
    // from one Canasta to two.
    EXPECT_EQ(d.ckRequired->text(), "At least one Canasta required for positive score");
    d.rgGoOut->Item(1)->click();
    EXPECT_EQ(d.ckRequired->text(), "At least two Canastas required for positive score");
    EXPECT_EQ(HelpContextOf(d.ckAddExisting), 1116);
    EXPECT_EQ(HelpContextOf(d.bnHoyle), 1115);
}

// The Hoyle button changes only the controls. The store gets the Hoyle rules only when the dialog
// is accepted with OK.
TEST(RulesDialog, HoyleSetsTheControlsOnly)
{
    TTestStore s;
    TfmRules d(TRuleSettings{}, false, 0, &s.Store);
    d.bnHoyle->click();
    // ControlRules reads the rule set back from the current state of the controls.
    EXPECT_EQ(d.ControlRules(), HoyleRules());
    EXPECT_FALSE(d.ckAddExisting->isEnabled());
    EXPECT_EQ(d.ckRequired->text(), "At least two Canastas required for positive score");
    // Clicking Hoyle alone writes no Settings key.
    EXPECT_FALSE(s.Store.KeyExists("Settings"));
    AnswerWith(d.bnOK);
    // After the OK answer, exec returns 1, and only then are the Hoyle rules found in the store.
    EXPECT_EQ(d.exec(), 1);
    EXPECT_EQ(LoadRuleSettings(s.Store), HoyleRules());
}

// Rules stored before start-up become the running engine's rules. Accepting the dialog updates
// both the engine and the store, and Cancel updates neither.
TEST(RulesInTheWindow, StoredRulesRunTheGameAndTheDialogChangesBoth)
{
    TProgramFixture f;
    f.S.Store.WriteValue("Settings\\Number of Cards", std::int32_t{2});
    // A stored 7 for Three Block is read back as true, as the check below shows.
    f.S.Store.WriteValue("Settings\\Three Block", std::int32_t{7});
    TfmVelMain& w = f.Start(false);
    TVelEngine& e = w.Engine();
    EXPECT_EQ(e.Rules.NumberOfCards, 2);
    EXPECT_TRUE(e.Rules.ThreeBlock);
    w.tmSplashTimer();
    // With no game in progress the rule controls are editable.
    e.GameInProgress = false;  // a fresh deal: no move yet

    // Hoyle Rules, then Cancel: nothing changes.
    const TRuleSettings before = e.Rules;
    // BeforeShow runs for the dialog before it is shown. Here it clicks Hoyle and then Cancel.
    f.Commands.Dialogs.BeforeShow = [](QWidget* d) {
        auto* r = static_cast<TfmRules*>(d);
        Answer(d, [r] {
            r->bnHoyle->click();
            r->bnCancel->click();
        });
    };
    w.WndProcCommand(3);  // opens on the "Canastas" page
    // Cancel discards the Hoyle values: the engine's rules and the stored rules both still equal
    // the saved copy.
    EXPECT_EQ(e.Rules, before);
    EXPECT_EQ(LoadRuleSettings(f.S.Store), before);
    EXPECT_EQ(w.RulesPage, 2);

    // Only "Initially frozen" changed: the dealt pile follows at once.
    const bool frozen = e.PileFrozen;
    EXPECT_EQ(frozen, e.Rules.InitialBlock);
    int page = -1;
    // Records the page the dialog opened on, then moves to page 1 and accepts. The window keeps
    // page 1 as the page to open next time.
    f.Commands.Dialogs.BeforeShow = [&page](QWidget* d) {
        auto* r = static_cast<TfmRules*>(d);
        page = r->PageControl1->currentIndex();
        Answer(d, [r] {
            r->PageControl1->setCurrentIndex(1);
            r->ckInitFreeze->click();
            r->bnOK->click();
        });
    };
    f.Shell.MenuCommand("miRulesClick");
    EXPECT_EQ(page, 2);  // the page last shown
    EXPECT_EQ(w.RulesPage, 1);
    EXPECT_EQ(e.Rules.InitialBlock, !before.InitialBlock);
    // Because no move has been made, changing InitialBlock flips the frozen state of the dealt
    // pile straight away.
    EXPECT_EQ(e.PileFrozen, !frozen);
    EXPECT_EQ(LoadRuleSettings(f.S.Store), e.Rules);

    // With a game in progress OK stores the unchanged values.
    e.GameInProgress = true;
    // Deleting the key first lets the test show that OK writes the rules even though every control
    // is disabled.
    f.S.Store.DeleteKey("Settings");
    f.Commands.Dialogs.BeforeShow = [](QWidget* d) {
        auto* r = static_cast<TfmRules*>(d);
        EXPECT_FALSE(r->ckAddTop->isEnabled());
        AnswerWith(r->bnOK);
    };
    f.Commands.miRulesClick();
    EXPECT_EQ(LoadRuleSettings(f.S.Store), e.Rules);
    // Canasta Required is back in the store although no value was changed, so the whole rule set
    // is written.
    EXPECT_TRUE(f.S.Store.ValueExists("Settings\\Canasta Required"));
}

} // namespace

namespace {
// The scoring and Rules dialogs as the README shows them.
TEST(Screenshots, ScoringAndRulesDialogs)
{
    // The output folder comes from VELTORA_ARTIFACT_DIR, or the temp path if it is not set, and
    // mkpath creates it if it is missing.
    const QString folder = qEnvironmentVariable("VELTORA_ARTIFACT_DIR", QDir::tempPath());
    QDir().mkpath(folder);
    TfmRules rules(TRuleSettings{}, false, 0, nullptr);
    rules.show();
    EXPECT_TRUE(rules.grab().save(folder + "/screenshot-rules.png"));
    TfmScoring scoring;
    scoring.SetScores("Computer's Score:", 1385, 240);
    scoring.show();
    EXPECT_TRUE(scoring.grab().save(folder + "/screenshot-scoring.png"));
}
} // namespace
