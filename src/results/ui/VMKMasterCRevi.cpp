/*
 * Runs in two stages, a check that collects results from the units and a store that writes them to
 * the day files. CheckUnits starts a job whose thread fills a shared outcome; when the job
 * finishes, the outcome moves into kept_, and the list is built from it. StoreMissing later walks
 * the same kept_ on the window's thread. SetBusy disables the controls that start work while
 * either stage runs. The number of results to ask for lives in the edit CCnt_, read from the
 * settings file at construction and written back on close.
 */
#include "VMKMasterCRevi.h"

#include "DBModule.h"
#include "DataFileDialogs.h"
#include "FormsIni.h"
#include "IniFile.h"
#include "Msge.h"
#include "ResultColumns.h"
#include "ResultsDialogs.h"
#include "SystemData.h"
#include "TransferHost.h"
#include "TransferJobWatch.h"
#include "VMKMasterAWait.h"
#include "WaitLoop.h"
#include "WinComms.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>

QPointer<TCRevi> CRevi;

namespace {
const QString kSection = QStringLiteral("CRevi");

// The list's columns: title and the formatter bit of the text shown.
const struct {
    const char *title;
    // Used as a shift count in ShowRecords, so it must stay below 64; 5 gives the mask 32.
    int bit;
    int width;
} kColumns[] = {
    {"SP-Pr", kResultBitUnitProgram, 60}, {"P.Load", 5, 70},     {"P.Stroke", 6, 70},
    {"P.Loadrate", 7, 76},                {"Cycle_time", 12, 76}, {"Judge", kResultBitJudge, 56},
    {"Index", 3, 56},                     {"Hour", kResultBitDateTime, 130},
};

// The wait dialog of a check: its Cancel lets the unit being read finish and stops after it. A
// close of the window cancels the job itself (the window's work guard).
class TUnitWait : public TAWait {
public:
    TUnitWait(QWidget *owner, std::shared_ptr<std::atomic<bool>> stop)
        : TAWait(WaitMask::Message | WaitMask::MainBar | WaitMask::SubBar | WaitMask::Cancel, owner),
          stop_(std::move(stop))
    {
    }
    // The handler passed in is not used. Cancel raises the shared flag instead, and the lambda
    // holds its own reference so the flag lives as long as the handler does.
    void SetCancelHandler(std::function<void()>) override
    {
        TAWait::SetCancelHandler([stop = stop_] { stop->store(true); });
    }

private:
    std::shared_ptr<std::atomic<bool>> stop_;
};

// The unit wave ring's size (VMK_VMKWaveCount): the most results a unit keeps.
int WaveRing()
{
    // Without WinComms the upper limit is 25, so the number can still be read and edited.
    return WinComms ? WinComms->WaveRingSize() : 25;
}

// What the job hands back to the window.
struct TCheckOutcome {
    // Filled on the job's thread and taken over by the window after Finished.
    TRecollectCheck check;
};
}

