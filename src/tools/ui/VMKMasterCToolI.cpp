/*
 * Runs the dialog that reads, edits, files and writes one unit's tool proofread values, or shows
 * those of a backup image. The values live as text in the line edits: SyncScreen() puts a record
 * on the screen and Fields() gathers the text again for transmitting, saving and checking. Unit
 * access runs in transfer jobs, and job_ holds the current one so that buttons, switches and the
 * monitor do not start a second. Opening on a unit switches auto zero off and then receives;
 * closing first switches off auto zero and CAL if they are still on.
 */
#include "VMKMasterCToolI.h"

#include "FormsIni.h"
#include "Msge.h"
#include "OperationAuthorityUi.h"
#include "ProgramFolder.h"
#include "SystemData.h"
#include "ToolBackupView.h"
#include "TransferJobWatch.h"
#include "VMKMasterCTool.h"
#include "WinComms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cstring>
#include <memory>

QPointer<TCToolI> CToolI;

namespace {
constexpr int kBackupTag = 1000;
const QString kFilter = QStringLiteral("Kelvo tool proofread file (*.dti)");
enum Button { BtnOpen, BtnSave, BtnTransmit, BtnReceive, BtnClose };
// On and Off values come in pairs, so SpeedButtonClick() handles a pair in one branch and gets the
// state by comparing the tag with the On value.
enum Switch { AutoZeroOn, AutoZeroOff, CalOn, CalOff, MonitorOn, MonitorOff };

// Falls back to kN when SystemData does not exist, so the form can be built without it.
QString LoadUnitText() { return SystemData ? SystemData->LoadUnit(1) : QStringLiteral("kN"); }

QGroupBox *Group(QWidget *parent, const char *name, const QString &title, int x, int y, int w, int h)
{
    auto *g = MakeControl<QGroupBox>(parent, name, "TGroupBox", title);
    g->setGeometry(x, y, w, h);
    return g;
}

// Builds one row: caption, edit and unit text. The labelText property does two jobs later:
// eventFilter() takes an edit that has it as a keypad field, and KeyRange() uses it as the keypad
// title. An edit made without this helper, such as Ove_, must set the property itself.
QLineEdit *Field(QWidget *parent, const char *name, const char *label, const char *caption, int y, const QString &unit)
{
    ProofCaption(parent, label, QString::fromLatin1(caption), 10, y, 120);
    QLineEdit *e = ProofEdit(parent, name, 0, 134, y, 80);
    e->setProperty("labelText", QString::fromLatin1(caption));
    ProofCaption(parent, (std::string(name) + "Unit").c_str(), unit, 220, y, 40);
    return e;
}
}

// A unit outside 1 to 32 selects nothing (index -1). Unit() then returns 0, and the unit accesses
// are skipped until a number is picked. Unit 5 selects index 4.
TCToolI *TCToolI::CreateForUnit(int unit, QWidget *owner, int tag)
{
    auto *w = new TCToolI(owner, tag);
    w->SNo_->setCurrentIndex(unit >= 1 && unit <= 32 ? unit - 1 : -1);
    return w;
}

// Build() sets the window title, so the backup suffix can only be added after it. The dialog
// deletes itself on close, which is why job callbacks hold it through a QPointer.
TCToolI::TCToolI(QWidget *owner, int tag) : TVmkDialog(owner, QStringLiteral("CToolI")), tag_(tag)
{
    CToolI = this;
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose);
    Build();
    if (tag_ == kBackupTag)
        setWindowTitle(windowTitle() + QStringLiteral(" (Backup view)"));
    FormCreated();
}

// Clears the global only if it still points here, because a dialog created later may already have
// taken it over.
TCToolI::~TCToolI()
{
    if (CToolI == this)
        CToolI = nullptr;
}

