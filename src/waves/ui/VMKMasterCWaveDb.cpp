/*
 * Shows which channels a unit records as its two extra waves and sends a new pair to it. Both
 * directions run as transfer jobs: UnitChange reads the codes of the chosen unit and selects them
 * in the two lists once the job has finished, and Transmit sends the codes picked there. FormShow
 * fills the lists before it starts the first read, because a finished read can only select items
 * that are already present. The chosen unit is kept in the forms ini file between openings.
 */
#include "VMKMasterCWaveDb.h"

#include "FormsIni.h"
#include "IniFile.h"
#include "Msge.h"
#include "OperationAuthorityUi.h"
#include "SystemData.h"
#include "TransferJobWatch.h"
#include "WinComms.h"
#include "WindowPlace.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <array>
#include <memory>

QPointer<TCWaveDb> CWaveDb;

namespace {
constexpr int kTransferDone = 1;
constexpr int kTransferFailed = 2;
const QString kSection = QStringLiteral("CWaveDb");

// The last item carrying the code (codes may repeat in the list), -1 when none does.
int LastWithCode(const QComboBox *box, int code)
{
    // Counting down lets the later item win: with the codes 3, 5, 3 a search for 3 gives index 2,
    // not 0.
    for (int i = box->count() - 1; i >= 0; --i)
        if (box->itemData(i).toInt() == code)
            return i;
    return -1;
}
}

TCWaveDb::TCWaveDb(QWidget *owner) : TVmkDialog(owner, QStringLiteral("CWaveDb"))
{
    // One dialog at a time: an earlier one is destroyed before the global pointer takes this one.
    delete CWaveDb.data();
    CWaveDb = this;
    SetKeepsPosition(false);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Wave data select"));
    SNo_ = MakeControl<QComboBox>(this, "SNo", "TComboBox");
    // The index is one less than the unit number, so code that needs the number reads the item
    // data: index 0 carries 1, index 31 carries 32.
    for (int u = 1; u <= 32; ++u)
        SNo_->addItem(QString::asprintf("%02d", u), u);
    Cu1_ = MakeControl<QComboBox>(this, "Cu1", "TComboBox");
    Cu2_ = MakeControl<QComboBox>(this, "Cu2", "TComboBox");
    Transmit_ = MakeControl<QPushButton>(this, "BitBtn1", "TBitBtn", QStringLiteral("Transmit"));
    Close_ = MakeControl<QPushButton>(this, "BitBtn2", "TBitBtn", QStringLiteral("Close"));
    // Sending the codes changes what the unit records.
    MarkUnitChanging(Transmit_);
    // Activated comes from the user's choice only, not from setCurrentIndex, which is why FormShow
    // calls UnitChange itself.
    connect(SNo_, &QComboBox::activated, this, [this] { UnitChange(); });
    connect(Transmit_, &QPushButton::clicked, this, [this] { Transmit(); });
    connect(Close_, &QPushButton::clicked, this, [this] { done(2); });
    auto *g = new QGridLayout(this);
    g->addWidget(MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("Receive SP No.:")), 0, 0);
    g->addWidget(SNo_, 0, 1);
    g->addWidget(MakeControl<QLabel>(this, "Label2", "TLabel", QStringLiteral("Exp1 wave data:")), 1, 0);
    g->addWidget(Cu1_, 1, 1);
    g->addWidget(MakeControl<QLabel>(this, "Label3", "TLabel", QStringLiteral("Exp2 wave data:")), 2, 0);
    g->addWidget(Cu2_, 2, 1);
    g->addWidget(Transmit_, 3, 0);
    g->addWidget(Close_, 3, 1);
    FormCreated();
}

TCWaveDb::~TCWaveDb()
{
    if (CWaveDb == this)
        CWaveDb = nullptr;
}

void TCWaveDb::FormShow()
{
    CentreOverMainWindow(this);
    ReadWriteSettings(0);
    Cu1_->clear();
    Cu2_->clear();
    if (WinComms)
        for (const TWaveChannel &c : WinComms->WaveChannels()) {
            Cu1_->addItem(c.Name, c.Code);
            Cu2_->addItem(c.Name, c.Code);
        }
    // Nothing is chosen until the unit says what it records.
    Cu1_->setCurrentIndex(-1);
    Cu2_->setCurrentIndex(-1);
    UnitChange();
}

