/*
 * Lists stored results from a day file or from one unit's memory, and sorts, marks, deletes,
 * saves, prints and exports them. List_ holds the records, and ShowList and SyncMarks carry it and
 * its marks to the grid. Busy_ guards the list: loading, reading, saving and printing exclude each
 * other, and setting it back to Idle is how a load is cancelled. Event loops run inside these
 * steps, so code after them first checks that the window still exists. ReplaceForUnit closes an
 * open window and creates the requested one only after the old one is destroyed.
 */
#include "VMKMasterCNumeF.h"

#include "DBModule.h"
#include "DateText.h"
#include "FormsIni.h"
#include "IniFile.h"
#include "Msge.h"
#include "Print.h"
#include "ProductionDate.h"
#include "ResultListLoad.h"
#include "ResultListOutputs.h"
#include "ResultTableView.h"
#include "ResultWindowHooks.h"
#include "SystemData.h"
#include "TransferJobWatch.h"
#include "VMKMasterAWait.h"
#include "VMKMasterCNumeFs.h"
#include "VMKMasterCNumeFw.h"
#include "VMKMasterCNumeJ.h"
#include "VMKMasterCNumeS.h"
#include "VMKMasterMain.h"
#include "WaitLoop.h"
#include "WaveViewerService.h"
#include "WinComms.h"
#include "WindowWork.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cstring>

QPointer<TCNumeF> CNumeF;

namespace {
constexpr int kJudgeCodeColumn = 17;
constexpr int kPostJudgeColumn = 33;
constexpr int kRowHeight = 16;
// How often a load hands the rows read so far to the grid after its first screen, so the
// list can be scrolled while the rest comes.
constexpr int kLoadShowIntervalMs = 1000;

// The index in these two arrays is the button's tag, the number that BitBtnClick, UpdateButtons
// and the hiding in unit mode go by. The three must change together.
const char *const kButtonNames[9] = {"BitBtn1", "BitBtn2", "BitBtn3", "BitBtn4", "BitBtn5",
                                     "BitBtn6", "BitBtn7", "BitBtn8", "BitBtn9"};
const char *const kButtonCaptions[9] = {"Open", "Save", "Search", "Print", "Delete",
                                        "CSV",  "Setting", "Wave", "Close"};

// Day files are SQLite files with their own extension.
QString DataFileFilter()
{
    return QStringLiteral("VMK Data file(*.%1)").arg(DayFileExtension());
}

QString CsvFileFilter()
{
    return QStringLiteral("CSV file (*.csv)");
}

QString FolderOf(const QString &path)
{
    // Gives the folder with exactly one closing slash: "/data/day1.db" becomes "/data/", and a
    // file in the root gives "/" without a second slash.
    QString folder = QFileInfo(path).absolutePath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString DataFolder()
{
    return SystemData ? SystemData->Folder_.DataSave : QString();
}

void ShowWindow(QWidget *w)
{
    // With a main window the child is shown through it. Otherwise the widget becomes a top-level
    // window that deletes itself on close.
    if (Main) {
        Main->ShowChild(w);
        return;
    }
    w->setAttribute(Qt::WA_DeleteOnClose);
    if (w->parentWidget())
        w->setWindowFlag(Qt::Window);
    w->show();
}

void Warning(int n)
{
    if (Msge)
        Msge->Warning(n);
}

// The title row, with the title being pressed drawn grey as long as the mouse is down on it.
class TTitleHeader : public QHeaderView {
public:
    explicit TTitleHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent) {}

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        const auto *m = qobject_cast<const TResultTableModel *>(model());
        // Only the pressed title is painted by hand. A model of another type, or none, also falls
        // back to the standard painting.
        if (!m || m->PressedTitle() != logicalIndex) {
            QHeaderView::paintSection(painter, rect, logicalIndex);
            return;
        }
        // The pen is changed here, and save and restore keep it from leaking into the sections
        // painted next.
        painter->save();
        painter->fillRect(rect, QColor(0x80, 0x80, 0x80));
        painter->setPen(palette().color(QPalette::ButtonText));
        painter->drawText(rect, int(Qt::AlignHCenter | Qt::AlignTop), ResultColumnTitle(logicalIndex));
        painter->restore();
    }
};

// The request of the live view's Receive that waits for the open window to go.
struct TPendingWindow {
    QPointer<QWidget> owner;
    // Tells a request made without an owner from one whose owner has been destroyed, since the
    // QPointer is null in both cases.
    bool hasOwner = false;
    int unit = 0;
    int count = 0;
    bool pending = false;
    bool waiting = false;       // for the old window's end
};
TPendingWindow gPending;

void CreatePendingWindow()
{
    // While the old window is still closing nothing is created; its destroyed handler comes back
    // here.
    if (!gPending.pending || gPending.waiting)
        return;
    if (CNumeF) {
        // Opened meanwhile (from the menu): it is replaced in its turn.
        TCNumeF::ReplaceForUnit(gPending.owner, gPending.unit, gPending.count);
        return;
    }
    // Cleared before the window is made, so that a second call cannot create another window for
    // the same request.
    gPending.pending = false;
    TCNumeF *w = TCNumeF::CreateForUnit(gPending.owner, gPending.unit, gPending.count);
    ShowWindow(w);
}
}