void TCToolI::Build()
{
    setWindowTitle(QStringLiteral("Kelvo tool proofread"));
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    setFont(f);
    setFixedSize(560, 330);
    ProofCaption(this, "Label1", QStringLiteral("SP No."), 12, 10, 50);
    SNo_ = MakeControl<QComboBox>(this, "SNo", "TComboBox");
    SNo_->setGeometry(66, 10, 70, 22);
    // Two digits with a leading zero: unit 1 shows as 01, unit 32 as 32. The order must stay 1 to
    // 32 without gaps, since Unit() works from the index and not from the item data.
    for (int u = 1; u <= 32; ++u)
        SNo_->addItem(QStringLiteral("%1").arg(u, 2, 10, QLatin1Char('0')), u);

    auto *defaults = Group(this, "GroupBox1", QStringLiteral("Default proofread value"), 8, 40, 270, 140);
    Fsc_ = Field(defaults, "Fsc", "Label2", "Full scale", 22, LoadUnitText());
    Fso_ = Field(defaults, "Fso", "Label3", "Full scale output", 48, QStringLiteral("V"));
    Cvo_ = Field(defaults, "Cvo", "Label4", "CAL voltage", 74, QStringLiteral("V"));
    Pw_ = MakeControl<QCheckBox>(defaults, "Pw", "TCheckBox", QStringLiteral("Permission writing"));
    Pw_->setGeometry(10, 104, 200, 22);
    Zer_ = Field(this, "Zer", "Label5", "ZERO allowance", 190, QStringLiteral("%"));
    Cal_ = Field(this, "Cal", "Label6", "CAL allowance", 216, QStringLiteral("%"));
    ProofCaption(this, "Label7", QStringLiteral("Auto zero"), 10, 246, 120);
    AutoZero_ = MakeOnOff(this, "SpeedButton1", "SpeedButton2", 134, 246);
    ProofCaption(this, "Label8", QStringLiteral("CAL"), 10, 272, 120);
    CalSwitch_ = MakeOnOff(this, "SpeedButton3", "SpeedButton4", 134, 272);

    auto *override = Group(this, "GroupBox2", QStringLiteral("Override"), 286, 40, 266, 56);
    Override_ = MakeOnOff(override, "SpeedButton5", "SpeedButton6", 10, 24);
    Ove_ = ProofEdit(override, "Ove", 0, 110, 24, 80);
    Ove_->setProperty("labelText", QStringLiteral("Override"));
    ProofCaption(override, "OveUnit", QStringLiteral("%"), 196, 24, 30);
    auto *monitor = Group(this, "GroupBox3", QStringLiteral("Monitor"), 286, 100, 266, 84);
    Monitor_ = MakeOnOff(monitor, "SpeedButton7", "SpeedButton8", 10, 24);
    Vol_ = ProofPanel(monitor, "Vol", 110, 24, 90);
    ProofCaption(monitor, "VolUnit", QStringLiteral("V"), 206, 24, 30);
    Trq_ = ProofPanel(monitor, "Trq", 110, 52, 90);
    ProofCaption(monitor, "TrqUnit", LoadUnitText(), 206, 52, 40);

    BitBtnOpen_ = ProofButton(this, "BitBtn1", QStringLiteral("Open"), 286, 200);
    BitBtnSave_ = ProofButton(this, "BitBtn2", QStringLiteral("Save"), 366, 200);
    BitBtnTransmit_ = ProofButton(this, "BitBtn3", QStringLiteral("Transmit"), 286, 240);
    BitBtnReceive_ = ProofButton(this, "BitBtn4", QStringLiteral("Receive"), 366, 240);
    BitBtnClose_ = ProofButton(this, "BitBtn5", QStringLiteral("Close"), 466, 290);
    const std::pair<QPushButton *, int> kButtons[] = {{BitBtnOpen_, BtnOpen},
                                                      {BitBtnSave_, BtnSave},
                                                      {BitBtnTransmit_, BtnTransmit},
                                                      {BitBtnReceive_, BtnReceive},
                                                      {BitBtnClose_, BtnClose}};
    // The tag is copied into the lambda by value (t = tag), because the loop variable is gone by
    // the time a click arrives.
    for (const auto &[button, tag] : kButtons) {
        button->setProperty("Tag", tag);
        connect(button, &QPushButton::clicked, this, [this, t = tag] { BitBtnClick(t); });
    }
    // Override_ has no entry here: switching it sends nothing. Its state is read when the fields
    // are gathered and when the monitor scales the torque.
    const std::pair<QPushButton *, int> kSwitches[] = {{AutoZero_.on, AutoZeroOn}, {AutoZero_.off, AutoZeroOff},
                                                       {CalSwitch_.on, CalOn},     {CalSwitch_.off, CalOff},
                                                       {Monitor_.on, MonitorOn},   {Monitor_.off, MonitorOff}};
    for (const auto &[button, tag] : kSwitches)
        connect(button, &QPushButton::clicked, this, [this, t = tag] { SpeedButtonClick(t); });
    for (QLineEdit *e : {Fsc_, Fso_, Cvo_, Zer_, Cal_, Ove_})
        e->installEventFilter(this);
    // Single shot: TimerTimer() starts it again only after the previous reading has ended, so a
    // slow unit does not pile up readings.
    Timer_ = new QTimer(this);
    Timer_->setObjectName(QStringLiteral("Timer"));
    Timer_->setInterval(1000);
    Timer_->setSingleShot(true);
    connect(Timer_, &QTimer::timeout, this, &TCToolI::TimerTimer);
    // The controls whose click handlers write to the unit. Receive and the monitor only read and
    // are left out.
    for (QObject *c : {static_cast<QObject *>(BitBtnTransmit_), static_cast<QObject *>(AutoZero_.on),
                       static_cast<QObject *>(AutoZero_.off), static_cast<QObject *>(CalSwitch_.on),
                       static_cast<QObject *>(CalSwitch_.off)})
        MarkUnitChanging(c);
}

