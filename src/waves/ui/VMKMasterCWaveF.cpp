/*
 * Lists the records of a day file that meet the filters and loads the selected ones as waves or
 * exports them as CSV. The listing runs in slices while the dialog stays usable: ListRecords
 * starts it, its signals grow the table, and ListingFinished decides what follows, be it closing,
 * a new search or selecting the remembered rows. The flags searchPending_, abandoned_ and
 * reselectPending_ carry that decision across the running listing. Settings are read in FormShow,
 * before the first file is opened, and written whenever closing is allowed.
 */
#include "VMKMasterCWaveF.h"

#include "DBModule.h"
#include "DataFileDialogs.h"
#include "FormsIni.h"
#include "IniFile.h"
#include "Keypad.h"
#include "Msge.h"
#include "ProductionDate.h"
#include "SystemData.h"
#include "Utils.h"
#include "VMKMasterAKeyN.h"
#include "VMKMasterASele.h"
#include "WaveRowModel.h"
#include "WaveSelect.h"
#include "WindowPlace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <cstring>

QPointer<TCWaveF> CWaveF;

namespace {
const QString kSection = QStringLiteral("CWaveF");
// The third result tells the caller that a zone file was loaded into the wave buffer, in which
// case path, record number and option were not set.
constexpr int kResultOk = 1, kResultCancel = 2, kResultZone = 6;
// Both arrays go by the same index: "NG" at index 2 carries the value 8. The ini file stores the
// index, and index 0 means no judge filter, so the order of the items matters.
const char *const kJudgeItems[5] = {"ALL", "OK", "NG", "ALARM", "STOP"};
const int kJudgeValues[5] = {0, 4, 8, 1, 2};

int NumberOf(const QLineEdit *edit)
{
    return edit->text().trimmed().toInt();      // not a number: 0
}
}

// A function set here takes the place of the numeric keypad in SideClick; while it is empty the
// real keypad dialog is shown. The reference returned is to one object shared by all callers.
TWaveSelectKeypad &WaveSelectKeypadSeam()
{
    static TWaveSelectKeypad seam;
    return seam;
}

// The same for the table picker in SelectTableClick: the function gets the flag table and the
// highest number, and no picker dialog is opened.
TWaveSelectPicker &WaveSelectPickerSeam()
{
    static TWaveSelectPicker seam;
    return seam;
}

// Destroys an earlier dialog before making the new one. Path, option, recNo and zone come in by
// reference because the dialog works with the caller's variables, which must stay alive as long as
// it does.
TCWaveF *TCWaveF::CreateWithBuffers(QString &path, QWidget *owner, int &option, int &recNo, STZONEPAIR &zone,
                                    VMKWAVE *waves)
{
    delete CWaveF.data();
    CWaveF = new TCWaveF(path, owner, option, recNo, zone, waves);
    return CWaveF;
}

