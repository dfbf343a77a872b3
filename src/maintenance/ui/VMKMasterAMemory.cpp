/*
 * Reads a rectangle of words from a unit into a TMemoryImage and shows it in a table, with a small
 * dialog for entering one 16-bit value. Receive, Fill and a cell edit run as transfer jobs working
 * on copied settings; their results reach the window through each job's Finished signal, and busy_
 * marks the time between. Receive builds a new image and swaps it in, Fill ends by starting a
 * Receive, and a cell edit changes one word of the held image. Search and radix changes only
 * redraw what is held. The model points into the image without owning it, so the model has to be
 * moved to a new image before the old one is freed.
 */
#include "VMKMasterAMemory.h"

#include "AtomicFile.h"
#include "FormsIni.h"
#include "IniFile.h"
#include "OperationAuthority.h"
#include "OperationAuthorityUi.h"
#include "Progress.h"
#include "ProgramFolder.h"
#include "ServiceListUi.h"
#include "TransferJobWatch.h"

#include <QAbstractTableModel>
#include <algorithm>
#include <QActionGroup>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

using namespace MemoryControl;

QPointer<TAMemory> AMemory;
QPointer<TAMemoryI> AMemoryI;

namespace {
// Serves both as the form name handed to TVmkForm and as the section of the forms ini file.
const QString kSection = QStringLiteral("AMemory");
QString HistoryFile() { return ProgramFolder::File(QStringLiteral("MemoryControlAddress.dls")); }
QString ItemsFile() { return ProgramFolder::File(QStringLiteral("MemoryControlItems.dls")); }
} // namespace