// Unit numbers start at 1, so 0 is free to mean that no unit is selected; callers test for it
// before any access.
int TCToolI::Unit() const { return SNo_->currentIndex() >= 0 ? SNo_->currentIndex() + 1 : 0; }

void TCToolI::ReadWriteSettings(int) {}   // FormTop and FormLeft: kept by the form base

// The first access waits for the event loop through a zero timer, so showing the window is not
// held up by it.
void TCToolI::FormShow()
{
    ReadWriteSettings(0);
    QTimer::singleShot(0, this, [this] { FormIdle(); });
}

// Runs its work once, however often the form is shown. The flag is set before the unit check, so a
// dialog opened without a unit does not load by itself when a number is picked later; Receive does
// that.
void TCToolI::FormIdle()
{
    if (idleDone_)
        return;
    idleDone_ = true;
    const int unit = Unit();
    if (unit <= 0)
        return;
    AutoZero_.Set(false);
    // A backup view fills the fields from the image and returns before the unit access below.
    // Without an image the fields stay empty.
    if (tag_ == kBackupTag) {
        const std::shared_ptr<const STBACKUPIMAGE> image = ToolBackupView::Image();
        if (!image)
            return;
        const STTOOLDATA tool = ToolBackupView::ToolRecordOf(*image);
        STTOOLPROOFREAD r{};
        r.FullScale = tool.Full_scale;
        r.FullScaleOutput = tool.Full_scale_out;
        // The tool record's values are narrowed to the 16-bit fields of the proofread record.
        r.CalVoltage = int16_t(tool.CAL_voltage);
        r.CalAllowance = int16_t(tool.CAL_alowance);
        r.ZeroAllowance = int16_t(tool.ZERO_alowance);
        r.OverrideRate = tool.Override_rate;
        r.OverrideOn = int16_t(tool.OverrideUuseFlag);
        SyncScreen(r, 0);
        return;
    }
    // Auto zero off first, then the unit's values.
    QPointer<TCToolI> self(this);
    // The result of the write is ignored: the values are received even if auto zero could not be
    // switched off.
    Run([unit](TTransferContext &cx) { return cx.Comms().WriteZeroSetting(unit, 0, 1) ? 0 : 1; },
        [self](int) {
            if (self)
                self->Receive();
        });
}