// A function set here takes the place of the file dialog in ChooseFile; left empty, the Qt dialog
// is used. The static lives for the whole run, so a function stays set until it is replaced.
TNumericalFileDialog &NumericalFileDialogSeam()
{
    static TNumericalFileDialog seam;
    return seam;
}

namespace {
QString ChooseFile(QWidget *owner, bool save, const QString &filter, const QString &extension,
                   const QString &folder)
{
    if (NumericalFileDialogSeam())
        return NumericalFileDialogSeam()(owner, save, filter, extension, folder);
    QFileDialog dialog(owner);
    dialog.setObjectName(save ? QStringLiteral("SaveDialog1") : QStringLiteral("OpenDialog1"));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Open: an existing file. Save: the folder must exist and the dialog asks before an
    // existing file is used.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog.setDefaultSuffix(extension);
    dialog.setNameFilter(filter);
    dialog.setDirectory(folder);
    // An empty string stands for a cancelled dialog, and the callers treat it as nothing to do.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}
}

TCNumeF *TCNumeF::CreateForUnit(QWidget *owner, int unit, int receiveCount)
{
    return new TCNumeF(owner, unit, receiveCount);
}

// Unit 0 means file mode, where a receive count has no meaning and is forced to 0. Any other unit
// makes FormShow read that unit's results.
TCNumeF::TCNumeF(QWidget *owner, int unit, int receiveCount)
    : TVmkForm(owner, QStringLiteral("CNumeF")), Unit_(unit), ReceiveCount_(unit != 0 ? receiveCount : 0)
{
    setWindowTitle(QStringLiteral("Numerical file"));
    setAttribute(Qt::WA_DeleteOnClose);
    SetResizable(true);
    SetDesignSize(775, 306);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    setFont(f);
    resize(775, 306);
    // LoadFile calls this between rows, so that painting and the Cancel click get through while it
    // holds the main thread.
    Pump = [] { QCoreApplication::processEvents(); };

    StringGrid_ = MakeControl<TResultTableView>(this, "StringGrid", "TStringGrid");
    StringGrid_->Model()->SetUnitZeroEmpty(false);
    auto *header = new TTitleHeader(StringGrid_);
    StringGrid_->setHorizontalHeader(header);
    header->setMinimumSectionSize(0);
    header->setHighlightSections(false);
    // Title presses are handled in eventFilter, which sorts on release, so the header's own click
    // handling stays off.
    header->setSectionsClickable(false);
    StringGrid_->SetDesignWidths(150, 147, 74);
    // Mouse events of a scroll area arrive at its viewport, so the filter goes on the two
    // viewports and not on the grid and header themselves.
    StringGrid_->viewport()->installEventFilter(this);
    header->viewport()->installEventFilter(this);

    auto *panel = MakeControl<QWidget>(this, "Panel1", "TPanel");
    panel->setFixedHeight(41);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(6, 6, 6, 6);
    row->setSpacing(4);
    for (int tag = 0; tag < 9; ++tag) {
        auto *b = MakeControl<QPushButton>(panel, kButtonNames[tag], "TBitBtn", QString::fromLatin1(kButtonCaptions[tag]));
        b->setProperty("Tag", tag);
        b->setFixedSize(80, 28);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, tag] { BitBtnClick(tag); });
        row->addWidget(b);
        BitBtn_[tag] = b;
    }
    row->addStretch(1);

    StatusBar1_ = MakeControl<QStatusBar>(this, "StatusBar1", "TStatusBar");
    StatusBar1_->setSizeGripEnabled(false);
    // A width of 0 leaves the panel unfixed; that last panel also gets the stretch and takes the
    // rest of the bar.
    const int widths[4] = {140, 50, 50, 0};
    for (int i = 0; i < 4; ++i) {
        Panels_[i] = new QLabel(StatusBar1_);
        if (widths[i] > 0)
            Panels_[i]->setFixedWidth(widths[i]);
        if (i == 1 || i == 2)
            Panels_[i]->setAlignment(Qt::AlignCenter);
        StatusBar1_->addWidget(Panels_[i], i == 3 ? 1 : 0);
    }

    PopupMenu1_ = MakeControl<QMenu>(this, "PopupMenu1", "TPopupMenu");
    MenuItem1_ = PopupMenu1_->addAction(QStringLiteral("Show wave"));
    MenuItem1_->setObjectName(QStringLiteral("MenuItem1"));
    MenuItem1_->setProperty("vclClass", QStringLiteral("TMenuItem"));
    MenuItem1_->setProperty("Tag", 1);
    MenuItem2_ = PopupMenu1_->addAction(QStringLiteral("JudgeTable"));
    MenuItem2_->setObjectName(QStringLiteral("MenuItem2"));
    MenuItem2_->setProperty("vclClass", QStringLiteral("TMenuItem"));
    MenuItem2_->setProperty("Tag", 2);
    connect(MenuItem1_, &QAction::triggered, this, [this] { MenuItemClick(1); });
    connect(MenuItem2_, &QAction::triggered, this, [this] { MenuItemClick(2); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(StringGrid_, 1);
    layout->addWidget(panel);
    layout->addWidget(StatusBar1_);

    // Unit mode offers Save and Close only.
    if (UnitMode())
        for (int tag : {0, 2, 3, 4, 5, 6, 7})
            BitBtn_[tag]->hide();
    ColumnChoice_ = StringGrid_->DesignColumnChoice();
    // No records yet, only GridRows_ empty rows, so the grid has its shape before the first load.
    StringGrid_->Model()->SetRows(nullptr, 0, GridRows_);
    CNumeF = this;
    FormCreated();
    // Kept after the language file: a load captions Open "Cancel" and restores this.
    OpenCaption_ = BitBtn_[0]->text();
    BitBtn_[0]->setToolTip(OpenCaption_);
    UpdateButtons();
}

TCNumeF::~TCNumeF()
{
    // A replacement may already be registered under the global pointer, so it is cleared only if
    // it still names this window.
    if (CNumeF == this)
        CNumeF = nullptr;
    // The search window goes with the list it searches.
    if (Search_)
        Search_->close();
}

// ---- settings ----

void TCNumeF::ReadWriteSettings(int mode)
{
    const QString section = FormSection();
    TMemIniFile ini(FormsIni::Path());
    if (mode == 0) {
        // The design widths are the base that the stored flags are laid over, whatever the columns
        // were dragged to before.
        for (int k = 0; k < kResultColumnCount; ++k)
            ColumnChoice_.Width[k] = StringGrid_->DesignWidth(k);
        ReadColumnFlags(ini, section, ColumnChoice_);
        // The data folder is the default for both folders until a load or a save has stored
        // another one.
        OpenFolder_ = ini.ReadString(section, QStringLiteral("FileOpenFolder"), DataFolder());
        SaveFolder_ = ini.ReadString(section, QStringLiteral("FileSaveFolder"), DataFolder());
        return;
    }
    WriteColumnFlags(ini, section, ColumnChoice_);
    ini.WriteString(section, QStringLiteral("FileOpenFolder"), OpenFolder_);
    ini.WriteString(section, QStringLiteral("FileSaveFolder"), SaveFolder_);
    ini.UpdateFile();
}

void TCNumeF::FormShow()
{
    ReadWriteSettings(0);
    ApplyColumnChoice(ColumnChoice_);
    for (QLabel *p : Panels_)
        p->clear();
    // The unit read comes last, because it fills panels that are cleared just above and sets the
    // grid's rows.
    if (UnitMode())
        ReadUnitResults();
}

bool TCNumeF::FormCloseQuery()
{
    ReadWriteSettings(1);
    return true;
}

void TCNumeF::closeEvent(QCloseEvent *event)
{
    // A load keeps the window: Cancel (Open) ends it first. Other work, and the program's end
    // (which cancels every window's work before it closes them), are the form base's.
    if (Loading() && !Replacing_) {
        // An ignored event leaves the window open. Replacing_ lifts this hold, or a window being
        // replaced could never go while it loads.
        event->ignore();
        return;
    }
    TVmkForm::closeEvent(event);
}

// ---- state shown ----

void TCNumeF::SetPanel(int i, const QString &text)
{
    if (i >= 0 && i < 4)
        Panels_[i]->setText(text);
}

QString TCNumeF::PanelText(int i) const
{
    return i >= 0 && i < 4 ? Panels_[i]->text() : QString();
}

int TCNumeF::GridRows() const
{
    return StringGrid_->Model()->rowCount();
}

int TCNumeF::VisibleRows() const
{
    // A 200 pixel viewport gives 200 / 16 = 12 rows. The minimum of 1 covers a viewport too low
    // for a single row.
    return std::max(1, StringGrid_->viewport()->height() / kRowHeight);
}

void TCNumeF::UpdateButtons()
{
    // While a load or a save runs, only Open (Cancel) answers.
    const bool idle = Busy_ == TBusy::Idle;
    // The loop sets the general rule and the lines after it narrow it for single buttons, so they
    // have to follow it. Delete also needs a finished load, and Wave a registered viewer.
    for (int tag = 1; tag < 9; ++tag)
        BitBtn_[tag]->setEnabled(idle);
    BitBtn_[0]->setEnabled(idle || Busy_ == TBusy::Loading);
    BitBtn_[4]->setEnabled(idle && Loaded_);
    BitBtn_[7]->setEnabled(idle && WaveViewerService::Get() != nullptr);
}

void TCNumeF::ShowList()
{
    TResultTableModel *model = StringGrid_->Model();
    // The grid is never shorter than GridRows_. With 3000 rows counted and 40 loaded it shows 3000
    // rows, 40 of them filled, so the scroll bar has its final size early.
    model->SetRows(List_.Data(), List_.Size(), std::max(GridRows_, List_.Size()));
    SyncMarks();
}

void TCNumeF::SyncMarks()
{
    // The marks live in List_ and the model only shows them, so each change of marks or order must
    // be followed by this. It walks all grid rows, the empty ones too.
    TResultTableModel *model = StringGrid_->Model();
    for (int r = 0; r < model->rowCount(); ++r)
        model->SetMarked(r, List_.Marked(r));
}

const VMKNUME *TCNumeF::CurrentResult() const
{
    const QModelIndex current = StringGrid_->currentIndex();
    // The result points into List_ and holds only until the list changes. Null means no current
    // row or an empty one, and callers have to test for it.
    return current.isValid() ? List_.At(current.row()) : nullptr;
}

void TCNumeF::ApplyColumnChoice(const FCOLUMNCHOICE &choice)
{
    StringGrid_->ApplyColumnChoice(choice);
}

void TCNumeF::ClearResults()
{
    // Empties the list only; the grid shows the change after the next ShowList.
    List_.Clear();
}

void TCNumeF::ClearMarks()
{
    List_.ClearMarks();
    SyncMarks();
}

TDBModule &TCNumeF::Reader()
{
    // Made on first use and kept, so a window that never shows waves creates no reader.
    if (!Reader_)
        Reader_ = std::make_unique<TDBModule>();
    return *Reader_;
}

int TCNumeF::RunModal(QDialog *dialog)
{
    // A close asked for meanwhile (the program ending) ends the dialog first and closes the
    // window after it, never under it.
    const QPointer<QDialog> guarded(dialog);
    // The work object ends with this function, after exec has returned. Its cancel action holds a
    // guarded pointer because the dialog may be gone when a close is asked for.
    TWindowWork work(this, [guarded] {
        if (guarded)
            guarded->reject();
    });
    return dialog->exec();
}

// ---- load ----

void TCNumeF::LoadFile(const SearchCondition &condition)
{
    // One load at a time, and none under a save: both walk the one list.
    if (Busy_ != TBusy::Idle)
        return;
    // Pump can deliver events that destroy this window. Every Pump below is therefore followed by
    // a test of this pointer before a member is touched.
    const QPointer<TCNumeF> self(this);
    Busy_ = TBusy::Loading;
    TWindowWork work(this, [self] {
        if (self && self->Busy_ == TBusy::Loading)
            self->Busy_ = TBusy::Idle;      // the load stops after its current row
    });
    BitBtn_[0]->setText(QStringLiteral("Cancel"));
    UpdateButtons();
    // The old rows leave the list and the grid before the file name changes, so they are never
    // shown under the new file's name.
    ClearResults();
    ShowList();

    // DialogFile_ is the file last chosen with Open. A search or a change of columns comes through
    // here too and so reads the same file again.
    OpenFile_ = DialogFile_;
    StatusBar1_->setToolTip(OpenFile_);
    SetPanel(0, QFileInfo(OpenFile_).fileName());
    if (!OpenFile_.isEmpty())
        OpenFolder_ = FolderOf(OpenFile_);
    Pump();
    if (!self)
        return;

    TResultListReader reader;
    int skipped = 0;
    const int count = reader.Open(OpenFile_, condition);
    if (count < 1) {
        // The grid keeps its rows, all of them empty now.
        SetPanel(1, QStringLiteral("0"));
    } else {
        // The counted rows set the grid's length at once, before a single row has been read.
        GridRows_ = count;
        ShowList();
        SetPanel(1, QString::number(count));
        const int step = LoadRefreshStep(count);
        List_.Reserve(count);
        const int visible = VisibleRows();
        bool firstScreen = false;
        QElapsedTimer sinceShown;
        // Cancel and the window's cancelled work both set Busy_ to Idle, which ends the loop at
        // its next test. Rows read until then stay in the list.
        for (int i = 0; Busy_ == TBusy::Loading; ++i) {
            VMKNUME result;
            const TResultListReader::TStep got = reader.Next(result);
            if (got == TResultListReader::End || got == TResultListReader::Failed)
                break;
            // A step that is neither a row nor an end is a record that could not be read. It is
            // counted and passed over, so i still advances with the counted rows.
            if (got == TResultListReader::Row)
                List_.Append(result);
            else
                ++skipped;
            // Events are handled only at refresh rows, as pumping after every record would slow
            // down a long load.
            if (IsLoadRefreshRow(i, count, step)) {
                SetPanel(2, LoadProgressText(i, count));
                Pump();
                if (!self)
                    return;
            }
            // With 12 visible rows this is first met at i = 13, when up to 14 rows are in the list
            // and the screen is full. A shorter file skips it and is shown by the ShowList after
            // the loop.
            if (!firstScreen && i > visible) {
                // The first screen is shown while the rest loads.
                firstScreen = true;
                ShowList();
                StringGrid_->viewport()->repaint();
                sinceShown.start();
            } else if (firstScreen && sinceShown.elapsed() >= kLoadShowIntervalMs) {
                // Only the rows read since: the list grows at its end while it loads.
                StringGrid_->Model()->AppendRows(List_.Data(), List_.Size());
                sinceShown.restart();
            }
        }
    }
    // Brings in the rows read since the last refresh, and serves the empty and the cancelled load
    // as well.
    ShowList();
    StringGrid_->viewport()->repaint();
    SetPanel(2, QString::number(count));
    BitBtn_[0]->setText(OpenCaption_);
    Loaded_ = true;
    Busy_ = TBusy::Idle;
    // Has to follow both assignments above, since it derives the buttons from Loaded_ and Busy_.
    UpdateButtons();
    // A load that broke off at a damaged page looks like a short day: the user is told.
    if (reader.Unreached() > 0)
        MessageBoxSeam::Current().Show(windowTitle(),
                                       QStringLiteral("%1 could not be read whole: %2 rows read, %3 could not be read")
                                           .arg(OpenFile_).arg(List_.Size()).arg(skipped + reader.Unreached()),
                                       MessageBoxFlags::IconExclamation | MessageBoxFlags::SetForeground);
}

// ---- unit mode ----

void TCNumeF::ReadUnitResults()
{
    // No communication is reported like a failed transfer: -1 leads to the warning and an empty
    // list.
    if (!WinComms) {
        UnitResultsRead(-1, {});
        return;
    }
    // Room for the unit's whole ring and one more.
    const int capacity = WinComms->NumeRingSize() + 1;
    // The buffer is shared by the transfer body and the Finished handler, so it stays alive for
    // the body even if the window is destroyed first.
    auto records = std::make_shared<std::vector<VMKNUME>>(size_t(capacity));
    // Unit and count are copied so that the transfer body does not touch the window's members.
    const int unit = Unit_;
    const int count = ReceiveCount_;
    Busy_ = TBusy::Reading;
    UpdateButtons();
    TTransferJob *job = StartTransferJob(this, nullptr, [records, unit, count, capacity](TTransferContext &cx) {
        return cx.Comms().UploadNumericHistory(cx, unit, records->data(), capacity, count);
    });
    // When no job could be started there will be no Finished signal, so the busy state is undone
    // here.
    if (!job) {
        Busy_ = TBusy::Idle;
        UpdateButtons();
        UnitResultsRead(-1, {});
        return;
    }
    // With this window as the context, Qt drops the connection when it is destroyed and the
    // handler never runs on a dead window.
    connect(job, &TWorkerJob::Finished, this, [this, job, records] {
        Busy_ = TBusy::Idle;
        UpdateButtons();
        // A window being replaced only ends.
        if (Replacing_)
            return;
        UnitResultsRead(job->BodyResult(), *records);
    });
}

void TCNumeF::UnitResultsRead(int n, const std::vector<VMKNUME> &records)
{
    // The value is a count, -1 for failure, or a count with the top bit set for a read that broke
    // off. For example 0x80000005 lists 5 records. The -1 test must come first, because -1 has the
    // top bit set too and would be taken for 65535 records.
    if (n == -1) {
        SetPanel(1, QStringLiteral("-1"));
        Warning(6);
        n = 0;
    } else if (uint32_t(n) & 0x80000000u) {
        // A record that could not be decoded ended the read: the ones before it are listed.
        n = int(uint32_t(n) & 0xFFFFu);
        SetPanel(1, QString::number(n));
        if (Msge)
            Msge->WarningFormat(148, n);
    } else {
        SetPanel(1, QString::number(n));
    }
    // Keeps the loop inside the buffer whatever count was reported, and turns a negative one into
    // 0.
    n = std::max(0, std::min(n, int(records.size())));
    ClearResults();
    List_.Reserve(n);
    for (int i = 0; i < n; ++i)
        List_.Append(records[size_t(i)]);
    // An empty read still leaves one blank row in the grid.
    GridRows_ = std::max(n, 1);
    ShowList();
    StringGrid_->viewport()->update();
    SetPanel(0, QString::asprintf("SP No.:%2.2d", Unit_));
    Loaded_ = true;
    UpdateButtons();
}

// ---- buttons ----

void TCNumeF::BitBtnClick(int tag)
{
    // This test has to precede the general busy check, which would otherwise swallow the Cancel
    // click during a load.
    if (tag == 0 && Busy_ == TBusy::Loading) {
        Busy_ = TBusy::Idle;                 // Cancel: the load stops after its current row
        return;
    }
    if (Busy_ != TBusy::Idle)
        return;
    switch (tag) {
    case 0: {
        const QString file = ChooseFile(this, false, DataFileFilter(), DayFileExtension(), OpenFolder_);
        if (file.isEmpty())
            return;
        DialogFile_ = file;
        // A default condition is passed, so opening a file drops the restriction of an earlier
        // search.
        LoadFile(SearchCondition());
        return;
    }
    case 1: SaveClick(); return;
    case 2:
        if (!Search_) {
            // The search window keeps this callback and may call it late, so it checks that the
            // list window still exists.
            Search_ = new TCNumeFs(this, [self = QPointer<TCNumeF>(this)](const SearchCondition &c) {
                if (self)
                    self->LoadFile(c);
            });
            ShowWindow(Search_);
        } else {
            // An existing search window is brought back instead of a second one being made. Its
            // parent frame may be minimized as well, so both are restored before raising.
            Search_->showNormal();
            if (QWidget *frame = Search_->parentWidget())
                frame->showNormal();
            Search_->raise();
        }
        return;
    case 3:
        if (!List_.IsEmpty())
            PrintList();
        return;
    case 4: {
        const int removed = List_.RemoveMarked();
        // The grid shrinks by the removed rows: 10 rows with 3 removed leave 7. It must shrink
        // before ShowList, which never goes below GridRows_, and it keeps at least one row.
        GridRows_ = std::max(GridRows_ - removed, 1);
        ShowList();
        SetPanel(2, QString::number(List_.Size()));
        return;
    }
    case 5: CsvClick(); return;
    case 6:
        CNumeS = TCNumeS::CreateForColumns(ColumnChoice_, this);
        if (RunModal(CNumeS) == QDialog::Accepted) {
            ApplyColumnChoice(ColumnChoice_);
            // Accepting the column settings reads the file again without a condition, so the
            // result of a search gives way to the full list.
            LoadFile(SearchCondition());
        }
        return;
    case 7: WaveClick(); return;
    case 8: close(); return;
    default: return;
    }
}

// ---- mouse ----

bool TCNumeF::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Everything but the three button events goes to the base class. Returning true below keeps
    // the view from handling the click itself, so RowPress has to set the current row.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease
        && type != QEvent::MouseButtonDblClick)
        return TVmkForm::eventFilter(watched, event);
    auto *mouse = static_cast<QMouseEvent *>(event);
    QHeaderView *header = StringGrid_->horizontalHeader();
    const QPoint pos = mouse->position().toPoint();
    if (watched == header->viewport()) {
        const int column = header->logicalIndexAt(pos);
        // Tested before the column is checked, so a release outside every title, where the column
        // is -1, still clears the pressed state.
        if (type == QEvent::MouseButtonRelease && PressedTitle_ != 0) {
            TitleRelease(column);
            return true;
        }
        if (type != QEvent::MouseButtonPress || column < 0)
            return false;
        // Near a title's edge the press resizes the column.
        const int left = header->sectionViewportPosition(column);
        const int right = left + header->sectionSize(column);
        // For a section from 100 to 174 the presses at 100 to 103 and at 171 to 173 are left to
        // the header; those between sort.
        if (pos.x() - left < 4 || right - pos.x() < 4)
            return false;
        TitlePress(column);
        return true;
    }
    if (watched == StringGrid_->viewport()) {
        const QModelIndex index = StringGrid_->indexAt(pos);
        if (!index.isValid())
            return false;
        // Qt sends a double-click event in place of the second press, so it is treated as a press;
        // otherwise the second click would not mark its row.
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)
            RowPress(index.row(), index.column(), mouse->modifiers());
        else
            RowRelease(index.row(), index.column(), mouse->button(), mouse->globalPosition().toPoint());
        return true;
    }
    return TVmkForm::eventFilter(watched, event);
}

