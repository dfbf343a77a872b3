/*
 * Edits one STZONEOPERATION record on behalf of the zone editor window. The constructor fills the
 * controls from the record; afterwards a typed number, the update button or a scale choice writes
 * the record and then calls the editor's ApplyOperation. The manual scale limits have no controls
 * here, so manual_ carries them between the two directions of SyncOperation. The toggles leave the
 * record alone and only hand a mode number to the editor. The record is held by bare pointer and
 * must outlive the dialog, while the editor sits in a QPointer that is checked before use.
 */
#include "VMKMasterCZoneO.h"

#include "DisplayFormat.h"
#include "FormsIni.h"
#include "IniFile.h"
#include "Keypad.h"
#include "SystemData.h"
#include "VMKMasterCZone.h"

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>

#include <cstring>

QPointer<TCZoneO> CZoneO;

namespace {

STKEYRANGE Range(double min, double max, const char *title, const QString &unit)
{
    STKEYRANGE r;
    // Zeroing first keeps both texts terminated, because the copies below write at most size - 1
    // bytes and cut a longer text.
    std::memset(&r, 0, sizeof r);
    r.Min = min;
    r.Max = max;
    r.decimals = 2;
    std::strncpy(r.title, title, sizeof r.title - 1);
    const QByteArray u = unit.toUtf8();
    std::strncpy(r.unit, u.constData(), sizeof r.unit - 1);
    return r;
}

QString LoadUnitText()
{
    return SystemData ? SystemData->LoadUnit(1) : QStringLiteral("kN");
}

} // namespace

// A comma becomes a point before parsing, so "12,5" and "12.5" both give 12.5. Grouped digits are
// not understood: "1,234.5" turns into "1.234.5" and yields 0.
float ZoneEditNumber(const QString &text)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const float v = t.toFloat(&ok);
    return ok ? v : 0.0f;
}

TCZoneO::TCZoneO(TCZone *zone, STZONEOPERATION *op) : TVmkDialog(zone, QStringLiteral("CZoneO")), zone_(zone), op_(op)
{
    // Closing destroys the dialog, so it has to be reached through CZoneO, which the destructor
    // clears, and not through a kept bare pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Operation"));
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    setFont(f);

    // The tag serves as name suffix, as editor mode and, less one, as index into toggles_. A
    // checkable button has already flipped its state when clicked arrives, which SpeedButtonClick
    // relies on.
    auto toggle = [this](QWidget *parent, int tag, const QString &text) {
        const QByteArray name = "SpeedButton" + QByteArray::number(tag);
        auto *b = MakeControl<QPushButton>(parent, name.constData(), "TSpeedButton", text);
        b->setCheckable(true);
        b->setProperty("Tag", tag);
        connect(b, &QPushButton::clicked, this, [this, tag] { SpeedButtonClick(tag); });
        toggles_[tag - 1] = b;
        return b;
    };
    // The edits are read-only: their text changes through the keypad, which the event filter
    // installed here opens.
    auto edit = [this](QWidget *parent, const char *name) {
        auto *e = MakeControl<QLineEdit>(parent, name, "TEdit");
        e->setReadOnly(true);
        e->setAlignment(Qt::AlignRight);
        e->installEventFilter(this);
        return e;
    };
    constexpr int kH = 24;

    toggle(this, 1, QStringLiteral("Scale"))->setGeometry(10, 10, 80, kH);
    Sca_ = MakeControl<QComboBox>(this, "Sca", "TComboBox");
    Sca_->addItems({QStringLiteral("Auto"), QStringLiteral("Manual")});
    Sca_->setGeometry(100, 10, 100, kH);
    // activated comes from a user's choice only, and also when the current entry is chosen again,
    // so picking Manual twice reopens its dialog.
    connect(Sca_, QOverload<int>::of(&QComboBox::activated), this, [this] { ComboBoxChange(Sca_); });
    MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("Number of dots:"))->setGeometry(10, 42, 110, kH);
    Poi_ = MakeControl<QComboBox>(this, "Poi", "TComboBox");
    for (int n = 6; n <= ZONE_POINT_MAX; ++n)
        Poi_->addItem(QString::number(n));
    Poi_->setGeometry(120, 42, 80, kH);

    auto *margin = MakeControl<QGroupBox>(this, "GroupBox1", "TGroupBox", QStringLiteral("Load margin"));
    margin->setGeometry(10, 74, 250, 84);
    toggle(margin, 2, QStringLiteral("Upper"))->setGeometry(8, 20, 70, kH);
    toggle(margin, 3, QStringLiteral("Lower"))->setGeometry(8, 50, 70, kH);
    UppMgn_ = edit(margin, "UppMgn");
    UppMgn_->setGeometry(86, 20, 100, kH);
    LowMgn_ = edit(margin, "LowMgn");
    LowMgn_->setGeometry(86, 50, 100, kH);
    units_[0] = MakeControl<QLabel>(margin, "Label2", "TLabel");
    units_[0]->setGeometry(192, 20, 50, kH);
    units_[1] = MakeControl<QLabel>(margin, "Label3", "TLabel");
    units_[1]->setGeometry(192, 50, 50, kH);

    auto *dots = MakeControl<QGroupBox>(this, "GroupBox2", "TGroupBox", QStringLiteral("Dot edit"));
    dots->setGeometry(10, 164, 250, 54);
    toggle(dots, 4, QStringLiteral("Upper"))->setGeometry(8, 20, 70, kH);
    toggle(dots, 5, QStringLiteral("Lower"))->setGeometry(86, 20, 70, kH);

    auto *range = MakeControl<QGroupBox>(this, "GroupBox3", "TGroupBox", QStringLiteral("Stroke range"));
    range->setGeometry(10, 224, 250, 84);
    toggle(range, 6, QStringLiteral("Start"))->setGeometry(8, 20, 70, kH);
    toggle(range, 7, QStringLiteral("End"))->setGeometry(8, 50, 70, kH);
    StaStrk_ = edit(range, "StaStrk");
    StaStrk_->setGeometry(86, 20, 100, kH);
    EndStrk_ = edit(range, "EndStrk");
    EndStrk_->setGeometry(86, 50, 100, kH);
    MakeControl<QLabel>(range, "Label4", "TLabel", QStringLiteral("mm"))->setGeometry(192, 20, 50, kH);
    MakeControl<QLabel>(range, "Label5", "TLabel", QStringLiteral("mm"))->setGeometry(192, 50, 50, kH);

    Update_ = MakeControl<QPushButton>(this, "BitBtn1", "TBitBtn", QStringLiteral("Zone update"));
    Update_->setGeometry(10, 316, 250, 28);
    connect(Update_, &QPushButton::clicked, this, [this] { ZoneUpdate(); });
    setFixedSize(270, 354);

    // All controls must exist by now, since both calls write to them without checking.
    SyncOperation(op_, 0);
    UpdateEditState();
    for (QLabel *u : units_)
        u->setText(LoadUnitText());
    FormCreated();
}