void TCWaveDb::FormClose()
{
    ReadWriteSettings(1);
}

void TCWaveDb::ReadWriteSettings(int direction)
{
    if (direction == 0) {
        const TIniFile ini(FormsIni::Path());
        // The ini file holds the list index, not the unit number. A stored value outside the list
        // is pulled to its nearest end: 40 becomes 31, which is unit 32.
        SNo_->setCurrentIndex(std::clamp(ini.ReadInteger(kSection, QStringLiteral("SpindleNo"), 0), 0, SNo_->count() - 1));
        return;
    }
    TIniFile ini(FormsIni::Path());
    ini.WriteInteger(kSection, QStringLiteral("SpindleNo"), SNo_->currentIndex());
}

// Starts the read and returns at once; the lists change only in the Finished handler. Null means
// that no job was started, and the lists then stay as they are.
TTransferJob *TCWaveDb::UnitChange()
{
    const int unit = SNo_->currentIndex() < 0 ? 0 : SNo_->currentData().toInt();
    // Shared by the job, which fills the codes, and the Finished handler, which reads them, so the
    // array lives until both have let go of it.
    auto codes = std::make_shared<std::array<int32_t, 2>>();
    TTransferJob *job = StartTransferJob(this, nullptr, [unit, codes](TTransferContext &cx) {
        return cx.Comms().TransferExpWaveSelect(unit, (*codes)[0], 0, (*codes)[1]) ? kTransferDone : kTransferFailed;
    });
    if (!job)
        return nullptr;
    QPointer<TCWaveDb> self(this);
    // Only the read of the unit chosen last fills the boxes.
    const int read = ++reads_;
    connect(job, &TWorkerJob::Finished, this, [self, codes, read](int code) {
        // If unit 5 is chosen while the read of unit 3 still runs, reads_ goes from 1 to 2 and the
        // answer carrying 1 is dropped. Without this a slow answer would show the codes of the
        // wrong unit.
        if (!self || code == TWorkerJob::CancelledCode || read != self->reads_)
            return;
        const bool ok = code == kTransferDone;
        // Index -1 empties the box, after a failed read as well as for a code not in the list;
        // Transmit then refuses to send until the user has picked both channels.
        self->Cu1_->setCurrentIndex(ok ? LastWithCode(self->Cu1_, (*codes)[0]) : -1);
        self->Cu2_->setCurrentIndex(ok ? LastWithCode(self->Cu2_, (*codes)[1]) : -1);
    });
    return job;
}

TTransferJob *TCWaveDb::Transmit()
{
    if (!IsAllOperationsMode() || Cu1_->currentIndex() < 0 || Cu2_->currentIndex() < 0)
        return nullptr;
    const int unit = SNo_->currentIndex() < 0 ? 0 : SNo_->currentData().toInt();
    const int32_t exp1 = Cu1_->currentData().toInt();
    const int32_t exp2 = Cu2_->currentData().toInt();
    TTransferJob *job = StartTransferJob(this, nullptr, [unit, exp1, exp2](TTransferContext &cx) {
        // The call takes the codes by reference, as the read in UnitChange relies on, so it gets
        // local copies instead of the constant captures.
        int32_t a = exp1, b = exp2;
        return cx.Comms().TransferExpWaveSelect(unit, a, 1, b) ? kTransferDone : kTransferFailed;
    });
    if (!job)
        return nullptr;
    const QString caption = windowTitle();
    // Caption and unit are captured by value: the user may choose another unit while the job runs,
    // and the history line must name the one that was sent to.
    connect(job, &TWorkerJob::Finished, this, [caption, unit](int code) {
        if (Msge && code != TWorkerJob::CancelledCode) {
            if (code == kTransferDone)
                Msge->Information(8);
            else
                Msge->Warning(6);
        }
        if (SystemData)
            SystemData->LogOperation(caption, unit, QStringLiteral("WOH_TRANSMIT"));
    });
    return job;
}
