/*
 * Edits the CSV output settings in a form whose controls are a working copy of
 * SystemData->CsvSetting_. FormShow fills them through SetControls, and Apply or OK reads them
 * back through Controls, so nothing is stored before that. The grid's items are the only store of
 * its texts: a click or a newly chosen time unit copies them into a CsvGrid::Texts, lets a CsvGrid
 * function alter the copy and writes it back, while titles are typed in place. The constructor has
 * to give every cell an item before texts are read or set.
 */
#include "VMKMasterCCsvs.h"

#include "JointGrid.h"

#include "ResultsDialogs.h"
#include "SystemData.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QToolTip>
#include <qdrawutil.h>

// The open form, or null: set near the end of the constructor and cleared by the destructor.
QPointer<TCCsvs> CCsvs;

namespace {

// Pixel widths by column; their sum, 370, sets the grid's width, so a wider column also widens the
// grid inside its group box.
const int kColumnWidths[CsvGrid::Cols] = {83, 79, 80, 64, 64};
constexpr int kRowHeight = 20;

// The title rows and the first column, which the constructor leaves without the selectable flag.
// The arguments come as column, then row, the reverse of Qt's item calls.
bool FixedCell(int col, int row)
{
    return row < CsvGrid::FixedRows || col == 0;
}

// Joined title cells with a raised edge, every text centred on one line; the Data cells show the
// quantity's name; titles edited with their limit.
class TCsvGridDelegate : public TJointGridDelegate {
public:
    explicit TCsvGridDelegate(QTableWidget *grid) : TJointGridDelegate(grid)
    {
        // Name, Data and Title over both title rows; "Digit Number" over "Decimal" and "Second".
        QList<TJoinBlock> blocks;
        // One block per column, each spanning rows 0 and 1, from column 0 up to and including the
        // title column.
        for (int c = 0; c <= CsvGrid::TitleCol; ++c)
            blocks << TJoinBlock {TJoinBlock::Rows, 0, 1, c, c};
        blocks << TJoinBlock {TJoinBlock::Cols, 0, 0, CsvGrid::DecimalCol, CsvGrid::DecimalCol + 1};
        SetBlocks(blocks);
        SetCellTextFlags(12);
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        // The cast gives null for an editor that is not a line edit, which then goes back
        // unchanged. The length limit acts on the editor alone; text set on an item by code is not
        // cut here.
        if (auto *line = qobject_cast<QLineEdit *>(editor)) {
            line->setMaxLength(CsvGrid::MaxTitleLength);
            line->setAlignment(Qt::AlignCenter);
        }
        return editor;
    }

protected:
    QString CellText(const QModelIndex &index) const override
    {
        // The item itself keeps the quantity's number as text and only the drawing turns it into a
        // name. GridTexts therefore reads the number, which is also what NextData steps and what
        // the settings receive.
        if (index.column() == CsvGrid::DataCol && index.row() >= CsvGrid::FixedRows)
            return CsvGrid::DataName(CsvGrid::Number(index.data().toString()));
        return index.data().toString();
    }
};

} // namespace

QString TCCsvs::SubstitutionHint()
{
    return QStringLiteral("Substitution string\n"
                          "[DAY]  : day\n"
                          "[MON]  : Month\n"
                          "[YEAR] : year\n"
                          "[SPNO] : Spindle No.\n"
                          "[IDX]   : Index No.\n"
                          "[SENO] : Serial No.\n"
                          "[WPN]   : Work Position Name");
}

