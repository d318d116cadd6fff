/*
 * The Customize dialog edits a TCustomizeOptions on four tabs: screen, players, level and general.
 * FormActivate loads all controls once from the options and the situation, and only then are the
 * change signals connected, so loading never enables Apply. Player edits go to a working copy,
 * Copy_, with Origins_ giving each row's index in the window's list (-1 for a name added here).
 * SaveOptions writes the controls back into the options and into one store batch, used by both OK
 * and Apply; Reset Stats alone changes the window's profiles and the store at once. OK ends with
 * result 1, Cancel with 2.
 */
#include "dialogs/customize.h"

#include <QButtonGroup>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "support/general_helpers.h"
#include "support/plain_text.h"
#include "dialogs/help_contexts.h"
#include "storage/statistics.h"
#include "table/card_images.h"

namespace {

// One delay slider step in milliseconds: value v gives (10 - v) x 150 ms, so 10 is 0 ms and 0 is
// 1500 ms.
constexpr int DelayStepMs = 150;

// Range 0..maximum, with arrow keys, page keys and ticks all moving by the same step.
QSlider* NewSlider(int maximum, int step, QWidget* parent)
{
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setRange(0, maximum);
    s->setSingleStep(step);
    s->setPageStep(step);
    s->setTickPosition(QSlider::TicksBelow);
    s->setTickInterval(step);
    return s;
}

// A slider with its two end captions below it.
QGridLayout* SliderRow(QSlider* slider, const QString& low, const QString& high, QWidget* parent)
{
    // The slider spans both columns of row 0; the two captions sit at its ends in row 1.
    auto* grid = new QGridLayout;
    grid->addWidget(slider, 0, 0, 1, 2);
    grid->addWidget(new QLabel(low, parent), 1, 0, Qt::AlignLeft);
    grid->addWidget(new QLabel(high, parent), 1, 1, Qt::AlignRight);
    return grid;
}

} // namespace

