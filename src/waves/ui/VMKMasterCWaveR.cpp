/*
 * Lists the waves held by one unit and fetches the ticked ones, for the caller's records or for a
 * database file. Receive reads the ring into heads_ and builds rows_ from it; the tree is a view
 * of rows_, written by FillList, and TakeTicks carries the check marks back. Show and Save both go
 * through ReadTicked, which turns the ticks into flags, runs the transfer as a job and hands the
 * records to a continuation. FormShow has to come before Receive, because it allocates heads_.
 */
#include "VMKMasterCWaveR.h"

#include "DBModule.h"
#include "DataFileDialogs.h"
#include "Msge.h"
#include "SystemData.h"
#include "TransferJobWatch.h"
#include "WaveExports.h"
#include "WinComms.h"
#include "WindowPlace.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <cstring>

QPointer<TCWaveR> CWaveR;

namespace {
constexpr int kTransferDone = 1;
constexpr int kTransferFailed = 2;
// The caller's array must hold at least this many records, since Show copies exactly this number
// into it.
constexpr int kShowLimit = 30;
const char *const kColumns[WAVER_COLUMNS] = {"SP-Pr", "P.Load", "P.Stroke", "P.Loadrate", "Cycle_time", "Judge", "Index", "Date"};
}

TCWaveR *TCWaveR::CreateForUnit(int unit, QWidget *owner, VMKWAVE *waves)
{
    // The previous window goes before the next one is built, so two never share CWaveR. Deleting
    // it also drops its connections, and a job that finishes later no longer calls into it. On the
    // first call the pointer is null and the delete does nothing.
    delete CWaveR.data();
    CWaveR = new TCWaveR(unit, owner, waves);
    return CWaveR;
}

TCWaveR::TCWaveR(int unit, QWidget *owner, VMKWAVE *waves)
    : TVmkDialog(owner, QStringLiteral("CWaveR")), unit_(unit), waves_(waves)
{
    SetKeepsPosition(false);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Receive"));
    SNo_ = MakeControl<QLabel>(this, "SNo", "TPanel", QString::asprintf("%2.2d", unit));
    SNo_->setProperty("Tag", unit);
    Typ_ = MakeControl<QComboBox>(this, "Typ", "TComboBox");
    Typ_->addItems({QStringLiteral("Normal"), QStringLiteral("NG/Alarm")});
    ListView_ = MakeControl<QTreeWidget>(this, "ListView", "TListView");
    ListView_->setRootIsDecorated(false);
    ListView_->setColumnCount(WAVER_COLUMNS);
    QStringList titles;
    for (const char *c : kColumns)
        titles << QLatin1String(c);
    ListView_->setHeaderLabels(titles);
    // Every column in view at the dialog's width: the date and the judgement are not cut.
    const int widths[WAVER_COLUMNS] = {76, 64, 64, 72, 72, 56, 52, 124};
    for (int c = 0; c < WAVER_COLUMNS; ++c)
        ListView_->setColumnWidth(c, widths[c]);
    ListView_->header()->setSectionsClickable(true);
    connect(ListView_->header(), &QHeaderView::sectionClicked, this, &TCWaveR::HeaderClick);
    // Raised by a click on a check box and by SetTicked alike, so rows_ follows the tree without
    // either having to update it.
    connect(ListView_, &QTreeWidget::itemChanged, this, [this] { TakeTicks(); });
    const char *captions[5] = {"All check", "Show", "Save", "Receive", "Close"};
    auto *buttons = new QHBoxLayout;
    for (int t = 0; t < 5; ++t) {
        const QByteArray name = "BitBtn" + QByteArray::number(t + 1);
        BitBtn_[t] = MakeControl<QPushButton>(this, name.constData(), "TBitBtn", QLatin1String(captions[t]));
        BitBtn_[t]->setProperty("Tag", t);
        connect(BitBtn_[t], &QPushButton::clicked, this, [this, t] { BitBtnClick(t); });
        buttons->addWidget(BitBtn_[t]);
    }
    auto *g = new QGridLayout(this);
    g->addWidget(MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("SP No.:")), 0, 0);
    g->addWidget(SNo_, 0, 1);
    g->addWidget(MakeControl<QLabel>(this, "Label2", "TLabel", QStringLiteral("Reception type:")), 0, 2);
    g->addWidget(Typ_, 0, 3);
    g->addWidget(ListView_, 1, 0, 1, 4);
    g->addLayout(buttons, 2, 0, 1, 4);
    g->setRowStretch(1, 1);
    resize(640, 420);
    FormCreated();
}