TCZoneO::~TCZoneO()
{
    // Only the registered dialog clears the global; destroying another instance leaves the
    // registration alone.
    if (CZoneO == this)
        CZoneO = nullptr;
}

QString TCZoneO::LoadText(float v) const
{
    // Without system data, or with an empty format there, the default display format is used.
    const QString format = SystemData && !SystemData->LoadFormat_.isEmpty() ? SystemData->LoadFormat_
                                                                             : QString::fromLatin1(kDefaultDisplayFormat);
    return FormatDisplayValue(format, double(v));
}

QString TCZoneO::StrokeText(float v) const
{
    const QString format = SystemData && !SystemData->StrokeFormat_.isEmpty() ? SystemData->StrokeFormat_
                                                                               : QString::fromLatin1(kDefaultDisplayFormat);
    return FormatDisplayValue(format, double(v));
}

void TCZoneO::SyncOperation(STZONEOPERATION *op, int direction)
{
    if (!op)
        return;
    if (direction == 0) {
        // While syncing_ is set, ComboBoxChange returns at once, so filling the box from code
        // cannot write a half-loaded state back to the record.
        syncing_ = true;
        Sca_->setCurrentIndex(op->ScaleMode == 1 ? 1 : 0);
        manual_[0] = op->LoadMin;
        manual_[1] = op->LoadMax;
        manual_[2] = op->StrokeMin;
        manual_[3] = op->StrokeMax;
        UppMgn_->setText(LoadText(op->UpperMargin));
        LowMgn_->setText(LoadText(op->LowerMargin));
        StaStrk_->setText(StrokeText(op->StrokeStart));
        EndStrk_->setText(StrokeText(op->StrokeEnd));
        // A count missing from the list selects the first entry: a DotCount of 0 shows as 6, and
        // the next write to the record stores 6.
        const int dots = Poi_->findText(QString::number(op->DotCount));
        Poi_->setCurrentIndex(dots >= 0 ? dots : 0);
        syncing_ = false;
        return;
    }
    // The record is rebuilt from zero, so a field that is not assigned below ends as 0.
    std::memset(op, 0, sizeof *op);
    op->ScaleMode = Sca_->currentIndex() == 1 ? 1 : 0;
    op->LoadMin = manual_[0];
    op->LoadMax = manual_[1];
    op->StrokeMin = manual_[2];
    op->StrokeMax = manual_[3];
    // Margins and strokes are read back from their displayed text, so they keep only the digits
    // shown: with a two-decimal format 1.234 returns as 1.23.
    op->UpperMargin = ZoneEditNumber(UppMgn_->text());
    op->LowerMargin = ZoneEditNumber(LowMgn_->text());
    op->StrokeStart = ZoneEditNumber(StaStrk_->text());
    op->StrokeEnd = ZoneEditNumber(EndStrk_->text());
    op->DotCount = Poi_->currentText().toInt();
}

void TCZoneO::UpdateEditState()
{
    // A vanished editor counts as one without waves and disables the edits.
    const bool on = zone_ && zone_->WaveCount() > 0;
    for (QLineEdit *e : {UppMgn_, LowMgn_, StaStrk_, EndStrk_})
        e->setEnabled(on);
}