TfmCustomize::TfmCustomize(TCustomizeOptions& window, const TCustomizeSituation& situation, int customizePage,
                           TRegistryEnhanced* store, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::WindowContextHelpButtonHint),
      Window_(window), Situation_(situation), Store_(store)
{
    setWindowTitle("Customize Veltora");
    PageControl1 = new QTabWidget(this);

    // Screen
    auto* screen = new QWidget;
    gbBackground = new QGroupBox("Background Color", screen);
    bvBackgroundColor = new QFrame(gbBackground);
    bvBackgroundColor->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    bvBackgroundColor->setFixedSize(64, 40);
    // Colour swatch inset 4 pixels in the sunken frame; it paints its palette's Window colour
    // because it fills its background.
    shBackground = new QFrame(bvBackgroundColor);
    shBackground->setAutoFillBackground(true);
    shBackground->setGeometry(4, 4, 56, 32);
    bnChange = new QPushButton("&Change...", gbBackground);
    auto* backgroundRow = new QHBoxLayout(gbBackground);
    backgroundRow->addWidget(bvBackgroundColor);
    backgroundRow->addWidget(bnChange);
    backgroundRow->addStretch();
    ckShowStatusbar = new QCheckBox("&Show statusbar", screen);
    ckShowWhoseTurn = new QCheckBox("Show my turn/your turn &messages", screen);
    ckShowHighscores = new QCheckBox("Show &highscores", screen);
    gbWindowSize = new QGroupBox("&Window Size", screen);
    rb640 = new QRadioButton("&640 x 480", gbWindowSize);
    rb800 = new QRadioButton("&800 x 600", gbWindowSize);
    rb1024 = new QRadioButton("&1024 x 768", gbWindowSize);
    rb1280 = new QRadioButton("1&280 x 1024", gbWindowSize);
    auto* sizes = new QVBoxLayout(gbWindowSize);
    for (QRadioButton* b : {rb640, rb800, rb1024, rb1280})
        sizes->addWidget(b);
    auto* screenGrid = new QGridLayout(screen);
    screenGrid->addWidget(gbBackground, 0, 0);
    auto* checks = new QVBoxLayout;
    checks->addWidget(ckShowStatusbar);
    checks->addWidget(ckShowWhoseTurn);
    checks->addWidget(ckShowHighscores);
    checks->addStretch();
    screenGrid->addLayout(checks, 1, 0);
    screenGrid->addWidget(gbWindowSize, 0, 1, 2, 1);
    PageControl1->addTab(screen, "Screen");

    // Players
    auto* players = new QWidget;
    gbCurrentPlayer = new QGroupBox("Current Player", players);
    lbCurrentPlayer = new TElidedLabel("Player", 300, gbCurrentPlayer);
    QFont bold = lbCurrentPlayer->font();
    bold.setBold(true);
    lbCurrentPlayer->setFont(bold);
    (new QVBoxLayout(gbCurrentPlayer))->addWidget(lbCurrentPlayer);
    gbPlayerList = new QGroupBox("&Player List", players);
    lbPlayers = new TElidedListWidget(gbPlayerList);
    lbPlayers->setSelectionMode(QAbstractItemView::SingleSelection);
    bnSetCurrent = new QPushButton("Set as &Current Player", gbPlayerList);
    bnResetStats = new QPushButton("Reset &Stats", gbPlayerList);
    bnPlayerDelete = new QPushButton("&Delete", gbPlayerList);
    bnPlayerRename = new QPushButton("&Rename...", gbPlayerList);
    bnPlayerNew = new QPushButton("&New...", gbPlayerList);
    auto* listGrid = new QGridLayout(gbPlayerList);
    listGrid->addWidget(lbPlayers, 0, 0, 6, 1);
    int row = 0;
    // Only New starts enabled; Rename and Delete follow in FormActivate, Set Current and Reset
    // Stats after a list click or a new name.
    for (QPushButton* b : {bnSetCurrent, bnResetStats, bnPlayerDelete, bnPlayerRename, bnPlayerNew}) {
        b->setEnabled(b == bnPlayerNew);
        listGrid->addWidget(b, row++, 1);
    }
    // The last row stretches, keeping the buttons at the top.
    listGrid->setRowStretch(5, 1);
    ckSelectPlayer = new QCheckBox("Select player when starting Veltora", players);
    auto* playersLayout = new QVBoxLayout(players);
    playersLayout->addWidget(gbCurrentPlayer);
    playersLayout->addWidget(gbPlayerList);
    playersLayout->addWidget(ckSelectPlayer);
    PageControl1->addTab(players, "Players");

    // Level
    auto* level = new QWidget;
    lbWarning = new QLabel("The level cannot be changed now, because a game is in progress. Press OK and then F2 to "
                           "start a new game. The current game will be aborted.",
                           level);
    lbWarning->setWordWrap(true);
    QPalette warning = lbWarning->palette();
    warning.setColor(QPalette::WindowText, Qt::red);
    lbWarning->setPalette(warning);
    rgLevel = new TRadioGroup("Computer &Level", {"&Beginner", "&Advanced", "&Expert"}, 1, level);
    gbAggression = new QGroupBox("&Aggressiveness", level);
    // Aggressiveness as a percentage in steps of 10.
    tbAggressive = NewSlider(100, 10, gbAggression);
    lbAgressive = new QLabel("0", gbAggression);
    lbAgressive->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* aggression = new QGridLayout(gbAggression);
    aggression->addLayout(SliderRow(tbAggressive, "Low", "High", gbAggression), 0, 0, 2, 1);
    aggression->addWidget(lbAgressive, 0, 1);
    aggression->addWidget(new QLabel("%", gbAggression), 0, 2);
    aggression->setColumnStretch(0, 1);
    auto* levelLayout = new QVBoxLayout(level);
    levelLayout->addWidget(lbWarning);
    levelLayout->addWidget(rgLevel);
    levelLayout->addWidget(gbAggression);
    levelLayout->addStretch();
    PageControl1->addTab(level, "Level");

    // General
    auto* general = new QWidget;
    rgDiscard = new TRadioGroup("D&iscarding", {"&One Right Click", "&Two Right Clicks"}, 2, general);
    gbDelay = new QGroupBox("Computer &Melding", general);
    tbDelay = NewSlider(10, 1, gbDelay);
    (new QVBoxLayout(gbDelay))->addLayout(SliderRow(tbDelay, "Slow", "Fast", gbDelay));
    gbCardMove = new QGroupBox("&Card Animation", general);
    ckCardMoves = new QCheckBox("&No Animation", gbCardMove);
    tbCardMoves = NewSlider(10, 1, gbCardMove);
    auto* cardMove = new QVBoxLayout(gbCardMove);
    cardMove->addWidget(ckCardMoves);
    cardMove->addLayout(SliderRow(tbCardMoves, "Slow", "Fast", gbCardMove));
    ckSaveExit = new QCheckBox("&AutoSave on Exit and AutoLoad on Start", general);
    auto* generalLayout = new QVBoxLayout(general);
    generalLayout->addWidget(rgDiscard);
    generalLayout->addWidget(gbDelay);
    generalLayout->addWidget(gbCardMove);
    generalLayout->addWidget(ckSaveExit);
    generalLayout->addStretch();
    PageControl1->addTab(general, "General");

    bnOk = new QPushButton("OK", this);
    bnOk->setDefault(true);
    bnCancel = new QPushButton("Cancel", this);
    bnApply = new QPushButton("&Apply", this);
    bnApply->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bnOk);
    buttons->addWidget(bnCancel);
    buttons->addWidget(bnApply);
    auto* main = new QVBoxLayout(this);
    main->addWidget(PageControl1);
    main->addLayout(buttons);
    main->setSizeConstraint(QLayout::SetFixedSize);

    // Several controls share their group's context, so help on a slider opens the same topic as
    // its group.
    const std::pair<QWidget*, int> contexts[] = {
        {bnOk, 1019},           {bnCancel, 1020},         {bnApply, 1021},        {gbBackground, 1024},
        {bnChange, 1025},       {gbWindowSize, 1026},     {ckShowStatusbar, 1027}, {ckShowWhoseTurn, 1028},
        {ckShowHighscores, 1042}, {gbCurrentPlayer, 1029}, {gbPlayerList, 1030},  {bnPlayerNew, 1031},
        {bnPlayerRename, 1032}, {bnPlayerDelete, 1033},   {bnResetStats, 1034},   {bnSetCurrent, 1035},
        {rgLevel, 1036},        {gbAggression, 1037},     {tbAggressive, 1037},   {rgDiscard, 1038},
        {gbDelay, 1039},        {tbDelay, 1039},          {gbCardMove, 1040},     {tbCardMoves, 1040},
        {ckCardMoves, 1040},    {ckSaveExit, 1041},
    };
    for (const auto& [control, context] : contexts)
        UseHelpContext(control, context);

    // The text passed in is the box's initial value and is replaced only when the user presses OK;
    // the result says whether OK was pressed.
    AskText = [this](const QString& caption, const QString& prompt, QString& text) {
        bool ok = false;
        const QString typed = QInputDialog::getText(this, caption, prompt, QLineEdit::Normal, text, &ok);
        if (ok)
            text = typed;
        return ok;
    };
    // Only Yes counts as confirmation.
    Confirm = [](const QString& question) { return AskYesNo(question) == idYes; };
    Warn = [this](const QString& text) { WarnBox(this, text); };
    ChooseColor = [this](QColor& color) { return ChooseColorDialog(color, this); };

    // An out-of-range page is clamped: with four tabs, 7 gives 3 and -1 gives 0.
    PageControl1->setCurrentIndex(qBound(0, customizePage, PageControl1->count() - 1));
    LastPage = PageControl1->currentIndex();
    // Must run before the connections below: setValue on a slider emits valueChanged, which would
    // enable Apply at once.
    FormActivate();

    // Signals only after the controls hold the window's options.
    const QRadioButton* const sizeButtons[] = {rb640, rb800, rb1024, rb1280};
    // Index i (0 to 3) stands for 640, 800, 1024 and 1280 in button order.
    for (int i = 0; i < 4; ++i)
        connect(sizeButtons[i], &QRadioButton::clicked, this, [this, i] {
            ChosenClass_ = i;
            OptionChange();
        });
    for (QCheckBox* c : {ckShowStatusbar, ckShowWhoseTurn, ckShowHighscores, ckSaveExit})
        connect(c, &QCheckBox::clicked, this, [this] { OptionChange(); });
    connect(rgDiscard, &TRadioGroup::Click, this, [this] { OptionChange(); });
    // valueChanged fires on setValue as well, so ckCardMovesClick resetting the speed also counts
    // as a change.
    connect(tbDelay, &QSlider::valueChanged, this, [this] { OptionChange(); });
    connect(tbCardMoves, &QSlider::valueChanged, this, [this] { OptionChange(); });
    connect(bnChange, &QPushButton::clicked, this, [this] { bnBackgroundClick(); });
    connect(rgLevel, &TRadioGroup::Click, this, [this] { rgLevelClick(); });
    connect(tbAggressive, &QSlider::valueChanged, this, [this] { tbAggressiveChange(); });
    connect(ckCardMoves, &QCheckBox::clicked, this, [this] { ckCardMovesClick(); });
    connect(bnPlayerNew, &QPushButton::clicked, this, [this] { bnPlayerNewClick(); });
    connect(bnPlayerRename, &QPushButton::clicked, this, [this] { bnPlayerRenameClick(); });
    connect(bnPlayerDelete, &QPushButton::clicked, this, [this] { bnPlayerDeleteClick(); });
    // Row -1 (after clearing or deleting) is not a click.
    connect(lbPlayers, &QListWidget::currentRowChanged, this, [this](int r) {
        if (r >= 0)
            lbPlayersClick();
    });
    // A click on the name already selected changes no row.
    connect(lbPlayers, &QListWidget::itemClicked, this, [this] { lbPlayersClick(); });
    connect(bnSetCurrent, &QPushButton::clicked, this, [this] { bnSetCurrentClick(); });
    connect(bnResetStats, &QPushButton::clicked, this, [this] { bnResetStatsClick(); });
    connect(bnOk, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    // OK gives 1 and Cancel 2; closing by Escape or the title bar rejects with 0.
    connect(bnCancel, &QPushButton::clicked, this, [this] { done(2); });
    connect(bnApply, &QPushButton::clicked, this, [this] { bnApplyClick(); });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int i) { LastPage = i; });
}

