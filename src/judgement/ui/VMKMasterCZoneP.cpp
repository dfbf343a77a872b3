/*
 * Lets the user change twelve colours in an array owned by the caller. The cell texts are the
 * working copy: each holds a colour as a decimal number, which the delegate paints as a patch and
 * the picker replaces. Row r stands for element r - 1, and only OK writes the texts back, so the
 * array must hold twelve entries and outlive the dialog.
 */
#include "VMKMasterCZoneP.h"

#include "VMKMasterCZone.h"
#include "ZoneData.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>

QPointer<TCZoneP> CZoneP;

namespace {
// One heading row plus twelve colours.
constexpr int kRows = 13;

// Fixed cells show their text centred; a colour cell its colour 2 pixels inside, no text.
class TColourCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        p->save();
        // The base class paint is not called, so a selected cell shows no highlight that could
        // distort its colour.
        p->fillRect(option.rect, option.palette.window());
        if (index.column() == 1 && index.row() > 0) {
            bool ok = false;
            const qlonglong c = index.data().toString().toLongLong(&ok);
            // A text that is no number leaves the plain background visible.
            if (ok)
                p->fillRect(option.rect.adjusted(2, 2, -2, -2), QColor::fromRgb(ZoneData::Rgb(int32_t(c))));
        } else {
            p->drawText(option.rect, Qt::AlignCenter, index.data().toString());
        }
        p->restore();
    }
};
} // namespace

TCZoneP::TCZoneP(int32_t *colours, QWidget *owner) : TVmkDialog(owner, QStringLiteral("CZoneP")), colours_(colours)
{
    setModal(true);
    setWindowTitle(QStringLiteral("Setting"));
    auto *group = MakeControl<QGroupBox>(this, "GroupBox1", "TGroupBox", QStringLiteral("Color"));
    group->setGeometry(10, 10, 190, 300);
    StringGrid_ = MakeControl<QTableWidget>(group, "StringGrid1", "TStringGrid", kRows, 2);
    StringGrid_->horizontalHeader()->hide();
    StringGrid_->verticalHeader()->hide();
    StringGrid_->verticalHeader()->setMinimumSectionSize(8);
    StringGrid_->verticalHeader()->setDefaultSectionSize(20);
    StringGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A view does not own its delegate; the grid is passed as parent so that it deletes it.
    StringGrid_->setItemDelegate(new TColourCellDelegate(StringGrid_));
    StringGrid_->setColumnWidth(0, 70);
    StringGrid_->setColumnWidth(1, 90);
    // Thirteen rows of 20 pixels plus 4 give a height of 264, enough to hold all rows.
    StringGrid_->setGeometry(8, 20, 174, kRows * 20 + 4);
    StringGrid_->setItem(0, 0, new QTableWidgetItem(QStringLiteral("No.")));
    StringGrid_->setItem(0, 1, new QTableWidgetItem(QStringLiteral("Color")));
    for (int r = 1; r < kRows; ++r) {
        // Row 3 reads "03", row 11 "Upper" and row 12 "Lower", matching elements 2, 10 and 11.
        const QString head = r <= 10 ? QString::asprintf("%02d", r) : (r == 11 ? QStringLiteral("Upper") : QStringLiteral("Lower"));
        StringGrid_->setItem(r, 0, new QTableWidgetItem(head));
        StringGrid_->setItem(r, 1, new QTableWidgetItem());
    }
    connect(StringGrid_, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (column == 1)
            StringGridClick(row);
    });
    static const char *const captions[2] = {"OK", "Cancel"};
    for (int tag = 0; tag < 2; ++tag) {
        const QByteArray name = "BitBtn" + QByteArray::number(tag + 1);
        auto *b = MakeControl<QPushButton>(this, name.constData(), "TBitBtn", QString::fromLatin1(captions[tag]));
        b->setGeometry(10 + 100 * tag, 318, 90, 28);
        connect(b, &QPushButton::clicked, this, [this, tag] { BitBtnClick(tag); });
    }
    setFixedSize(210, 356);
    FormCreated();
}

TCZoneP::~TCZoneP()
{
    if (CZoneP == this)
        CZoneP = nullptr;
}

void TCZoneP::FormShow()
{
    // Reloading at each show drops choices left over from a cancelled round.
    for (int r = 1; r < kRows; ++r)
        StringGrid_->item(r, 1)->setText(QString::number(colours_[r - 1]));
}

void TCZoneP::StringGridClick(int row)
{
    // Row 0 is the heading and has no colour behind it.
    if (row < 1 || row >= kRows || !ZoneColourPickerSeam())
        return;
    const QColor start = QColor::fromRgb(ZoneData::Rgb(int32_t(StringGrid_->item(row, 1)->text().toLongLong())));
    const QColor chosen = ZoneColourPickerSeam()(this, start);
    if (!chosen.isValid())
        return;
    // Back to 0x00BBGGRR.
    const int32_t c = chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16);
    // Red sits in the lowest byte: red 255, green 128, blue 0 gives 255 + 128 * 256 = 33023. The
    // array itself stays unchanged until OK.
    StringGrid_->item(row, 1)->setText(QString::number(c));
    StringGrid_->viewport()->update();
}

void TCZoneP::BitBtnClick(int tag)
{
    if (tag != 0) {
        reject();
        return;
    }
    // The grid's own background colour, packed the same way, stands in for a cell without a
    // readable number.
    const QColor back = StringGrid_->palette().color(QPalette::Base);
    const int32_t backColour = back.red() | (back.green() << 8) | (back.blue() << 16);
    for (int r = 1; r < kRows; ++r) {
        bool ok = false;
        // The ok flag is needed because a failed conversion also returns 0, which is a valid
        // colour, black.
        const int32_t c = int32_t(StringGrid_->item(r, 1)->text().toLongLong(&ok));
        colours_[r - 1] = ok ? c : backColour;
    }
    accept();
}
