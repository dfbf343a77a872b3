/*
 * Keeps one backup image in memory and moves it between backup files, units and the view windows.
 * Every button arrives in BitBtnClick by its Tag; opening and saving files happen at once, while
 * Receive, Transmit and Check start a transfer job and finish in a slot on its Finished signal. A
 * job works on shared buffers of its own, so image_ stays untouched until that slot runs. While a
 * job runs, busy_ disables the controls and blocks closing. The enabled flags take effect only
 * when ApplyButtons runs, so a change to them must be followed by it, directly or through SetBusy.
 */
#include "VMKMasterCBack.h"

#include "FormsIni.h"
#include "IniFile.h"
#include "Msge.h"
#include "OperationAuthority.h"
#include "OperationAuthorityUi.h"
#include "ProgramFolder.h"
#include "TransferJobWatch.h"
#include "UnitSettingUi.h"
#include "VMKMasterASele.h"
#include "VMKMasterCBackL.h"
#include "VMKMasterCBackV.h"
#include "VMKMasterMain.h"
#include "WinComms.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <cstring>

QPointer<TCBack> CBack;

namespace {
const QString kSection = QStringLiteral("CBack");
constexpr int kUnits = 32;
// Tags from kViewTool up to, but not including, kViewOthers get their view from a registered
// opener; kViewOthers itself is built in OpenView.
constexpr int kViewTool = 6, kViewOthers = 11;

QString FilterText()
{
    return QStringLiteral("Backup file (*.%1)").arg(QLatin1String(Backup::kExtension));
}

// Message of a transfer's end: 0 none, else the warning's number.
int FailureMessage(int code)
{
    if (code == 0)
        return 0;
    // Every nonzero code other than 2 ends in message 14, so an unexpected code still produces a
    // warning instead of passing for success.
    return code == 2 ? 6 : 14;      // a cancel seen by the job, or the transfer's own 1
}
} // namespace

namespace BackupWindowSeams {
// The function object is created on the first call and handed out by reference, so assigning to
// the result replaces the dialog for every later call. Callers accept an emptied one and treat it
// as a cancelled dialog.
FileDialog &FileDialogSeam()
{
    static FileDialog seam = [](QWidget *owner, bool save, const QString &folder, const QString &proposed) {
        if (!save)
            return QFileDialog::getOpenFileName(owner, QString(), folder, FilterText());
        QString path = QFileDialog::getSaveFileName(owner, QString(), QDir(folder).filePath(proposed), FilterText());
        // Only a name without any suffix gets the extension: "plan" is completed, "plan.old" is
        // kept as typed. The empty path of a cancelled dialog must stay empty, since callers test
        // for that.
        if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
            path += QLatin1Char('.') + QLatin1String(Backup::kExtension);
        return path;
    };
    return seam;
}

UnitPicker &UnitPickerSeam()
{
    // Works on the caller's flags directly; there is no result to hand back. ASele is tested again
    // after exec because the dialog may already have been deleted while it ran.
    static UnitPicker seam = [](QWidget *owner, int32_t flags[32]) {
        ASele = TASele::CreateMulti(flags, owner, true, kUnits, 1, kUnits);
        ASele->exec();
        if (ASele)
            delete ASele.data();
    };
    return seam;
}

std::function<QDate()> &TodaySeam()
{
    static std::function<QDate()> seam = [] { return QDate::currentDate(); };
    return seam;
}
} // namespace BackupWindowSeams

// Tag 6 maps to slot 0 and Tag 10 to slot 4. Any other Tag gets a shared empty opener that is
// reset at each call, so something assigned through a wrong Tag does not survive to the next
// lookup.
TBackupViewOpener &BackupViewOpener(int tag)
{
    static TBackupViewOpener openers[5];
    static TBackupViewOpener none;
    if (tag >= kViewTool && tag < kViewOthers)
        return openers[tag - kViewTool];
    none = nullptr;
    return none;
}