TToolProofFields TCToolI::Fields() const
{
    TToolProofFields f;
    f.Fsc = Fsc_->text();
    f.Fso = Fso_->text();
    f.Cvo = Cvo_->text();
    f.Zer = Zer_->text();
    f.Cal = Cal_->text();
    f.Ove = Ove_->text();
    f.overrideOn = Override_.IsOn();
    return f;
}

// With direction 1 the record is filled from the fields, and false means a field could not be
// converted. Any other direction writes the record to the screen and returns true.
bool TCToolI::SyncScreen(STTOOLPROOFREAD &record, int direction)
{
    if (direction == 1)
        return ProofFieldsToRecord(Fields(), record, nullptr);
    TToolProofFields f;
    ProofRecordToFields(record, f);
    Fsc_->setText(f.Fsc);
    Fso_->setText(f.Fso);
    Cvo_->setText(f.Cvo);
    Zer_->setText(f.Zer);
    Cal_->setText(f.Cal);
    Ove_->setText(f.Ove);
    Override_.Set(f.overrideOn);
    return true;
}

bool TCToolI::CanTransmit() const { return CanTransmitProof(Fields(), Pw_->isChecked()); }

// Gives the keypad its limits and decimals for a field. Edits not named here, in practice Ove_,
// fall to the last branch: 90 to 110 with one decimal.
STKEYRANGE TCToolI::KeyRange(QLineEdit *edit) const
{
    STKEYRANGE r{};
    if (edit == Fsc_)
        r.Max = 999.99, r.decimals = 2;
    else if (edit == Fso_ || edit == Cvo_)
        r.Max = 3.999, r.decimals = 2;
    else if (edit == Zer_ || edit == Cal_)
        r.Max = 100, r.decimals = 0;
    else
        r.Min = 90, r.Max = 110, r.decimals = 1;
    const QByteArray title = edit->property("labelText").toString().toLatin1();
    // Copies at most one byte less than the array holds. As r starts zeroed, the last byte stays 0
    // and a long caption is cut but still terminated.
    std::strncpy(r.title, title.constData(), sizeof r.title - 1);
    return r;
}

// Opens the keypad on a mouse release or on Return or Enter in a keypad field. Returning true ends
// the event there, so the edit does not handle it as well.
bool TCToolI::eventFilter(QObject *watched, QEvent *event)
{
    auto *edit = qobject_cast<QLineEdit *>(watched);
    if (edit && edit->property("labelText").isValid()) {
        const bool enter = event->type() == QEvent::KeyPress &&
                           (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return ||
                            static_cast<QKeyEvent *>(event)->key() == Qt::Key_Enter);
        if (event->type() == QEvent::MouseButtonRelease || enter) {
            EditClick(edit);
            return true;
        }
    }
    return TVmkDialog::eventFilter(watched, event);
}

void TCToolI::EditClick(QLineEdit *edit)
{
    const QString answer = ToolWindowSeams::KeypadDialog()(this, KeyRange(edit), edit->text());
    // An empty answer leaves the old text in place, so the keypad cannot clear a field.
    if (!answer.isEmpty())
        edit->setText(answer);
}

// Starts a quiet job unless one is running, in which case it returns null and neither body nor
// done is called. The done callback is skipped when the dialog has gone.
TTransferJob *TCToolI::Run(TTransferJob::TransferBody body, std::function<void(int)> done)
{
    if (job_)
        return nullptr;
    QPointer<TCToolI> self(this);
    job_ = StartQuietJob(this, std::move(body), [self, done](int code) {
        if (!self)
            return;
        // Cleared before done runs, because done may start the next access, as FormIdle() does
        // with Receive().
        self->job_ = nullptr;
        if (done)
            done(code);
    });
    return job_;
}