TCWaveR::~TCWaveR()
{
    // Cleared only while it still names this window, so a pointer to another one would survive.
    if (CWaveR == this)
        CWaveR = nullptr;
}

int TCWaveR::RingSize() const
{
    // One record per ring entry; the NG/alarm ring has 15 whatever the setting.
    return std::max(WinComms ? WinComms->WaveRingSize() : 25, 15);
}

void TCWaveR::FormShow()
{
    CentreOverMainWindow(this);
    Typ_->setCurrentIndex(0);
    heads_ = std::make_unique<VMKWAVE[]>(size_t(RingSize()));
}

void TCWaveR::FillList()
{
    // Without the blocker, setText on a new item would raise itemChanged, TakeTicks would read
    // that item as unticked, and r.Ticked would be lost before the end of the loop shows it.
    const QSignalBlocker quiet(ListView_);
    ListView_->clear();
    for (const TWaveRRow &r : rows_) {
        auto *item = new QTreeWidgetItem(ListView_);
        for (int c = 0; c < WAVER_COLUMNS; ++c)
            item->setText(c, r.Text[c]);
        // Rows can be ticked but not selected or edited, so the check box in column 0 is the one
        // thing the user can change.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(0, r.Ticked ? Qt::Checked : Qt::Unchecked);
    }
}

// Item i is taken to be rows_[i], so whoever reorders or replaces rows_ must call FillList before
// the ticks are read again. The double bound covers a list and a vector of different lengths.
void TCWaveR::TakeTicks()
{
    for (int i = 0; i < ListView_->topLevelItemCount() && i < int(rows_.size()); ++i)
        rows_[size_t(i)].Ticked = ListView_->topLevelItem(i)->checkState(0) == Qt::Checked;
}