void TCNumeF::TitlePress(int column)
{
    if (Busy_ != TBusy::Idle || column < 0 || column >= kResultColumnCount)
        return;
    // Stored as column + 1, so that 0 can mean that no title is pressed while column 0 remains
    // usable.
    PressedTitle_ = column + 1;
    StringGrid_->Model()->SetPressedTitle(column);
}

void TCNumeF::TitleRelease(int column)
{
    if (PressedTitle_ == 0)
        return;
    PressedTitle_ = 0;
    StringGrid_->Model()->SetPressedTitle(-1);
    // A reference to a direction kept outside this window, so the flip at the end carries over to
    // the next sort, whichever column it is on.
    bool &descending = ResultListSortDescending();
    // The list is tested again for being idle, since work may have begun between press and
    // release. The grid is refreshed only if the sort was carried out.
    if (Busy_ == TBusy::Idle && List_.SortByColumn(column, descending))
        ShowList();
    descending = !descending;
}

void TCNumeF::RowPress(int row, int column, Qt::KeyboardModifiers modifiers)
{
    // Ctrl and Shift act alike here: either one tells the list to keep the marks it has.
    const bool keep = modifiers & (Qt::ControlModifier | Qt::ShiftModifier);
    List_.PressRow(row, keep);
    SyncMarks();
    // CurrentResult goes by the grid's current index, so the release handler and the menu see the
    // pressed row only after this.
    StringGrid_->setCurrentIndex(StringGrid_->Model()->index(row, column));
}