// The grid's view of the image: only the cells on screen are asked for.
class TMemoryGridModel : public QAbstractTableModel {
public:
    TMemoryGridModel(const TMemoryImage *image, QObject *parent) : QAbstractTableModel(parent), image_(image) {}
    // The reset makes the view drop its indexes and ask for the sizes again, as a new image may
    // have other dimensions. The caller keeps ownership, and the previous image must still be
    // alive when this is called. Null is accepted and gives an empty grid.
    void SetImage(const TMemoryImage *image)
    {
        beginResetModel();
        image_ = image;
        endResetModel();
    }
    void SetHex(bool hex)
    {
        hex_ = hex;
        Refresh();
    }
    void Refresh()
    {
        // With no cells the bottom right index would be built from -1 and be invalid, so nothing
        // is emitted. The signal covers the whole range, but a view repaints only what it shows.
        if (rowCount() > 0 && columnCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        // A table has no child rows, so a valid parent gives 0. The -1 that a receive which could
        // not start leaves in the image also counts as 0 here.
        return parent.isValid() || !image_ || image_->rows < 0 ? 0 : image_->rows;
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        // Without rows there are no columns either, so an empty image doesn't leave a line of
        // column headers standing.
        return parent.isValid() || !image_ || image_->columns < 0 || image_->rows <= 0 ? 0 : image_->columns;
    }
    QVariant data(const QModelIndex &i, int role) const override
    {
        if (!i.isValid() || !image_)
            return {};
        switch (role) {
        case Qt::DisplayRole: return CellText(image_->At(i.row(), i.column()), hex_);
        case Qt::TextAlignmentRole: return int(Qt::AlignRight | Qt::AlignVCenter);
        case Qt::ForegroundRole:
            return image_->Marked(i.row(), i.column()) ? QVariant(QColor(Qt::red)) : QVariant();
        case Qt::FontRole:
            // Bold comes on top of the red from ForegroundRole, and both depend on the same Marked
            // test. SearchClick therefore needs only to set the search fields and refresh.
            if (image_->Marked(i.row(), i.column())) {
                QFont f;
                f.setBold(true);
                return f;
            }
            return {};
        default: return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        if (role != Qt::DisplayRole)
            return {};
        // Columns are numbered from 0 in decimal with at least two digits, so section 7 reads
        // "07", also while the cells are in HEX.
        if (o == Qt::Horizontal)
            return QStringLiteral("%1").arg(section, 2, 10, QLatin1Char('0'));
        // value() returns an empty string for a row without a header, so a header list shorter
        // than the row count does no harm here.
        return image_ ? image_->rowHeaders.value(section) : QString();
    }

private:
    const TMemoryImage *image_;
    bool hex_ = false;
};

// The progress bar in the status bar shows the job; Cancel is the Receive button.
class TBarView : public QObject, public IProgressView {
public:
    TBarView(QProgressBar *bar, QObject *parent) : QObject(parent), bar_(bar) {}
    void ShowProgress(const TProgressState &s) override
    {
        // A QProgressBar whose minimum and maximum are both 0 shows a busy animation instead of a
        // position, so a job without a known size gets 100.
        bar_->setMaximum(s.mainMaximum > 0 ? s.mainMaximum : 100);
        bar_->setValue(s.mainPosition);
    }
    void CloseProgress() override { bar_->setValue(0); }
    void SetCancelHandler(std::function<void()>) override {}
    QObject *ViewObject() override { return this; }

private:
    QProgressBar *bar_;
};

// Returns a reference to one static function object, so assigning to it replaces the dialog for
// EditCell, FillClick and SearchClick alike. The default runs the dialog modally; OkClick has
// already stored the value when exec() returns, and on Cancel *value stays as it was.
TMemoryValueDialog &MemoryValueDialogSeam()
{
    static TMemoryValueDialog seam = [](QWidget *owner, const QString &caption, bool hex, int16_t *value) {
        TAMemoryI *d = TAMemoryI::CreateWithValue(owner, caption, hex, value);
        const int r = d->exec();
        delete d;
        return r == QDialog::Accepted;
    };
    return seam;
}

TAMemoryI *TAMemoryI::CreateWithValue(QWidget *owner, const QString &caption, bool hex, int16_t *value)
{
    return new TAMemoryI(owner, caption, hex, value);
}

// Keeps the caller's pointer until OK is pressed: value must not be null, since it is read here
// for the starting text, and it must outlive the dialog.
TAMemoryI::TAMemoryI(QWidget *owner, const QString &caption, bool hex, int16_t *value)
    : TVmkDialog(owner, QStringLiteral("AMemoryI")), hex_(hex), value_(value)
{
    setWindowTitle(caption);
    Label1_ = MakeControl<QLabel>(this, "Label1", "TLabel", hex ? QStringLiteral("Data(HEX):") : QStringLiteral("Data(DEC):"));
    Label1_->setGeometry(8, 12, 80, 20);
    Ans_ = MakeControl<QLineEdit>(this, "Ans", "TEdit", WordValueText(*value, hex));
    Ans_->setGeometry(90, 10, 100, 24);
    Ans_->setToolTip(QStringLiteral("A leading 0x makes the value hexadecimal"));
    BitBtn1_ = MakeControl<QPushButton>(this, "BitBtn1", "TBitBtn", QStringLiteral("OK"));
    BitBtn1_->setGeometry(200, 10, 70, 24);
    BitBtn1_->setDefault(true);
    connect(BitBtn1_, &QPushButton::clicked, this, &TAMemoryI::OkClick);
    // textEdited comes only from typing, not from setText, so the handler doesn't call itself.
    // setText moves the cursor to the end, hence the saved position; without it, a letter typed in
    // the middle would throw the cursor to the end.
    connect(Ans_, &QLineEdit::textEdited, this, [this](const QString &t) {
        const int pos = Ans_->cursorPosition();
        Ans_->setText(t.toUpper());
        Ans_->setCursorPosition(pos);
    });
    setFixedSize(280, 44);
    AMemoryI = this;
    FormCreated();
}

TAMemoryI::~TAMemoryI()
{
    // Cleared only if it still names this dialog, so that a second one created meanwhile keeps its
    // entry.
    if (AMemoryI == this)
        AMemoryI = nullptr;
}

void TAMemoryI::OkClick()
{
    *value_ = ParseWordValue(Ans_->text(), hex_);
    accept();
}

// Builds the controls, the status bar, the popup menu and the timer, then connects them. image_ is
// created in the initialiser list because the model takes its address below. FormCreated comes
// last, when all the controls exist.
TAMemory::TAMemory(QWidget *owner) : TVmkForm(owner, kSection), image_(std::make_unique<TMemoryImage>())
{
    setWindowTitle(QStringLiteral("Memory control"));
    SetResizable(true);
    SetDesignSize(640, 420);
    auto *top = new QWidget(this);
    SNo_ = MakeControl<QComboBox>(top, "SNo", "TComboBox");
    // The item index equals the unit number, 00 to 99. FormShow and FormCloseQuery rely on this
    // when they store the index, while ReceiveClick reads the number from the text, "07" giving 7.
    for (int i = 0; i <= 99; ++i)
        SNo_->addItem(QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')));
    SNo_->setGeometry(4, 4, 50, 22);
    Nam_ = MakeControl<QComboBox>(top, "Nam", "TComboBox");
    Nam_->setGeometry(58, 4, 140, 22);
    Adr_ = MakeControl<QComboBox>(top, "Adr", "TComboBox");
    Adr_->setEditable(true);
    Adr_->setGeometry(202, 4, 100, 22);
    BitBtn1_ = MakeControl<QPushButton>(top, "BitBtn1", "TBitBtn", QStringLiteral("Receive"));
    BitBtn1_->setGeometry(306, 4, 80, 22);
    Col_ = MakeControl<QLineEdit>(top, "Col", "TEdit");
    Col_->setGeometry(390, 4, 40, 22);
    Col_->setToolTip(QStringLiteral("Column(%1-%2)").arg(1).arg(kMaxColumns));
    MakeControl<QLabel>(top, "Label1", "TLabel", QStringLiteral("x"))->setGeometry(433, 6, 10, 18);
    Row_ = MakeControl<QLineEdit>(top, "Row", "TEdit");
    Row_->setGeometry(446, 4, 48, 22);
    Row_->setToolTip(QStringLiteral("Row(%1-%2)").arg(1).arg(kMaxRows));
    Dec_ = MakeControl<QComboBox>(top, "Dec", "TComboBox");
    Dec_->addItems({QStringLiteral("DEC"), QStringLiteral("HEX")});
    Dec_->setGeometry(498, 4, 60, 22);
    top->setFixedHeight(30);

    StringGrid_ = MakeControl<QTableView>(this, "StringGrid", "TStringGrid");
    // The model belongs to the grid but borrows image_. Whoever replaces image_ must call SetImage
    // first.
    model_ = new TMemoryGridModel(image_.get(), StringGrid_);
    StringGrid_->setModel(model_);
    StringGrid_->horizontalHeader()->setDefaultSectionSize(57);
    StringGrid_->verticalHeader()->setDefaultSectionSize(16);
    StringGrid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid_->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Lets eventFilter see Return in the grid before the table handles it.
    StringGrid_->installEventFilter(this);

    auto *status = MakeControl<QStatusBar>(this, "StatusBar", "TStatusBar");
    status->setSizeGripEnabled(false);
    Panel0_ = new QLabel(status);
    // The range text whole, whatever the font.
    Panel0_->setFixedWidth(std::max(110, Panel0_->fontMetrics().horizontalAdvance(QStringLiteral("W000000 - W000000")) + 16));
    Panel0_->setAlignment(Qt::AlignCenter);
    ProgressBar_ = new QProgressBar(status);
    ProgressBar_->setFixedWidth(200);
    ProgressBar_->setRange(0, 100);
    ProgressBar_->setValue(0);
    ProgressBar_->setTextVisible(false);
    Panel2_ = new QLabel(status);
    Panel2_->setFixedWidth(80);
    status->addWidget(Panel0_);
    status->addWidget(ProgressBar_);
    status->addWidget(Panel2_);
    view_ = new TBarView(ProgressBar_, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    layout->addWidget(StringGrid_, 1);
    layout->addWidget(status);

    PopupMenu_ = new QMenu(this);
    QAction *fill = PopupMenu_->addAction(QStringLiteral("Fill memory"), this, &TAMemory::FillClick);
    fill->setObjectName(QStringLiteral("FillMemory"));
    MarkUnitChanging(fill);
    QAction *search = PopupMenu_->addAction(QStringLiteral("Search memory"), this, &TAMemory::SearchClick);
    search->setObjectName(QStringLiteral("SearchMemory"));
    QMenu *autoMenu = PopupMenu_->addMenu(QStringLiteral("Auto receive"));
    // An action group is exclusive by default, so choosing one interval unchecks the previous one.
    // "No", the entry for 0 ms, starts checked because the timer isn't running yet.
    auto *group = new QActionGroup(this);
    const int intervals[] = {0, 200, 500, 1000, 2000, 5000};
    for (int ms : intervals) {
        QAction *a = autoMenu->addAction(ms == 0 ? QStringLiteral("No") : QStringLiteral("%1 ms").arg(ms));
        a->setCheckable(true);
        a->setChecked(ms == 0);
        a->setObjectName(QStringLiteral("Auto%1").arg(ms));
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, ms] { AutoReceive(ms); });
    }
    PopupMenu_->addAction(QStringLiteral("Save"), this, &TAMemory::SaveClick)->setObjectName(QStringLiteral("Save"));
    // Fill and Search are enabled anew each time the menu opens, since a receive may have changed
    // the image since the last time.
    connect(StringGrid_, &QWidget::customContextMenuRequested, this, [this, fill, search](const QPoint &p) {
        fill->setEnabled(FillAndSearchEnabled());
        search->setEnabled(FillAndSearchEnabled());
        PopupMenu_->popup(StringGrid_->viewport()->mapToGlobal(p));
    });

    Timer_ = new QTimer(this);
    connect(Timer_, &QTimer::timeout, this, [this] {
        // Stopping and starting again counts the next interval from the moment ReceiveClick
        // returns. That only starts the job, so with 200 ms and a read of 700 ms several ticks
        // pass while busy_ is set and do nothing.
        Timer_->stop();
        // A tick while a Receive or Fill runs waits for the next one: cancelling it would
        // leave a long range never read whole.
        if (!busy_)
            ReceiveClick();
        Timer_->start();
    });

    connect(BitBtn1_, &QPushButton::clicked, this, &TAMemory::ReceiveClick);
    // activated is emitted only for a choice by the user, so filling the list and clearing its
    // selection in FormShow doesn't apply a view.
    connect(Nam_, QOverload<int>::of(&QComboBox::activated), this, &TAMemory::NameChange);
    // Unlike activated, currentIndexChanged also follows changes made by code, so the radix set by
    // FormShow or NameChange reaches the grid too.
    connect(Dec_, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] { model_->SetHex(Hex()); });
    connect(Col_, &QLineEdit::editingFinished, this, [this] { CountEditDone(Col_, kMaxColumns); });
    connect(Row_, &QLineEdit::editingFinished, this, [this] { CountEditDone(Row_, kMaxRows); });
    connect(StringGrid_, &QTableView::clicked, this, [this](const QModelIndex &i) { EditCell(i.row(), i.column()); });
    AMemory = this;
    FormCreated();
}

TAMemory::~TAMemory()
{
    // The grid outlives the image (children go after the members).
    model_->SetImage(nullptr);
    // A later window may have taken over the global pointer; only this window's own entry is
    // cleared.
    if (AMemory == this)
        AMemory = nullptr;
}

bool TAMemory::Hex() const { return Dec_->currentIndex() == 1; }

// The model counts data rows only; the header row is added, so an image of 5 rows gives 6.
int TAMemory::GridRowCount() const { return model_->rowCount() + 1; }

QString TAMemory::StatusText(int panel) const { return panel == 0 ? Panel0_->text() : Panel2_->text(); }

bool TAMemory::FillAndSearchEnabled() const { return image_->columns != 0 && image_->rows != 0; }

QStringList TAMemory::ReadItemsFile() const { return ReadListLines(ItemsFile()); }

// Restores the last settings and fills the two lists. The stored address is set after the history
// is added, because an empty QComboBox selects the first item it gets and would overwrite the
// text. No receive is started here.
void TAMemory::FormShow()
{
    TIniFile ini(FormsIni::Path());
    SNo_->setCurrentIndex(ini.ReadIntegerIn(kSection, QStringLiteral("SpindleNo"), 0, 0, 99));
    Adr_->addItems(ReadListLines(HistoryFile()));
    Adr_->setEditText(ini.ReadString(kSection, QStringLiteral("Adr"), QStringLiteral("D000000")));
    Col_->setText(ini.ReadString(kSection, QStringLiteral("Col"), QStringLiteral("8")));
    Row_->setText(ini.ReadString(kSection, QStringLiteral("Row"), QStringLiteral("5")));
    Dec_->setCurrentIndex(ini.ReadIntegerIn(kSection, QStringLiteral("Dec"), 0, 0, 1));
    historyCount_ = ini.ReadInteger(kSection, QStringLiteral("AddressHistoryCount"), 10);
    Nam_->addItems(ViewNames(ReadItemsFile()));
    // Adding items to the empty list selected the first one; -1 shows that no view has been
    // applied.
    Nam_->setCurrentIndex(-1);
}

// Writes the address history, cut by TrimHistory to historyCount_, one address per line in UTF-8,
// then the settings that FormShow reads back. It returns true in every case, so it doesn't hold
// the window open.
bool TAMemory::FormCloseQuery()
{
    QStringList history;
    for (int i = 0; i < Adr_->count(); ++i)
        history << Adr_->itemText(i);
    history = TrimHistory(history, historyCount_);
    QByteArray text;
    for (const QString &a : history)
        text += (a + QLatin1Char('\n')).toUtf8();
    WriteFileAtomically(HistoryFile(), text);
    TIniFile ini(FormsIni::Path());
    ini.WriteInteger(kSection, QStringLiteral("SpindleNo"), SNo_->currentIndex());
    ini.WriteString(kSection, QStringLiteral("Adr"), Adr_->currentText());
    ini.WriteString(kSection, QStringLiteral("Col"), Col_->text());
    ini.WriteString(kSection, QStringLiteral("Row"), Row_->text());
    ini.WriteInteger(kSection, QStringLiteral("Dec"), Dec_->currentIndex());
    ini.WriteInteger(kSection, QStringLiteral("AddressHistoryCount"), historyCount_);
    return true;
}

void TAMemory::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // Return moves on like Tab, except that from the radix list it goes to the Receive button,
        // so a second press can start the transfer once the settings are entered.
        if (focusWidget() == Dec_)
            BitBtn1_->setFocus();
        else
            focusNextChild();
        return;
    }
    TVmkForm::keyPressEvent(e);
}

