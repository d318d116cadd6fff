/*
 * Edits the sounds of each event and the music settings of a TSoundPlayer on two tabs. Choosing an
 * event lists its files from Player_.SoundEvents, and Add, Remove and Default change that table in
 * place, so those edits take effect at once and Cancel does not undo them. The switches and music
 * fields stay in the controls until OK writes them, with the event table, to the store;
 * ApplySettings copies them into the player. File and folder choosers and the error box go through
 * replaceable function members.
 */
#include "dialogs/sound_dialog.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "support/general_helpers.h"
#include "support/plain_text.h"
#include "dialogs/help_contexts.h"
#include "sound/sound_player.h"
#include "storage/registry_enhanced.h"

TfmSound::TfmSound(TSoundPlayer& player, TRegistryEnhanced& store, QWidget* parent)
    : QDialog(parent), Player_(player), Store_(store)
{
    setWindowTitle("Veltora Sound");
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    Pages = new QTabWidget(this);

    // Page "Sound".
    auto* soundPage = new QWidget;
    cbSoundEnabled = new QCheckBox("&Sound Enabled", soundPage);
    auto* eventsGroup = new QGroupBox("Veltora &Events", soundPage);
    lbEvents = new QListWidget(eventsGroup);
    for (const char* name : SoundEventNames)
        lbEvents->addItem(name);
    // Narrow enough for the smallest screen: the event names set the list's
    // width, and the file list scrolls sideways for long paths.
    lbEvents->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    lbEvents->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    (new QVBoxLayout(eventsGroup))->addWidget(lbEvents);
    auto* filesGroup = new QGroupBox("&Associated Sounds", soundPage);
    lbAssociated = new QListWidget(filesGroup);
    // The filter lets the Insert and Delete keys act on the file list.
    lbAssociated->installEventFilter(this);
    bnPlay = new QPushButton("&Play", filesGroup);
    bnAdd = new QPushButton("&Add...", filesGroup);
    bnRemove = new QPushButton("&Remove", filesGroup);
    bnDefault = new QPushButton("&Default", filesGroup);
    lbAssociated->setFixedWidth(230);
    auto* filesLayout = new QGridLayout(filesGroup);
    filesLayout->addWidget(lbAssociated, 0, 0, 1, 2);
    filesLayout->addWidget(bnPlay, 1, 0);
    filesLayout->addWidget(bnAdd, 1, 1);
    filesLayout->addWidget(bnRemove, 2, 0);
    filesLayout->addWidget(bnDefault, 2, 1);
    auto* soundLayout = new QGridLayout(soundPage);
    soundLayout->addWidget(cbSoundEnabled, 0, 0, 1, 2);
    soundLayout->addWidget(eventsGroup, 1, 0);
    soundLayout->addWidget(filesGroup, 1, 1);
    Pages->addTab(soundPage, "Sound");

    // Page "Music".
    auto* musicPage = new QWidget;
    cbMusicEnabled = new QCheckBox("&Music Enabled", musicPage);
    auto* typeGroup = new QGroupBox("Music &Type", musicPage);
    rbSingleFile = new QRadioButton("&Single Music File", typeGroup);
    edMusicFile = new QLineEdit(typeGroup);
    bnMusicFile = new QPushButton("...", typeGroup);
    rbJukebox = new QRadioButton("&Jukebox Folder", typeGroup);
    edJukeboxDir = new QLineEdit(typeGroup);
    bnJukeboxDir = new QPushButton("...", typeGroup);
    bnMusicFile->setFixedWidth(30);
    bnJukeboxDir->setFixedWidth(30);
    auto* typeLayout = new QGridLayout(typeGroup);
    typeLayout->addWidget(rbSingleFile, 0, 0, 1, 2);
    typeLayout->addWidget(edMusicFile, 1, 0);
    typeLayout->addWidget(bnMusicFile, 1, 1);
    typeLayout->addWidget(rbJukebox, 2, 0, 1, 2);
    typeLayout->addWidget(edJukeboxDir, 3, 0);
    typeLayout->addWidget(bnJukeboxDir, 3, 1);
    auto* musicLayout = new QVBoxLayout(musicPage);
    musicLayout->addWidget(cbMusicEnabled);
    musicLayout->addWidget(typeGroup);
    musicLayout->addStretch();
    Pages->addTab(musicPage, "Music");

    bnOK = new QPushButton("OK", this);
    bnCancel = new QPushButton("Cancel", this);
    bnOK->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bnOK);
    buttons->addWidget(bnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Pages);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    UseHelpContext(bnOK, 1019);
    UseHelpContext(bnCancel, 1020);
    UseHelpContext(cbSoundEnabled, 1063);
    UseHelpContext(eventsGroup, 1064);
    UseHelpContext(lbEvents, 1064);
    UseHelpContext(filesGroup, 1065);
    UseHelpContext(lbAssociated, 1065);
    UseHelpContext(bnPlay, 1066);
    UseHelpContext(bnAdd, 1067);
    UseHelpContext(bnRemove, 1068);
    UseHelpContext(bnDefault, 1069);
    UseHelpContext(cbMusicEnabled, 1070);
    for (QWidget* w : std::initializer_list<QWidget*>{typeGroup, rbSingleFile, edMusicFile, bnMusicFile, rbJukebox,
                                                      edJukeboxDir, bnJukeboxDir})
        UseHelpContext(w, 1071);

    // The defaults open the platform file dialog and the folder browser with this dialog as
    // parent.
    OpenFile = [this](const QString& title, const QString& filter, const QString& start) {
        return QFileDialog::getOpenFileName(this, title, start, filter);
    };
    ChooseFolder = [this](const QString& title, const QString& start) {
        QString folder;
        BrowseForFolder(title, folder, start, this);
        return folder;
    };
    ShowError = [this](const QString& text) { ErrorBox(this, text); };

    connect(lbEvents, &QListWidget::currentRowChanged, this, &TfmSound::lbEventsClick);
    connect(lbAssociated, &QListWidget::currentRowChanged, this, &TfmSound::UpdateButtons);
    connect(bnPlay, &QPushButton::clicked, this, &TfmSound::bnPlayClick);
    connect(bnAdd, &QPushButton::clicked, this, &TfmSound::bnAddClick);
    connect(bnRemove, &QPushButton::clicked, this, &TfmSound::bnRemoveClick);
    connect(bnDefault, &QPushButton::clicked, this, &TfmSound::bnDefaultClick);
    connect(bnMusicFile, &QPushButton::clicked, this, &TfmSound::bnMusicFileClick);
    connect(bnJukeboxDir, &QPushButton::clicked, this, &TfmSound::bnJukeboxDirClick);
    connect(bnOK, &QPushButton::clicked, this, &TfmSound::bnOKClick);
    connect(bnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Opening: the window's settings.
    cbSoundEnabled->setChecked(Player_.SoundOn);
    cbMusicEnabled->setChecked(Player_.MusicOn);
    edMusicFile->setText(Player_.MusicFile);
    edJukeboxDir->setText(Player_.MusicFolder);
    (Player_.MusicType == 0 ? rbSingleFile : rbJukebox)->setChecked(true);
    // The row signal is connected above, so this runs lbEventsClick and lists the first event's
    // files.
    lbEvents->setCurrentRow(0);
}