TCCsvs::TCCsvs(QWidget *owner) : TVmkForm(owner, QStringLiteral("CCsvs"))
{
    setWindowTitle(QStringLiteral("CSV save"));
    setAttribute(Qt::WA_DeleteOnClose);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    setFont(f);

    auto *group1 = MakeControl<QGroupBox>(this, "GroupBox1", "TGroupBox", QStringLiteral("CSV making selection"));
    group1->setGeometry(8, 6, 413, 92);
    Num_ = MakeControl<QCheckBox>(group1, "Num", "TCheckBox", QStringLiteral("Numerical data"));
    Num_->setGeometry(12, 22, 130, 20);
    Wav_ = MakeControl<QCheckBox>(group1, "Wav", "TCheckBox", QStringLiteral("Wave data"));
    Wav_->setGeometry(148, 22, 110, 20);
    JTbl_ = MakeControl<QCheckBox>(group1, "JTbl", "TCheckBox", QStringLiteral("Judgement table"));
    JTbl_->setGeometry(264, 22, 140, 20);
    Label_WaveFileName_ = MakeControl<QLabel>(group1, "Label1", "TLabel", QStringLiteral("Wave file name:"));
    Label_WaveFileName_->setGeometry(12, 56, 104, 20);
    WaveFileName_ = MakeControl<QLineEdit>(group1, "WaveFileName", "TEdit");
    WaveFileName_->setGeometry(124, 54, 278, 24);
    WaveFileName_->setMaxLength(CsvGrid::MaxPatternLength);
    // The hint comes at once and stays long enough to read the list.
    WaveFileName_->setToolTip(SubstitutionHint());
    WaveFileName_->setToolTipDuration(10000);
    // The filter catches the pointer entering the edit, so that the hint need not wait for Qt's
    // usual tool tip delay.
    WaveFileName_->installEventFilter(this);

    auto *group2 = MakeControl<QGroupBox>(this, "GroupBox2", "TGroupBox", QStringLiteral("Wave Data Temporary save"));
    group2->setGeometry(8, 104, 413, 216);
    CheckBox_Use_ = MakeControl<QCheckBox>(group2, "CheckBox_Use", "TCheckBox", QStringLiteral("Use"));
    CheckBox_Use_->setGeometry(12, 20, 80, 20);

    StringGrid_ = MakeControl<QTableWidget>(group2, "StringGrid", "TStringGrid", CsvGrid::Rows, CsvGrid::Cols);
    StringGrid_->horizontalHeader()->hide();
    StringGrid_->verticalHeader()->hide();
    StringGrid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid_->setSelectionMode(QAbstractItemView::SingleSelection);
    // With no edit triggers, neither a double click nor a key opens an editor;
    // StringGridSelectCell opens it by code.
    StringGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid_->setItemDelegate(new TCsvGridDelegate(StringGrid_));
    // The scroll bars are off, so the grid must be exactly as wide as its columns plus the frame
    // on both sides: with a frame of 1 pixel, 370 + 2 = 372.
    int gridWidth = 2 * StringGrid_->frameWidth();
    for (int c = 0; c < CsvGrid::Cols; ++c) {
        StringGrid_->setColumnWidth(c, kColumnWidths[c]);
        gridWidth += kColumnWidths[c];
    }
    for (int r = 0; r < CsvGrid::Rows; ++r)
        StringGrid_->setRowHeight(r, kRowHeight);
    // GridTexts and SetGridTexts use item(r, c) without a null check, so no cell may be left
    // without an item.
    for (int r = 0; r < CsvGrid::Rows; ++r)
        for (int c = 0; c < CsvGrid::Cols; ++c) {
            auto *item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignCenter);
            Qt::ItemFlags flags = Qt::ItemIsEnabled;
            if (!FixedCell(c, r))
                flags |= Qt::ItemIsSelectable;
            // editItem opens no editor on an item without the editable flag, so this test and the
            // one in StringGridSelectCell have to agree.
            if (CsvGrid::EditsInPlace(c, r))
                flags |= Qt::ItemIsEditable;
            item->setFlags(flags);
            StringGrid_->setItem(r, c, item);
        }
    StringGrid_->setProperty("FixedRows", CsvGrid::FixedRows);
    StringGrid_->setProperty("FixedCols", 1);
    StringGrid_->setShowGrid(false);    // the joined-cell drawing draws the lines
    StringGrid_->setGeometry(12, 46, gridWidth, CsvGrid::Rows * kRowHeight + 2 * StringGrid_->frameWidth());
    SetGridTexts(CsvGrid::Empty());
    // Qt reports row before column, while the handlers take column before row. The signal stands
    // for a left click, hence the fixed button.
    connect(StringGrid_, &QTableWidget::cellClicked, this,
            [this](int row, int col) { StringGridMouseUp(Qt::LeftButton, col, row); });
    // This signal follows the current cell, so moving with the arrow keys opens a title's editor
    // as well as clicking it.
    connect(StringGrid_, &QTableWidget::currentCellChanged, this,
            [this](int row, int col, int, int) { StringGridSelectCell(col, row); });

    auto *timeLabel = MakeControl<QLabel>(group2, "Label2", "TLabel", QStringLiteral("Time Unit:"));
    timeLabel->setGeometry(12, 144, 76, 20);
    ComboBox_TimeUnit_ = MakeControl<QComboBox>(group2, "ComboBox_TimeUnit", "TComboBox");
    ComboBox_TimeUnit_->addItems({QStringLiteral("ms"), QStringLiteral("s")});
    ComboBox_TimeUnit_->setGeometry(90, 142, 64, 24);
    // The activated signal comes only from the user's choice. Filling the box in SetControls
    // therefore does not run ComboBoxClick over the grid texts just loaded.
    connect(ComboBox_TimeUnit_, QOverload<int>::of(&QComboBox::activated), this, &TCCsvs::ComboBoxClick);
    CheckBox_ZeroSuppress_ = MakeControl<QCheckBox>(group2, "CheckBox_ZeroSuppress", "TCheckBox",
                                                    QStringLiteral("Zero Suppress"));
    CheckBox_ZeroSuppress_->setGeometry(176, 144, 120, 20);
    CheckBox_AbsoluteValue_ = MakeControl<QCheckBox>(group2, "CheckBox_AbsoluteValue", "TCheckBox",
                                                     QStringLiteral("Absolute"));
    CheckBox_AbsoluteValue_->setGeometry(300, 144, 100, 20);
    auto *fileLabel = MakeControl<QLabel>(group2, "Label3", "TLabel", QStringLiteral("File name:"));
    fileLabel->setGeometry(12, 180, 76, 20);
    Edit_FileName_ = MakeControl<QLineEdit>(group2, "Edit_FileName", "TEdit");
    Edit_FileName_->setGeometry(90, 178, 282, 24);
    Edit_FileName_->setMaxLength(CsvGrid::MaxFileNameLength);
    BitBtn_File_ = MakeControl<QPushButton>(group2, "BitBtn1", "TBitBtn", QStringLiteral("..."));
    BitBtn_File_->setGeometry(374, 177, 28, 26);

    // The clicked signal is not sent by setChecked, which is why SetControls calls CheckBoxClick
    // itself.
    connect(Wav_, &QCheckBox::clicked, this, &TCCsvs::CheckBoxClick);

    const struct {
        int tag;
        const char *name;
        const char *caption;
        QPushButton **button;
    } buttons[] = {
        {2, "BitBtn2", "Apply", &BitBtn_Apply_},
        {3, "BitBtn3", "OK", &BitBtn_OK_},
        {4, "BitBtn4", "Cancel", &BitBtn_Cancel_},
    };
    // The buttons start at x = 165, 251 and 337, each 80 wide with a gap of 6; the last ends at
    // 417, leaving 12 pixels to the form's edge at 429.
    int x = 165;
    for (const auto &b : buttons) {
        *b.button = MakeControl<QPushButton>(this, b.name, "TBitBtn", QString::fromLatin1(b.caption));
        (*b.button)->setGeometry(x, 330, 80, 28);
        (*b.button)->setProperty("Tag", b.tag);
        x += 86;
    }
    BitBtn_File_->setProperty("Tag", 1);
    // The tag is captured by value, so each button passes on the number it had here; changing the
    // property later does not change what a click does.
    for (QPushButton *b : {BitBtn_File_, BitBtn_Apply_, BitBtn_OK_, BitBtn_Cancel_}) {
        const int tag = b->property("Tag").toInt();
        connect(b, &QPushButton::clicked, this, [this, tag] { BitBtnClick(tag); });
    }

    // Single border, minimise and close only.
    setWindowFlags((windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(429, 367);
    CCsvs = this;
    FormCreated();
}

TCCsvs::~TCCsvs()
{
    // A newer form may have taken over the pointer, and the end of an older one must not clear it.
    if (CCsvs == this)
        CCsvs = nullptr;
}

void TCCsvs::FormShow()
{
    // Without SystemData the controls keep what they hold, which after construction is the empty
    // grid.
    if (SystemData)
        SetControls(CsvControlsFromSetting(SystemData->CsvSetting_));
    // The "..." button lines up with the file-name edit.
    BitBtn_File_->setGeometry(BitBtn_File_->x(), Edit_FileName_->y() - 1, BitBtn_File_->width(),
                              Edit_FileName_->height());
}

bool TCCsvs::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == WaveFileName_ && event->type() == QEvent::Enter) {
        // The hint waits 10 ms and appears only if the pointer is still over the edit. Having the
        // form as context drops the call when the form is destroyed first.
        QTimer::singleShot(10, this, [this] {
            if (WaveFileName_->underMouse())
                QToolTip::showText(QCursor::pos(), SubstitutionHint(), WaveFileName_, QRect(), 10000);
        });
    }
    // The event is passed on in either case, so the edit still handles the pointer's entry itself.
    return TVmkForm::eventFilter(watched, event);
}