TCRevi::TCRevi(QWidget *owner) : TVmkForm(owner, QStringLiteral("CRevi"))
{
    CRevi = this;
    setWindowTitle(QStringLiteral("Revival data"));
    setAttribute(Qt::WA_DeleteOnClose);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    setFont(f);
    resize(sizeHint());

    auto *top = MakeControl<QWidget>(this, "Panel1", "TPanel");
    auto *row = new QHBoxLayout(top);
    row->setContentsMargins(8, 6, 8, 6);
    Label1_ = MakeControl<QLabel>(top, "Label1", "TLabel", QStringLiteral("Corrections:"));
    CCnt_ = MakeControl<QLineEdit>(top, "CCnt", "TEdit");
    CCnt_->setReadOnly(true);
    CCnt_->setFixedWidth(60);
    CCnt_->setAlignment(Qt::AlignRight);
    // The edit is read-only; the filter turns a click or Enter on it into the keypad.
    CCnt_->installEventFilter(this);
    row->addWidget(Label1_);
    row->addWidget(CCnt_);
    row->addStretch(1);
    const struct {
        const char *name;
        const char *caption;
        QPushButton **button;
    } kButtons[] = {
        {"BitBtn1", "Check", &BitBtn1_}, {"BitBtn2", "Start", &BitBtn2_}, {"BitBtn3", "Close", &BitBtn3_},
    };
    int tag = 0;
    for (const auto &b : kButtons) {
        *b.button = MakeControl<QPushButton>(top, b.name, "TBitBtn", QString::fromLatin1(b.caption));
        (*b.button)->setProperty("Tag", tag);
        (*b.button)->setFixedSize(80, 28);
        (*b.button)->setAutoDefault(false);
        // The tag is captured by value, so the buttons keep 0, 1 and 2 although the counter moves
        // on.
        connect(*b.button, &QPushButton::clicked, this, [this, tag] { BitBtnClick(tag); });
        row->addWidget(*b.button);
        ++tag;
    }

    ListView_ = MakeControl<QTreeWidget>(this, "ListView", "TListView");
    ListView_->setColumnCount(int(std::size(kColumns)));
    QStringList titles;
    for (const auto &c : kColumns)
        titles << QString::fromLatin1(c.title);
    ListView_->setHeaderLabels(titles);
    for (int c = 0; c < int(std::size(kColumns)); ++c) {
        ListView_->setColumnWidth(c, kColumns[c].width);
        // Columns 1 to 4 and 6 are right-aligned, the judgement in column 5 is centred, and
        // columns 0 and 7 are left-aligned. ShowRecords repeats this rule for the rows, so change
        // both together.
        const bool numeric = c >= 1 && c <= 6 && c != 5;
        ListView_->headerItem()->setTextAlignment(
            c, (c == 5 ? Qt::AlignHCenter : numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    ListView_->setRootIsDecorated(false);
    ListView_->setItemsExpandable(false);
    ListView_->setUniformRowHeights(true);
    ListView_->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(ListView_, &QTreeWidget::itemSelectionChanged, this, &TCRevi::ListViewSelectItem);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    layout->addWidget(ListView_, 1);

    // Needs CCnt_, which the reading fills.
    ReadWriteSettings(0);
    FormCreated();
}

TCRevi::~TCRevi()
{
    FreeRecords();
    if (CRevi == this)
        CRevi = nullptr;
}

void TCRevi::ReadWriteSettings(int mode)
{
    TIniFile ini(FormsIni::Path());
    if (mode == 0) {
        // A number beyond the units' ring (or no number) read from the file shows what is used.
        bool ok = false;
        const int n = ini.ReadString(kSection, QStringLiteral("Corrections"), QStringLiteral("5")).trimmed().toInt(&ok);
        // With a ring of 25, "60" becomes 25, "0" becomes 1 and "abc" becomes 5.
        CCnt_->setText(QString::number(ok ? std::clamp(n, 1, WaveRing()) : 5));
    } else if (mode == 1) {
        ini.WriteString(kSection, QStringLiteral("Corrections"), CCnt_->text());
    }
}

void TCRevi::FormShow()
{
    ListView_->clear();
}

void TCRevi::FormClose()
{
    ReadWriteSettings(1);
}

void TCRevi::FreeRecords()
{
    // Replaces the whole check, so Records and Parts, which StoreMissing reads by the same index,
    // are emptied together.
    kept_ = TRecollectCheck();
}

// Looks up the receive record of the unit named in the result's Spindle; without WinComms a zeroed
// setting takes its place.
int TCRevi::WantedParts(const VMKNUME &record) const
{
    const STRECEIVESETTING receive = WinComms ? WinComms->Host().ReceiveRecord(record.Spindle) : STRECEIVESETTING {};
    return TRecollection::WantedParts(receive, record);
}

bool TCRevi::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == CCnt_) {
        if (event->type() == QEvent::MouseButtonRelease) {
            CCntClick();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Other keys go on to the base class, so Tab still moves the focus.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                CCntClick();
                return true;
            }
        }
    }
    return TVmkForm::eventFilter(watched, event);
}

void TCRevi::CCntClick()
{
    // The range is 1 to the ring size, and an empty answer leaves the number as it was.
    const QString answer = ResultsKeypad()(this, CsvGrid::DigitRange {1, WaveRing(), Label1_->text()}, CCnt_->text());
    if (!answer.isEmpty())
        CCnt_->setText(answer);
}

void TCRevi::ListViewSelectItem()
{
    // Remembered during work as well, so that SetBusy(false) can put Start into the state the
    // selection asks for.
    startEnabled_ = !ListView_->selectedItems().isEmpty();
    if (!busy_)
        BitBtn2_->setEnabled(startEnabled_);
}

void TCRevi::SetBusy(bool busy)
{
    // Check and Start wait for the work that runs; Start then follows the selection again.
    busy_ = busy;
    // Close is left enabled, so the window can still be closed while work runs.
    BitBtn1_->setEnabled(!busy);
    BitBtn2_->setEnabled(!busy && startEnabled_);
    CCnt_->setEnabled(!busy);
}

// Builds a row per kept record in the order of kept_. A cell is the result text formatted with a
// mask of a single bit, such as 4096 for bit 12; without SystemData the cells are empty.
void TCRevi::ShowRecords()
{
    ListView_->clear();
    for (const VMKWAVE &record : kept_.Records) {
        auto *item = new QTreeWidgetItem(ListView_);
        for (int c = 0; c < int(std::size(kColumns)); ++c) {
            const uint64_t mask = uint64_t(1) << kColumns[c].bit;
            item->setText(c, SystemData ? SystemData->FormatResultText(record.Nume, mask) : QString());
            const bool numeric = c >= 1 && c <= 6 && c != 5;
            item->setTextAlignment(c, (c == 5 ? Qt::AlignHCenter : numeric ? Qt::AlignRight : Qt::AlignLeft)
                                          | Qt::AlignVCenter);
        }
    }
}