void TfmSound::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    CentreOnOwner(this);
}

int TfmSound::Event() const
{
    // With no current event row (-1) the first event is used, so the index into SoundEvents stays
    // between 0 and SoundEventCount - 1.
    return qBound(0, lbEvents->currentRow(), SoundEventCount - 1);
}

void TfmSound::ListFiles()
{
    const TSoundEvent& e = Player_.SoundEvents[static_cast<std::size_t>(Event())];
    lbAssociated->clear();
    // Only the first Count slots of Files are in use.
    for (int i = 0; i < e.Count; ++i)
        lbAssociated->addItem(e.Files[static_cast<std::size_t>(i)]);
}

void TfmSound::UpdateButtons()
{
    const bool selected = lbAssociated->currentRow() >= 0;
    bnPlay->setEnabled(selected);
    bnRemove->setEnabled(selected);
    // Add is available only while the event has fewer than MaxEventFiles files; Play and Remove
    // need a selected file.
    bnAdd->setEnabled(Player_.SoundEvents[static_cast<std::size_t>(Event())].Count < MaxEventFiles);
}

void TfmSound::lbEventsClick()
{
    ListFiles();
    // Selects the first file, or none when the event has no files.
    lbAssociated->setCurrentRow(lbAssociated->count() > 0 ? 0 : -1);
    UpdateButtons();
}

void TfmSound::bnAddClick()
{
    TSoundEvent& e = Player_.SoundEvents[static_cast<std::size_t>(Event())];
    // Checked here as well, since the public method can be called while the list is full.
    if (e.Count >= MaxEventFiles)
        return;
    const QString file = OpenFile("Select Sound File", "Sound Files (*.wav);;All Files (*)", QString());
    // A cancelled chooser, or a path that is not an existing file such as a folder, adds nothing.
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;
    // Stored as an absolute path in the next free slot; the new last row is then selected.
    e.Files[e.Count++] = QFileInfo(file).absoluteFilePath();
    ListFiles();
    lbAssociated->setCurrentRow(e.Count - 1);
    UpdateButtons();
}