void TCNumeF::RowRelease(int row, int column, Qt::MouseButton button, const QPoint &global)
{
    const VMKNUME *listed = List_.At(row);
    if (button == Qt::RightButton) {
        if (listed) {
            // The entries are enabled before the menu opens, from the row that the press made
            // current.
            MenuPopup();
            PopupMenu1_->popup(global);
        }
        return;
    }
    if (button != Qt::LeftButton)
        return;
    const VMKNUME *current = CurrentResult();
    // The details come from the current row, not from the row under the release, so dragging to
    // another row opens the one that was pressed.
    if (!current || current->Spindle == 0)
        return;
    // The dialogs below run an event loop in which the list can change and the pointer go stale.
    const VMKNUME copy = *current;
    if (column == kJudgeCodeColumn) {
        CNumeJ = TCNumeJ::CreateForRecord(copy, this);
        RunModal(CNumeJ);
    } else if (column == kPostJudgeColumn && ResultWindowHooks().postJudgeView) {
        TWindowWork work(this, nullptr);
        ResultWindowHooks().postJudgeView(copy, this);
    }
}

void TCNumeF::MenuPopup()
{
    const VMKNUME *current = CurrentResult();
    const bool any = !List_.IsEmpty() && Busy_ == TBusy::Idle;
    // Show wave needs a record with a wave count, a day file to read it from and a registered
    // viewer. The judge table needs only a record.
    MenuItem1_->setEnabled(any && current && current->WaveCnt != 0 && !UnitMode()
                           && WaveViewerService::Get() != nullptr);
    MenuItem2_->setEnabled(any && current);
}