TfmCustomize::~TfmCustomize() = default;

// The controls are loaded once, when the dialog is made: returning from the input box
// or the colour chooser must not undo the edits made so far.
void TfmCustomize::FormActivate()
{
    // A screen class outside 0..3 is clamped before use.
    ChosenClass_ = qBound(0, Window_.ScreenClass, 3);
    SetMaxScreenClass(Situation_.MaxScreenClass);

    SetBackground(ColorFromRef(Window_.Color));

    // The working copy starts with each row pointing at the window's entry of the same index.
    Copy_ = Window_.Players;
    Origins_.clear();
    {
        // Blocked so clearing and filling do not report row changes to lbPlayersClick.
        const QSignalBlocker block(lbPlayers);
        lbPlayers->clear();
        for (std::size_t i = 0; i < Copy_.size(); ++i) {
            Origins_.push_back(static_cast<int>(i));
            lbPlayers->addItem(QString::fromStdString(Copy_[i].Name));
        }
    }
    bnPlayerRename->setEnabled(!Copy_.empty());
    bnPlayerDelete->setEnabled(!Copy_.empty());
    const int current = Window_.CurrentPlayer;
    // An out-of-range current player leaves no row selected and shows "Player".
    if (!Copy_.empty() && current >= 0 && current < static_cast<int>(Copy_.size())) {
        lbCurrentPlayer->setText(QString::fromStdString(Copy_[static_cast<std::size_t>(current)].Name));
        SelectPlayer(current);
    } else {
        lbCurrentPlayer->setText("Player");
    }
    ckSelectPlayer->setChecked(Window_.SelectPlayerOnStartup);
    // The start-up choice makes sense only with two or more players.
    ckSelectPlayer->setEnabled(Copy_.size() >= 2);

    rgLevel->SetItemIndex(qBound<int>(clBeginner, Window_.ComputerLevel, clExpert));
    tbAggressive->setValue(Window_.Aggression);
    lbAgressive->setText(QString::number(tbAggressive->value()));

    rgDiscard->SetItemIndex(Window_.MouseOptions == 0 ? 0 : 1);
    // Example: 300 ms gives 10 - 2 = 8; a value off the 150 ms grid is cut down, 200 ms giving 9
    // and so 150 ms when saved; the slider clamps anything beyond 0..10.
    tbDelay->setValue(10 - Window_.MoveDelay / DelayStepMs);

    ckSaveExit->setChecked(Window_.AutoSave);
    ckShowStatusbar->setChecked(Window_.ShowStatusbar);
    // The box means "No Animation", the opposite of CardMovement; with animation off the slider is
    // disabled and its value is not loaded.
    ckCardMoves->setChecked(!Window_.CardMovement);
    tbCardMoves->setEnabled(Window_.CardMovement);
    if (Window_.CardMovement)
        tbCardMoves->setValue(Window_.CardSpeed);

    // The level is fixed during a game and in a network game; the aggressiveness slider only works
    // for a running Expert level outside a game.
    rgLevel->setEnabled(!Situation_.GameInProgress && !Situation_.NetworkGame);
    tbAggressive->setEnabled(Situation_.RunningLevel == clExpert && !Situation_.GameInProgress);
    lbWarning->setVisible(Situation_.GameInProgress);

    ckShowHighscores->setChecked(Window_.ShowHighscores);
    ckShowWhoseTurn->setChecked(Window_.ShowTurns);
    // Loading used setChecked and setValue with no signals connected yet, so nothing counts as
    // changed.
    bnApply->setEnabled(false);
}