TCWaveF::TCWaveF(QString &path, QWidget *owner, int &option, int &recNo, STZONEPAIR &zone, VMKWAVE *waves)
    : TVmkDialog(owner, QStringLiteral("CWaveF")), path_(path), option_(option), recNo_(recNo), zone_(zone),
      waves_(waves), db_(std::make_unique<TDBModule>())
{
    setAttribute(Qt::WA_DeleteOnClose);
    SetResizable(true);
    setWindowTitle(QStringLiteral("Data select"));
    currentFile_ = path;

    auto *filters = new QGridLayout;
    const auto check = [this](const char *name, const char *caption) {
        return MakeControl<QCheckBox>(this, name, "TCheckBox", QLatin1String(caption));
    };
    const auto edit = [this](const char *name, int length) {
        auto *e = MakeControl<QLineEdit>(this, name, "TEdit");
        e->setMaxLength(length);
        return e;
    };
    ChkSno_ = check("ChkSno", "SP No.:");
    ChkPno_ = check("ChkPno", "Prg No.:");
    ChkJud_ = check("ChkJud", "Judge:");
    ChkSta_ = check("ChkSta", "Start Time:");
    ChkEnd_ = check("ChkEnd", "End Time:");
    ChkMod_ = check("ChkMod", "Model:");
    ChkSer_ = check("ChkSer", "Serial No.:");
    ChkSti_ = check("ChkSti", "Utility1:");
    ChkWor_ = check("ChkWor", "Work Position:");
    SNo_ = MakeControl<QComboBox>(this, "SNo", "TComboBox");
    PNo_ = MakeControl<QComboBox>(this, "PNo", "TComboBox");
    Jud_ = MakeControl<QComboBox>(this, "Jud", "TComboBox");
    // "Select" takes index 0, so from 1 on index, item data and number agree. Criteria depends on
    // this when it uses the index as the number.
    SNo_->addItem(QStringLiteral("Select"), 0);
    for (int u = 1; u <= 32; ++u)
        SNo_->addItem(QString::asprintf("%2.2d", u), u);
    PNo_->addItem(QStringLiteral("Select"), 0);
    for (int p = 1; p <= 31; ++p)
        PNo_->addItem(QString::asprintf("%2.2d", p), p);
    for (int j = 0; j < 5; ++j)
        Jud_->addItem(QLatin1String(kJudgeItems[j]), kJudgeValues[j]);
    // Picking "Select" (again too) opens the picker of its table.
    connect(SNo_, &QComboBox::activated, this, [this](int i) {
        if (i == 0)
            SelectTableClick(true);
    });
    connect(PNo_, &QComboBox::activated, this, [this](int i) {
        if (i == 0)
            SelectTableClick(false);
    });
    StaHou_ = edit("StaHou", 2);
    StaMin_ = edit("StaMin", 2);
    EndHou_ = edit("EndHou", 2);
    EndMin_ = edit("EndMin", 2);
    for (QLineEdit *e : {StaHou_, StaMin_, EndHou_, EndMin_})
        e->setFixedWidth(34);
    ModelType_ = edit("ModelType", 24);
    SerialNo_ = edit("SerialNo", 24);
    StationNo_ = edit("StationNo", 24);
    WorkPosName_ = edit("WorkPosName", 24);
    filters->addWidget(ChkSno_, 0, 0);
    filters->addWidget(SNo_, 0, 1, 1, 2);
    filters->addWidget(ChkPno_, 1, 0);
    filters->addWidget(PNo_, 1, 1, 1, 2);
    filters->addWidget(ChkJud_, 2, 0);
    filters->addWidget(Jud_, 2, 1, 1, 2);
    filters->addWidget(ChkSta_, 0, 3);
    filters->addWidget(StaHou_, 0, 4);
    filters->addWidget(StaMin_, 0, 5);
    filters->addWidget(ChkEnd_, 1, 3);
    filters->addWidget(EndHou_, 1, 4);
    filters->addWidget(EndMin_, 1, 5);
    filters->setColumnStretch(5, 1);
    filters->addWidget(ChkMod_, 0, 6);
    filters->addWidget(ModelType_, 0, 7);
    filters->addWidget(ChkSer_, 1, 6);
    filters->addWidget(SerialNo_, 1, 7);
    filters->addWidget(ChkSti_, 2, 6);
    filters->addWidget(StationNo_, 2, 7);
    filters->addWidget(ChkWor_, 3, 6);
    filters->addWidget(WorkPosName_, 3, 7);

    QStringList titles;
    for (const char *t : kWaveSelectTitles)
        titles << QLatin1String(t);
    // The model holds no rows of its own but asks listing_ through these functions, so records
    // read by the listing need no copying into the table.
    TWaveRowModel::TSource source;
    source.rows = [this] { return int(listing_.Rows().size()); };
    source.text = [this](int row, int column) {
        // Without SystemData the cells stay empty, as the text cannot be formed.
        return SystemData ? WaveSelectCellText(*SystemData, listing_.Rows()[size_t(row)], column) : QString();
    };
    source.ng = [this](int row, int column) { return WaveSelectCellIsNg(listing_.Rows()[size_t(row)], column); };
    ListView_ = MakeControl<QTableView>(this, "ListView", "TListView");
    Model_ = new TWaveRowModel(titles, source, false, ListView_);
    ListView_->setModel(Model_);
    ListView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView_->verticalHeader()->hide();
    ListView_->verticalHeader()->setDefaultSectionSize(18);
    ListView_->horizontalHeader()->setDefaultSectionSize(74);
    // The texts (model, serial number) wider, the short numbers narrower: all twelve columns in
    // view at the dialog's width.
    const int columnWidths[WAVEF_COLUMNS] = {92, 100, 60, 72, 52, 70, 66, 74, 74, 52, 52, 52};
    // The widths add up to 816 of the dialog's initial 860 pixels; the rest is left for margins
    // and the scroll bar.
    for (int c = 0; c < WAVEF_COLUMNS; ++c)
        ListView_->setColumnWidth(c, columnWidths[c]);
    ListView_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Must follow setModel, which gives the view a new selection model; a connection made earlier
    // would be to a different object.
    connect(ListView_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateButtons(); });

    PopupMenu_ = new QMenu(this);
    PopupMenu_->setObjectName(QStringLiteral("PopupMenu"));
    QAction *upper = PopupMenu_->addAction(QStringLiteral("Upper side"));
    upper->setObjectName(QStringLiteral("Upperside1"));
    upper->setProperty("Tag", 1);
    QAction *lower = PopupMenu_->addAction(QStringLiteral("Lower side"));
    lower->setObjectName(QStringLiteral("Lowerside1"));
    lower->setProperty("Tag", 2);
    connect(upper, &QAction::triggered, this, [this] { SideClick(true); });
    connect(lower, &QAction::triggered, this, [this] { SideClick(false); });
    // The selection and the menu entries are brought up to date before the menu appears. The
    // position arrives in viewport coordinates and is mapped from there.
    connect(ListView_, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        PopupMenuOpen();
        PopupMenu_->popup(ListView_->viewport()->mapToGlobal(at));
    });

    Option_ = MakeControl<QComboBox>(this, "Option", "TComboBox");
    Option_->addItems({QStringLiteral("Over Write"), QStringLiteral("Additional"), QStringLiteral("Reference")});
    Option_->setCurrentIndex(0);

    const char *captions[5] = {"Open", "Search", "CSV", "OK", "Cancel"};
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Option_);
    buttons->addStretch(1);
    // The tag t is what BitBtnClick switches on and is one less than the number in the object
    // name: BitBtn4 is "OK" with tag 3.
    for (int t = 0; t < 5; ++t) {
        const QByteArray name = "BitBtn" + QByteArray::number(t + 1);
        BitBtn_[t] = MakeControl<QPushButton>(this, name.constData(), "TBitBtn", QLatin1String(captions[t]));
        BitBtn_[t]->setProperty("Tag", t);
        // Otherwise Enter in one of the filter fields would press a button of the dialog.
        BitBtn_[t]->setAutoDefault(false);
        connect(BitBtn_[t], &QPushButton::clicked, this, [this, t] { BitBtnClick(t); });
        buttons->addWidget(BitBtn_[t]);
    }
    BitBtn_[2]->setEnabled(false);
    BitBtn_[3]->setEnabled(false);

    StatusBar_ = MakeControl<QStatusBar>(this, "StatusBar", "TStatusBar");
    StatusBar_->setSizeGripEnabled(false);
    const int widths[4] = {140, 50, 50, 50};
    // Panel 0 shows the file name, 1 the count and 2 the progress text; the last one stretches and
    // takes the spare width.
    for (int k = 0; k < 4; ++k) {
        Panel_[k] = new QLabel(StatusBar_);
        Panel_[k]->setMinimumWidth(widths[k]);
        StatusBar_->addWidget(Panel_[k], k == 3 ? 1 : 0);
    }

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(ListView_, 1);
    layout->addLayout(buttons);
    layout->addWidget(StatusBar_);
    resize(860, 520);

    // The listing reports through these four signals. Finished is the one that ends the busy state
    // set up in ListRecords.
    connect(&listing_, &TWaveListing::Counted, this, [this](int n) { Panel_[1]->setText(QString::number(n)); });
    connect(&listing_, &TWaveListing::RowsAdded, this, [this] { Model_->GrowWhileListing(); });
    connect(&listing_, &TWaveListing::Progress, this, [this](const QString &text) { Panel_[2]->setText(text); });
    connect(&listing_, &TWaveListing::Finished, this, &TCWaveF::ListingFinished);
    FormCreated();
    // The caption "Open" comes back after "Cancel" from the hint (the language file's text).
    openCaption_ = BitBtn_[0]->text();
    BitBtn_[0]->setToolTip(openCaption_);
}