void TCNumeF::MenuItemClick(int tag)
{
    // The menu's popup call returns at once, so work may have started between opening the menu and
    // choosing an entry.
    if (Busy_ != TBusy::Idle)
        return;
    if (tag == 1) {
        ShowWave();
        return;
    }
    if (tag == 2) {
        const VMKNUME *current = CurrentResult();
        if (!current)
            return;
        CNumeJ = TCNumeJ::CreateForRecord(*current, this);
        RunModal(CNumeJ);
    }
}

// ---- outputs ----

void TCNumeF::SaveClick()
{
    if (List_.IsEmpty())
        return;
    const QString file = ChooseFile(this, true, DataFileFilter(), DayFileExtension(), SaveFolder_);
    if (!file.isEmpty())
        SaveToFile(file);
}

bool TCNumeF::SaveToFile(const QString &path)
{
    if (Busy_ != TBusy::Idle)
        return false;
    // Set before the wait starts, because its event loop lets clicks through and a load or a sort
    // would change the list under the worker.
    Busy_ = TBusy::Saving;
    UpdateButtons();
    // The save runs on a worker; the list is not changed meanwhile (the window is busy), and
    // the saver is the worker's alone until the body has ended.
    TResultSaver saver(path, UnitMode() ? QString() : OpenFile_);
    const TResultList &list = List_;
    bool ok = true;
    const TWaitLoopResult run = RunWorkerWait(this, WaitMask::Message | WaitMask::MainBar | WaitMask::Cancel,
                                              [&saver, &list, &ok](IProgress &progress) {
                                                  // Save runs only if Begin succeeded, while End is
                                                  // called either way. ok is written by the worker and
                                                  // read after the wait has returned.
                                                  ok = saver.Begin() && saver.Save(list, progress);
                                                  saver.End();
                                                  return ok;
                                              });
    // The window was destroyed during the wait, so not one member may be touched, not even Busy_.
    if (run.windowGone)
        return false;
    Busy_ = TBusy::Idle;
    UpdateButtons();
    SaveFolder_ = FolderOf(path);
    // A window on its way out shows no messages; a dialog here would hold up its replacement.
    if (Replacing_)
        return ok;
    if (!ok)
        Warning(87);
    if (saver.Unreadable() > 0 && Msge)
        Msge->WarningFormat(MSG_SAVE_UNREADABLE, saver.Unreadable());
    return ok;
}

