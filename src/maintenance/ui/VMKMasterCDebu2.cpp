/*
 * Shows one page of a unit's EEPROM in a grid, lets the values be edited locally and writes the
 * page back on request. values_ holds the numbers, shownView_ says whether they are bytes or
 * words, and hex_ sets how they are displayed; Redraw rebuilds the grid from these three. Receive
 * fills values_ from the unit through a job, the delegate passes edits to EditDone, and Write
 * packs values_ into eight words for another job. Changing the page or the type also starts a
 * read.
 */
#include "VMKMasterCDebu2.h"

#include "FormsIni.h"
#include "IniFile.h"
#include "ManualUnitForms.h"
#include "Msge.h"
#include "OperationAuthorityUi.h"
#include "TransferJobWatch.h"

#include <QActionGroup>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include <array>
#include <memory>

using namespace EepromMap;

QPointer<TCDebu2> CDebu2;

namespace {
const QString kSection = QStringLiteral("CDebu2");

// The Value column's editor opens on the stored number and hands the typed text back.
class TValueDelegate : public QStyledItemDelegate {
public:
    TValueDelegate(TCDebu2 *form) : QStyledItemDelegate(form), form_(form) {}
    // The editor's text comes from the form's values_, not from the cell, so its format can differ
    // from the one the grid displays.
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *e = qobject_cast<QLineEdit *>(editor))
            e->setText(form_->EditorText(index.row()));
    }
    // The model is left alone on purpose: EditDone stores the number in values_ and redraws, so
    // the cell shows the parsed value and not the raw typing.
    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
    {
        if (auto *e = qobject_cast<QLineEdit *>(editor))
            form_->EditDone(index.row(), e->text());
    }

private:
    TCDebu2 *form_;
};
} // namespace

TCDebu2::TCDebu2(QWidget *owner) : TVmkForm(owner, kSection)
{
    setWindowTitle(QStringLiteral("EEPROM map"));
    SetLanguageApplied(false);   // keeps its design texts
    MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("SP No."))->setGeometry(8, 10, 50, 20);
    SNo_ = MakeControl<QComboBox>(this, "SNo", "TComboBox");
    for (int u = 1; u <= 32; ++u)
        SNo_->addItem(QString::asprintf("%2.2d", u));
    SNo_->setGeometry(60, 8, 56, 22);
    MakeControl<QLabel>(this, "Label2", "TLabel", QStringLiteral("Page"))->setGeometry(124, 10, 36, 20);
    Pag_ = MakeControl<QComboBox>(this, "Pag", "TComboBox");
    for (int p = 0; p <= kLastPage; ++p)
        Pag_->addItem(QString::number(p));
    Pag_->setGeometry(160, 8, 50, 22);
    Typ_ = MakeControl<QComboBox>(this, "Typ", "TComboBox");
    Typ_->addItems({QStringLiteral("byte"), QStringLiteral("word")});
    Typ_->setGeometry(216, 8, 70, 22);

    StringGrid_ = MakeControl<QTableWidget>(this, "StringGrid", "TStringGrid");
    StringGrid_->setColumnCount(3);
    StringGrid_->setHorizontalHeaderLabels({QStringLiteral("No"), QStringLiteral("Address"), QStringLiteral("Value")});
    StringGrid_->verticalHeader()->hide();
    StringGrid_->setColumnWidth(0, 72);
    StringGrid_->setColumnWidth(1, 72);
    StringGrid_->setColumnWidth(2, 108);
    StringGrid_->verticalHeader()->setDefaultSectionSize(18);
    StringGrid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The view does not take ownership of a delegate; this one is freed with the form, which is
    // its QObject parent.
    StringGrid_->setItemDelegateForColumn(2, new TValueDelegate(this));
    StringGrid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                 QAbstractItemView::AnyKeyPressed);
    StringGrid_->setGeometry(8, 38, 256, 327);
    StringGrid_->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *menu = new QMenu(this);
    auto *group = new QActionGroup(this);
    Dec_ = menu->addAction(QStringLiteral("DEC"));
    Hex_ = menu->addAction(QStringLiteral("HEX"));
    for (QAction *a : {Dec_, Hex_}) {
        a->setCheckable(true);
        group->addAction(a);
    }
    Dec_->setChecked(true);
    // triggered comes from a user's choice and not from setChecked(), so SetHex can tick the
    // action without calling itself again.
    connect(Dec_, &QAction::triggered, this, [this] { SetHex(false); });
    connect(Hex_, &QAction::triggered, this, [this] { SetHex(true); });
    connect(StringGrid_, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint &p) { menu->popup(StringGrid_->viewport()->mapToGlobal(p)); });

    const char *names[4] = {"BitBtn1", "BitBtn2", "BitBtn3", "BitBtn4"};
    const char *captions[4] = {"Write", "Receive", "Clear", "Close"};
    QPushButton **buttons[4] = {&BitBtn1_, &BitBtn2_, &BitBtn3_, &BitBtn4_};
    for (int i = 0; i < 4; ++i) {
        *buttons[i] = MakeControl<QPushButton>(this, names[i], "TBitBtn", QString::fromLatin1(captions[i]));
        (*buttons[i])->setGeometry(272, 38 + i * 32, 80, 26);
    }
    connect(BitBtn1_, &QPushButton::clicked, this, [this] { WriteClick(); });
    connect(BitBtn2_, &QPushButton::clicked, this, [this] { ReceiveClick(); });
    connect(BitBtn3_, &QPushButton::clicked, this, [this] { ClearClick(); });
    connect(BitBtn4_, &QPushButton::clicked, this, &QWidget::close);
    MarkUnitChanging(BitBtn1_);
    MarkUnitChanging(BitBtn3_);
    // activated fires for a user's choice only. Restoring the boxes in FormShow therefore starts
    // no read for each box.
    connect(Pag_, QOverload<int>::of(&QComboBox::activated), this, [this] { PageChange(); });
    connect(Typ_, QOverload<int>::of(&QComboBox::activated), this, [this] { TypeChange(); });
    setFixedSize(360, 374);
    ManualUnitForms::FixedFrame(this);
    CDebu2 = this;
    FormCreated();
    // Nothing has been read yet, so this draws the initial sixteen zeros in byte view.
    Redraw();
}