bool TAMemory::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == StringGrid_ && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            const QModelIndex i = StringGrid_->currentIndex();
            if (i.isValid())
                EditCell(i.row(), i.column());
            // The key is consumed even without a current cell; passed on, it could reach
            // keyPressEvent and move the focus out of the grid.
            return true;
        }
    }
    return TVmkForm::eventFilter(watched, event);
}

void TAMemory::CountEditDone(QLineEdit *edit, int limit) { edit->setText(LimitCountText(edit->text(), limit)); }

// Applies a stored view to the input fields. The list index is used as the line number in the
// items file, which is read again here, so an index beyond a file that has become shorter is
// ignored. Parts the view doesn't give keep their present setting, and a radix other than 0 (DEC)
// or 1 (HEX) is skipped. The words themselves are read only at the next Receive.
void TAMemory::NameChange(int index)
{
    const QStringList lines = ReadItemsFile();
    if (index < 0 || index >= lines.size())
        return;
    const TView v = ParseView(lines.at(index));
    if (v.hasAddress)
        Adr_->setEditText(v.address);
    if (v.hasColumns)
        Col_->setText(v.columns);
    if (v.hasRows)
        Row_->setText(v.rows);
    if (v.hasRadix && v.radix >= 0 && v.radix <= 1)
        Dec_->setCurrentIndex(v.radix);
}

