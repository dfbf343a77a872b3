/*
 * Lists the records of one day file that match the three combo boxes and judges the selected one
 * with the record held by CPostJudge. listing_ reports by signals: RowsAdded fills the tree and
 * ListingFinished unlocks the controls. Selecting a row leads to JudgeRecord, which reads the
 * whole wave, hands it to the editor and fills both grids. Page 1 shows the list and page 2 the
 * step buttons and grids, but stepping still works by moving the selection in the hidden tree. A
 * tree row and its entry in listing_.Rows() share one index, so the tree must never be sorted or
 * filtered by itself.
 */
#include "VMKMasterCPostJudgeSl.h"

#include "DBModule.h"
#include "FormsIni.h"
#include "IniFile.h"
#include "ProductionDate.h"
#include "SystemData.h"
#include "VMKMasterCPostJudge.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

QPointer<TCPostJudgeSl> CPostJudgeSl;

namespace {
const QString kSection = QStringLiteral("CPostJudgeSl");
const QColor kValueBack(0xD5, 0xF0, 0xF2);   // 0xF2F0D5 as 0x00BBGGRR

// Row 0 carries the caption and titles[r] goes to row r + 1, so the value of title 0 is at item(1,
// 1). The value items are created here because later code calls item() and writes to the result
// without a null test.
QTableWidget *MakeGrid(QWidget *parent, const char *name, const QStringList &titles, const QString &caption)
{
    auto *g = MakeControl<QTableWidget>(parent, name, "TStringGrid", int(titles.size()) + 1, 2);
    g->horizontalHeader()->hide();
    g->verticalHeader()->hide();
    g->verticalHeader()->setDefaultSectionSize(20);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionMode(QAbstractItemView::NoSelection);
    g->setColumnWidth(0, 130);
    g->setColumnWidth(1, 100);
    g->setItem(0, 0, new QTableWidgetItem(caption));
    g->setItem(0, 1, new QTableWidgetItem);
    for (int r = 0; r < titles.size(); ++r) {
        g->setItem(r + 1, 0, new QTableWidgetItem(QStringLiteral("    ") + titles[r]));
        auto *value = new QTableWidgetItem;
        value->setTextAlignment(Qt::AlignCenter);
        g->setItem(r + 1, 1, value);
    }
    g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The size is fixed to the content, as the scroll bars are off: six titles make 7 rows of 20,
    // so 140 high and 230 wide, plus the frame on both sides.
    g->setFixedSize(130 + 100 + 2 * g->frameWidth(), (int(titles.size()) + 1) * 20 + 2 * g->frameWidth());
    return g;
}
} // namespace

// Returns a reference to the one stored function, so assigning to it replaces the dialog for all
// later calls.
TPostJudgeSimFileDialog &PostJudgeSimFileDialogSeam()
{
    static TPostJudgeSimFileDialog seam = [](QWidget *owner, const QString &folder) {
        return QFileDialog::getOpenFileName(owner, QString(), folder,
                                            QStringLiteral("VMK Data file(*.%1)").arg(DayFileExtension()));
    };
    return seam;
}

TCPostJudgeSl *TCPostJudgeSl::Create(QWidget *owner)
{
    // While a window exists it is handed out again and the owner argument is ignored. Closing
    // destroys it and clears the QPointer, so the next call builds a new one.
    if (!CPostJudgeSl)
        CPostJudgeSl = new TCPostJudgeSl(owner);
    return CPostJudgeSl;
}