// Takes the whole grid, title rows included, so that the CsvGrid functions can work with cell
// positions as they are on screen.
CsvGrid::Texts TCCsvs::GridTexts() const
{
    CsvGrid::Texts t;
    for (int r = 0; r < CsvGrid::Rows; ++r)
        for (int c = 0; c < CsvGrid::Cols; ++c)
            t.cell[r][c] = StringGrid_->item(r, c)->text();
    return t;
}

void TCCsvs::SetGridTexts(const CsvGrid::Texts &t)
{
    for (int r = 0; r < CsvGrid::Rows; ++r)
        for (int c = 0; c < CsvGrid::Cols; ++c)
            StringGrid_->item(r, c)->setText(t.cell[r][c]);
}

TCsvSettingControls TCCsvs::Controls() const
{
    TCsvSettingControls c;
    c.numerical = Num_->isChecked();
    c.wave = Wav_->isChecked();
    c.judgeTable = JTbl_->isChecked();
    c.waveFileName = WaveFileName_->text();
    c.use = CheckBox_Use_->isChecked();
    c.zeroSuppress = CheckBox_ZeroSuppress_->isChecked();
    c.absoluteValue = CheckBox_AbsoluteValue_->isChecked();
    // The index is -1 while no unit is chosen, so whoever takes these values must expect it.
    c.timeUnit = ComboBox_TimeUnit_->currentIndex();
    c.grid = GridTexts();
    c.fileName = Edit_FileName_->text();
    return c;
}