TCWaveF::~TCWaveF()
{
    if (CWaveF == this)
        CWaveF = nullptr;
}

void TCWaveF::FormShow()
{
    CentreOverMainWindow(this);
    // Has to come before FirstIdle, which uses the remembered file and the folder read here.
    ReadWriteSettings(0);
    Model_->Reset();
    for (QLabel *p : Panel_)
        p->clear();
    BitBtn_[0]->setFocus();
    // The first idle moment: once, after the dialog is on screen.
    QTimer::singleShot(0, this, &TCWaveF::FirstIdle);
}

// With no path given the user is asked for a file, and refusing closes the dialog. With a path its
// records are listed straight away.
void TCWaveF::FirstIdle()
{
    if (path_.isEmpty()) {
        TDataFileDialog d;
        d.Filter = QStringLiteral("VMK Data file(*.%1) / Zone Data file(*.dzd)").arg(DayFileExtension());
        d.Patterns = {QStringLiteral("*.") + DayFileExtension(), QStringLiteral("*.dzd")};
        d.DefaultSuffix = DayFileExtension();
        d.Folder = openFolder_;
        const QStringList chosen = RunDataFileDialog(this, d);
        if (chosen.isEmpty()) {
            done(kResultCancel);
            return;
        }
        OpenChosen(chosen.first());
        return;
    }
    currentFile_ = path_;
    // The stored row numbers mean something only in the file they came from, so they are selected
    // again only when the same file is opened.
    reselectPending_ = currentFile_ == rememberedFile_;
    ListRecords();
}