void TCNumeF::CsvClick()
{
    if (List_.IsEmpty())
        return;
    const QString file = ChooseFile(this, true, CsvFileFilter(), QStringLiteral("csv"), SaveFolder_);
    if (file.isEmpty())
        return;
    if (!WriteCsv(file))
        Warning(9);
}

bool TCNumeF::WriteCsv(const QString &path)
{
    // The title line and the rows are formatted with the system data, so without it nothing is
    // written.
    if (!SystemData)
        return false;
    QByteArray bytes = ResultCsvTitleLine(*SystemData);
    // 320 bytes per row is only a reservation: 1000 rows set aside 320000 bytes up front. Longer
    // lines still fit, as the array grows when needed.
    bytes.reserve(bytes.size() + qsizetype(List_.Size()) * 320);
    for (int i = 0; i < List_.Size(); ++i)
        bytes += ResultCsvLine(*SystemData, List_.Result(i));
    return WriteResultCsvFile(path, bytes);
}

void TCNumeF::PrintList()
{
    if (Busy_ != TBusy::Idle || !SystemData)
        return;
    std::vector<int> columns;
    // Prints just the columns that have a width on screen; with all of them hidden there is
    // nothing to print.
    for (int c = 0; c < kResultColumnCount; ++c)
        if (StringGrid_->ColumnWidth(c) > 0)
            columns.push_back(c);
    if (columns.empty())
        return;
    TPrint print(this);
    TResultListPrint out(print, columns);
    const QString date = SystemData->FormatDateTime(SystemData->DateFormat(),
                                                    DateText::Encode(QDateTime::currentDateTime()));
    if (!out.Begin(windowTitle(), date))
        return;
    // Set only after Begin succeeded, so the early return above has no busy state to undo.
    Busy_ = TBusy::Printing;
    UpdateButtons();
    const TWaitLoopResult loop = RunWaitLoop(this, WaitMask::Message | WaitMask::MainBar | WaitMask::Cancel,
                                             List_.Size(), [this, &out](int i, IProgress &) {
                                                 out.PrintResult(*SystemData, List_.Result(i));
                                                 return true;
                                             });
    // Called before the windowGone test, since out is a local object and the print job must be
    // ended even if the window has gone.
    out.End();
    if (loop.windowGone)
        return;
    Busy_ = TBusy::Idle;
    UpdateButtons();
}