void TCCsvs::SetControls(const TCsvSettingControls &c)
{
    Num_->setChecked(c.numerical);
    Wav_->setChecked(c.wave);
    JTbl_->setChecked(c.judgeTable);
    WaveFileName_->setText(c.waveFileName);
    // Setting the text leaves the cursor at its end; moving it to 0 shows the beginning of a long
    // text.
    WaveFileName_->setCursorPosition(0);
    CheckBox_Use_->setChecked(c.use);
    CheckBox_ZeroSuppress_->setChecked(c.zeroSuppress);
    CheckBox_AbsoluteValue_->setChecked(c.absoluteValue);
    // An index the list does not hold (a hand-edited file) shows no choice.
    ComboBox_TimeUnit_->setCurrentIndex(c.timeUnit >= 0 && c.timeUnit < ComboBox_TimeUnit_->count() ? c.timeUnit : -1);
    SetGridTexts(c.grid);
    Edit_FileName_->setText(c.fileName);
    Edit_FileName_->setCursorPosition(0);
    // Brings the pattern edit and its label in line with the "Wave data" state just loaded.
    CheckBoxClick();
}

void TCCsvs::StringGridMouseUp(Qt::MouseButton button, int col, int row)
{
    if (button != Qt::LeftButton)
        return;
    // The change is made on a copy, so a path that returns early leaves the grid as it was.
    CsvGrid::Texts t = GridTexts();
    switch (CsvGrid::ClickAction(col, row)) {
    case CsvGrid::Click::NextData:
        t.cell[row][col] = CsvGrid::NextData(t.cell[row][col]);
        break;
    case CsvGrid::Click::Keypad: {
        CsvGrid::DigitRange range;
        // Without a digit range for this cell, or with an empty keypad hook, the click changes
        // nothing. Otherwise the call fills in the limits and the title that the keypad shows.
        if (!CsvGrid::DigitCellRange(t, col, row, &range) || !ResultsKeypad())
            return;
        // The keypad runs its own event loop, in which this form can be closed and deleted. The
        // guard turns null then, and no member may be touched after that.
        const QPointer<TCCsvs> self(this);
        const QString answer = ResultsKeypad()(this, range, t.cell[row][col]);
        if (!self)
            return;
        // A cancelled keypad gives an empty text, which is passed on too: TakeKeypadAnswer decides
        // what it does to the cell.
        CsvGrid::TakeKeypadAnswer(t, col, row, answer);
        break;
    }
    case CsvGrid::Click::None:
        return;
    }
    SetGridTexts(t);
}