// The extension decides: a day file, in upper or lower case, is listed, and any other file is
// tried as a zone file. A zone file that loads ends the dialog at once; one that does not gives
// message 9 and leaves it open.
void TCWaveF::OpenChosen(const QString &file)
{
    currentFile_ = file;
    if (QFileInfo(file).suffix().compare(DayFileExtension(), Qt::CaseInsensitive) == 0) {
        ListRecords();
        return;
    }
    if (LoadZoneFileAsWaves(file, waves_)) {
        done(kResultZone);
        return;
    }
    if (Msge)
        Msge->Warning(9);
}

// Gathers the filters as they stand now. The listing gets its condition at the start, so later
// changes to the fields count only from the next search.
TSearchCriteria TCWaveF::Criteria() const
{
    TSearchCriteria c;
    c.unit = ChkSno_->isChecked();
    c.unitNumber = SNo_->currentIndex();        // 0 "Select": the ticked units
    std::copy(std::begin(unitTable_), std::end(unitTable_), c.unitFlags);
    c.program = ChkPno_->isChecked();
    c.programNumber = PNo_->currentIndex();
    std::copy(std::begin(programTable_), std::end(programTable_), c.programFlags);
    // "ALL" at index 0 switches the judge filter off even when its box is ticked.
    c.judge = ChkJud_->isChecked() && Jud_->currentIndex() > 0;
    c.judgeValue = Jud_->currentData().toInt();
    c.startTime = ChkSta_->isChecked();
    c.startHour = NumberOf(StaHou_);
    c.startMinute = NumberOf(StaMin_);
    c.endTime = ChkEnd_->isChecked();
    c.endHour = NumberOf(EndHou_);
    c.endMinute = NumberOf(EndMin_);
    c.modelType = ChkMod_->isChecked();
    c.modelTypeText = ModelType_->text();
    c.serialNo = ChkSer_->isChecked();
    c.serialNoText = SerialNo_->text();
    c.station = ChkSti_->isChecked();
    c.stationText = StationNo_->text();
    c.workPos = ChkWor_->isChecked();
    c.workPosText = WorkPosName_->text();
    return c;
}