TCPostJudgeSl::TCPostJudgeSl(QWidget *owner)
    : TVmkDialog(owner, kSection), db_(std::make_unique<TDBModule>()), wave_(std::make_unique<VMKWAVE>())
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Simulation"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setModal(false);
    // The position is written only with page 2 showing (ReadWriteSettings).
    SetKeepsPosition(false);

    SNo_ = MakeControl<QComboBox>(this, "SNo", "TComboBox");
    SNo_->addItem(QStringLiteral("ALL"));
    // The index equals the number shown, with 0 for ALL: index 5 is "05". ReadWriteSettings clamps
    // to the same ranges, so its limits must change along with these loops.
    for (int u = 1; u <= 32; ++u)
        SNo_->addItem(QString::asprintf("%02d", u));
    PNo_ = MakeControl<QComboBox>(this, "PNo", "TComboBox");
    PNo_->addItem(QStringLiteral("ALL"));
    for (int p = 1; p <= 31; ++p)
        PNo_->addItem(QString::asprintf("%02d", p));
    Jud_ = MakeControl<QComboBox>(this, "Jud", "TComboBox");
    Jud_->addItems({QStringLiteral("ALL"), QStringLiteral("OK"), QStringLiteral("NG"), QStringLiteral("ALARM"),
                    QStringLiteral("STOP")});
    // activated comes only from a choice by the user, so restoring the indexes in
    // ReadWriteSettings does not start a listing.
    for (QComboBox *c : {SNo_, PNo_, Jud_})
        connect(c, QOverload<int>::of(&QComboBox::activated), this, [this] { ComboBoxChange(); });

    ListView_ = MakeControl<QTreeWidget>(this, "ListView", "TListView");
    ListView_->setColumnCount(8);
    ListView_->setHeaderLabels({QStringLiteral("SP-Pr"), QStringLiteral("P.Load"), QStringLiteral("P.Stroke"),
                                QStringLiteral("P.Loadrate"), QStringLiteral("Cycle_time"), QStringLiteral("Judge"),
                                QStringLiteral("Index"), QStringLiteral("Hour")});
    ListView_->setRootIsDecorated(false);
    ListView_->setUniformRowHeights(true);
    ListView_->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView_->setMinimumSize(600, 300);
    connect(ListView_, &QTreeWidget::itemSelectionChanged, this, [this] { ListViewSelectItem(); });

    static const char *const captions[3] = {"Open", "Judge", "Close"};
    for (int tag = 1; tag <= 3; ++tag) {
        const QByteArray name = "BitBtn" + QByteArray::number(tag);
        auto *b = MakeControl<QPushButton>(this, name.constData(), "TBitBtn", QString::fromLatin1(captions[tag - 1]));
        b->setProperty("Tag", tag);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, tag] { BitBtnClick(tag); });
        BitBtn_[tag - 1] = b;
    }
    // The caption goes back to "Open" from its hint after a listing.
    BitBtn_[0]->setToolTip(BitBtn_[0]->text());
    BitBtn_[1]->setEnabled(false);

    static const char *const steps[4] = {"|<", "<", ">", ">|"};
    for (int tag = 1; tag <= 4; ++tag) {
        const QByteArray name = "SpeedButton" + QByteArray::number(tag);
        auto *b = MakeControl<QPushButton>(this, name.constData(), "TSpeedButton", QString::fromLatin1(steps[tag - 1]));
        b->setProperty("Tag", tag);
        b->setEnabled(false);
        connect(b, &QPushButton::clicked, this, [this, tag] { SpeedButtonClick(tag); });
        SpeedButton_[tag - 1] = b;
    }
    StringGrid_Numerical_ = MakeGrid(this, "StringGrid1",
                                     {QStringLiteral("SP-Pr"), QStringLiteral("P.Load"), QStringLiteral("P.Stroke"),
                                      QStringLiteral("Judge"), QStringLiteral("Index"), QStringLiteral("Hour")},
                                     QStringLiteral("Numerical value"));
    QStringList titles;
    for (const char *t : kPjSimResultTitles)
        titles << QLatin1String(t);
    StringGrid_Result_ = MakeGrid(this, "StringGrid2", titles, QStringLiteral("Judgment result"));
    // Grid row 8 shows result index 7, because row 0 is the caption.
    for (int r = 8; r <= PJ_SIM_RESULT_ROWS; ++r)
        StringGrid_Result_->item(r, 1)->setBackground(kValueBack);

    StatusBar_ = MakeControl<QStatusBar>(this, "StatusBar", "TStatusBar");
    StatusBar_->setSizeGripEnabled(false);
    // Panel 0 shows the file name, panel 1 the count, and panel 2 the progress text and at the end
    // the number of rows listed.
    for (int i = 0; i < 4; ++i) {
        Panel_[i] = new QLabel(StatusBar_);
        Panel_[i]->setObjectName(QStringLiteral("Panel%1").arg(i));
        StatusBar_->addWidget(Panel_[i], i == 0 ? 2 : 1);
    }

    pages_ = new QStackedWidget(this);
    auto *page1 = new QWidget;
    page1_ = page1;
    auto *p1 = new QGridLayout(page1);
    p1->addWidget(new QLabel(QStringLiteral("SP No.:")), 0, 0);
    p1->addWidget(SNo_, 0, 1);
    p1->addWidget(new QLabel(QStringLiteral("Prg No.:")), 0, 2);
    p1->addWidget(PNo_, 0, 3);
    p1->addWidget(new QLabel(QStringLiteral("Judge:")), 0, 4);
    p1->addWidget(Jud_, 0, 5);
    p1->addWidget(ListView_, 1, 0, 1, 7);
    auto *b1 = new QHBoxLayout;
    b1->addStretch(1);
    for (QPushButton *b : BitBtn_)
        b1->addWidget(b);
    p1->addLayout(b1, 2, 0, 1, 7);
    auto *page2 = new QWidget;
    page2_ = page2;
    auto *p2 = new QVBoxLayout(page2);
    auto *steps2 = new QHBoxLayout;
    for (QPushButton *b : SpeedButton_)
        steps2->addWidget(b);
    p2->addLayout(steps2);
    p2->addWidget(StringGrid_Numerical_);
    p2->addWidget(StringGrid_Result_);
    p2->addStretch(1);
    pages_->addWidget(page1);
    pages_->addWidget(page2);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 0);
    outer->addWidget(pages_, 1);
    outer->addWidget(StatusBar_);

    connect(&listing_, &TWaveListing::Counted, this, [this](int count) { Panel_[1]->setText(QString::number(count)); });
    connect(&listing_, &TWaveListing::Progress, this, [this](const QString &text) { Panel_[2]->setText(text); });
    connect(&listing_, &TWaveListing::RowsAdded, this, [this](int first, int count) { RowsAdded(first, count); });
    connect(&listing_, &TWaveListing::Finished, this, [this](int) { ListingFinished(); });
    FormCreated();
    // The first idle moment presses "Open", so the file dialog follows the window at once.
    QTimer::singleShot(0, this, [this] {
        // The timer has this window as its context, so the call is dropped if the window is
        // destroyed before it fires.
        if (firstIdle_) {
            firstIdle_ = false;
            BitBtnClick(1);
        }
    });
}

