/*
 * Lets the user set the back of each of two decks while working on its own copy in Backs. The
 * constructor loads both settings from the store; the radio groups and the Change button edit the
 * copy of the deck picked in rgDeck, and DrawPreview repaints after every edit. Nothing is stored
 * until OK or Apply run WriteBacks. Only Apply also hands both backs to ApplyBacks and keeps the
 * dialog open, so edits enable its button and applying or a new showing disables it again.
 */
#include "dialogs/deck_dialog.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "support/general_helpers.h"
#include "dialogs/help_contexts.h"
#include "dialogs/pattern_dialog.h"
#include "storage/registry_veltora.h"

namespace {
// The size of one card back in pixels: the built-in patterns are drawn at this size and the
// preview label is fixed to it.
constexpr int BackWidth = 53;
constexpr int BackHeight = 81;
} // namespace

TfmDeck::TfmDeck(TRegistryVeltora& store, QWidget* parent) : QDialog(parent), Store_(store)
{
    setWindowTitle("Select Card Back");
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    // Each pattern index from 0 to PatternCount-1 gets one pixmap, drawn at the screen's pixel
    // ratio, so ilBacks[Pattern] is that pattern's image.
    for (int i = 0; i < PatternCount; ++i)
        ilBacks << DrawPatternBack(i, BackWidth, BackHeight, devicePixelRatioF());
    for (int d = 0; d < 2; ++d) {
        const std::string n = std::to_string(d);
        TCardbackSetting& b = Backs[d];
        // Stored integers are cast to the field's width, so a stored -1 becomes 255 as a Type and
        // is then reset by the check below.
        b.Type = static_cast<std::uint8_t>(store.ReadInteger("Cardback\\Type" + n, 0));
        b.Color = static_cast<std::uint32_t>(store.ReadInteger("Cardback\\Color" + n, 128));
        b.Pattern = static_cast<std::uint8_t>(store.ReadInteger("Cardback\\Pattern" + n, 1));
        b.Filename = QString::fromStdString(store.ReadString("Cardback\\Filename" + n, ""));
        // The clamps keep Type a valid button id of rgCardbackType and Pattern a valid index of
        // ilBacks; the constructor and rgDeckClick call button(Type) without a null check.
        if (b.Type > 2)
            b.Type = 0;
        if (b.Pattern >= PatternCount)
            b.Pattern = 0;
    }

    auto* deckGroup = new QGroupBox("Select Deck", this);
    auto* deckLayout = new QVBoxLayout(deckGroup);
    rgDeck = new QButtonGroup(this);
    for (int d = 0; d < 2; ++d) {
        auto* rb = new QRadioButton(d == 0 ? "Deck One" : "Deck Two", deckGroup);
        rgDeck->addButton(rb, d);
        deckLayout->addWidget(rb);
    }
    UseHelpContext(deckGroup, 1084);

    auto* previewGroup = new QGroupBox("Current Cardback", this);
    auto* previewLayout = new QVBoxLayout(previewGroup);
    imCardback = new QLabel(previewGroup);
    imCardback->setFixedSize(BackWidth, BackHeight);
    previewLayout->addWidget(imCardback, 0, Qt::AlignCenter);
    UseHelpContext(previewGroup, 1018);

    auto* typeGroup = new QGroupBox("Cardback Type", this);
    auto* typeLayout = new QVBoxLayout(typeGroup);
    rgCardbackType = new QButtonGroup(this);
    const char* types[3] = {"&Solid Color", "S&tandard Pattern", "C&ustom Pattern"};
    for (int t = 0; t < 3; ++t) {
        auto* rb = new QRadioButton(types[t], typeGroup);
        rgCardbackType->addButton(rb, t);
        typeLayout->addWidget(rb);
    }
    UseHelpContext(typeGroup, 1022);

    bnChange = new QPushButton("&Change...", this);
    bnOK = new QPushButton("OK", this);
    bnCancel = new QPushButton("Cancel", this);
    bnApply = new QPushButton("&Apply", this);
    bnOK->setDefault(true);
    bnApply->setEnabled(false);
    UseHelpContext(bnChange, 1023);
    UseHelpContext(bnOK, 1019);
    UseHelpContext(bnCancel, 1020);
    UseHelpContext(bnApply, 1021);

    auto* left = new QVBoxLayout;
    left->addWidget(deckGroup);
    left->addWidget(typeGroup);
    auto* right = new QVBoxLayout;
    right->addWidget(previewGroup);
    right->addWidget(bnChange);
    right->addStretch();
    auto* top = new QHBoxLayout;
    top->addLayout(left);
    top->addLayout(right);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bnOK);
    buttons->addWidget(bnCancel);
    buttons->addWidget(bnApply);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Default choosers; tests can assign other functions after construction, because bnChangeClick
    // calls these members afresh each time.
    ChooseColor = [this](QColor& color) { return ChooseColorDialog(color, this); };
    ChoosePattern = [this](int& pattern) {
        TfmPattern chooser(ilBacks, this);
        chooser.Selected = pattern;
        if (chooser.exec() != QDialog::Accepted)
            return false;
        pattern = chooser.Selected;
        return true;
    };
    ChoosePicture = [this] {
        return QFileDialog::getOpenFileName(this, "Open", QString(),
                                            "Bitmaps (*.bmp);;Pictures (*.bmp *.png *.jpg *.jpeg *.gif)");
    };

    connect(rgDeck, &QButtonGroup::idClicked, this, &TfmDeck::rgDeckClick);
    connect(rgCardbackType, &QButtonGroup::idClicked, this, &TfmDeck::rgCardbackTypeClick);
    connect(bnChange, &QPushButton::clicked, this, &TfmDeck::bnChangeClick);
    connect(bnOK, &QPushButton::clicked, this, &TfmDeck::bnOKClick);
    connect(bnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(bnApply, &QPushButton::clicked, this, &TfmDeck::bnApplyClick);

    // The dialog opens on the first deck, with that deck's type selected and its preview drawn.
    EditedDeck = 0;
    rgDeck->button(0)->setChecked(true);
    rgCardbackType->button(Backs[0].Type)->setChecked(true);
    DrawPreview();
    if (parent)
        adjustSize();
}