// Starts a receive, or asks the running one to stop if busy_ is set. A cancelled job still ends
// through Finished, so the button text and busy_ are put back there and not here.
void TAMemory::ReceiveClick()
{
    if (busy_) {
        // A cell edit sets busy_ without storing its job in job_, so the pointer has to be tested
        // before Cancel.
        if (job_)
            job_->Cancel();
        return;
    }
    const QString address = Adr_->currentText().toUpper();
    Adr_->setEditText(address);
    // toInt gives 0 for text that isn't a number, so CountEditDone always gets digits to limit.
    // This is needed here because a timer tick can arrive while a field is still being edited and
    // editingFinished has not come.
    Col_->setText(QString::number(Col_->text().trimmed().toInt()));
    Row_->setText(QString::number(Row_->text().trimmed().toInt()));
    CountEditDone(Col_, kMaxColumns);
    CountEditDone(Row_, kMaxRows);
    const int unit = SNo_->currentText().toInt();
    const int columns = CountOf(Col_->text(), kMaxColumns), rows = CountOf(Row_->text(), kMaxRows);
    // The job fills an image of its own, so the grid goes on showing the old one until finish. The
    // shared pointers keep image and outcome alive for both lambdas, whichever is released last.
    auto work = std::make_shared<TMemoryImage>();
    auto outcome = std::make_shared<TReceiveOutcome>();
    busy_ = true;
    BitBtn1_->setText(QStringLiteral("Cancel"));
    ProgressBar_->setMaximum(rows);
    ProgressBar_->setValue(0);
    job_ = StartTransferJob(this, view_, [work, outcome, unit, address, columns, rows](TTransferContext &cx) {
        TCommsWordAccess access(cx.Comms());
        cx.StartProgress(rows);
        *outcome = Receive(access, *work, unit, address, columns, rows, [&cx] { return cx.Cancelled(); },
                           [&cx] { cx.StepProgress(); });
        return 0;
    });
    auto finish = [this, work, outcome, address] {
        // The order matters: the model is moved to the new image first, because the assignment to
        // image_ frees the old one. The swap takes place whatever the outcome, so after a
        // cancelled or failed receive the grid shows what Receive left in the work image.
        auto received = std::make_unique<TMemoryImage>(std::move(*work));
        model_->SetImage(received.get());
        image_ = std::move(received);
        busy_ = false;
        BitBtn1_->setText(QStringLiteral("Receive"));
        ProgressBar_->setValue(0);
        // The address was put in capitals above, so the same one typed in small letters isn't
        // added twice.
        if (Adr_->findText(address) < 0)
            Adr_->addItem(address);
        Panel0_->setText(outcome->status);
        Panel2_->clear();
    };
    // Without a job there is no Finished signal, so finish is called directly. The sizes of -1
    // make the model report no rows and no columns, which empties the grid.
    if (!job_) {
        outcome->failed = true;
        outcome->status = QStringLiteral("Error");
        work->columns = work->rows = -1;
        finish();
        return;
    }
    connect(job_, &TTransferJob::Finished, this, finish);
}