TCPostJudgeSl::~TCPostJudgeSl() = default;

int TCPostJudgeSl::Page() const
{
    // Compared by widget and not by index, because page 2 moves from index 1 to 0 once page 1 is
    // removed.
    return pages_->currentWidget() == page2_ ? 2 : 1;
}

void TCPostJudgeSl::ReadWriteSettings(int mode)
{
    TIniFile ini(FormsIni::Path());
    // Mode 0 reads the settings; any other value writes them.
    if (mode == 0) {
        const QString data = SystemData ? SystemData->Folder_.DataSave : QString();
        folder_ = ini.ReadString(kSection, QStringLiteral("FileOpenFolder"), data);
        // A stored index outside the list is brought back to its nearest end: 40 becomes 32 and -3
        // becomes 0.
        SNo_->setCurrentIndex(std::clamp(ini.ReadInteger(kSection, QStringLiteral("SpItemIndex"), 0), 0, 32));
        PNo_->setCurrentIndex(std::clamp(ini.ReadInteger(kSection, QStringLiteral("PrItemIndex"), 0), 0, 31));
        Jud_->setCurrentIndex(std::clamp(ini.ReadInteger(kSection, QStringLiteral("JuItemIndex"), 0), 0, 4));
        const int top = ini.ReadInteger(kSection, QStringLiteral("FormTop"), -1);
        const int left = ini.ReadInteger(kSection, QStringLiteral("FormLeft"), -1);
        // A missing entry reads as -1, and the window is then not moved. Both values must be
        // there, so half a position is never applied.
        if (top >= 0 && left >= 0)
            move(left, top);
        return;
    }
    // A maximized or minimized window has no useful position of its own, so the last stored one is
    // kept.
    if (Page() == 2 && !isMaximized() && !isMinimized()) {
        ini.WriteInteger(kSection, QStringLiteral("FormTop"), y());
        ini.WriteInteger(kSection, QStringLiteral("FormLeft"), x());
    }
    ini.WriteInteger(kSection, QStringLiteral("SpItemIndex"), SNo_->currentIndex());
    ini.WriteInteger(kSection, QStringLiteral("PrItemIndex"), PNo_->currentIndex());
    ini.WriteInteger(kSection, QStringLiteral("JuItemIndex"), Jud_->currentIndex());
    ini.WriteString(kSection, QStringLiteral("FileOpenFolder"), folder_);
}

