/*
 * Edits which item fills each data word of a unit's input and output areas, and moves that
 * assignment between screen, item files, printer and unit. The assignments live in items_; the
 * grids are only a view of them, so an edit changes items_ first and then calls Redraw. LayOut
 * builds rows_, which ties a grid row to its bank and data number: grid row r is rows_[r - 1],
 * because row 0 holds the captions. FormShow loads the item lists, and ChooseGroup then offers one
 * group of them for AddClick. Arrays of two are indexed by page, 0 for input and 1 for output.
 */
#include "VMKMasterCAnybusMonitorSetting.h"

#include "DateText.h"
#include "FormsIni.h"
#include "IniFile.h"
#include "JointGrid.h"
#include "Msge.h"
#include "OperationAuthorityUi.h"
#include "Print.h"
#include "ProgramFolder.h"
#include "SystemData.h"
#include "TransferJobWatch.h"
#include "UnitSettingForms.h"
#include "UnitSettingRecords.h"
#include "UnitSettingUi.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>

#include <memory>

QPointer<TCAnybusMonitorSetting> CAnybusMonitorSetting;

namespace {
// Serves as the form's name and as the ini section of the remembered unit, so changing it also
// loses that saved choice.
const QString kSection = QStringLiteral("CAnybusMonitorSetting");
// Shown when a transfer returns 1; other failures show message 6.
constexpr int kOldControllerMessage = 164;
constexpr int kRowHeight = 18;
const char *const kPageNames[2] = {"Input", "Output"};
const char *const kSuffix[2] = {"Inp", "Out"};

QStringList SetListHeader(int page)
{
    return {QStringLiteral("Bank"), QStringLiteral("Data"), QStringLiteral("Code"),
            page == 0 ? QStringLiteral("Item") : QStringLiteral("Contents")};
}

// Builds a grid whose only row is the caption row. Qt's own headers are hidden, so captions are
// ordinary cells in row 0 and data starts at row 1, an offset that the row arithmetic below relies
// on.
QTableWidget *MakeGrid(QWidget *parent, const QByteArray &name, const QList<int> &widths)
{
    auto *g = MakeControl<QTableWidget>(parent, name.constData(), "TStringGrid", 1, int(widths.size()));
    g->horizontalHeader()->hide();
    g->verticalHeader()->hide();
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setShowGrid(false);   // the joined-cell drawing draws the lines
    g->setProperty("FixedRows", 1);
    g->verticalHeader()->setDefaultSectionSize(kRowHeight);
    g->verticalHeader()->setMinimumSectionSize(kRowHeight);
    for (int c = 0; c < widths.size(); ++c)
        g->setColumnWidth(c, widths[c]);
    // Selected text keeps its normal colour, since a platform's light selection text would be hard
    // to read on this pale highlight.
    QPalette p = g->palette();
    p.setColor(QPalette::Highlight, QColor(208, 208, 255));
    p.setColor(QPalette::HighlightedText, p.color(QPalette::Text));
    g->setPalette(p);
    auto *delegate = new TJointGridDelegate(g);
    delegate->SetCellTextFlags(12);
    g->setItemDelegate(delegate);
    return g;
}

// A cell has no item until one is set, so the first write creates it and the table takes
// ownership. Later writes change the text alone, which keeps the value that ChooseGroup stores in
// the item's user data.
void SetCell(QTableWidget *g, int row, int column, const QString &text)
{
    QTableWidgetItem *item = g->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        g->setItem(row, column, item);
    }
    item->setText(text);
}

// Refuses the caption row and rows past the end, so calling it on a list without data rows does
// nothing.
void SelectRow(QTableWidget *g, int row)
{
    if (row >= 1 && row < g->rowCount())
        g->setCurrentCell(row, 0);
}
} // namespace