// Asks for a new value for one cell and writes it to the unit. The cell isn't changed at once: it
// gets the word that WriteWord leaves in shown when the job has finished.
void TAMemory::EditCell(int row, int column)
{
    // A cell's edit writes the word: below "All operations" the grid only shows.
    if (!IsAllOperationsMode())
        return;
    // Besides the image's own bounds, the present text of Row_ limits the edit: with 5 rows
    // received and Row_ since changed to 3, rows 0 to 2 can be edited and rows 3 and 4 cannot.
    if (busy_ || row < 0 || column < 0 || row >= image_->rowHeaders.size() || row >= Row_->text().trimmed().toInt() ||
        row >= image_->rows || column >= image_->columns)
        return;
    const QString address = CellAddress(*image_, row, column);
    if (address.isEmpty())
        return;
    int16_t value = image_->At(row, column);
    if (!MemoryValueDialogSeam()(this, address, Hex(), &value))
        return;
    // Taken from the image and not from SNo_, which may have been set to another unit since the
    // receive; the write has to go to the unit whose words are on screen.
    const int unit = image_->unit;
    // Starts with the word now shown, so the cell keeps it if WriteWord stores nothing.
    auto shown = std::make_shared<int16_t>(image_->At(row, column));
    auto status = std::make_shared<QString>();
    TTransferJob *job = StartTransferJob(this, view_, [unit, address, value, shown, status](TTransferContext &cx) {
        TCommsWordAccess access(cx.Comms());
        *status = WriteWord(access, unit, address, value, shown.get());
        return 0;
    });
    if (!job) {
        Panel2_->setText(QStringLiteral("Write error"));
        return;
    }
    // Set only once the job exists, so the early return above needs no clean-up. Until Finished
    // arrives, timer ticks start no receive.
    busy_ = true;
    const MemoryControl::TMemoryImage *image = image_.get();
    connect(job, &TTransferJob::Finished, this, [this, image, row, column, shown, status] {
        busy_ = false;
        // The pointer is compared before it is used: if another image has taken its place, the
        // word is dropped and only the status text is shown.
        if (image == image_.get()) {
            image_->At(row, column) = *shown;
            model_->Refresh();
        }
        Panel2_->setText(*status);
    });
}