void TfmCustomize::SetMaxScreenClass(int maxScreenClass)
{
    // Stored clamped to 0..3; sizes above it are disabled.
    Situation_.MaxScreenClass = qBound(0, maxScreenClass, 3);
    QRadioButton* const sizes[] = {rb640, rb800, rb1024, rb1280};
    for (int i = 0; i < 4; ++i)
        sizes[i]->setEnabled(i <= Situation_.MaxScreenClass);
    // Only the checked button is capped; ChosenClass_ keeps its value until a size button is
    // clicked. Example: chosen 3, largest 1 checks 800 x 600.
    sizes[qMin(ChosenClass_, Situation_.MaxScreenClass)]->setChecked(true);
}

void TfmCustomize::OptionChange()
{
    bnApply->setEnabled(true);
}

QColor TfmCustomize::BackgroundColor() const
{
    return Background_;
}

void TfmCustomize::SetBackground(const QColor& color)
{
    // Kept in Background_ as well, which SaveOptions writes.
    Background_ = color;
    QPalette p = shBackground->palette();
    p.setColor(QPalette::Window, color);
    shBackground->setPalette(p);
}

void TfmCustomize::bnBackgroundClick()
{
    QColor color = Background_;
    // No chooser, or a cancelled one, leaves colour and Apply as they were.
    if (!ChooseColor || !ChooseColor(color))
        return;
    SetBackground(color);
    bnApply->setEnabled(true);
}