void TfmSound::bnRemoveClick()
{
    TSoundEvent& e = Player_.SoundEvents[static_cast<std::size_t>(Event())];
    const int row = lbAssociated->currentRow();
    if (row < 0 || row >= e.Count)
        return;
    // Shifts later files down one slot and clears the freed last one: with three files, removing
    // row 0 moves files 1 and 2 to slots 0 and 1, Count becomes 2, and row 1 is selected. With no
    // files left, row -1 selects nothing.
    for (int i = row; i + 1 < e.Count; ++i)
        e.Files[static_cast<std::size_t>(i)] = e.Files[static_cast<std::size_t>(i + 1)];
    e.Files[static_cast<std::size_t>(--e.Count)].clear();
    ListFiles();
    lbAssociated->setCurrentRow(lbAssociated->count() - 1);
    UpdateButtons();
}

void TfmSound::bnPlayClick()
{
    QListWidgetItem* item = lbAssociated->currentItem();
    if (!item)
        return;
    // The message shows the path as FullPath resolves it, not only the listed name.
    if (!Player_.PlayFile(item->text()))
        ShowError("The sound file cannot be played: " + Player_.FullPath(item->text()));
}

void TfmSound::bnDefaultClick()
{
    // Replaces the whole entry, files and count, with this event's default, then relists and
    // reselects.
    Player_.SoundEvents[static_cast<std::size_t>(Event())] = DefaultSounds()[static_cast<std::size_t>(Event())];
    lbEventsClick();
}

void TfmSound::bnMusicFileClick()
{
    QString start;
    // Starts in the folder of the current music file, resolved through FullPath; with an empty
    // field the chooser gets no start folder.
    if (!edMusicFile->text().isEmpty())
        start = QFileInfo(Player_.FullPath(edMusicFile->text())).absolutePath();
    const QString file = OpenFile("Select Music File", "Music Files (*.mid *.MID);;All Files (*)", start);
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;
    // Kept as chosen: names differing in case are different files here.
    edMusicFile->setText(file);
    // Choosing a file also switches the music type to a single file.
    rbSingleFile->setChecked(true);
}

void TfmSound::bnJukeboxDirClick()
{
    const QString folder = ChooseFolder("Select Jukebox folder", edJukeboxDir->text());
    if (folder.isEmpty())
        return;
    QString f = folder;
    // Trailing slashes are dropped but a lone "/" is kept, so "/music//" becomes "/music";
    // choosing a folder also switches to the jukebox.
    while (f.size() > 1 && f.endsWith('/'))
        f.chop(1);
    edJukeboxDir->setText(f);
    rbJukebox->setChecked(true);
}

bool TfmSound::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == lbAssociated && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        // Each key works only while its button is enabled and is then consumed; other keys and
        // objects go to the base filter.
        if (key == Qt::Key_Insert && bnAdd->isEnabled()) {
            bnAddClick();
            return true;
        }
        if (key == Qt::Key_Delete && bnRemove->isEnabled()) {
            bnRemoveClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void TfmSound::bnOKClick()
{
    // Writes the switches, the music type as 0 for a single file and 1 for the jukebox, the file
    // and the folder, then the whole event table.
    Store_.WriteValue("Settings\\Sound", TSettingValue(cbSoundEnabled->isChecked()));
    Store_.WriteValue("Settings\\Music", TSettingValue(cbMusicEnabled->isChecked()));
    Store_.WriteValue("Settings\\Music Type", TSettingValue(std::int32_t(rbSingleFile->isChecked() ? 0 : 1)));
    Store_.WriteValue("Music\\File", TSettingValue(edMusicFile->text().toStdString()));
    Store_.WriteValue("Music\\Dir", TSettingValue(edJukeboxDir->text().toStdString()));
    // PlayListIndex is set to -1 before the dialog is accepted; the player's switches and music
    // fields are not changed here, ApplySettings does that.
    Player_.PlayListIndex = -1;
    WriteSoundEvents(Store_, Player_.SoundEvents);
    accept();
}

void TfmSound::ApplySettings()
{
    // Copies the controls as they stand, with the same type mapping as bnOKClick.
    Player_.SoundOn = cbSoundEnabled->isChecked();
    Player_.MusicOn = cbMusicEnabled->isChecked();
    Player_.MusicFile = edMusicFile->text();
    Player_.MusicFolder = edJukeboxDir->text();
    Player_.MusicType = rbSingleFile->isChecked() ? 0 : 1;
}