void TCPostJudgeSl::FormShow()
{
    ReadWriteSettings(0);
    ListView_->clear();
    for (int i = 1; i < 4; ++i)
        Panel_[i]->clear();
}

void TCPostJudgeSl::ListRecords(const QString &path)
{
    if (listing_.IsListing()) {
        // The running one stops; the new one starts from its end.
        relist_ = true;
        // relist_ is set before Stop, so ListingFinished sees it even if it runs inside this call.
        // The restart it queues reads path_ only later from the event loop, when the assignment
        // below has been made.
        listing_.Stop();
        path_ = path;
        return;
    }
    path_ = path;
    // The filter stays fixed while the listing runs, and "Open" turns into "Cancel".
    // ListingFinished undoes both.
    for (QComboBox *c : {SNo_, PNo_, Jud_})
        c->setEnabled(false);
    BitBtn_[1]->setEnabled(false);
    BitBtn_[0]->setText(QStringLiteral("Cancel"));
    ListView_->clear();
    StatusBar_->setToolTip(path);
    Panel_[0]->setText(QFileInfo(path).fileName());
    Panel_[1]->clear();
    Panel_[2]->clear();
    // Remembered as the start folder of the next file dialog and written to the settings on
    // closing.
    folder_ = QFileInfo(path).absolutePath();
    // Each combo box passes its index, so the filter is the one set at this moment; a later change
    // needs a new listing, which ComboBoxChange starts.
    listing_.Start(path, SimulationCondition(SNo_->currentIndex(), PNo_->currentIndex(), Jud_->currentIndex()));
}

void TCPostJudgeSl::RowsAdded(int first, int count)
{
    const std::vector<VMKNUME> &rows = listing_.Rows();
    QList<QTreeWidgetItem *> items;
    // Only the new block is added: first 200 with count 50 gives rows 200 to 249, cut off at the
    // end of the stored rows.
    for (int i = first; i < first + count && i < int(rows.size()); ++i) {
        QStringList texts;
        // One text per mask, so the order of PJ_SIM_LIST_MASKS must match the column headings.
        // Without SystemData the texts are empty but the row is still added, which keeps tree and
        // rows at the same index.
        for (uint64_t mask : PJ_SIM_LIST_MASKS)
            texts << (SystemData ? SystemData->FormatResultText(rows[size_t(i)], mask) : QString());
        items.append(new QTreeWidgetItem(texts));
    }
    ListView_->addTopLevelItems(items);
}

void TCPostJudgeSl::ListingFinished()
{
    if (relist_) {
        relist_ = false;
        // Queued and not called directly, so that a new Start does not run inside the handler of
        // the Finished signal of the same object. The controls stay locked until the second
        // listing ends.
        QTimer::singleShot(0, this, [this] { ListRecords(path_); });
        return;
    }
    // ListRecords blanked this panel, and with nothing counted it would otherwise stay blank.
    if (listing_.Count() < 1)
        Panel_[1]->setText(QStringLiteral("0"));
    Panel_[2]->setText(QString::number(ListView_->topLevelItemCount()));
    BitBtn_[0]->setText(BitBtn_[0]->toolTip());
    // Selection changes are ignored during a listing, so the button state has to be worked out
    // here for a row picked meanwhile.
    BitBtn_[1]->setEnabled(SelectedRow() >= 0);
    for (QComboBox *c : {SNo_, PNo_, Jud_})
        c->setEnabled(true);
}

void TCPostJudgeSl::ComboBoxChange()
{
    // Before a first file is chosen there is nothing to list; the new filter is then used by the
    // first Open.
    if (!path_.isEmpty())
        ListRecords(path_);
}

void TCPostJudgeSl::BitBtnClick(int tag)
{
    switch (tag) {
    case 1:
        // The button reads "Cancel" now. Stopping is all it does; ListingFinished restores the
        // caption and the controls.
        if (listing_.IsListing()) {
            listing_.Stop();
            return;
        }
        {
            const QString path = PostJudgeSimFileDialogSeam()(this, folder_);
            if (path.isEmpty())
                return;
            ListRecords(path);
            // The wave drawn so far belongs to the earlier selection, so it is taken out of the
            // editor.
            if (CPostJudge)
                CPostJudge->ShowWave(nullptr);
        }
        break;
    case 2:
        hide();
        // There is no way back to the list: it leaves the pages (its rows stay for the stepping)
        // and no longer widens the window.
        pages_->setCurrentWidget(page2_);
        pages_->removeWidget(page1_);
        page1_->hide();
        // The layout is worked out again first, so that minimumSizeHint no longer counts page 1.
        // Only the width shrinks; the height is kept.
        layout()->activate();
        resize(minimumSizeHint().width(), height());
        show();
        break;
    case 3:
        close();
        break;
    default:
        break;
    }
}

