/*
 * Edits the colours and show flags of a display record in a modal dialog. The constructor builds
 * the controls and fills them with SyncDisplay(0); clicks on panels and grid cells then change the
 * controls alone. OK runs SyncDisplay(1), the one place where the record is written, so Cancel
 * needs no undo. Wave colours live as number texts in the grid cells, and a delegate paints each
 * number as a filled box, which makes the cell text both the stored value and the source of the
 * picture.
 */
#include "VMKMasterCPostJudgeDs.h"

#include "VMKMasterCPostJudge.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>

// Turns null when the dialog deletes itself on closing.
QPointer<TCPostJudgeDs> CPostJudgeDs;

namespace {
// Column 1 is filled with the colour its number names, 3 pixels in from the sides, 2 from top
// and bottom, without text.
class TColourCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Row 0 is the heading, whose "Color" text needs normal painting, as does the number
        // column. For colour cells the base class is not called, so neither the number nor a
        // selection is drawn.
        if (index.column() != 1 || index.row() == 0) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        bool ok = false;
        const int c = index.data().toString().toInt(&ok);
        // A cell of 60 by 18 pixels gets a box of 54 by 14. Text that is not a number is painted
        // as colour 0.
        painter->fillRect(option.rect.adjusted(3, 2, -3, -2), ColourOf(ok ? c : 0));
    }
};
} // namespace

// The record is held by reference until the dialog is gone, so it must outlive it.
TCPostJudgeDs *TCPostJudgeDs::CreateForDisplay(STPOSTJUDGEDISPLAY &display, QWidget *owner)
{
    CPostJudgeDs = new TCPostJudgeDs(display, owner);
    return CPostJudgeDs;
}