void TCNumeF::WaveClick()
{
    // Works on the marked rows of a day file; unit mode has no file to read waves from.
    if (!WaveViewerService::Get() || UnitMode() || List_.MarkedCount() == 0)
        return;
    std::vector<VMKWAVE> waves(kWaveViewerSlots);
    STZONEPAIR zone {};
    // Fills the slots from the marked rows and returns how many were filled. With none there is
    // nothing to show, and the option dialog is skipped.
    const int filled = CollectWaveSlots(Reader(), OpenFile_, List_, waves.data(), kWaveViewerSlots, zone);
    if (filled == 0)
        return;
    int option = WAVE_VIEW_OVERWRITE;
    CNumeFw = TCNumeFw::CreateForOption(option, this);
    if (RunModal(CNumeFw) != QDialog::Accepted)
        return;
    // Looked up again: the dialog's loop may have outlived the viewer's subsystem.
    if (IWaveViewerService *service = WaveViewerService::Get())
        service->LoadWaves(this, waves.data(), option, &zone);
}

void TCNumeF::ShowWave()
{
    IWaveViewerService *service = WaveViewerService::Get();
    const VMKNUME *current = CurrentResult();
    if (!service || !current || UnitMode())
        return;
    // The record number and the file name are copied out first, so the calls below do not depend
    // on the list or on OpenFile_ staying the same.
    const int recNo = current->RecNo;
    const QString file = OpenFile_;
    std::vector<VMKWAVE> waves(kWaveViewerSlots);
    // Only slot 0 is filled below; the other slots are handed over as zeros.
    std::memset(static_cast<void *>(waves.data()), 0, sizeof(VMKWAVE) * waves.size());
    STZONEPAIR zone {};
    // A row that cannot be read, or a viewer that cannot be replaced now, leaves the open viewer
    // as it was.
    if (!Reader().ReadRecord(file, recNo, &zone, waves[0]) || !service->ShowWaves(this, waves.data(), &zone, file, recNo))
        Warning(101);
}