// Starts a listing of currentFile_, or asks for one when another is still running. Open, Search
// and the pending restart all come through here.
void TCWaveF::ListRecords()
{
    if (listing_.IsListing()) {
        // One listing at a time: this one stops at its next slice and the new one starts after it.
        searchPending_ = true;
        listing_.Stop();
        return;
    }
    searchPending_ = false;
    // The three lists stay locked until ListingFinished, which also gives the button its caption
    // back. Meanwhile the first button stops the listing instead of opening a file.
    SNo_->setEnabled(false);
    PNo_->setEnabled(false);
    Jud_->setEnabled(false);
    BitBtn_[0]->setText(QStringLiteral("Cancel"));
    StatusBar_->setToolTip(currentFile_);
    Panel_[0]->setText(QFileInfo(currentFile_).fileName());
    Panel_[1]->clear();
    Panel_[2]->clear();
    // The next file dialog begins in this folder, and it is stored when the dialog closes.
    openFolder_ = QFileInfo(currentFile_).absolutePath();
    listing_.Start(currentFile_, WaveSelectCondition(Criteria()));
    // The model takes its row count from listing_, so it is reset after Start.
    Model_->Reset();
    UpdateButtons();
}

// Reached after a full, a stopped and a failed listing alike. The order counts: the controls are
// released first, an abandoned dialog closes before any message or new search, and a pending
// search comes before the reselection, which then waits for its rows.
void TCWaveF::ListingFinished(int outcome)
{
    // Takes in the rows that arrived after the last growth; the selection below needs the final
    // row count.
    Model_->Grow();
    Panel_[2]->clear();
    BitBtn_[0]->setText(openCaption_);
    SNo_->setEnabled(true);
    PNo_->setEnabled(true);
    Jud_->setEnabled(true);
    if (abandoned_) {
        done(kResultCancel);
        return;
    }
    if (outcome == TWaveListing::Failed && Msge)
        Msge->Warning(9);
    if (searchPending_) {
        // Relies on IsListing() being false by now; otherwise the call would only set the pending
        // flag again.
        ListRecords();
        return;
    }
    if (reselectPending_) {
        // Once per opening: a later search may give other rows under the same numbers.
        reselectPending_ = false;
        SelectRows(RememberedRows(remembered_, Model_->rowCount()));
    }
    UpdateButtons();
}

void TCWaveF::UpdateButtons()
{
    // CSV and OK both need a selection and a listing at rest, as rows may still be added while it
    // runs.
    const bool any = !listing_.IsListing() && ListView_->selectionModel()->hasSelection();
    BitBtn_[2]->setEnabled(any);
    BitBtn_[3]->setEnabled(any);
}

std::vector<int> TCWaveF::SelectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex &i : ListView_->selectionModel()->selectedRows())
        rows.push_back(i.row());
    // The selection model gives the rows in no promised order. Sorted, they follow the table, so a
    // limit in SelectedRecNos keeps the topmost ones.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Replaces the whole selection; a caller that wants to keep the old rows has to pass them too, as