void TfmDeck::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    CentreOnOwner(this);
    // Apply starts disabled on every showing. Backs is not reread from the store here, so it keeps
    // whatever the copy held before.
    bnApply->setEnabled(false);
    DrawPreview();
}

void TfmDeck::rgDeckClick(int deck)
{
    // Any id other than 1 selects deck 0. Switching decks only changes which copy is edited, but
    // it still enables Apply.
    EditedDeck = deck == 1 ? 1 : 0;
    rgCardbackType->button(Backs[EditedDeck].Type)->setChecked(true);
    bnApply->setEnabled(true);
    DrawPreview();
}

void TfmDeck::rgCardbackTypeClick(int type)
{
    // qBound keeps the type in 0..2; for example, an id of 5 becomes 2, the picture type.
    Backs[EditedDeck].Type = static_cast<std::uint8_t>(qBound(0, type, 2));
    bnApply->setEnabled(true);
    DrawPreview();
}

void TfmDeck::bnChangeClick()
{
    TCardbackSetting& b = Backs[EditedDeck];
    // Change edits only the field the current type uses, and the deck's other two fields are kept,
    // so switching the type back restores them.
    switch (b.Type) {
    case 0: {
        // The colour is held as a colour reference; it is converted to a QColor for the chooser
        // and converted back only when the user confirms.
        QColor color = ColorFromRef(b.Color);
        if (ChooseColor(color))
            b.Color = RefFromColor(color);
        break;
    }
    case 1: {
        int pattern = b.Pattern;
        if (ChoosePattern(pattern))
            b.Pattern = static_cast<std::uint8_t>(qBound(0, pattern, PatternCount - 1));
        break;
    }
    default: {
        const QString file = ChoosePicture();
        // Only a file that loads as a picture is taken.
        if (!file.isEmpty() && !QPixmap(file).isNull())
            b.Filename = file;
        break;
    }
    }
    // Apply is enabled even when the chooser was cancelled.
    bnApply->setEnabled(true);
    DrawPreview();
}

void TfmDeck::DrawPreview()
{
    const TCardbackSetting& b = Backs[EditedDeck];
    switch (b.Type) {
    case 0: {
        // The solid back is a rounded outline on the button colour. The half-pixel offset puts the
        // one-pixel antialiased border on pixel centres, so it stays sharp inside the pixmap.
        QPixmap pm(BackWidth, BackHeight);
        pm.fill(palette().color(QPalette::Button));
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::black);
        p.setBrush(ColorFromRef(b.Color));
        p.drawRoundedRect(QRectF(0.5, 0.5, BackWidth - 1, BackHeight - 1), 3, 3);
        p.end();
        imCardback->setScaledContents(false);
        imCardback->setPixmap(pm);
        break;
    }
    case 1:
        imCardback->setScaledContents(false);
        // value() yields a null pixmap for an index outside ilBacks, which clears the label.
        imCardback->setPixmap(ilBacks.value(b.Pattern));
        break;
    default: {
        // A file that does not load leaves the previous picture.
        const QPixmap pm(b.Filename);
        if (!pm.isNull()) {
            // Only pictures are scaled to the label's fixed size; the other backs are already
            // drawn at that size.
            imCardback->setScaledContents(true);
            imCardback->setPixmap(pm);
        }
        break;
    }
    }
}

void TfmDeck::WriteBacks()
{
    for (int d = 0; d < 2; ++d) {
        const std::string n = std::to_string(d);
        const TCardbackSetting& b = Backs[d];
        // The type is written for both decks, but only the field that type uses; the other fields
        // keep their stored values, just as bnChangeClick keeps them in Backs.
        Store_.WriteValue("Cardback\\Type" + n, TSettingValue(static_cast<std::int32_t>(b.Type)));
        if (b.Type == 0)
            Store_.WriteValue("Cardback\\Color" + n, TSettingValue(static_cast<std::int32_t>(b.Color)));
        else if (b.Type == 1)
            Store_.WriteValue("Cardback\\Pattern" + n, TSettingValue(static_cast<std::int32_t>(b.Pattern)));
        else
            Store_.WriteValue("Cardback\\Filename" + n, TSettingValue(b.Filename.toStdString()));
    }
}

void TfmDeck::bnOKClick()
{
    // OK stores the backs but does not call ApplyBacks.
    WriteBacks();
    accept();
}

void TfmDeck::bnApplyClick()
{
    WriteBacks();
    // ApplyBacks is optional; without it, Apply only stores the settings.
    if (ApplyBacks)
        ApplyBacks(Backs);
    bnApply->setEnabled(false);
    // After the main window has applied the backs, the dialog is brought back to the front and
    // given focus.
    raise();
    activateWindow();
}