// CBack is set only after the constructor has returned, so code that runs during construction
// cannot find the window through it. The window deletes itself on close; the caller must not keep
// a plain pointer past that.
TCBack *TCBack::Create(QWidget *owner)
{
    CBack = new TCBack(owner);
    return CBack;
}

TCBack::TCBack(QWidget *owner)
    : TVmkForm(owner, QStringLiteral("CBack")), image_(std::make_unique<STBACKUPIMAGE>())
{
    std::memset(image_.get(), 0, sizeof(STBACKUPIMAGE));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Backup"));
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    setFont(f);

    MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("Receive spindle:"))->setGeometry(10, 14, 120, 20);
    RSNo_ = MakeControl<QComboBox>(this, "RSNo", "TComboBox");
    UnitSettingUi::FillUnitList(RSNo_);
    RSNo_->setMaxVisibleItems(12);
    RSNo_->setGeometry(136, 10, 70, 24);
    MakeControl<QLabel>(this, "Label2", "TLabel", QStringLiteral("Transmit spindle:"))->setGeometry(216, 14, 120, 20);
    TSNo_ = MakeControl<QComboBox>(this, "TSNo", "TComboBox");
    // Must stay the first entry: Transmit turns list index n into flag n - 1, and ComboBoxChange
    // takes index 0 as the request for the picker.
    TSNo_->addItem(QStringLiteral("Select"), 0);
    UnitSettingUi::FillUnitList(TSNo_);
    TSNo_->setMaxVisibleItems(12);
    // Starts with no choice at all, so Transmit refuses until the user has picked a target.
    TSNo_->setCurrentIndex(-1);
    TSNo_->setGeometry(342, 10, 80, 24);
    // activated fires for a user's choice even when the same row is chosen again, so picking
    // "Select" twice opens the picker twice. A change of index made by code does not fire it.
    connect(TSNo_, QOverload<int>::of(&QComboBox::activated), this, [this](int) { ComboBoxChange(); });
    MakeControl<QLabel>(this, "Label3", "TLabel", QStringLiteral("File name:"))->setGeometry(10, 46, 120, 20);
    Nam_ = MakeControl<QLabel>(this, "Nam", "TPanel");
    Nam_->setFrameShape(QFrame::Panel);
    Nam_->setFrameShadow(QFrame::Sunken);
    Nam_->setGeometry(136, 42, 286, 26);

    // BitBtn1 .. BitBtn6 and their Tags, in the row's order.
    struct Btn {
        const char *name;
        int tag;
        const char *caption;
    };
    static const Btn kCommands[] = {{"BitBtn4", 4, "Receive"}, {"BitBtn1", 1, "Open"},    {"BitBtn2", 2, "Save"},
                                    {"BitBtn6", 0, "Check"},   {"BitBtn3", 3, "Transmit"}, {"BitBtn5", 5, "Close"}};
    static const Btn kViews[] = {{"BitBtn7", 6, "Tool"},  {"BitBtn8", 7, "Program"}, {"BitBtn9", 8, "Table"},
                                 {"BitBtn10", 9, "Judge"}, {"BitBtn11", 10, "Zone"},  {"BitBtn12", 11, "Others"}};
    const auto make = [this](QWidget *parent, const Btn &b) {
        auto *button = MakeControl<QPushButton>(parent, b.name, "TBitBtn", QString::fromLatin1(b.caption));
        button->setProperty("Tag", b.tag);
        const int tag = b.tag;
        connect(button, &QPushButton::clicked, this, [this, tag] { BitBtnClick(tag); });
        // The digits after the six letters of "BitBtn" give the array place: "BitBtn10" goes to
        // index 9. Names must therefore stay within 1 to 12, or the write leaves the array.
        buttons_[QByteArray(b.name).mid(6).toInt() - 1] = button;
        return button;
    };
    for (int i = 0; i < 6; ++i)
        make(this, kCommands[i])->setGeometry(10 + 70 * i, 80, 66, 28);
    auto *group = MakeControl<QGroupBox>(this, "GroupBox1", "TGroupBox", QStringLiteral("View"));
    group->setGeometry(10, 118, 412, 60);
    for (int i = 0; i < 6; ++i)
        make(group, kViews[i])->setGeometry(8 + 67 * i, 22, 63, 28);
    // Writes the image into units.
    MarkUnitChanging(Button(3));

    // Keeps the window type bits and replaces all the hints. The maximize button is left out,
    // which suits the fixed size set below.
    setWindowFlags((windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(432, 188);
    ApplyButtons();
    FormCreated();
}

TCBack::~TCBack()
{
    // The comparison keeps the destruction of one window from clearing the pointer to another one
    // that has taken its place.
    if (CBack == this)
        CBack = nullptr;
}

// Searches by the Tag property because buttons_ is ordered by BitBtn number, which differs from
// the Tag: BitBtn6 carries Tag 0. An unknown Tag gives null.
QPushButton *TCBack::Button(int tag) const
{
    for (QPushButton *b : buttons_)
        if (b && b->property("Tag").toInt() == tag)
            return b;
    return nullptr;
}

QList<QWidget *> TCBack::Views() const
{
    // Views that have been closed leave null entries in views_ until FormClose empties it, so they
    // are filtered out here.
    QList<QWidget *> out;
    for (const QPointer<QWidget> &v : views_)
        if (v)
            out << v.data();
    return out;
}

void TCBack::SetImage(const STBACKUPIMAGE &image)
{
    *image_ = image;
}

int TCBack::ReceiveUnit() const
{
    // The unit number is read from the row's text, not from its index. Without a selection the
    // result is 0, and so it is for a text that is not a number.
    return RSNo_->currentIndex() < 0 ? 0 : RSNo_->currentText().toInt();
}

// Mode 0 loads the settings into the controls, any other mode stores them. The receive spindle is
// kept as a list position, so its meaning depends on the list keeping its order.
void TCBack::ReadWriteSettings(int mode)
{
    TIniFile ini(FormsIni::Path());
    const QString defaultFolder = ProgramFolder::File(QStringLiteral("Backup"));
    if (mode == 0) {
        const int index = ini.ReadInteger(kSection, QStringLiteral("ReceiveSpindleIndex"), 0);
        // A stored position outside the current list selects nothing: 40 in a list of 32 rows
        // becomes -1.
        RSNo_->setCurrentIndex(index >= 0 && index < RSNo_->count() ? index : -1);
        fileOpenFolder_ = ini.ReadString(kSection, QStringLiteral("FileOpenFolder"), defaultFolder);
    } else {
        ini.WriteInteger(kSection, QStringLiteral("ReceiveSpindleIndex"), RSNo_->currentIndex());
        ini.WriteString(kSection, QStringLiteral("FileOpenFolder"), fileOpenFolder_);
    }
}

void TCBack::FormShow()
{
    ReadWriteSettings(0);
    // Makes sure the default folder exists before a file dialog starts in it; mkpath also succeeds
    // when the folder is already there.
    QDir().mkpath(ProgramFolder::File(QStringLiteral("Backup")));
    // The image and the transmit flags start from zero at each show, so neither units nor data
    // picked in an earlier showing are carried over.
    std::memset(image_.get(), 0, sizeof(STBACKUPIMAGE));
    std::memset(TransmitFlags_, 0, sizeof TransmitFlags_);
    ApplyButtons();
}

// Stores the settings and never refuses. The refusal during a running job is made in closeEvent,
// ahead of the base class's handling.
bool TCBack::FormCloseQuery()
{
    ReadWriteSettings(1);
    return true;
}

void TCBack::FormClose()
{
    // The views and the list belong to this window.
    for (const QPointer<QWidget> &v : views_)
        if (v)
            v->close();
    views_.clear();
    // ShowCheckList shows the list without passing it to Own, so it is not among views_ and has to
    // be closed separately.
    if (CBackL)
        CBackL->close();
}

void TCBack::closeEvent(QCloseEvent *e)
{
    // Nothing is closed under a running receive, transmit or check: the user cancels it first.
    if (busy_ && !programEnding_) {
        e->ignore();
        return;
    }
    TVmkForm::closeEvent(e);
}

void TCBack::CloseAtProgramEnd()
{
    // Has to be set before the base class goes on, because closeEvent would otherwise ignore the
    // close while a job is running. The finish slots also read it, to keep messages from appearing
    // at program end.
    programEnding_ = true;
    TVmkForm::CloseAtProgramEnd();
}

// Works out each button's state from its Tag: Save, Transmit and Check follow their flags, Tags 6
// to 10 need a registered opener, and the rest are on by default.
void TCBack::ApplyButtons()
{
    for (QPushButton *b : buttons_) {
        if (!b)
            continue;
        const int tag = b->property("Tag").toInt();
        bool on = true;
        if (tag == 2)
            on = saveEnabled_;
        else if (tag == 3)
            on = transmitEnabled_;
        else if (tag == 0)
            on = checkEnabled_;
        else if (tag >= kViewTool && tag < kViewOthers)
            on = bool(BackupViewOpener(tag));
        // A running job overrides every other condition, Close included.
        b->setEnabled(on && !busy_);
    }
    RSNo_->setEnabled(!busy_);
    TSNo_->setEnabled(!busy_);
}

// The one place where busy_ changes, so the controls cannot get out of step with it.
void TCBack::SetBusy(bool busy)
{
    busy_ = busy;
    ApplyButtons();
}

void TCBack::ComboBoxChange()
{
    // Only the "Select" row opens the picker, which edits TransmitFlags_ in place. For a single
    // unit nothing is done here; Transmit sets its flag when pressed.
    if (TSNo_->currentIndex() != 0 || !BackupWindowSeams::UnitPickerSeam())
        return;
    BackupWindowSeams::UnitPickerSeam()(this, TransmitFlags_);
}

TTransferJob *TCBack::BitBtnClick(int tag)
{
    // Guards calls that do not come from a click, since a disabled button sends none. Without it a
    // second job could start beside the running one.
    if (busy_)
        return nullptr;
    switch (tag) {
    case 0:
        return Check();
    case 1:
        OpenBackupFile();
        return nullptr;
    case 2:
        SaveBackupFile();
        return nullptr;
    case 3:
        return Transmit();
    case 4:
        return Receive();
    case 5:
        close();
        return nullptr;
    default:
        if (tag >= kViewTool && tag <= kViewOthers)
            OpenView(tag);
        return nullptr;
    }
}

bool TCBack::OpenBackupFile()
{
    auto &dialog = BackupWindowSeams::FileDialogSeam();
    const QString path = dialog ? dialog(this, false, fileOpenFolder_, QString()) : QString();
    // A cancelled dialog ends here with the image, the name and the button states as they were.
    if (path.isEmpty())
        return false;
    const Backup::TFileResult r = Backup::ReadFile(path, *image_);
    // The result value doubles as the number of the warning to show. On failure the displayed name
    // and the enabled flags keep their former state.
    if (r != Backup::FileOk) {
        if (Msge)
            Msge->Warning(int(r));
        return false;
    }
    const QFileInfo info(path);
    fileOpenFolder_ = QDir::cleanPath(info.absolutePath());
    Nam_->setText(info.fileName());
    // A file that was read can be transmitted and checked. Save is not switched on here; only a
    // complete receive does that.
    transmitEnabled_ = true;
    checkEnabled_ = true;
    ApplyButtons();
    return true;
}

void TCBack::SaveBackupFile()
{
    // The date goes into the proposed name together with the unit selected in the receive list,
    // which is 0 when none is selected.
    const QDate today = BackupWindowSeams::TodaySeam() ? BackupWindowSeams::TodaySeam()() : QDate::currentDate();
    const QString proposed = Backup::ProposedFileName(ReceiveUnit(), today.year(), today.month(), today.day());
    auto &dialog = BackupWindowSeams::FileDialogSeam();
    const QString path = dialog ? dialog(this, true, fileOpenFolder_, proposed) : QString();
    if (path.isEmpty())
        return;
    // Any failure to write ends in the same warning, whatever the cause.
    if (Backup::WriteFile(path, *image_) != Backup::FileOk && Msge)
        Msge->Warning(Backup::FileWriteFailed);
}

TTransferJob *TCBack::Receive()
{
    const int unit = ReceiveUnit();
    // Owned jointly by the job and the finish slot, so the buffer outlives whichever of them ends
    // first. Receiving into it keeps a half-filled image out of the window during the transfer.
    auto scratch = std::make_shared<STBACKUPIMAGE>();
    const QString caption = windowTitle();
    TTransferJob *job = StartTransferJob(this, nullptr, [unit, scratch, caption](TTransferContext &cx) {
        // For a receive the unit number counts, the flags are all zero and the direction argument
        // is 0. Transmit is the mirror case: unit 0, real flags and direction 1.
        const int32_t none[kUnitCount] = {};
        return cx.Comms().TransferBackupImage(cx, unit, none, caption, 0, *scratch);
    });
    // When no job could be started nothing has changed yet, so there is nothing to undo.
    if (!job)
        return nullptr;
    job_ = job;
    SetBusy(true);
    // Passing this as the context ties the connection to the window: once it is destroyed, the
    // slot is no longer called.
    connect(job, &TWorkerJob::Finished, this, [this, scratch](int code) {
        // What arrived is the image now, complete or not; only a complete one may be saved or sent.
        *image_ = *scratch;
        const int message = FailureMessage(code);
        if (message == 0) {
            // The name is cleared because the image now comes from a unit and no longer matches
            // any opened file.
            saveEnabled_ = transmitEnabled_ = checkEnabled_ = true;
            Nam_->clear();
        } else {
            saveEnabled_ = transmitEnabled_ = false;
        }
        // Comes after the flags, since SetBusy runs ApplyButtons, which reads them.
        SetBusy(false);
        if (message && Msge && !programEnding_)
            Msge->Warning(message);
    });
    return job;
}

TTransferJob *TCBack::Transmit()
{
    // Outside the all-operations mode the command does nothing and gives no message.
    if (!IsAllOperationsMode())
        return nullptr;
    const int index = TSNo_->currentIndex();
    if (index < 0) {
        if (Msge)
            Msge->Warning(25);
        return nullptr;
    }
    // A single unit replaces whatever the picker had left: index 5 clears all flags and sets
    // TransmitFlags_[4]. At index 0 the picker's flags are used as they stand.
    if (index >= 1) {
        std::memset(TransmitFlags_, 0, sizeof TransmitFlags_);
        TransmitFlags_[index - 1] = 1;
    }
    bool any = false;
    for (int32_t f : TransmitFlags_)
        any = any || f != 0;
    // Reached with nothing set when "Select" was chosen but no unit was pressed in the picker; the
    // warning is the same as for no selection.
    if (!any) {
        if (Msge)
            Msge->Warning(25);
        return nullptr;
    }
    // The job sends a snapshot, so a later change to image_ cannot reach a transfer in progress.
    auto image = std::make_shared<STBACKUPIMAGE>(*image_);
    auto flags = std::make_shared<std::array<int32_t, kUnitCount>>();
    // Copies all 32 entries, so kUnitCount must not be smaller than the size TransmitFlags_ is
    // declared with.
    std::copy(std::begin(TransmitFlags_), std::end(TransmitFlags_), flags->begin());
    const QString caption = windowTitle();
    TTransferJob *job = StartTransferJob(this, nullptr, [image, flags, caption](TTransferContext &cx) {
        return cx.Comms().TransferBackupImage(cx, 0, flags->data(), caption, 1, *image);
    });
    if (!job)
        return nullptr;
    job_ = job;
    SetBusy(true);
    connect(job, &TWorkerJob::Finished, this, [this](int code) {
        SetBusy(false);
        if (!Msge || programEnding_)
            return;
        const int message = FailureMessage(code);
        if (message)
            Msge->Warning(message);
        else
            Msge->Information(86);
    });
    return job;
}

namespace {
// Shared by the check job, which fills it, and the finish slot, which reads it. outcome has
// meaning only when compared is true.
struct TCheckRun {
    STBACKUPIMAGE image;        // the window's, as it was when Check was pressed
    STBACKUPIMAGE unit;
    bool compared = false;
    Backup::TCheckOutcome outcome;
};
} // namespace

TTransferJob *TCBack::Check()
{
    const int unit = ReceiveUnit();
    auto run = std::make_shared<TCheckRun>();
    run->image = *image_;
    const QString caption = windowTitle();
    const QString definition = ProgramFolder::File(QStringLiteral("BackupCheck.dls"));
    const QString addressFile = ProgramFolder::File(QStringLiteral("BackupErrorAddress.txt"));
    TTransferJob *job = StartTransferJob(this, nullptr, [=](TTransferContext &cx) {
        const int32_t none[kUnitCount] = {};
        const int r = cx.Comms().TransferBackupImage(cx, unit, none, caption, 0, run->unit);
        // A cancel that arrives after a successful transfer is turned into code 1, so the
        // comparison is skipped and the slot sees a failure.
        if (r != 0 || cx.Cancelled())
            return r != 0 ? r : 1;
        // The comparison runs here too, its progress in the same wait dialog.
        run->outcome = Backup::CompareImages(cx, definition, run->unit, run->image, addressFile);
        // Set last, so a true value proves that outcome is complete.
        run->compared = true;
        return 0;
    });
    if (!job)
        return nullptr;
    job_ = job;
    SetBusy(true);
    connect(job, &TWorkerJob::Finished, this, [this, run](int code) {
        SetBusy(false);
        if (programEnding_)
            return;
        // Decides by whether a comparison took place, not by the code. Code 0 without a comparison
        // is treated as 2, giving message 6, because FailureMessage(0) would yield no message
        // number at all.
        if (!run->compared) {
            if (Msge)
                Msge->Warning(FailureMessage(code == 0 ? 2 : code));
            return;
        }
        // A cancel during the comparison still reports what was compared.
        checkResults_ = run->outcome.results;
        if (run->outcome.agree) {
            if (Msge)
                Msge->Information(92);
            return;
        }
        ShowCheckList();
    });
    return job;
}

void TCBack::ShowCheckList()
{
    // An open list is refilled instead of being joined by a second one, and showNormal brings it
    // back if it was minimized.
    if (CBackL) {
        CBackL->Refill(checkResults_);
        CBackL->showNormal();
        return;
    }
    CBackL = TCBackL::CreateWithList(checkResults_, this);
    if (Main)
        Main->ShowChild(CBackL);
    else
        CBackL->show();
}

void TCBack::Own(QWidget *view)
{
    // An opener may return null when it opened nothing.
    if (!view)
        return;
    view->setProperty("Tag", 1000);
    // Stored as a guarded pointer, so a view the user closes turns null here and FormClose skips
    // it.
    views_ << QPointer<QWidget>(view);
    // A view its opener has already shown is not given to ShowChild again.
    if (Main && !view->isVisible())
        Main->ShowChild(view);
    else
        view->show();
}

void TCBack::OpenView(int tag)
{
    if (tag == kViewOthers) {
        if (CBackV) {
            QPointer<TCBackV> old = CBackV;
            old->close();
            // close() only schedules the deletion of a window that deletes itself on close.
            // Running the deferred deletions now makes the old view's destructor finish before
            // CBackV is assigned the new one.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // Still alive means the close was refused; the old view then stays and no second one
            // is opened.
            if (old)
                return;
        }
        CBackV = TCBackV::CreateWithImage(*image_, this);
        Own(CBackV);
        return;
    }
    // A Tag without an opener does nothing. Its button is disabled anyway, but BitBtnClick can be
    // called directly.
    const TBackupViewOpener &open = BackupViewOpener(tag);
    if (open)
        Own(open(*image_, this));
}