int TCPostJudgeSl::SelectedRow() const
{
    const QList<QTreeWidgetItem *> s = ListView_->selectedItems();
    // -1 means no selection, unlike index 0, which is the first record.
    return s.isEmpty() ? -1 : ListView_->indexOfTopLevelItem(s.first());
}

void TCPostJudgeSl::SelectRow(int row)
{
    // Clearing a selected row already runs ListViewSelectItem with no row, which empties the
    // editor's wave; selecting the new item then runs it again and judges that record. A row
    // outside the list, such as -1, stops after the first half.
    ListView_->clearSelection();
    if (QTreeWidgetItem *item = ListView_->topLevelItem(row)) {
        item->setSelected(true);
        ListView_->scrollToItem(item);
    }
}

void TCPostJudgeSl::ListViewSelectItem()
{
    // During a listing the rows are still changing, and once closing_ is set a selection change
    // must not draw in the editor again after FormCloseQuery has reset it.
    if (listing_.IsListing() || closing_)
        return;
    const int row = SelectedRow();
    const int rows = ListView_->topLevelItemCount();
    BitBtn_[1]->setEnabled(row >= 0);
    // The four step buttons follow the position of the row within the list, so they are set anew
    // on each change.
    const TPjSimSteps s = SimulationSteps(row, rows);
    SpeedButton_[0]->setEnabled(s.First);
    SpeedButton_[1]->setEnabled(s.Previous);
    SpeedButton_[2]->setEnabled(s.Next);
    SpeedButton_[3]->setEnabled(s.Last);
    if (row >= 0)
        JudgeRecord(row);
    else if (CPostJudge)
        CPostJudge->ShowWave(nullptr);
}

void TCPostJudgeSl::SpeedButtonClick(int tag)
{
    const int target = SimulationStepTarget(tag, SelectedRow(), ListView_->topLevelItemCount());
    // A negative target means that there is no row to go to, and the selection stays. Otherwise
    // the selection change does the judging, not this method.
    if (target >= 0)
        SelectRow(target);
}

void TCPostJudgeSl::JudgeRecord(int index)
{
    const std::vector<VMKNUME> &rows = listing_.Rows();
    // With no such row or no editor the grids keep their old texts.
    if (index < 0 || index >= int(rows.size()) || !CPostJudge)
        return;
    // The list holds only the result values of a record; its RecNo finds the full record with the
    // wave in path_, which must therefore still be the file that was listed.
    const bool read = db_->ReadRecord(path_, rows[size_t(index)].RecNo, nullptr, *wave_);
    // Mask r fills grid row r + 1, below the caption. A failed read blanks all six values, so no
    // numbers of the previous record remain.
    for (int r = 0; r < 6; ++r)
        StringGrid_Numerical_->item(r + 1, 1)->setText(
            read && SystemData ? SystemData->FormatResultText(wave_->Nume, PJ_SIM_NUMERICAL_MASKS[r]) : QString());
    // A wave that cannot be read is not judged: the one judged before never stands in for it.
    CPostJudge->ShowWave(read ? wave_.get() : nullptr);
    const TPjSimResult result = SimulationResult(CPostJudge->Record(), read ? wave_.get() : nullptr, CurrentPjFormats());
    // Needs a title for each of the PJ_SIM_RESULT_ROWS results, since the grid was built with one
    // row per title.
    for (int r = 0; r < PJ_SIM_RESULT_ROWS; ++r)
        StringGrid_Result_->item(r + 1, 1)->setText(result[size_t(r)]);
}

bool TCPostJudgeSl::FormCloseQuery()
{
    // Closing is refused while a listing runs; it has to be cancelled first.
    if (listing_.IsListing())
        return false;
    if (CPostJudge)
        CPostJudge->SetEditMode(PjMode::Reset, 0);
    // Set before the window is taken down, so that ListViewSelectItem ignores selection changes
    // from then on.
    closing_ = true;
    ReadWriteSettings(1);
    return true;
}