void TCCsvs::StringGridSelectCell(int col, int row)
{
    if (!CsvGrid::EditsInPlace(col, row))
        return;
    if (QTableWidgetItem *item = StringGrid_->item(row, col))
        StringGrid_->editItem(item);
}

void TCCsvs::CheckBoxClick()
{
    const bool on = Wav_->isChecked();
    WaveFileName_->setEnabled(on);
    Label_WaveFileName_->setEnabled(on);
}

// Lets CsvGrid adjust the grid to the unit just picked; the unit itself is read from the box when
// Controls runs.
void TCCsvs::ComboBoxClick(int index)
{
    CsvGrid::Texts t = GridTexts();
    CsvGrid::ChooseTimeUnit(t, index);
    SetGridTexts(t);
}

void TCCsvs::BitBtnClick(int tag)
{
    switch (tag) {
    case 1: {
        // The dialog opens in the folder of the present file name. An empty hook counts as a
        // cancelled dialog, and both keep that name.
        const QString path = CsvSaveDialog() ? CsvSaveDialog()(this, Edit_FileName_->text()) : QString();
        if (!path.isEmpty())
            Edit_FileName_->setText(path);
        break;
    }
    // Apply and OK share the storing step. Pending editors are committed first because Controls
    // reads the items, not the open editors.
    case 2:
    case 3:
        // A title still being edited counts as typed.
        for (QLineEdit *editor : StringGrid_->viewport()->findChildren<QLineEdit *>())
            emit StringGrid_->itemDelegate()->commitData(editor);
        // Replaces the whole setting in memory. Without SystemData nothing is stored, yet OK still
        // closes the form.
        if (SystemData)
            SystemData->CsvSetting_ = CsvSettingFromControls(Controls());
        if (tag == 3)
            close();
        break;
    // Cancel drops the changes made since the last Apply; what Apply stored stays.
    case 4:
        close();
        break;
    default:
        break;
    }
}