TCPostJudgeDs::TCPostJudgeDs(STPOSTJUDGEDISPLAY &display, QWidget *owner)
    : TVmkDialog(owner, QStringLiteral("CPostJudgeDs")), display_(display)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Display setting"));
    setModal(true);
    SetKeepsPosition(false);

    // All colour panels share PanelClick; the lambda captures the panel so the handler knows which
    // one was clicked.
    auto panel = [this](const char *name) {
        auto *p = MakeControl<TPjColourPanel>(this, name, "TPanel");
        connect(p, &TPjColourPanel::Clicked, this, [this, p] { PanelClick(p); });
        return p;
    };
    auto *frames = MakeControl<QGroupBox>(this, "GroupBox_Frame", "TGroupBox", QStringLiteral("Judge frame"));
    auto *fg = new QGridLayout(frames);
    // The index starts at 0 but names and captions at 1: k = 0 is "CheckBox_Frame1", labelled
    // "Frame1".
    for (int k = 0; k < PJ_FRAME_COUNT; ++k) {
        const QByteArray box = "CheckBox_Frame" + QByteArray::number(k + 1);
        const QByteArray pan = "Panel_Frame" + QByteArray::number(k + 1);
        CheckBox_Frame_[k] = MakeControl<QCheckBox>(this, box.constData(), "TCheckBox", QStringLiteral("Frame%1").arg(k + 1));
        Panel_Frame_[k] = panel(pan.constData());
        fg->addWidget(CheckBox_Frame_[k], k, 0);
        fg->addWidget(Panel_Frame_[k], k, 1);
    }
    auto *zone = MakeControl<QGroupBox>(this, "GroupBox_Zone", "TGroupBox", QStringLiteral("Zone"));
    auto *zg = new QGridLayout(zone);
    CheckBox_Zone_ = MakeControl<QCheckBox>(this, "CheckBox_Zone", "TCheckBox", QStringLiteral("Line"));
    Panel_Zone_ = panel("Panel_Zone");
    Panel_StrokeLower_ = panel("Panel_StrokeLower");
    Panel_StrokeUpper_ = panel("Panel_StrokeUpper");
    zg->addWidget(CheckBox_Zone_, 0, 0);
    zg->addWidget(Panel_Zone_, 0, 1);
    zg->addWidget(new QLabel(QStringLiteral("Stroke lower:")), 1, 0);
    zg->addWidget(Panel_StrokeLower_, 1, 1);
    zg->addWidget(new QLabel(QStringLiteral("Stroke upper:")), 2, 0);
    zg->addWidget(Panel_StrokeUpper_, 2, 1);

    auto *waves = MakeControl<QGroupBox>(this, "GroupBox_Wave", "TGroupBox", QStringLiteral("Wave data"));
    auto *wg = new QVBoxLayout(waves);
    CheckBox_Wave_ = MakeControl<QCheckBox>(this, "CheckBox_Wave", "TCheckBox", QStringLiteral("Line"));
    // One heading row plus one row for each wave, so REFERENCE_WAVE_MAX must not exceed 10. A wave
    // beyond the last row would have no item, and SyncDisplay uses the items without a null test.
    StringGrid_WaveData_ = MakeControl<QTableWidget>(this, "StringGrid_WaveData", "TStringGrid", 11, 2);
    StringGrid_WaveData_->horizontalHeader()->hide();
    StringGrid_WaveData_->verticalHeader()->hide();
    StringGrid_WaveData_->verticalHeader()->setDefaultSectionSize(18);
    // Typing is blocked, so after loading a colour number changes only through the colour chooser.
    StringGrid_WaveData_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // setItemDelegate does not take ownership; the grid as parent is what deletes the delegate.
    StringGrid_WaveData_->setItemDelegate(new TColourCellDelegate(StringGrid_WaveData_));
    StringGrid_WaveData_->setItem(0, 0, new QTableWidgetItem(QStringLiteral("No.")));
    StringGrid_WaveData_->setItem(0, 1, new QTableWidgetItem(QStringLiteral("Color")));
    for (int k = 1; k <= REFERENCE_WAVE_MAX; ++k) {
        StringGrid_WaveData_->setItem(k, 0, new QTableWidgetItem(QString::asprintf("%02d", k)));
        // Left empty here but required: SyncDisplay sets the text of this item and does not create
        // one.
        StringGrid_WaveData_->setItem(k, 1, new QTableWidgetItem);
    }
    // Comes to 202 pixels, so that all eleven rows of 18 fit.
    StringGrid_WaveData_->setMinimumHeight(11 * 18 + 4);
    // The column is ignored, so a click on the wave number opens the chooser as well.
    connect(StringGrid_WaveData_, &QTableWidget::cellClicked, this, [this](int row, int) { StringGrid_WaveDataClick(row); });
    wg->addWidget(CheckBox_Wave_);
    wg->addWidget(StringGrid_WaveData_);

    auto *sim = MakeControl<QGroupBox>(this, "GroupBox_Simulation", "TGroupBox", QStringLiteral("Simulation data"));
    auto *sg = new QHBoxLayout(sim);
    Panel_Simulation_ = panel("Panel_Simulation");
    sg->addWidget(new QLabel(QStringLiteral("Line:")));
    sg->addWidget(Panel_Simulation_);

    BitBtn_Ok_ = MakeControl<QPushButton>(this, "BitBtn1", "TBitBtn", QStringLiteral("OK"));
    BitBtn_Cancel_ = MakeControl<QPushButton>(this, "BitBtn2", "TBitBtn", QStringLiteral("Cancel"));
    BitBtn_Ok_->setProperty("Tag", 1);
    BitBtn_Cancel_->setProperty("Tag", 2);
    connect(BitBtn_Ok_, &QPushButton::clicked, this, [this] { BitBtnClick(1); });
    connect(BitBtn_Cancel_, &QPushButton::clicked, this, [this] { BitBtnClick(2); });

    auto *grid = new QGridLayout(this);
    grid->addWidget(frames, 0, 0);
    grid->addWidget(zone, 1, 0);
    grid->addWidget(sim, 2, 0);
    grid->addWidget(waves, 0, 1, 3, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn_Ok_);
    buttons->addWidget(BitBtn_Cancel_);
    grid->addLayout(buttons, 3, 0, 1, 2);
    // Must follow the creation of every control and grid item, since loading touches them all.
    SyncDisplay(0);
    FormCreated();
}