void TCWaveR::SetTicked(int row, bool on)
{
    if (row >= 0 && row < ListView_->topLevelItemCount())
        ListView_->topLevelItem(row)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

void TCWaveR::HeaderClick(int column)
{
    // The ticks are stored first because the sort moves whole rows: each mark then travels with
    // its wave and not with its place in the list.
    TakeTicks();
    SortWaveRingRows(rows_, column);
    FillList();
}

TTransferJob *TCWaveR::ReadTicked(int limit, std::function<void(bool, int, VMKWAVE *)> then)
{
    TakeTicks();
    const int ring = RingSize();
    // Flags and work buffer are shared between the job and the Finished handler, so they stay
    // alive until both are through, even if the window closes during the read.
    auto flags = std::make_shared<std::vector<uint8_t>>(TickedPositions(rows_, limit, ring));
    auto work = std::shared_ptr<VMKWAVE[]>(new VMKWAVE[size_t(ring)]());
    // Unit and type are copied here, so the job body does not have to touch the window or its
    // controls.
    const int unit = unit_;
    const int type = Typ_->currentIndex();
    TTransferJob *job = StartTransferJob(this, nullptr, [=](TTransferContext &cx) {
        return cx.Comms().ReceiveWaves(cx, unit, work.get(), ring, flags.get(), type) ? kTransferDone : kTransferFailed;
    });
    if (!job)
        return nullptr;
    QPointer<TCWaveR> self(this);
    // With the window as context the connection ends when the window does. That matters for the
    // continuation, which may hold a bare pointer to the window, as the one of Show does.
    connect(job, &TWorkerJob::Finished, this, [self, flags, work, limit, then](int code) {
        if (!self)
            return;
        // A Cancel ends the reading early: what was read counts.
        const bool ok = code == kTransferDone || code == TWorkerJob::CancelledCode;
        // The records start out zeroed, and there is at least one, so the continuation gets a
        // usable pointer even for a limit of 0 or after a failed read.
        auto out = std::shared_ptr<VMKWAVE[]>(new VMKWAVE[size_t(std::max(limit, 1))]());
        const int n = ok ? CopyTickedWaves(work.get(), *flags, out.get(), limit) : 0;
        then(ok, n, out.get());
    });
    return job;
}

TTransferJob *TCWaveR::BitBtnClick(int tag)
{
    switch (tag) {
    case 0:
        TakeTicks();
        AllCheck(rows_);
        FillList();
        return nullptr;
    case 1:
        return ReadTicked(kShowLimit, [this](bool ok, int, VMKWAVE *records) {
            if (!ok) {
                // The window keeps its waves: nothing came.
                if (Msge)
                    Msge->Warning(6);
                return;
            }
            // All 30 records are copied, not just those read: with 3 waves ticked the other 27 are
            // zero and wipe what the caller held there. The copy comes before done(1), so the
            // records are in place when the caller sees the result.
            if (waves_)
                std::memcpy(static_cast<void *>(waves_), records, sizeof(VMKWAVE) * kShowLimit);
            done(1);
        });
    case 2: {
        TDataFileDialog dialog = DayFileDialog(true, SystemData ? SystemData->Folder_.DataSave : QString());
        const QStringList chosen = RunDataFileDialog(this, dialog);
        if (chosen.isEmpty())
            return nullptr;
        const QString path = chosen.first();
        // The file is chosen before the transfer starts, so cancelling the dialog costs no read.
        // The limit is the whole ring here, not the 30 of Show.
        return ReadTicked(RingSize(), [path](bool ok, int count, VMKWAVE *records) {
            if (!ok) {
                if (Msge)
                    Msge->Warning(6);
                return;
            }
            std::vector<const VMKWAVE *> waves;
            for (int i = 0; i < count; ++i)
                waves.push_back(&records[i]);
            // Declared outside the if so that a module made just for this save lives until
            // SaveWaveFile has returned.
            std::unique_ptr<TDBModule> own;
            TDBModule *db = DBModule;
            if (!db) {
                own = std::make_unique<TDBModule>();
                db = own.get();
            }
            if (WaveExports::SaveWaveFile(*db, path, waves.data(), count) >= 0 && Msge)
                Msge->Warning(87);
        });
    }
    case 3: {
        const int ring = RingSize();
        // Entries that a cancelled read never reached stay zero instead of showing waves of the
        // previous read. rows_ is separate and is replaced only in the handler below.
        std::memset(static_cast<void *>(heads_.get()), 0, sizeof(VMKWAVE) * size_t(ring));
        VMKWAVE *heads = heads_.get();
        const int unit = unit_;
        const int type = Typ_->currentIndex();
        TTransferJob *job = StartTransferJob(this, nullptr, [=](TTransferContext &cx) {
            return cx.Comms().ReceiveWaves(cx, unit, heads, ring, nullptr, type) ? kTransferDone : kTransferFailed;
        });
        if (!job)
            return nullptr;
        QPointer<TCWaveR> self(this);
        connect(job, &TWorkerJob::Finished, this, [self, ring](int code) {
            if (!self || !SystemData)
                return;
            if (code != kTransferDone && code != TWorkerJob::CancelledCode)
                return;     // the list stays as it was
            self->rows_ = WaveRingRows(*SystemData, self->heads_.get(), ring);
            self->FillList();
        });
        return job;
    }
    // Any result other than 1 tells the caller that its records were not filled.
    case 4: done(2); return nullptr;
    default: return nullptr;
    }
}