TTransferJob *TCRevi::CheckUnits(int n)
{
    // The previous check is dropped first, even when no new job can start, so a later Start cannot
    // store old records.
    FreeRecords();
    ListView_->clear();
    if (!WinComms)
        return nullptr;
    // The flag and the outcome are shared pointers because the dialog, the job and the Finished
    // handler use them after this method has returned.
    auto stop = std::make_shared<std::atomic<bool>>(false);
    auto outcome = std::make_shared<TCheckOutcome>();
    // Folder and date format are copied here, on the window's thread, so the job does not have to
    // read SystemData.
    const QString folder = SystemData ? SystemData->Folder_.DataSave : QString();
    const QString dateFormat = SystemData ? SystemData->FileDateFormat() : QStringLiteral("yyyy-mm-dd");
    auto *wait = new TUnitWait(this, stop);
    AWait = wait;
    TTransferJob *job = StartTransferJob(this, wait, [stop, outcome, folder, dateFormat, n](TTransferContext &cx) {
        // The database work of this thread goes through a module of its own.
        auto db = std::make_unique<TDBModule>();
        db->SetDayFiles(folder, dateFormat);
        TDayFileStore store(*db);
        TLinkRecentResults units(cx.Comms());
        // The flag is passed as a function, so a Cancel pressed during the check is seen the next
        // time it is asked.
        outcome->check = TRecollection::CheckUnits(units, store, cx, n, [stop] { return stop->load(); });
        return 0;
    });
    if (!job) {
        // No job exists to end the wait dialog, so it is closed here.
        wait->CloseWait();
        return nullptr;
    }
    SetBusy(true);
    QPointer<TCRevi> self(this);
    connect(job, &TWorkerJob::Finished, this, [self, outcome](int) {
        if (!self)
            return;
        // The job has finished with the outcome, so it can be moved. The list is built before the
        // buttons come back.
        self->kept_ = std::move(outcome->check);
        self->ShowRecords();
        self->SetBusy(false);
    });
    return job;
}

// Stores what the last check kept and returns the counts of stored, failed and left records. The
// selection opens the way to Start but does not limit what is stored.
TRecollectStored TCRevi::StoreMissing()
{
    TRecollectStored result;
    const int count = int(kept_.Records.size());
    // FormShow clears the list but not kept_, so both are tested; with nothing listed the method
    // returns without a message.
    if (ListView_->topLevelItemCount() == 0 || count == 0)
        return result;
    if (!DBModule) {
        result.Failed = count;
    } else {
        // This runs on the window's thread and uses the shared DBModule, unlike the check with its
        // own module.
        TDayFileStore store(*DBModule);
        QPointer<TCRevi> self(this);
        SetBusy(true);
        // Every kept record is stored, whichever row is selected.
        const TWaitLoopResult run = RunWaitLoop(this, WaitMask::Message | WaitMask::MainBar | WaitMask::Cancel, count,
                                                [&](int i, IProgress &) {
                                                    if (TRecollection::StoreOne(store, kept_.Records[size_t(i)],
                                                                                kept_.Parts[size_t(i)]))
                                                        ++result.Stored;
                                                    else
                                                        ++result.Failed;
                                                    // Returned after a failed record too; the failure is
                                                    // counted and the next record gets its turn.
                                                    return true;
                                                });
        // Members must not be touched once the window is gone; the counts are local and can still
        // be returned.
        if (run.windowGone || !self)
            return result;
        // With 10 records kept, a cancel after 4 and one failure among them, this gives 3 stored,
        // 1 failed and 6 left.
        result.Left = count - run.done;
        SetBusy(false);
    }
    if (result.AllStored()) {
        if (Msge)
            Msge->Information(8);
    } else {
        ToolWarning(this, ToolText(kSection, QStringLiteral("StoreFailed"),
                                   QStringLiteral("Not every result was stored.\\nStored: %1\\nFailed: %2\\n"
                                                  "Not stored (cancelled): %3"),
                                   {result.Stored, result.Failed, result.Left}));
    }
    return result;
}

void TCRevi::BitBtnClick(int tag)
{
    switch (tag) {
    case 0: {
        bool ok = false;
        const int n = CCnt_->text().trimmed().toInt(&ok);
        // Within the keypad's range: a larger number read from Forms.din would read the unit's
        // ring round more than once.
        CheckUnits(ok ? std::clamp(n, 0, WaveRing()) : 0);
        break;
    }
    case 1:
        StoreMissing();
        break;
    case 2:
        close();
        break;
    default:
        break;
    }
}