TCDebu2::~TCDebu2()
{
    if (CDebu2 == this)
        CDebu2 = nullptr;
}

// The unit is the number in the text, one more than the list index: index 4 shows "05" and gives
// 5. toInt() reads base 10, so the leading zero does not make it octal.
int TCDebu2::Unit() const { return SNo_->currentText().toInt(); }
int TCDebu2::Page() const { return Pag_->currentText().toInt(); }
TView TCDebu2::View() const { return Typ_->currentIndex() == 1 ? WordView : ByteView; }

void TCDebu2::FormShow()
{
    TIniFile ini(FormsIni::Path());
    SNo_->setCurrentIndex(ini.ReadIntegerIn(kSection, QStringLiteral("SpindleNo"), 0, 0, 31));
    Pag_->setCurrentIndex(ini.ReadIntegerIn(kSection, QStringLiteral("Page"), 0, 0, kLastPage));
    Typ_->setCurrentIndex(ini.ReadIntegerIn(kSection, QStringLiteral("Type"), 0, 0, 1));
    // One read after the three boxes are restored, so the job sees the final unit, page and type
    // together.
    TypeChange();
}

bool TCDebu2::FormCloseQuery()
{
    TIniFile ini(FormsIni::Path());
    ini.WriteInteger(kSection, QStringLiteral("SpindleNo"), SNo_->currentIndex());
    ini.WriteInteger(kSection, QStringLiteral("Page"), Pag_->currentIndex());
    ini.WriteInteger(kSection, QStringLiteral("Type"), Typ_->currentIndex());
    return true;
}

void TCDebu2::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    TVmkForm::keyPressEvent(e);
}

// Rows are counted in the view on display, not the one picked in Typ_. The row number and address
// stay decimal in HEX mode too, padded to two digits: row 3 gives "03". Positions outside the grid
// give an empty string.
QString TCDebu2::CellText(int row, int column) const
{
    if (row < 0 || row >= RowCount(shownView_))
        return QString();
    switch (column) {
    case 0: return QString::asprintf("%2.2d", row);
    case 1: return QString::asprintf("%2.2d", RowAddress(Page(), shownView_, row));
    case 2: return row < static_cast<int>(values_.size()) ? ValueText(values_[row], shownView_, hex_) : QString();
    default: return QString();
    }
}