// SideClick does. Rows outside the table are skipped, which matters for remembered numbers when
// the list has become shorter.
void TCWaveF::SelectRows(const std::vector<int> &rows)
{
    QItemSelection selection;
    for (int r : rows)
        if (r >= 0 && r < Model_->rowCount())
            selection.select(Model_->index(r, 0), Model_->index(r, Model_->columnCount() - 1));
    ListView_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (!rows.empty()) {
        // The last row passed is brought into view, so the order of the vector decides where the
        // table scrolls to.
        ListView_->scrollTo(Model_->index(rows.back(), 0));
        ListView_->setFocus();
    }
}

// Turns table rows into record numbers of the file, at most limit of them. A negative limit takes
// all: the export passes -1, the loading passes WAVE_SELECT_MAX.
std::vector<int32_t> TCWaveF::SelectedRecNos(int limit) const
{
    std::vector<int32_t> out;
    for (int r : SelectedRows()) {
        if (limit >= 0 && int(out.size()) >= limit)
            break;
        out.push_back(listing_.Rows()[size_t(r)].RecNo);
    }
    return out;
}

void TCWaveF::BitBtnClick(int tag)
{
    switch (tag) {
    case 0: {
        if (listing_.IsListing()) {
            // Cleared so that ListingFinished does not start again what the user has just stopped.
            searchPending_ = false;
            listing_.Stop();        // the rows read so far stay
            return;
        }
        TDataFileDialog d;
        d.Filter = QStringLiteral("VMK Data file(*.%1) / Zone Data file(*.dzd)").arg(DayFileExtension());
        d.Patterns = {QStringLiteral("*.") + DayFileExtension(), QStringLiteral("*.dzd")};
        d.DefaultSuffix = DayFileExtension();
        d.Folder = openFolder_;
        d.FileName = currentFile_;
        const QStringList chosen = RunDataFileDialog(this, d);
        if (!chosen.isEmpty())
            OpenChosen(chosen.first());
        return;
    }
    case 1: ListRecords(); return;
    case 2: SaveCsvFiles(); return;
    case 3: LoadSelectedWaves(); return;
    case 4: done(kResultCancel); return;
    default: return;
    }
}

void TCWaveF::LoadSelectedWaves()
{
    if (listing_.IsListing())
        return;
    const std::vector<int32_t> recNos = SelectedRecNos(WAVE_SELECT_MAX);
    if (recNos.empty())
        return;
    // The leading colons pick the free function; without them the name would mean this method. It
    // gets at most WAVE_SELECT_MAX record numbers.
    const TWaveTake take = ::LoadSelectedWaves(*db_, currentFile_, recNos, waves_, zone_);
    if (take.unreadable > 0 && Msge)
        Msge->Warning(101);
    // Nothing could be read: the viewer keeps what it shows and the user may choose again.
    if (take.taken == 0)
        return;
    // Set only when at least one wave was taken, so after a partly failed load the viewer still
    // gets the waves that could be read. The option is the list index: 0 "Over Write", 1
    // "Additional", 2 "Reference".
    recNo_ = take.firstRecNo;
    option_ = Option_->currentIndex();
    path_ = currentFile_;
    done(kResultOk);
}

void TCWaveF::SaveCsvFiles()
{
    if (listing_.IsListing() || Model_->rowCount() == 0)
        return;
    // The folder of the open file is offered first; an empty answer means the user gave up.
    const QString folder = TUtils::BrowseFolder(this, QStringLiteral("Select data save folder"),
                                                QFileInfo(currentFile_).absolutePath());
    if (folder.isEmpty())
        return;
    // All selected rows are exported, without the limit that applies to loading. Without
    // SystemData nothing is written and the empty result gives no message.
    const TCsvExport e = SystemData ? ::SaveCsvFiles(*db_, *SystemData, currentFile_, SelectedRecNos(-1), folder)
                                    : TCsvExport {};
    if (e.failed > 0 && Msge)
        Msge->Warning(9);
}