void TfmCustomize::rgLevelClick()
{
    // Index 2 is Expert, the only level with aggressiveness.
    tbAggressive->setEnabled(rgLevel->ItemIndex() == 2);
    bnApply->setEnabled(true);
}

void TfmCustomize::tbAggressiveChange()
{
    lbAgressive->setText(QString::number(tbAggressive->value()));
    bnApply->setEnabled(true);
}

void TfmCustomize::ckCardMovesClick()
{
    // Switching animation on again puts back the window's last applied speed.
    const bool moves = !ckCardMoves->isChecked();
    tbCardMoves->setEnabled(moves);
    if (moves)
        tbCardMoves->setValue(Window_.CardSpeed);
    bnApply->setEnabled(true);
}

// ---------------------------------------------------------------- players

void TfmCustomize::SelectPlayer(int row)
{
    // Selecting from code with signals blocked does not run lbPlayersClick, so Set Current and
    // Reset Stats keep their state.
    const QSignalBlocker block(lbPlayers);
    lbPlayers->setCurrentRow(row);
}

// The selected name becomes the current player.
void TfmCustomize::MakeCurrent()
{
    const QListWidgetItem* item = lbPlayers->currentItem();
    // A current item may exist without being selected; both are needed.
    if (!item || !item->isSelected())
        return;
    // The current player is held as the label's text; SaveOptions finds its index by a
    // case-insensitive name match.
    lbCurrentPlayer->setText(item->text());
    bnApply->setEnabled(true);
}

void TfmCustomize::UpdatePlayerButtons()
{
    // Also run after adding or deleting, since the player count may cross two.
    ckSelectPlayer->setEnabled(Copy_.size() >= 2);
    bnApply->setEnabled(true);
}

bool TfmCustomize::IsValidPlayerName(const QString& name)
{
    // A profile is stored as its name, wins and losses separated by commas.
    if (!name.contains(','))
        return true;
    if (Warn)
        Warn("Please do not use commas in the name.");
    return false;
}

void TfmCustomize::bnPlayerNewClick()
{
    QString name;
    // A cancelled box or a refused name adds nothing.
    if (!AskText || !AskText("New Player", "Enter the name of the new player:", name) || !IsValidPlayerName(name))
        return;
    {
        const QSignalBlocker block(lbPlayers);
        lbPlayers->addItem(name);
    }
    // A new name gets default statistics and origin -1: it has no entry in the window's list.
    Copy_.push_back({name.toStdString(), {}});
    Origins_.push_back(-1);
    for (QPushButton* b : {bnPlayerRename, bnPlayerDelete, bnResetStats, bnSetCurrent})
        b->setEnabled(true);
    // The first name in an empty list becomes the current player by itself.
    if (Copy_.size() == 1) {
        SelectPlayer(0);
        MakeCurrent();
    }
    UpdatePlayerButtons();
}