// The function object is created at the first call and returned by reference, so assigning through
// that reference changes the dialog used by later Open and Save calls.
TAnybusItemFileDialog &AnybusItemFileDialogSeam()
{
    static TAnybusItemFileDialog seam = [](QWidget *owner, bool save, const QString &folder) {
        QFileDialog dialog(owner);
        dialog.setDirectory(folder);
        // The dialog appends this when the user types a name without an extension: "line1" becomes
        // "line1.dai".
        dialog.setDefaultSuffix(QStringLiteral("dai"));
        dialog.setNameFilter(QStringLiteral("Anybus item file (*.%1)").arg(QStringLiteral("dai")));
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        // Callers take an empty path as a cancelled dialog and stop without a message.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().front();
    };
    return seam;
}

// The global pointer is set after the constructor has returned, so code that runs during
// construction cannot yet reach this form through it.
TCAnybusMonitorSetting *TCAnybusMonitorSetting::Create(QWidget *owner)
{
    CAnybusMonitorSetting = new TCAnybusMonitorSetting(owner);
    return CAnybusMonitorSetting;
}

TCAnybusMonitorSetting::TCAnybusMonitorSetting(QWidget *owner) : TVmkForm(owner, kSection)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Anybus static settings"));
    MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("SP No."))->setGeometry(10, 12, 50, 20);
    Sp_ = MakeControl<QComboBox>(this, "Sp", "TComboBox");
    UnitSettingUi::FillUnitList(Sp_);
    Sp_->setGeometry(64, 10, 64, 24);
    MakeControl<QLabel>(this, "Label2", "TLabel", QStringLiteral("Device type:"))->setGeometry(144, 12, 84, 20);
    DeviceType_ = MakeControl<QComboBox>(this, "ComboBox_DeviceType", "TComboBox");
    DeviceType_->addItems(UnitSetting::AnybusKindItems());
    DeviceType_->setGeometry(230, 10, 130, 24);
    Extension_ = MakeControl<QComboBox>(this, "ComboBox_Extension", "TComboBox");
    Extension_->addItems({QStringLiteral("Static normal"), QStringLiteral("Static quadruple")});
    Extension_->setGeometry(368, 10, 140, 24);
    BankLabel_ = MakeControl<QLabel>(this, "Label_BankNo", "TLabel", QStringLiteral("Bank:"));
    BankLabel_->setGeometry(520, 12, 44, 20);
    Bank_ = MakeControl<QComboBox>(this, "ComboBox_Bank", "TComboBox");
    for (int b = 0; b < kAnybusBanks; ++b)
        Bank_->addItem(QString::number(b));
    Bank_->setGeometry(566, 10, 56, 24);
    // The activated signal comes from a user's choice, not from setCurrentIndex. Code that sets
    // these boxes itself, as FormShow, Open and Receive do, therefore has to call LayOut
    // afterwards.
    connect(DeviceType_, qOverload<int>(&QComboBox::activated), this, [this] { LayOut(); });
    connect(Extension_, qOverload<int>(&QComboBox::activated), this, [this] { LayOut(); });
    connect(Bank_, qOverload<int>(&QComboBox::activated), this, [this] { LayOut(); });

    PageControl_ = MakeControl<QTabWidget>(this, "PageControl", "TPageControl");
    PageControl_->setGeometry(8, 42, 820, 420);
    for (int page = 0; page < 2; ++page)
        PageControl_->addTab(BuildPage(page), QString::fromLatin1(kPageNames[page]));
    PageControl_->setStyleSheet(QStringLiteral("QTabBar::tab { min-width: 150px; }"));

    static const char *const captions[7] = {"Open", "Save", "Transmit", "Receive", "Print", "Clear", "Close"};
    static const char *const names[7] = {"BitBtn_Open",  "BitBtn_Save",  "BitBtn_Transmit", "BitBtn_Receive",
                                         "BitBtn_Print", "BitBtn_Clear", "BitBtn_Close"};
    for (int i = 0; i < 7; ++i) {
        auto *b = MakeControl<QPushButton>(this, names[i], "TBitBtn", QString::fromLatin1(captions[i]));
        // Tags run from 11 in caption order, so buttons_[i] has tag 11 + i; Transmit is
        // buttons_[2] with tag 13. BitBtnClick and Button depend on this order.
        const int tag = 11 + i;
        b->setProperty("Tag", tag);
        b->setGeometry(8 + i * 104, 470, 96, 28);
        connect(b, &QPushButton::clicked, this, [this, tag] { BitBtnClick(tag); });
        buttons_[i] = b;
    }
    buttons_[5]->hide();
    // Writes the unit's item tables.
    MarkUnitChanging(buttons_[2]);
    setWindowFlags((windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(836, 506);
    FormCreated();
}

// The sheet starts without a parent and passes to the tab control when the constructor calls
// addTab. Handlers capture the page number by value, so the same methods serve both sheets.
QWidget *TCAnybusMonitorSetting::BuildPage(int page)
{
    auto *sheet = MakeControl<QWidget>(nullptr, page == 0 ? "TabSheet1" : "TabSheet2", "TTabSheet");
    const QByteArray suffix = kSuffix[page];
    SetList_[page] = MakeGrid(sheet, "StringGrid_SetList_" + suffix, {64, 64, 64, 220});
    SetList_[page]->setProperty("FixedCols", 3);
    SetList_[page]->setGeometry(6, 6, 64 * 3 + 220 + 22, 370);
    const QStringList header = SetListHeader(page);
    for (int c = 0; c < header.size(); ++c)
        SetCell(SetList_[page], 0, c, header[c]);
    // Joined bank cells stay whole only when the table is redrawn whole.
    connect(SetList_[page]->verticalScrollBar(), &QScrollBar::valueChanged, SetList_[page]->viewport(),
            qOverload<>(&QWidget::update));

    Add_[page] = MakeControl<QPushButton>(sheet, ("BitBtn_Add_" + suffix).constData(), "TBitBtn",
                                          QStringLiteral("<< Add"));
    Add_[page]->setProperty("Tag", 1);
    Add_[page]->setGeometry(446, 120, 90, 28);
    Delete_[page] = MakeControl<QPushButton>(sheet, ("BitBtn_Del_" + suffix).constData(), "TBitBtn",
                                             QStringLiteral(">> Delete"));
    Delete_[page]->setProperty("Tag", 2);
    Delete_[page]->setGeometry(446, 160, 90, 28);
    connect(Add_[page], &QPushButton::clicked, this, [this, page] { AddClick(page); });
    connect(Delete_[page], &QPushButton::clicked, this, [this, page] { DeleteClick(page); });

    ItemGroup_[page] = MakeControl<QComboBox>(sheet, ("ComboBox_ItemList_" + suffix).constData(), "TComboBox");
    ItemGroup_[page]->setGeometry(546, 6, 250, 24);
    connect(ItemGroup_[page], qOverload<int>(&QComboBox::activated), this,
            [this, page](int group) { ChooseGroup(page, group); });
    ItemList_[page] = MakeGrid(sheet, "StringGrid_ItemList_" + suffix, {64, 222});
    ItemList_[page]->setGeometry(546, 36, 64 + 222 + 22, 310);
    SetCell(ItemList_[page], 0, 0, QStringLiteral("Code"));
    SetCell(ItemList_[page], 0, 1, page == 0 ? QStringLiteral("Item") : QStringLiteral("Contents"));
    JudgeLabel_[page] = MakeControl<QLabel>(sheet, page == 0 ? "Label_JudgeTableInp" : "Label_JudgeTableOut",
                                            "TLabel", QStringLiteral("Judge table:"));
    JudgeLabel_[page]->setGeometry(546, 352, 90, 20);
    JudgeTable_[page] = MakeControl<QComboBox>(sheet, page == 0 ? "ComboBox_JudgeTableInp" : "ComboBox_JudgeTableOut",
                                               "TComboBox");
    // Entries show table numbers from 1 while combo box indexes start at 0, which is why other
    // methods add 1 to currentIndex.
    for (int t = 1; t <= kAnybusJudgeTables; ++t)
        JudgeTable_[page]->addItem(QString::number(t));
    JudgeTable_[page]->setGeometry(640, 350, 70, 24);
    connect(JudgeTable_[page], qOverload<int>(&QComboBox::activated), this, [this] { Redraw(); });
    // Whether this box is hidden is also state: AddClick takes a shown box to mean that the chosen
    // group uses a judge table. ChooseGroup shows or hides it to suit the group.
    JudgeLabel_[page]->hide();
    JudgeTable_[page]->hide();
    return sheet;
}

TCAnybusMonitorSetting::~TCAnybusMonitorSetting()
{
    if (CAnybusMonitorSetting == this)
        CAnybusMonitorSetting = nullptr;
}

QString TCAnybusMonitorSetting::ItemFolder() const
{
    return ProgramFolder::File(QStringLiteral("AnybusItems"));
}

// Starts with the remembered unit but with the first bank, device type and extension. The steps
// are ordered: the item lists are loaded before a group is chosen, and LayOut fills rows_ before
// the final redraws.
void TCAnybusMonitorSetting::FormShow()
{
    const TIniFile ini(FormsIni::Path());
    const int index = ini.ReadInteger(kSection, QStringLiteral("SNoItemIndex"), 0);
    // The unit list may be shorter than when the index was saved. A saved 5 with four entries
    // falls back to the first.
    Sp_->setCurrentIndex(index >= 0 && index < Sp_->count() ? index : 0);
    // Creates the folder if needed, so that the file dialogs have an existing place to start; an
    // existing folder is left alone.
    QDir().mkpath(ItemFolder());
    Bank_->setCurrentIndex(0);
    DeviceType_->setCurrentIndex(0);
    Extension_->setCurrentIndex(0);
    for (int page = 0; page < 2; ++page)
        JudgeTable_[page]->setCurrentIndex(0);
    QStringList groups[2];
    // The names come back in the order used later as group index, so an entry's position in the
    // combo box must equal its position in items_.Groups(page).
    items_.LoadItemLists(&groups[0], &groups[1]);
    for (int page = 0; page < 2; ++page) {
        ItemGroup_[page]->clear();
        ItemGroup_[page]->addItems(groups[page]);
    }
    LayOut();
    for (int page = 1; page >= 0; --page) {
        // With no groups the index is -1, which ChooseGroup turns into an empty list.
        ItemGroup_[page]->setCurrentIndex(groups[page].isEmpty() ? -1 : 0);
        ChooseGroup(page, ItemGroup_[page]->currentIndex());
    }
    PageControl_->setCurrentIndex(0);
}

// Saves the chosen unit for the next FormShow and never refuses the close.
bool TCAnybusMonitorSetting::FormCloseQuery()
{
    TIniFile ini(FormsIni::Path());
    ini.WriteInteger(kSection, QStringLiteral("SNoItemIndex"), Sp_->currentIndex());
    return true;
}

// Rebuilds rows_ from device type, extension and bank, and sizes both grids to match. It leaves
// items_ alone, so assignments outside the new layout are hidden rather than lost and reappear
// when the former choice returns.
void TCAnybusMonitorSetting::LayOut()
{
    const int mode = Extension_->currentIndex();
    // In modes without a bank choice the box is hidden but keeps its index, which is still passed
    // to AnybusBankRows.
    const bool chosen = AnybusBankChosen(mode);
    BankLabel_->setVisible(chosen);
    Bank_->setVisible(chosen);
    rows_ = AnybusBankRows(DeviceType_->currentIndex(), mode, Bank_->currentIndex());
    const int n = AnybusDataWords(DeviceType_->currentIndex(), mode);
    for (int page = 0; page < 2; ++page) {
        QTableWidget *g = SetList_[page];
        const int selected = g->currentRow();
        g->setRowCount(int(rows_.size()) + 1);
        // Grid rows count from 1 here. With n = 4 and 8 rows, rows 1 to 4 and 5 to 8 each become
        // one bank cell; a remainder shorter than n would stay unjoined.
        QList<TJoinBlock> blocks;
        // Every bank's rows are one joined cell in the bank column, the item column drawn left.
        for (int first = 1; first + n - 1 <= int(rows_.size()); first += n)
            blocks << TJoinBlock {TJoinBlock::Cells, first, first + n - 1, 0, 0, 12};
        for (int r = 1; r <= int(rows_.size()); ++r)
            blocks << TJoinBlock {TJoinBlock::Cells, r, r, 3, 3, 8};
        static_cast<TJointGridDelegate *>(g->itemDelegate())->SetBlocks(blocks);
        // Keeps the selected row if the new layout still has it, otherwise goes to the first data
        // row, so AddClick has a target when there are rows.
        SelectRow(g, selected >= 1 && selected < g->rowCount() ? selected : 1);
    }
    Redraw();
}

// Refills the texts of both pages from items_ and rows_, changing neither. It expects the grids to
// have been sized already by LayOut and ChooseGroup.
void TCAnybusMonitorSetting::Redraw()
{
    for (int page = 0; page < 2; ++page) {
        QTableWidget *g = SetList_[page];
        for (int r = 0; r < int(rows_.size()); ++r) {
            const TAnybusBankRow &row = rows_[size_t(r)];
            const int32_t value = items_.Slot(page, row.Bank, row.Data);
            QString text;
            // For an empty slot the text stays blank, and writing it below also wipes the name of
            // an item just deleted.
            if (value != kAnybusEmptySlot)
                items_.GetItemText(page, value, 0, &text);
            SetCell(g, r + 1, 0, QString::number(row.Bank));
            SetCell(g, r + 1, 1, QStringLiteral("Data %1").arg(row.Data));
            SetCell(g, r + 1, 2, AnybusCodeText(value));
            SetCell(g, r + 1, 3, text);
        }
        g->viewport()->update();
        QTableWidget *items = ItemList_[page];
        // Texts in the item list follow the judge table chosen now, while the assigned slots above
        // are looked up with table 0. Choosing another table therefore renames the list entries
        // but leaves the assignments as they are.
        const int table = JudgeTable_[page]->currentIndex() + 1;
        for (int r = 1; r < items->rowCount(); ++r) {
            // Has no null check because ChooseGroup puts an item with its value into column 0 of
            // each row it adds. Code that adds rows another way must do the same before Redraw
            // runs.
            const int32_t value = items->item(r, 0)->data(Qt::UserRole).toInt();
            QString text;
            items_.GetItemText(page, value, table, &text);
            SetCell(items, r, 1, text);
        }
        items->viewport()->update();
    }
}

// Fills the right-hand list with one group's items. An index outside the groups, including -1,
// leaves just the caption row and hides the judge table.
void TCAnybusMonitorSetting::ChooseGroup(int page, int group)
{
    QTableWidget *g = ItemList_[page];
    const auto &groups = items_.Groups(page);
    const bool valid = group >= 0 && group < int(groups.size());
    const int count = valid ? int(groups[size_t(group)].Items.size()) : 0;
    g->setRowCount(count + 1);
    for (int i = 0; i < count; ++i) {
        const int32_t value = groups[size_t(group)].Items[size_t(i)].Value;
        SetCell(g, i + 1, 0, AnybusCodeText(value));
        // Column 0 shows formatted text, so the plain value is kept beside it as a decimal string.
        // Redraw reads it as a number and AddClick passes it on as text, so neither has to parse
        // the display.
        g->item(i + 1, 0)->setData(Qt::UserRole, QString::number(value));
        // Blank for now: the text depends on the judge table, so the Redraw at the end fills it
        // in.
        SetCell(g, i + 1, 1, QString());
    }
    // The item column is drawn left, two pixels in.
    QList<TJoinBlock> blocks;
    for (int r = 1; r <= count; ++r)
        blocks << TJoinBlock {TJoinBlock::Cells, r, r, 1, 1, 8};
    static_cast<TJointGridDelegate *>(g->itemDelegate())->SetBlocks(blocks);
    // The valid test comes first because it keeps a bad group index from reaching the vector.
    const bool judge = valid && IsAnybusJudgeItem(groups[size_t(group)].FirstKey);
    JudgeLabel_[page]->setVisible(judge);
    JudgeTable_[page]->setVisible(judge);
    SelectRow(g, 1);
    Redraw();
}

// Puts the selected item into the selected slot and moves down one row, so repeated clicks fill
// successive words. With row 3 of 8 selected, rows_[2] is set and row 4 becomes current; on the
// last row the selection stays.
void TCAnybusMonitorSetting::AddClick(int page)
{
    QTableWidget *g = SetList_[page];
    const int row = g->currentRow();
    const int itemRow = ItemList_[page]->currentRow();
    if (row < 1 || row > int(rows_.size()) || itemRow < 1)
        return;
    const QString cell = ItemList_[page]->item(itemRow, 0)->data(Qt::UserRole).toString();
    // Asks isHidden rather than isVisible, because a control on a tab or window that is not
    // showing counts as not visible even when it was never hidden itself.
    const int32_t value =
        AnybusAddValue(cell, !JudgeTable_[page]->isHidden(), JudgeTable_[page]->currentIndex() + 1);
    const TAnybusBankRow &slot = rows_[size_t(row - 1)];
    items_.SetSlot(page, slot.Bank, slot.Data, value);
    if (row < g->rowCount() - 1)
        SelectRow(g, row + 1);
    Redraw();
}

// Empties the selected slot and, unlike AddClick, keeps the selection on it.
void TCAnybusMonitorSetting::DeleteClick(int page)
{
    const int row = SetList_[page]->currentRow();
    if (row < 1 || row > int(rows_.size()))
        return;
    const TAnybusBankRow &slot = rows_[size_t(row - 1)];
    items_.SetSlot(page, slot.Bank, slot.Data, kAnybusEmptySlot);
    Redraw();
}

int TCAnybusMonitorSetting::RowCount() const { return int(rows_.size()); }

// Row 0 returns the caption, a cell outside the grid returns an empty string, and a page other
// than 1 reads the input grid.
QString TCAnybusMonitorSetting::Cell(int page, int row, int column) const
{
    const QTableWidgetItem *item = SetList_[page == 1 ? 1 : 0]->item(row, column);
    return item ? item->text() : QString();
}

QString TCAnybusMonitorSetting::ItemCell(int page, int row, int column) const
{
    const QTableWidgetItem *item = ItemList_[page == 1 ? 1 : 0]->item(row, column);
    return item ? item->text() : QString();
}

// Returns a job for Transmit and Receive alone, and null for those too when nothing was started,
// for example after the user declines the question.
TTransferJob *TCAnybusMonitorSetting::BitBtnClick(int tag)
{
    switch (tag) {
    case 11: Open(); return nullptr;
    case 12: Save(); return nullptr;
    case 13: return Transmit();
    case 14: return Receive();
    case 15: Print(); return nullptr;
    case 17: close(); return nullptr;
    default: return nullptr;   // Clear: hidden, no action
    }
}

void TCAnybusMonitorSetting::Open()
{
    if (!AnybusItemFileDialogSeam())
        return;
    const QString path = AnybusItemFileDialogSeam()(this, false, ItemFolder());
    if (path.isEmpty())
        return;
    TAnybusItemFileHead head;
    // After a failed read the device type and extension boxes keep their values and no new layout
    // is made.
    if (!items_.ReadItemFile(path, &head)) {
        if (Msge)
            Msge->Warning(9);
        return;
    }
    DeviceType_->setCurrentIndex(head.DeviceType);
    Extension_->setCurrentIndex(head.Extension);
    // Setting the boxes did not trigger a layout, so this call brings the grids in line with the
    // file. The bank choice is kept.
    LayOut();
}

void TCAnybusMonitorSetting::Save()
{
    if (!AnybusItemFileDialogSeam())
        return;
    const QString path = AnybusItemFileDialogSeam()(this, true, ItemFolder());
    if (path.isEmpty())
        return;
    // The write stands first in the condition, so it happens even when Msge is null; Msge decides
    // only whether a failure is shown.
    if (!items_.WriteItemFile(path, {DeviceType_->currentIndex(), Extension_->currentIndex()}) && Msge)
        Msge->Warning(9);
}

// Sends the assignments after two gates: all-operations mode and a Yes to the question. If Msge is
// null the question cannot be asked, and nothing is sent.
TTransferJob *TCAnybusMonitorSetting::Transmit()
{
    if (!IsAllOperationsMode())
        return nullptr;
    if (!Msge || Msge->Question(2, false) != MessageBoxResult::Yes)
        return nullptr;
    const int unit = TSystemData::SelectedUnit(Sp_);
    // The job works on this copy, so edits made while it runs do not change what is sent. Shared
    // ownership keeps the image alive after this method returns, and clearing it first means that
    // fields ToImage leaves alone are zero.
    auto image = std::make_shared<STANYBUSSTATICITEM>();
    *image = STANYBUSSTATICITEM {};
    items_.ToImage(*image);
    // The second argument gives the direction: 1 sends the image to the unit, 0 in Receive fills
    // it from the unit.
    TTransferJob *job = StartTransferJob(this, nullptr, [unit, image](TTransferContext &cx) {
        return cx.Comms().TransferAnybusStaticItems(unit, 1, image.get());
    });
    if (!job)
        return nullptr;
    const QString caption = windowTitle();
    // With the form as context object, the connection ends when the form is deleted; a job
    // finishing after that shows no message and writes no log entry from here.
    connect(job, &TWorkerJob::Finished, this, [caption, unit](int code) {
        if (code == TWorkerJob::CancelledCode)
            return;
        if (Msge)
            code == 0 ? Msge->Information(8) : Msge->Warning(code == 1 ? kOldControllerMessage : 6);
        // Failures are logged as well, apart from result 1. A result of 5, for instance, shows
        // warning 6 and is still logged, whereas a cancelled job has already returned above.
        if (SystemData && code != 1)
            SystemData->LogOperation(caption, unit, QStringLiteral("WOH_TRANSMIT"));
    });
    return job;
}

// Reads a unit's assignments without asking first. The current ones stay until the transfer has
// succeeded, so a failed or cancelled read loses nothing.
TTransferJob *TCAnybusMonitorSetting::Receive()
{
    const int unit = TSystemData::SelectedUnit(Sp_);
    auto image = std::make_shared<STANYBUSSTATICITEM>();
    *image = STANYBUSSTATICITEM {};
    TTransferJob *job = StartTransferJob(this, nullptr, [unit, image](TTransferContext &cx) {
        return cx.Comms().TransferAnybusStaticItems(unit, 0, image.get());
    });
    if (!job)
        return nullptr;
    QPointer<TCAnybusMonitorSetting> self(this);
    connect(job, &TWorkerJob::Finished, this, [self, image](int code) {
        if (code == TWorkerJob::CancelledCode || !self)
            return;
        if (code != 0) {
            if (Msge)
                Msge->Warning(code == 1 ? kOldControllerMessage : 6);
            return;
        }
        const int kind = image->NetworkType;
        // A network type without an entry in the list clears the selection instead of leaving the
        // old device type displayed.
        self->DeviceType_->setCurrentIndex(kind >= 0 && kind < self->DeviceType_->count() ? kind : -1);
        // The unit counts these modes from 2: 2 selects "Static normal", 3 selects "Static
        // quadruple", and another value such as 0 gives -2 and clears the selection.
        const int mode = image->ExtensionMode - 2;
        self->Extension_->setCurrentIndex(mode == 0 || mode == 1 ? mode : -1);
        self->items_.FromImage(*image);
        // Has to follow FromImage and both boxes, because it lays out by the boxes and its Redraw
        // reads items_.
        self->LayOut();
    });
    return job;
}

QString TCAnybusMonitorSetting::DeviceTypeText() const
{
    return DeviceType_->currentText();
}

// Prints input and output on separate pages, each with all banks in two halves side by side. It
// reads items_ directly instead of rows_, so the bank chosen on screen does not limit the
// printout.
void TCAnybusMonitorSetting::Print()
{
    TPrint print(this);
    if (!print.BeginDoc(windowTitle(), 0))
        return;
    const int n = AnybusDataWords(DeviceType_->currentIndex(), Extension_->currentIndex());
    const double now = DateText::Encode(QDateTime::currentDateTime());
    const QString date = SystemData ? SystemData->FormatDateTime(QStringLiteral("ddddd"), now)
                                    : QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
    for (int page = 0; page < 2; ++page) {
        if (page == 1)
            print.NewPage();
        print.SetFontSize(8);
        print.SetColumns(16);
        print.PrintHeading(windowTitle(), 14, 1, true);
        print.AdvanceLines(1);   // the heading is taller than a line
        print.PrintLine(QStringLiteral("The printing date : ") + date);
        print.AdvanceLines(1);
        // Labels and names run over the free columns after theirs instead of being cut at one
        // sixteenth of the page.
        print.PrintColumn(0, QStringLiteral("SP No."), 0, 2);
        print.PrintColumn(2, Sp_->currentText(), 0, 2);
        // An empty text with 3 as third argument closes each row of columns; the calls before it
        // all place text on the same line.
        print.PrintColumn(0, QString(), 3);
        print.PrintColumn(0, QStringLiteral("Device type:"), 0, 2);
        print.PrintColumn(2, DeviceTypeText(), 0, 2);
        print.PrintColumn(4, Extension_->currentText(), 0, 4);
        print.PrintColumn(0, QString(), 3);
        print.AdvanceLines(1);
        print.PrintColumn(0, QString::fromLatin1(kPageNames[page]), 0, 2);
        print.PrintColumn(0, QString(), 3);
        print.AdvanceLines(1);
        // The item text has columns 3..6 of its half (the half's rules end at 6).
        constexpr int kItemColumns = 4;
        // Rules on a line of their own, so they never cross a text.
        const auto rules = [&print] {
            print.DrawRule(0, 6, false);
            print.DrawRule(8, 14, true);
        };
        rules();
        const QStringList header = SetListHeader(page);
        // The right half starts at column 8 of 16. Its item caption lands in column 8 + 3 = 11 and
        // may run over four columns, up to 14.
        for (int half = 0; half < 2; ++half)
            for (int c = 0; c < 4; ++c)
                print.PrintColumn(8 * half + c, header[c], c < 3 ? 1 : 0, c < 3 ? 1 : kItemColumns);
        print.PrintColumn(0, QString(), 3);
        for (int bank = 0; bank < kAnybusBanks / 2; ++bank) {
            rules();
            for (int d = 0; d < n; ++d) {
                for (int half = 0; half < 2; ++half) {
                    // Pairs bank 0 with 4, 1 with 5 and so on. The fixed 4 matches the loop limit
                    // kAnybusBanks / 2 only with eight banks, so the two must change together.
                    const int b = bank + 4 * half;
                    const int32_t value = items_.Slot(page, b, d);
                    print.PrintColumn(8 * half, QString::number(b), 1);
                    print.PrintColumn(8 * half + 1, QString::number(d), 1);
                    // An empty slot still prints its bank and data number, so both halves keep
                    // their rows aligned.
                    if (value != kAnybusEmptySlot) {
                        QString text;
                        items_.GetItemText(page, value, 0, &text);
                        // Pads to four hexadecimal digits, so 26 prints as 001A.
                        print.PrintColumn(8 * half + 2, QString::asprintf("%4.4X", unsigned(value)), 1);
                        print.PrintColumn(8 * half + 3, text, 0, kItemColumns);
                    }
                }
                print.PrintColumn(0, QString(), 3);
            }
        }
        // Each bank draws the rule above itself, so the last one needs this closing rule below.
        rules();
    }
    print.EndDoc();
}