// Writes one value over the range, with unit and size taken from the received image. A cancelled
// fill goes through the same finish and is followed by a receive as well.
void TAMemory::FillClick()
{
    if (busy_ || !FillAndSearchEnabled())
        return;
    int16_t value = 0;
    if (!MemoryValueDialogSeam()(this, Adr_->currentText(), Hex(), &value))
        return;
    const int unit = image_->unit, columns = image_->columns, rows = image_->rows;
    const QString address = Adr_->currentText();
    busy_ = true;
    BitBtn1_->setText(QStringLiteral("Cancel"));
    job_ = StartTransferJob(this, view_, [unit, columns, rows, address, value](TTransferContext &cx) {
        TCommsWordAccess access(cx.Comms());
        // rows is -1 after a receive that could not start, and FillAndSearchEnabled tests only for
        // 0; the progress then gets a maximum of 1.
        cx.StartProgress(rows > 0 ? rows : 1);
        Fill(access, unit, columns, rows, address, value, [&cx] { return cx.Cancelled(); },
             [&cx] { cx.StepProgress(); });
        return 0;
    });
    auto finish = [this] {
        // Must be cleared before ReceiveClick below, which would otherwise take the call as a
        // request to cancel.
        busy_ = false;
        BitBtn1_->setText(QStringLiteral("Receive"));
        ProgressBar_->setValue(0);
        ReceiveClick();   // shows what the unit holds now
    };
    if (!job_) {
        finish();
        return;
    }
    connect(job_, &TTransferJob::Finished, this, finish);
}