void TfmCustomize::bnPlayerRenameClick()
{
    QListWidgetItem* item = lbPlayers->currentItem();
    const int row = lbPlayers->currentRow();
    // The row check keeps the Copy_ index valid.
    if (!item || !item->isSelected() || row < 0 || row >= static_cast<int>(Copy_.size()))
        return;
    QString name = item->text();
    if (!AskText || !AskText("Rename Player", "Enter the new name of the player:", name) || !IsValidPlayerName(name))
        return;
    Copy_[static_cast<std::size_t>(row)].Name = name.toStdString();
    item->setText(name);
    // MakeCurrent takes the selected name, so the renamed player also becomes the current one.
    MakeCurrent();
}

void TfmCustomize::bnPlayerDeleteClick()
{
    const QListWidgetItem* item = lbPlayers->currentItem();
    const int row = lbPlayers->currentRow();
    if (!item || !item->isSelected() || row < 0 || row >= static_cast<int>(Copy_.size()))
        return;
    if (!Confirm || !Confirm("Do you want to delete the player " + item->text() + "?"))
        return;
    // Copy_, Origins_ and the list rows are erased at the same index to stay parallel.
    Copy_.erase(Copy_.begin() + row);
    Origins_.erase(Origins_.begin() + row);
    {
        const QSignalBlocker block(lbPlayers);
        delete lbPlayers->takeItem(row);
        // Clears the selection under the blocker; if names remain, row 0 is then selected and made
        // current.
        lbPlayers->setCurrentRow(-1);
    }
    bnSetCurrent->setEnabled(false);
    if (!Copy_.empty()) {
        SelectPlayer(0);
        MakeCurrent();
    } else {
        lbCurrentPlayer->setText("Player");
        for (QPushButton* b : {bnPlayerDelete, bnPlayerRename, bnResetStats, bnSetCurrent})
            b->setEnabled(false);
    }
    UpdatePlayerButtons();
}

void TfmCustomize::lbPlayersClick()
{
    // Enabled only by a user's click, since rows selected from code are blocked.
    bnSetCurrent->setEnabled(true);
    bnResetStats->setEnabled(true);
}

void TfmCustomize::bnSetCurrentClick()
{
    MakeCurrent();
}

void TfmCustomize::bnResetStatsClick()
{
    const QListWidgetItem* item = lbPlayers->currentItem();
    if (!item || !item->isSelected())
        return;
    const QString name = item->text();
    int found = -1;
    // Searched in the window's list, not the copy, by case-insensitive name; the first match wins.
    // A name renamed here is not found under its new name.
    for (std::size_t i = 0; i < Window_.Players.size() && found < 0; ++i)
        if (QString::fromStdString(Window_.Players[i].Name).compare(name, Qt::CaseInsensitive) == 0)
            found = static_cast<int>(i);
    // A name added here and not applied yet has no statistics to reset.
    if (found < 0)
        return;
    if (!Confirm || !Confirm("Do you want to reset the win ratio statistics for player " + name + "?"))
        return;
    // The window's profile is reset now, without waiting for OK or Apply.
    Window_.Players[static_cast<std::size_t>(found)].Ratio = TWinRatio{};
    // The copies made of that profile share its statistics.
    for (std::size_t i = 0; i < Copy_.size(); ++i)
        if (Origins_[i] == found)
            Copy_[i].Ratio = TWinRatio{};
    // Kept at once, like the reset of the Win Ratio window: the profiles as the window
    // holds them, without the edits of this dialog.
    SaveProfiles(Window_.Players, Window_.CurrentPlayer);
    bnApply->setEnabled(true);
}

// ---------------------------------------------------------------- OK and Apply

void TfmCustomize::SaveProfiles(const std::vector<TPlayerProfile>& players, std::int32_t currentPlayer)
{
    // With no store nothing is written.
    if (!Store_)
        return;
    TStoreBatch batch;
    // The names key is cleared first, so the stored list is exactly the one written next.
    batch.DeleteKey(PlayerNamesKey);
    ::SavePlayerStats(batch, players, currentPlayer);
    try {
        // The batch goes to the store in one call; a refusal is shown as the store's message.
        batch.Apply(*Store_);
    } catch (const ERegistryException& e) {
        if (Warn)
            Warn(QString::fromLocal8Bit(e.what()));
    }
}

