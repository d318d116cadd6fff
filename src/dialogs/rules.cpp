/*
 * Builds a four-tab dialog of rule check boxes and two radio groups, loads it from a TRuleSettings
 * and reads it back the same way. The constructor lays out the pages, wires the handlers and help
 * contexts, then calls FormCreate, which fills the controls through SetControls and locks them
 * while a game is in progress. SetControls and ControlRules mirror each other, so a rule set
 * passes through the controls unchanged. OK writes ControlRules to the store, if one was given,
 * before closing with result 1, and LastPage follows the chosen tab so the caller can reopen on
 * it.
 */
#include "dialogs/rules.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "dialogs/help_contexts.h"
#include "storage/statistics.h"

TfmRules::TfmRules(const TRuleSettings& rules, bool gameInProgress, int rulesPage, TRegistryEnhanced* store,
                   QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::WindowContextHelpButtonHint),
      Store_(store)
{
    setWindowTitle("Rules");
    lbWarning = new QLabel("The rules cannot be changed now, because a game is in progress. Press OK and then F2 to "
                           "start a new game. The current game will be aborted.",
                           this);
    lbWarning->setWordWrap(true);
    PageControl1 = new QTabWidget(this);

    // Each page is a tab holding one group box that fills it; the box gets its own vertical
    // layout, which check and the later addStretch both rely on.
    auto page = [this](const QString& caption, const QString& group) {
        auto* p = new QWidget;
        auto* box = new QGroupBox(group, p);
        (new QVBoxLayout(p))->addWidget(box);
        new QVBoxLayout(box);
        PageControl1->addTab(p, caption);
        return box;
    };
    // Appends to the box's vertical layout, so the controls appear in call order.
    auto check = [](QGroupBox* box, const QString& text) {
        auto* c = new QCheckBox(text, box);
        box->layout()->addWidget(c);
        return c;
    };
    QGroupBox* gbDiscard = page("Discard Pile", "Discard Pile options");
    ckAddTop = check(gbDiscard, "&Allow adding top card to melded Canasta");
    ckTopCount = check(gbDiscard, "&Top card counts for initial meld");
    ckInitFreeze = check(gbDiscard, "&Initially frozen");
    ckInitBlock = check(gbDiscard, "&Separately frozen for each player");
    ckNaturalPair = check(gbDiscard, "&Natural pair required for new meld");
    ckAddExisting = check(gbDiscard, "Also when adding to existing meld");
    // The two dependent options are indented by 20 pixels under the box they depend on.
    ckInitBlock->setContentsMargins(20, 0, 0, 0);
    ckAddExisting->setContentsMargins(20, 0, 0, 0);
    QGroupBox* gbRedThree = page("Red Threes", "Red Three options");
    ckDrawExtra = check(gbRedThree, "&Draw extra card");
    ckFreezeDiscard = check(gbRedThree, "&Freeze discard pile");
    QGroupBox* GroupBox1 = page("Canastas", "Canasta options");
    ckRequired = check(GroupBox1, "&Canasta(s) required for positive score");
    ckBonus = check(GroupBox1, "Canasta &bonus counts for initial meld");
    ckwildcardallowed = check(GroupBox1, "Wildcard Canasta is allowed");
    rgGoOut = new TRadioGroup("&Number of Canastas needed to go out", {"&One", "&Two"}, 2, GroupBox1);
    GroupBox1->layout()->addWidget(rgGoOut);
    QGroupBox* GroupBox2 = page("Other", "Other options");
    rgDrawn = new TRadioGroup("Number of &Cards drawn each turn", {"On&e", "T&wo"}, 2, GroupBox2);
    GroupBox2->layout()->addWidget(rgDrawn);
    // The cast holds because page gave every box a QVBoxLayout; the stretch keeps the controls at
    // the top of taller pages.
    for (QGroupBox* g : {gbDiscard, gbRedThree, GroupBox1, GroupBox2})
        static_cast<QVBoxLayout*>(g->layout())->addStretch();

    bnOK = new QPushButton("OK", this);
    bnOK->setDefault(true);
    bnCancel = new QPushButton("Cancel", this);
    bnHoyle = new QPushButton("Hoyle Rules", this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bnHoyle);
    buttons->addStretch();
    buttons->addWidget(bnOK);
    buttons->addWidget(bnCancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(lbWarning);
    main->addWidget(PageControl1);
    main->addLayout(buttons);
    // The dialog takes the layout's size and cannot be resized, so hiding the warning shrinks it.
    main->setSizeConstraint(QLayout::SetFixedSize);

    connect(bnOK, &QPushButton::clicked, this, [this] { bnOKClick(); });
    // Cancel ends with result 2, so a caller testing for 1 treats it as not OK and nothing is
    // stored.
    connect(bnCancel, &QPushButton::clicked, this, [this] { done(2); });
    connect(bnHoyle, &QPushButton::clicked, this, [this] { bnHoyleClick(); });
    connect(rgGoOut, &TRadioGroup::Click, this, [this] { rgGoOutClick(); });
    connect(ckInitFreeze, &QCheckBox::toggled, this, [this] { ckInitFreezeClick(); });
    connect(ckNaturalPair, &QCheckBox::toggled, this, [this] { ckNaturalPairClick(); });

    const std::pair<QWidget*, int> contexts[] = {
        {rgGoOut, 1072},       {rgDrawn, 1073},         {ckRequired, 1074},   {ckBonus, 1075},
        {gbDiscard, 1076},     {ckAddTop, 1077},        {ckTopCount, 1078},   {ckInitFreeze, 1079},
        {ckNaturalPair, 1080}, {ckDrawExtra, 1081},     {ckFreezeDiscard, 1082}, {gbRedThree, 1083},
        {ckInitBlock, 1104},   {ckwildcardallowed, 1111}, {bnHoyle, 1115},    {ckAddExisting, 1116},
        {bnOK, 1019},          {bnCancel, 1020},
    };
    for (const auto& [control, context] : contexts)
        UseHelpContext(control, context);
    // Called last, once every control and its toggled handler exist, since SetControls can fire
    // those handlers.
    FormCreate(rules, gameInProgress, rulesPage);
}

TfmRules::~TfmRules() = default;

void TfmRules::SetControls(const TRuleSettings& r)
{
    ckRequired->setChecked(r.CanastaRequired);
    // The radio index is the count less one and ControlRules adds the one back; if OneOrTwo yields
    // 2, the second button is chosen.
    rgGoOut->SetItemIndex(OneOrTwo(r.NumberOfCanastas) - 1);
    rgDrawn->SetItemIndex(OneOrTwo(r.NumberOfCards) - 1);
    ckAddTop->setChecked(r.AddToCanasta);
    ckTopCount->setChecked(r.TopCardCounts);
    ckInitFreeze->setChecked(r.InitialBlock);
    ckNaturalPair->setChecked(r.NaturalPair);
    ckAddExisting->setChecked(r.AddExistingMeld);
    ckDrawExtra->setChecked(r.DrawExtra);
    ckFreezeDiscard->setChecked(r.ThreeBlock);
    ckBonus->setChecked(r.BonusCounts);
    ckInitBlock->setChecked(r.InitialBlockForBoth);
    ckwildcardallowed->setChecked(r.WildcardCanasta);
    UpdateRequiredCaption();
}

void TfmRules::FormCreate(const TRuleSettings& rules, bool gameInProgress, int rulesPage)
{
    SetControls(rules);
    lbWarning->setVisible(gameInProgress);
    // While a game runs every rule control and the Hoyle button are disabled; OK and Cancel stay
    // usable.
    for (QWidget* w : std::initializer_list<QWidget*>{ckAddTop, ckTopCount, ckInitFreeze, ckNaturalPair, ckDrawExtra,
                                                      ckFreezeDiscard, ckRequired, ckBonus, ckwildcardallowed,
                                                      rgGoOut, rgDrawn, bnHoyle})
        w->setEnabled(!gameInProgress);
    // Set after the loop because SetControls may have fired the toggle handlers while the parent
    // boxes were still enabled; only here do the dependent boxes get their final state, enabled
    // only when their parent is checked and no game runs.
    ckInitBlock->setEnabled(!gameInProgress && ckInitFreeze->isChecked());
    ckAddExisting->setEnabled(!gameInProgress && ckNaturalPair->isChecked());
    // An out-of-range page is clamped: 7 with four tabs opens the fourth, and -1 opens the first.
    PageControl1->setCurrentIndex(qBound(0, rulesPage, PageControl1->count() - 1));
    LastPage = PageControl1->currentIndex();
    // Connected after the page is set, so the starting value is copied above and later changes
    // arrive through this signal.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int i) { LastPage = i; });
}

TRuleSettings TfmRules::ControlRules() const
{
    TRuleSettings r;
    r.CanastaRequired = ckRequired->isChecked();
    r.NumberOfCanastas = rgGoOut->ItemIndex() + 1;
    r.NumberOfCards = rgDrawn->ItemIndex() + 1;
    r.AddToCanasta = ckAddTop->isChecked();
    r.TopCardCounts = ckTopCount->isChecked();
    r.InitialBlock = ckInitFreeze->isChecked();
    r.NaturalPair = ckNaturalPair->isChecked();
    r.AddExistingMeld = ckAddExisting->isChecked();
    r.DrawExtra = ckDrawExtra->isChecked();
    r.ThreeBlock = ckFreezeDiscard->isChecked();
    r.BonusCounts = ckBonus->isChecked();
    r.InitialBlockForBoth = ckInitBlock->isChecked();
    r.WildcardCanasta = ckwildcardallowed->isChecked();
    return r;
}

void TfmRules::bnOKClick()
{
    // With no store nothing is saved, but the dialog still closes with 1; the batch collects the
    // rule writes and is then applied to the store.
    if (Store_) {
        TStoreBatch batch;
        SaveRuleSettings(batch, ControlRules());
        batch.Apply(*Store_);
    }
    done(1);
}

void TfmRules::bnHoyleClick()
{
    // Only the controls change; nothing is stored until OK.
    SetControls(HoyleRules());
}

void TfmRules::rgGoOutClick()
{
    UpdateRequiredCaption();
}

void TfmRules::ckInitFreezeClick()
{
    // Also requires ckInitFreeze to be enabled, so a toggle while a game is in progress cannot
    // enable the dependent box.
    ckInitBlock->setEnabled(ckInitFreeze->isChecked() && ckInitFreeze->isEnabled());
}

void TfmRules::ckNaturalPairClick()
{
    // The same rule as ckInitFreezeClick, for the natural pair box and its dependent option.
    ckAddExisting->setEnabled(ckNaturalPair->isChecked() && ckNaturalPair->isEnabled());
}

void TfmRules::UpdateRequiredCaption()
{
    // Index 1 is the second button, two Canastas; any other index gives the one-Canasta caption.
    ckRequired->setText(rgGoOut->ItemIndex() == 1 ? "At least two Canastas required for positive score"
                                                  : "At least one Canasta required for positive score");
}