// Only the dialog's copy changes here; the record receives these limits at its next write from
// SyncOperation or from choosing Auto.
void TCZoneO::SetManualScale(float loadMin, float loadMax, float strokeMin, float strokeMax)
{
    manual_[0] = loadMin;
    manual_[1] = loadMax;
    manual_[2] = strokeMin;
    manual_[3] = strokeMax;
}

// Only the box changes; ScaleMode in the record stays as it is until the next write from the
// dialog.
void TCZoneO::ShowScale(int mode)
{
    syncing_ = true;
    Sca_->setCurrentIndex(mode == 1 ? 1 : 0);
    syncing_ = false;
}

void TCZoneO::ReleaseToggles()
{
    // setChecked does not emit clicked, so SpeedButtonClick does not run and no mode is sent back
    // to the editor.
    for (QPushButton *t : toggles_)
        t->setChecked(false);
}

void TCZoneO::SpeedButtonClick(int tag)
{
    QPushButton *clicked = Toggle(tag);
    if (!clicked)
        return;
    // At most one toggle stays down. With 2 pressed, a click on 5 releases 2 and sets mode 5; a
    // second click on 5 releases it and sets mode 0.
    for (QPushButton *t : toggles_)
        if (t != clicked)
            t->setChecked(false);
    if (zone_)
        zone_->SetEditMode(clicked->isChecked() ? tag : 0);
}

void TCZoneO::EditClick(QLineEdit *edit)
{
    if (!edit || !edit->isEnabled() || !ZoneKeypadSeam())
        return;
    const bool load = edit == UppMgn_ || edit == LowMgn_;
    const STKEYRANGE range = load ? Range(-32000, 32000, "Load", LoadUnitText()) : Range(-155, 600, "Stroke", QStringLiteral("mm"));
    const QString typed = ZoneKeypadSeam()(this, range, edit->text());
    // An empty text means the keypad was cancelled: the old value stays and nothing is
    // regenerated.
    if (typed.isEmpty())
        return;
    edit->setText(typed);
    const float v = ZoneEditNumber(typed);
    // Start may not lie above end, so the edit that was not typed gives way by 1 mm. With end at
    // 40, a start of 50 moves end to 51; with start at 50, an end of 30 moves start to 29. Equal
    // values are left alone.
    if (edit == StaStrk_ && v > ZoneEditNumber(EndStrk_->text()))
        EndStrk_->setText(StrokeText(v + 1.0f));
    else if (edit == EndStrk_ && v < ZoneEditNumber(StaStrk_->text()))
        StaStrk_->setText(StrokeText(v - 1.0f));
    ZoneUpdate();
}

void TCZoneO::ZoneUpdate()
{
    // The record is written first, so it already matches the controls when the editor is called.
    SyncOperation(op_, 1);
    if (zone_)
        zone_->ApplyOperation(true);
}

void TCZoneO::ComboBoxChange(QComboBox *box)
{
    if (box != Sca_ || syncing_)
        return;
    if (Sca_->currentIndex() == 1) {
        // The dialog works directly on manual_. After OK the whole record is rewritten, which also
        // takes along a dot count chosen but not yet applied; after a cancel the record is not
        // touched.
        if (ZoneManualDialogSeam() && ZoneManualDialogSeam()(this, manual_)) {
            SyncOperation(op_, 1);
            if (zone_)
                zone_->ApplyOperation(false);
        }
        return;
    }
    // Auto writes the scale fields alone, so a pending dot count waits for the update button. The
    // manual limits are stored too, although the mode is 0.
    op_->ScaleMode = 0;
    op_->LoadMin = manual_[0];
    op_->LoadMax = manual_[1];
    op_->StrokeMin = manual_[2];
    op_->StrokeMax = manual_[3];
    if (zone_)
        zone_->ApplyOperation(false);
}

void TCZoneO::ReadFormPosition()
{
    // The FormTop key tells whether a position was ever kept. Without it the dialog is centred: at
    // 270 by 354 its corner goes 135 left of and 177 above the middle of the free screen area.
    if (TIniFile(FormsIni::Path()).ValueExists(QStringLiteral("CZoneO"), QStringLiteral("FormTop"))) {
        TVmkDialog::ReadFormPosition();
        return;
    }
    if (const QScreen *screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

void TCZoneO::FormClose()
{
    // Each pressed toggle released takes the editor back to mode 0.
    for (QPushButton *t : toggles_) {
        if (t->isChecked()) {
            // Unchecking from code does not reach SpeedButtonClick, so the mode has to be reset
            // explicitly below.
            t->setChecked(false);
            if (zone_)
                zone_->SetEditMode(0);
        }
    }
}

bool TCZoneO::eventFilter(QObject *watched, QEvent *event)
{
    auto *edit = qobject_cast<QLineEdit *>(watched);
    if (edit && (edit == UppMgn_ || edit == LowMgn_ || edit == StaStrk_ || edit == EndStrk_)) {
        if (event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            EditClick(edit);
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Returning true consumes the key; otherwise Enter would travel on to the dialog and
            // could press its default button.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                EditClick(edit);
                return true;
            }
        }
    }
    return TVmkDialog::eventFilter(watched, event);
}