TCPostJudgeDs::~TCPostJudgeDs() = default;

// Direction 0 loads; any other value stores. Both halves must cover the same fields: one that is
// loaded but not read back would reach StoreDisplay with its initial value instead of the user's
// choice.
void TCPostJudgeDs::SyncDisplay(int direction)
{
    TPjDisplayControls c;
    if (direction == 0) {
        c = DisplayControls(display_);
        for (int k = 0; k < PJ_FRAME_COUNT; ++k) {
            CheckBox_Frame_[k]->setChecked(c.FrameShow[size_t(k)]);
            Panel_Frame_[k]->SetColour(c.FrameColour[size_t(k)]);
        }
        CheckBox_Zone_->setChecked(c.ZoneShow);
        Panel_Zone_->SetColour(c.ZoneColour);
        Panel_StrokeLower_->SetColour(c.StrokeLowerColour);
        Panel_StrokeUpper_->SetColour(c.StrokeUpperColour);
        CheckBox_Wave_->setChecked(c.WaveShow);
        // Shifted by one for the heading: wave index 0 is in grid row 1.
        for (int k = 0; k < REFERENCE_WAVE_MAX; ++k)
            StringGrid_WaveData_->item(k + 1, 1)->setText(c.WaveCell[size_t(k)]);
        Panel_Simulation_->SetColour(c.SimulationColour);
        return;
    }
    for (int k = 0; k < PJ_FRAME_COUNT; ++k) {
        c.FrameShow[size_t(k)] = CheckBox_Frame_[k]->isChecked();
        c.FrameColour[size_t(k)] = Panel_Frame_[k]->Colour();
    }
    c.ZoneShow = CheckBox_Zone_->isChecked();
    c.ZoneColour = Panel_Zone_->Colour();
    c.StrokeLowerColour = Panel_StrokeLower_->Colour();
    c.StrokeUpperColour = Panel_StrokeUpper_->Colour();
    c.WaveShow = CheckBox_Wave_->isChecked();
    for (int k = 0; k < REFERENCE_WAVE_MAX; ++k)
        c.WaveCell[size_t(k)] = StringGrid_WaveData_->item(k + 1, 1)->text();
    c.SimulationColour = Panel_Simulation_->Colour();
    StoreDisplay(c, display_);
}

void TCPostJudgeDs::PanelClick(TPjColourPanel *panel)
{
    // A local copy is handed to the chooser, so a refused choice leaves the panel untouched.
    // Nothing reaches the record before OK.
    int32_t colour = panel->Colour();
    if (PostJudgeColourSeam()(this, colour))
        panel->SetColour(colour);
}

void TCPostJudgeDs::StringGrid_WaveDataClick(int row)
{
    // Row 0 is the heading and has no colour to choose.
    if (row < 1 || row > REFERENCE_WAVE_MAX)
        return;
    QTableWidgetItem *cell = StringGrid_WaveData_->item(row, 1);
    // Empty or non-numeric text gives 0, the same fallback the delegate paints, so the chooser
    // starts from the colour on screen.
    int32_t colour = cell->text().toInt();
    if (PostJudgeColourSeam()(this, colour))
        cell->setText(QString::number(colour));
}

void TCPostJudgeDs::BitBtnClick(int tag)
{
    if (tag == 1) {
        // Stored before done(), which closes the dialog and, with WA_DeleteOnClose set, leads to
        // its deletion. Any tag other than 1 counts as Cancel.
        SyncDisplay(1);
        done(QDialog::Accepted);
    } else {
        done(QDialog::Rejected);
    }
}