// ---- the live view's Receive ----

void TCNumeF::CloseForReplacement()
{
    // Set before closing: closeEvent would otherwise refuse during a load, and the ends of a read
    // or a save use it to stay silent.
    Replacing_ = true;
    // With work running, the form base cancels it and closes once it has ended.
    if (!DeferCloseForWork())
        close();
}

void TCNumeF::ReplaceForUnit(QWidget *owner, int unit, int receiveCount)
{
    // The request is overwritten on each call, so of several made while the old window closes only
    // the newest is carried out.
    gPending.owner = owner;
    gPending.hasOwner = owner != nullptr;
    gPending.unit = unit;
    gPending.count = receiveCount;
    gPending.pending = true;
    const QPointer<TCNumeF> old = CNumeF;
    if (!old) {
        CreatePendingWindow();
        return;
    }
    if (gPending.waiting)
        return;             // the old window is on its way; the newest request is taken then
    // Set before the close begins, as the destroyed handler is what clears it. A second request
    // then returns above and does not connect another handler.
    gPending.waiting = true;
    connect(old, &QObject::destroyed, qApp, [] {
        gPending.waiting = false;
        // Made from the event loop, not from within the old window's destruction; dropped when
        // the owner (the main window) has gone meanwhile.
        QTimer::singleShot(0, gPending.owner ? gPending.owner.data() : static_cast<QObject *>(qApp), [] {
            if (gPending.hasOwner && !gPending.owner)
                gPending.pending = false;
            else
                CreatePendingWindow();
        });
    });
    // Comes last, because the destroyed handler has to be connected before the window can go.
    old->CloseForReplacement();
}