// Reads nothing from the unit: it stores the value in the held image, and the refresh makes the
// model ask Marked again for the visible cells.
void TAMemory::SearchClick()
{
    if (!FillAndSearchEnabled())
        return;
    int16_t value = 0;
    if (!MemoryValueDialogSeam()(this, Adr_->currentText(), Hex(), &value))
        return;
    image_->searchActive = true;
    image_->searchValue = value;
    model_->Refresh();
}

// The size of the table comes from the Col_ and Row_ fields as they stand now, and the radix from
// Dec_. An empty path means that no file was chosen.
void TAMemory::SaveClick()
{
    const QString path = ServiceListUi::CsvSaveDialogSeam()(this);
    if (path.isEmpty())
        return;
    // a failure to write is not reported
    WriteFileAtomically(path, CsvText(*image_, CountOf(Col_->text(), kMaxColumns), CountOf(Row_->text(), kMaxRows),
                                      Hex(), QStringLiteral("\n"))
                                  .toUtf8());
}

// The first receive comes after one full interval, not at once. Choosing another interval while
// the timer runs starts the count afresh.
void TAMemory::AutoReceive(int intervalMs)
{
    if (intervalMs <= 0) {
        Timer_->stop();
        return;
    }
    Timer_->setInterval(intervalMs);
    Timer_->start();
}