void TCToolI::SpeedButtonClick(int tag)
{
    const int unit = Unit();
    switch (tag) {
    // The monitor buttons only touch the timer, so the first reading starts one interval, 1000 ms,
    // after On.
    case MonitorOn: Timer_->start(); return;
    case MonitorOff: Timer_->stop(); return;
    case AutoZeroOn:
    case AutoZeroOff:
        if (unit > 0)
            Run([unit, on = tag == AutoZeroOn](TTransferContext &cx) {
                return cx.Comms().WriteZeroSetting(unit, on ? 1 : 0, 1) ? 0 : 1;
            }, nullptr);
        return;
    case CalOn:
    case CalOff:
        if (unit > 0)
            Run([unit, on = tag == CalOn](TTransferContext &cx) {
                return cx.Comms().SwitchToolProofread(unit, on ? 1 : 0, 1) ? 0 : 1;
            }, nullptr);
        return;
    default: return;
    }
}

void TCToolI::TimerTimer()
{
    Timer_->stop();
    const int unit = Unit();
    if (unit <= 0 || !Monitor_.IsOn())
        return;
    // Another access is running: skip this reading and try again one interval later.
    if (job_) {
        Timer_->start();
        return;
    }
    // The record is shared between the job and its callback, so the buffer outlives the dialog if
    // that closes during the transfer.
    auto d = std::make_shared<STTOOLPROOFREAD>();
    QPointer<TCToolI> self(this);
    Run([unit, d](TTransferContext &cx) { return cx.Comms().TransferToolMcuData(unit, d.get(), 0, false) ? 0 : 1; },
        [self, d](int code) {
            if (!self)
                return;
            if (code == 0) {
                self->Vol_->setText(QString::number(double(d->VoltageMonitor), 'f', 3));
                // The torque is scaled with the override on the screen when the answer arrives,
                // even if it has not been transmitted yet.
                const double f = GainFactor(self->Override_.IsOn(), self->Ove_->text());
                self->Trq_->setText(QString::number(double(d->TorqueMonitor) * f, 'f', 2));
            }
            // Armed again after a failed reading too; the old values then stay on show and polling
            // goes on until Off.
            if (self->Monitor_.IsOn())
                self->Timer_->start();
        });
}

void TCToolI::BitBtnClick(int tag)
{
    // While a job runs only Close gets through; FormCloseQuery() then decides whether the window
    // may go.
    if (job_ && tag != BtnClose)
        return;
    switch (tag) {
    case BtnOpen: OpenFile(); break;
    case BtnSave: SaveFile(); break;
    case BtnTransmit: Transmit(); break;
    case BtnReceive: Receive(); break;
    case BtnClose: close(); break;
    default: break;
    }
}

void TCToolI::Receive()
{
    const int unit = Unit();
    if (unit <= 0)
        return;
    auto d = std::make_shared<STTOOLPROOFREAD>();
    QPointer<TCToolI> self(this);
    // The third argument selects the transfer: 1 reads the proofread values here, 0 reads the
    // monitor in TimerTimer(), 2 writes in Transmit().
    TTransferJob *job = StartTransferJob(this, nullptr, [unit, d](TTransferContext &cx) {
        return cx.Comms().TransferToolMcuData(unit, d.get(), 1, false) ? 0 : 1;
    });
    if (!job)
        return;
    job_ = job;
    connect(job, &TWorkerJob::Finished, this, [self, d](int code) {
        if (!self)
            return;
        self->job_ = nullptr;
        if (code == 0)
            self->SyncScreen(*d, 0);
        if (Msge) {
            if (code == 0)
                Msge->Information(8);
            else
                Msge->Warning(6);
        }
    });
}