void TCDebu2::Redraw()
{
    const QSignalBlocker block(StringGrid_);
    const int rows = RowCount(shownView_);
    StringGrid_->setRowCount(rows);
    // Scroll bars are off, so the height has to fit the rows: sixteen bytes at 18 pixels need 288
    // of the 327, eight words need 144 of the 175. The rest is left for the header and frame.
    StringGrid_->setFixedHeight(shownView_ == WordView ? 175 : 327);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 3; ++c) {
            auto *item = new QTableWidgetItem(CellText(r, c));
            if (c < 2)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            StringGrid_->setItem(r, c, item);
        }
}

QString TCDebu2::EditorText(int row) const
{
    return row >= 0 && row < static_cast<int>(values_.size()) ? EepromMap::EditorText(values_[row], hex_) : QString();
}

void TCDebu2::EditDone(int row, const QString &text)
{
    if (row < 0 || row >= static_cast<int>(values_.size()))
        return;
    // hex_ goes into both the editor's text and this parsing, so a number is read in the mode it
    // was offered in. The change stays in values_ until Write sends it.
    values_[row] = ParseEdited(text, hex_);
    Redraw();
}

// Changes the display only; values_ keeps its numbers and the unit is not read again.
void TCDebu2::SetHex(bool hex)
{
    hex_ = hex;
    (hex ? Hex_ : Dec_)->setChecked(true);
    Redraw();
}

TTransferJob *TCDebu2::ReceiveClick()
{
    // Unit, page and view are copied before the job starts, since the user can change the boxes
    // while it runs.
    const int unit = Unit(), page = Page();
    const TView view = View();
    auto words = std::make_shared<std::array<uint16_t, 8>>();
    TTransferJob *job = StartTransferJob(this, nullptr, [unit, page, words](TTransferContext &cx) {
        return ReadPage(cx.Comms(), unit, page, words->data()) ? 0 : 1;
    });
    if (!job) {
        if (Msge)
            Msge->Warning(6);
        return nullptr;
    }
    QPointer<TCDebu2> self = this;
    // A cancelled job ends silently. The array is shared with the job, so it is still there when
    // this handler reads it.
    connect(job, &TTransferJob::Finished, this, [self, words, view](int code) {
        if (code == TWorkerJob::CancelledCode || !self)
            return;
        if (code != 0) {
            if (Msge)
                Msge->Warning(6);   // the grid stays as it was
            return;
        }
        // The values and their view change together; with only one of them replaced, eight words
        // could be shown or packed as sixteen bytes.
        self->values_ = ValuesOfPage(words->data(), view);
        self->shownView_ = view;
        self->Redraw();
    });
    return job;
}

void TCDebu2::PageChange() { ReceiveClick(); }

TTransferJob *TCDebu2::TypeChange()
{
    // The view changes with the page read for it; until then the old view stays whole.
    return ReceiveClick();
}

TTransferJob *TCDebu2::WriteClick()
{
    // Without the message form the question cannot be asked, and then nothing is written.
    if (!Msge || Msge->Question(2, false) != MessageBoxResult::Yes)
        return nullptr;
    const int unit = Unit(), page = Page();
    auto words = std::make_shared<std::array<uint16_t, 8>>();
    // Packs by shownView_ because that is how values_ is laid out; Typ_ may already show a type
    // whose read has not finished. The copy is made now, so edits during the job do not reach it.
    PageOfValues(values_, shownView_, words->data());
    TTransferJob *job = StartTransferJob(this, nullptr, [unit, page, words](TTransferContext &cx) {
        return WritePage(cx.Comms(), unit, page, words->data()) ? 0 : 1;
    });
    if (!job) {
        Msge->Warning(6);
        return nullptr;
    }
    connect(job, &TTransferJob::Finished, this, [](int code) {
        if (code == TWorkerJob::CancelledCode || !Msge)
            return;
        code == 0 ? Msge->Information(8) : Msge->Warning(6);
    });
    return job;
}

TTransferJob *TCDebu2::ClearClick()
{
    if (!Msge || Msge->Question(1, false) != MessageBoxResult::Yes)
        return nullptr;
    const int unit = Unit();
    // ClearEeprom's result is the job's code directly, with 0 taken as success. The grid keeps its
    // earlier values after a clear until a page is received again.
    TTransferJob *job = StartTransferJob(this, nullptr, [unit](TTransferContext &cx) { return ClearEeprom(cx.Comms(), unit); });
    if (!job) {
        Msge->Warning(6);
        return nullptr;
    }
    connect(job, &TTransferJob::Finished, this, [](int code) {
        if (code == TWorkerJob::CancelledCode || !Msge)
            return;
        code == 0 ? Msge->Information(8) : Msge->Warning(6);
    });
    return job;
}