void TCWaveF::PopupMenuOpen()
{
    // Read before the selection is cleared below, since both the menu entries and the focused row
    // depend on what was selected until now.
    const bool any = ListView_->selectionModel()->hasSelection();
    for (QAction *a : PopupMenu_->actions())
        a->setEnabled(any && !listing_.IsListing());
    // Reduces the selection to the focused row, the starting point to which SideClick adds the
    // rows above or below. Clearing the selection leaves the current index in place, so it can
    // still be read afterwards.
    ListView_->selectionModel()->clearSelection();
    const QModelIndex focused = ListView_->currentIndex();
    if (any && focused.isValid())
        SelectRows({focused.row()});
}

// Asks for a number of rows and selects that many on one side of the focused row, in addition to
// those already selected.
void TCWaveF::SideClick(bool upper)
{
    const QModelIndex focused = ListView_->currentIndex();
    if (!focused.isValid())
        return;
    const int position = focused.row();
    const int maximum = SideSelectMaximum(upper, position, Model_->rowCount());
    const STKEYRANGE range = MakeKeyRange(1, maximum, 0, QStringLiteral("Value"), QString());
    const QString typed = WaveSelectKeypadSeam() ? WaveSelectKeypadSeam()(this, range, QStringLiteral("0"))
                                                 : TAKeyN::Ask(this, range, QStringLiteral("0"));
    int first = 0, count = 0;
    // Text that is not a number counts as 0, and a larger number is cut to the maximum.
    // SideSelectRows turns it into a first row and a count, and a count of 0 or less leaves the
    // selection alone.
    SideSelectRows(upper, position, std::min(typed.toInt(), maximum), first, count);
    if (count <= 0)
        return;
    std::vector<int> rows = SelectedRows();
    for (int r = first; r < first + count; ++r)
        rows.push_back(r);
    SelectRows(rows);
    // NoUpdate makes the row current again without touching the selection just made, so the next
    // side choice starts from the same row.
    ListView_->selectionModel()->setCurrentIndex(focused, QItemSelectionModel::NoUpdate);
}

// Lets the user tick several units or programs. The chosen table goes to the picker itself, not a
// copy, and Criteria reads it at the next search; no listing is started here.
void TCWaveF::SelectTableClick(bool units)
{
    int32_t *table = units ? unitTable_ : programTable_;
    // The limits match the number lists: 32 units, 31 programs.
    const int last = units ? 32 : 31;
    if (WaveSelectPickerSeam()) {
        WaveSelectPickerSeam()(this, table, last);
        return;
    }
    ASele = TASele::CreateMulti(table, this, true, last, 1, last);
    ASele->exec();
}

// Closes as cancelled even while a listing runs. FormCloseQuery would refuse at that moment, so
// the wish is noted, the listing stopped, and ListingFinished closes the dialog.
void TCWaveF::Abandon()
{
    if (!listing_.IsListing()) {
        done(kResultCancel);
        return;
    }
    abandoned_ = true;
    searchPending_ = false;
    listing_.Stop();
}

bool TCWaveF::FormCloseQuery()
{
    // Not under a running listing: Escape, Cancel and the close box leave the dialog open.
    if (listing_.IsListing())
        return false;
    // Every permitted close stores the settings, a cancelled one too, because the done() calls
    // make no difference here.
    ReadWriteSettings(1);
    return true;
}

void TCWaveF::reject()
{
    // QDialog's own reject would end with 0; callers of this dialog expect 2 for a cancel.
    done(kResultCancel);
}