void TCToolI::Transmit()
{
    const int unit = Unit();
    if (unit <= 0)
        return;
    if (!CanTransmit()) {
        if (Msge)
            Msge->Warning(12);
        return;
    }
    // Without Msge the question cannot be asked, and nothing is transmitted.
    if (!Msge || Msge->Question(2, true) != MessageBoxResult::Yes)
        return;
    STTOOLPROOFREAD r;
    QString bad;
    // Converted on the GUI thread before the job starts, so the job works on a fixed record and
    // later edits do not reach it.
    if (!ProofFieldsToRecord(Fields(), r, &bad)) {
        FieldErrorBox(windowTitle(), bad);
        return;
    }
    const bool keep = !Pw_->isChecked();
    QPointer<TCToolI> self(this);
    TTransferJob *job = StartTransferJob(this, nullptr, [unit, r, keep](TTransferContext &cx) {
        // A captured value is const inside the lambda, while the call takes a pointer it may write
        // through, hence the local copy.
        STTOOLPROOFREAD copy = r;
        return cx.Comms().TransferToolMcuData(unit, &copy, 2, keep) ? 0 : 1;
    });
    if (!job)
        return;
    job_ = job;
    connect(job, &TWorkerJob::Finished, this, [self, unit](int code) {
        if (!self)
            return;
        self->job_ = nullptr;
        if (Msge) {
            if (code == 0) {
                Msge->Information(8);
                Msge->WarningFormat(138, unit);
            } else {
                Msge->Warning(6);
            }
        }
        // Logged when the job has finished, whatever its result code.
        if (SystemData)
            SystemData->LogOperation(self->windowTitle(), unit, QStringLiteral("WOH_TRANSMIT"));
    });
}

// Loads a file into the fields only; the unit keeps its values until Transmit. A failed read
// leaves the screen as it was.
void TCToolI::OpenFile()
{
    const QString path = ProofreadSeams::OpenDialog()(this, ProgramFolder::File(QStringLiteral("Tool")), kFilter,
                                                      QStringLiteral("dti"));
    if (path.isEmpty())
        return;
    STTOOLPROOFREAD r{};
    QString why;
    if (!ReadToolProofFile(path, &r, &why)) {
        if (Msge && !why.isEmpty())
            Msge->WarningDetail(9, why);
        else if (Msge)
            Msge->Warning(9);
        return;
    }
    SyncScreen(r, 0);
}

void TCToolI::SaveFile()
{
    STTOOLPROOFREAD r;
    QString bad;
    // Checked before the file dialog, so no path is asked for when a field cannot be converted.
    if (!ProofFieldsToRecord(Fields(), r, &bad)) {
        FieldErrorBox(windowTitle(), bad);
        return;
    }
    const QString path = ProofreadSeams::SaveDialog()(this, ProgramFolder::File(QStringLiteral("Tool")), kFilter,
                                                      QStringLiteral("dti"));
    if (path.isEmpty())
        return;
    if (!WriteToolProofFile(path, r) && Msge)
        Msge->Warning(9);
}

// Closing may take two passes. If auto zero or CAL is on, the first pass starts a job that
// switches them off and refuses the close; its callback sets released_ and calls close() again,
// and the second pass goes through. If another job is running, the close is refused and has to be
// repeated.
bool TCToolI::FormCloseQuery()
{
    Timer_->stop();
    const int unit = Unit();
    // Read before the switches are set to off below, because the job must know which of them were
    // on.
    const bool zeroOn = AutoZero_.IsOn(), calOn = CalSwitch_.IsOn();
    if (!released_ && unit > 0 && (zeroOn || calOn)) {
        if (job_)
            return false;
        AutoZero_.Set(false);
        CalSwitch_.Set(false);
        QPointer<TCToolI> self(this);
        if (Run([unit, zeroOn, calOn](TTransferContext &cx) {
                TCancelShield shield;
                if (zeroOn)
                    cx.Comms().WriteZeroSetting(unit, 0, 1);
                if (calOn)
                    cx.Comms().SwitchToolProofread(unit, 0, 1);
                // Reports success whatever the writes returned, so a unit that does not answer
                // cannot keep the dialog open.
                return 0;
            }, [self](int) {
                if (!self)
                    return;
                self->released_ = true;
                self->close();
            }))
            return false;
    }
    released_ = true;
    ReadWriteSettings(1);
    return true;
}