void TfmCustomize::SaveOptions()
{
    TCustomizeOptions& w = Window_;
    TStoreBatch batch;
    w.Color = RefFromColor(Background_);
    batch.Write("Settings\\Background Color", static_cast<std::int32_t>(w.Color));
    w.ScreenClass = ChosenClass_;
    // In a network game the level is neither taken from the control nor written.
    if (!Situation_.NetworkGame) {
        w.ComputerLevel = static_cast<TComputerLevel>(qBound<int>(clBeginner, rgLevel->ItemIndex(), clExpert));
        batch.Write("Settings\\Level", LevelNames[w.ComputerLevel]);
    }
    w.Aggression = tbAggressive->value();
    batch.Write("Settings\\Aggression", std::int32_t{w.Aggression});
    w.MouseOptions = rgDiscard->ItemIndex() == 1 ? 1 : 0;
    // Stored as words, not as the index.
    batch.Write("Settings\\Mouse Options", w.MouseOptions == 0 ? "Single Right Click" : "Double Right Click");
    // Example: slider 8 gives (10 - 8) x 150 = 300 ms.
    w.MoveDelay = (10 - tbDelay->value()) * DelayStepMs;
    batch.Write("Settings\\Delay", std::int32_t{w.MoveDelay});
    w.AutoSave = ckSaveExit->isChecked();
    batch.Write("Settings\\AutoSave", w.AutoSave);
    w.ShowStatusbar = ckShowStatusbar->isChecked();
    batch.Write("Settings\\Show Statusbar", w.ShowStatusbar);

    w.Players = Copy_;
    // Stays -1 when no name matches the label, e.g. "Player" with an empty list.
    w.CurrentPlayer = -1;
    for (std::size_t i = 0; i < Copy_.size() && w.CurrentPlayer < 0; ++i)
        if (QString::fromStdString(Copy_[i].Name).compare(lbCurrentPlayer->text(), Qt::CaseInsensitive) == 0)
            w.CurrentPlayer = static_cast<std::int32_t>(i);
    // From now on each entry is the window's entry of the same index.
    for (std::size_t i = 0; i < Origins_.size(); ++i)
        Origins_[i] = static_cast<int>(i);
    batch.DeleteKey(PlayerNamesKey);
    ::SavePlayerStats(batch, w.Players, w.CurrentPlayer);

    w.CardMovement = !ckCardMoves->isChecked();
    batch.Write("Settings\\Card Movement", w.CardMovement);
    // Without animation the slider is off: the speed stays for when it is switched on again.
    if (w.CardMovement)
        w.CardSpeed = tbCardMoves->value();
    batch.Write("Settings\\Card Speed", std::int32_t{w.CardSpeed});
    w.ShowHighscores = ckShowHighscores->isChecked();
    w.ShowTurns = ckShowWhoseTurn->isChecked();
    w.SelectPlayerOnStartup = ckSelectPlayer->isChecked();
    batch.Write("Settings\\Show Highscores", w.ShowHighscores);
    batch.Write("Settings\\Show Turns", w.ShowTurns);
    batch.Write("Settings\\Select Player on startup", w.SelectPlayerOnStartup);

    // Without a store the options hold only for this run.
    if (Store_) {
        try {
            batch.Apply(*Store_);
        } catch (const ERegistryException& e) {
            // The options hold for this run; the store said why it kept nothing.
            if (Warn)
                Warn(QString::fromLocal8Bit(e.what()));
        }
    }
    // Turning AutoSave off removes an existing autosave file.
    if (!w.AutoSave && !Situation_.AutosaveFile.isEmpty() && QFile::exists(Situation_.AutosaveFile))
        QFile::remove(Situation_.AutosaveFile);  // a failure is left alone
}

void TfmCustomize::OKBtnClick()
{
    SaveOptions();
    // Saved before closing, so the caller sees the new options with result 1.
    done(1);
}

void TfmCustomize::bnApplyClick()
{
    SaveOptions();
    // Relayout, when set, lets the window take the new options; the dialog stays open and comes
    // back to the front with Apply off until the next change.
    if (Relayout)
        Relayout();
    bnApply->setEnabled(false);
    raise();
    activateWindow();
}