// Direction 0 reads, any other value writes. The tables below pair each key with its control and
// serve both ways, so a new field needs one entry and cannot be read and written under different
// keys.
void TCWaveF::ReadWriteSettings(int direction)
{
    const QString dataFolder = SystemData ? SystemData->Folder_.DataSave : QString();
    const struct {
        const char *key;
        QCheckBox *box;
    } checks[] = {{"ChkSta", ChkSta_}, {"ChkEnd", ChkEnd_}, {"ChkMod", ChkMod_},
                  {"ChkSer", ChkSer_}, {"ChkSti", ChkSti_}, {"ChkWor", ChkWor_}};
    const struct {
        const char *key;
        QLineEdit *edit;
    } edits[] = {{"StaHou", StaHou_},       {"StaMin", StaMin_},       {"EndHou", EndHou_},
                 {"EndMin", EndMin_},       {"ModelType", ModelType_}, {"SerialNo", SerialNo_},
                 {"StationNo", StationNo_}, {"WorkPosName", WorkPosName_}};
    const struct {
        const char *key;
        QComboBox *box;
    } lists[] = {{"SpItemIndex", SNo_}, {"PrItemIndex", PNo_}, {"JuItemIndex", Jud_}};
    if (direction == 0) {
        const TIniFile ini(FormsIni::Path());
        rememberedFile_ = ini.ReadString(kSection, QStringLiteral("OpenFileName"), QString());
        // An index from the file is held within the list: 50 for the units becomes 32, a negative
        // one becomes 0, "Select".
        for (const auto &l : lists)
            l.box->setCurrentIndex(std::clamp(ini.ReadInteger(kSection, QLatin1String(l.key), 0), 0, l.box->count() - 1));
        for (const auto &c : checks)
            c.box->setChecked(ini.ReadBool(kSection, QLatin1String(c.key), false));
        for (const auto &e : edits)
            e.edit->setText(ini.ReadString(kSection, QLatin1String(e.key), QString()));
        // Keys count from 1, the array from 0. A missing key gives -1, which is no row.
        for (int i = 0; i < WAVE_SELECT_MAX; ++i)
            remembered_[i] = ini.ReadInteger(kSection, QStringLiteral("ListViewSelected%1").arg(i + 1), -1);
        openFolder_ = ini.ReadString(kSection, QStringLiteral("FileOpenFolder"), dataFolder);
        // The two digits are part of the key: unitTable_[6] is stored under SNoTbl07.
        for (int u = 0; u < 32; ++u)
            unitTable_[u] = ini.ReadInteger(kSection, QString::asprintf("SNoTbl%2.2d", u + 1), 0);
        for (int p = 0; p < 31; ++p)
            programTable_[p] = ini.ReadInteger(kSection, QString::asprintf("PNoTbl%2.2d", p + 1), 0);
        return;
    }
    TIniFile ini(FormsIni::Path());
    ini.WriteString(kSection, QStringLiteral("OpenFileName"), currentFile_);
    for (const auto &l : lists)
        ini.WriteInteger(kSection, QLatin1String(l.key), l.box->currentIndex());
    for (const auto &c : checks)
        ini.WriteBool(kSection, QLatin1String(c.key), c.box->isChecked());
    for (const auto &e : edits)
        ini.WriteString(kSection, QLatin1String(e.key), e.edit->text());
    // Brings remembered_ up to date from the current selection, so it has to run before the loop
    // that writes it.
    RememberRows(SelectedRows(), remembered_);
    for (int i = 0; i < WAVE_SELECT_MAX; ++i)
        ini.WriteInteger(kSection, QStringLiteral("ListViewSelected%1").arg(i + 1), remembered_[i]);
    ini.WriteString(kSection, QStringLiteral("FileOpenFolder"), openFolder_);
    for (int u = 0; u < 32; ++u)
        ini.WriteInteger(kSection, QString::asprintf("SNoTbl%2.2d", u + 1), unitTable_[u]);
    for (int p = 0; p < 31; ++p)
        ini.WriteInteger(kSection, QString::asprintf("PNoTbl%2.2d", p + 1), programTable_[p]);
}
