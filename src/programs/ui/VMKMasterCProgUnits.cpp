// The editor's programs to and from units: Transmit, Rec/Del with Receive and Check, and the
// step monitor and traces. Every unit access is a transfer job; the editor takes its result in
// the job's notification and never waits on a line.
#include "VMKMasterCProg.h"

#include "Msge.h"
#include "ProgramFiles.h"
#include "ProgramLanguage.h"
#include "TransferJobWatch.h"
#include "VMKMasterAWait.h"
#include "VMKMasterCCollationList.h"
#include "VMKMasterCProgR.h"
#include "VMKMasterCProgT.h"
#include "VMKMasterCTransmitDialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

#include <array>

using namespace ProgramGrid;

namespace {
// A display for the jobs of a "Select" transmit: the editor's own wait dialog shows the units,
// and its Cancel is looked at between units only, never inside a slot's write.
class TSilentView : public QObject, public IProgressView {
public:
    using QObject::QObject;
    // Progress is dropped and the cancel handler is not kept, so a job under this view cannot be
    // cancelled from it. The monitor and tag trace reads use it too.
    void ShowProgress(const TProgressState &) override {}
    void CloseProgress() override {}
    void SetCancelHandler(std::function<void()>) override {}
    QObject *ViewObject() override { return this; }
};
}

// Answers the questions of a running TProgramTransmit with the editor's dialogs, encoder and
// messages. It holds a plain reference to the editor, which owns it through prompter_, so it must
// not outlive the editor.
class TEditorTransmitPrompter : public ITransmitPrompter {
public:
    explicit TEditorTransmitPrompter(TCProg &editor) : e_(editor) {}
    bool Confirm(const QString &unitText, const QString &programText, bool preTick) override
    {
        TCTransmitDialog *d = TCTransmitDialog::CreateWithNumbers(unitText, &e_, preTick, programText);
        // Without an exec function the result is 0, which counts as a refusal just like a cancel.
        const int r = EditorSeams().exec ? EditorSeams().exec(d) : 0;
        delete d;
        return r == 1;
    }
    int Assemble(STPROGRAM &image) override
    {
        // Encode returns 0 for success; on an error the grid moves to the faulty row before the
        // code goes back to the transmit.
        const int r = e_.rows_.Code().Encode(image, false);
        if (r != 0)
            e_.ScrollToErrorRow();
        return r;
    }
    bool ConfirmWarnings(const STPROGRAM &image) override
    {
        // Lets pending repaints through before the warnings, while user input stays queued so that
        // no click reaches the editor in between.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return e_.rows_.Code().ConfirmWarnings(image, true);
    }
    void Message(int n, int unit) override
    {
        if (!Msge)
            return;
        // A unit above 0 is put into the message text; with 0 the message is shown without one.
        if (unit > 0)
            Msge->WarningFormat(n, unit);
        else
            Msge->Warning(n);
    }
    bool SaveComments(const QString &path) override
    {
        // The comment file of a transmitted program is no save of the user's program: the
        // modified flag stays as it is.
        QDir().mkpath(QFileInfo(path).absolutePath());
        TProgramFileHeader header;
        header.unitIndex = e_.UnitIndex();
        header.programIndex = e_.ProgramIndex();
        header.toolTypeName = e_.ToolTypeName();
        return ::SaveProgramFile(path, e_.rows_, header);
    }

private:
    TCProg &e_;
};

// ---- Transmit ----

void TCProg::Transmit()
{
    // unitWork_ is the gate shared by transmit, receive and check. Their jobs end long after the
    // starting call has returned, so this flag is what keeps a second start out.
    if (unitWork_ || BackupView())
        return;
    // A snapshot of the controls. The later steps take unit, program and tool from transmit_ and
    // not from the combo boxes, which the user may change meanwhile.
    TTransmitOrder order;
    order.toolTypeName = ToolTypeName();
    order.unitIndex = UnitIndex();
    std::copy(std::begin(UnitFlags_), std::end(UnitFlags_), std::begin(order.unitFlags));
    order.programNumber = ProgramNumber();
    order.unitText = Sp_->currentText();
    order.programText = Pr_->currentText();
    order.preTick = DefaultTransmitCheck_;
    order.caption = windowTitle();
    if (!order.toolTypeName.isEmpty())
        rows_.ClearSelection();
    // The prompter is made before the transmit that calls it. Replacing the old one here is
    // possible because transmit_ was reset when the previous transmit ended.
    prompter_ = std::make_unique<TEditorTransmitPrompter>(*this);
    transmit_ = std::make_unique<TProgramTransmit>(order, *prompter_);
    // A refused Prepare ends before unitWork_ is set, so only transmit_ has to be dropped.
    if (!transmit_->Prepare()) {
        transmit_.reset();
        return;
    }
    unitWork_ = true;
    // A "Select" transmit gets one wait dialog across its units; otherwise transmitWait_ is not
    // set here and TransmitNext reports to a TNoProgress.
    if (transmit_->Select()) {
        auto *wait = new TAWait(WaitMask::Message | WaitMask::MainBar | WaitMask::Cancel, this);
        transmitWait_ = wait;
        wait->StartProgress(32);
    }
    TransmitNext();
}

// Handles one unit per call. NextUnit gives the next unit, or 0 when none is left; the job's
// notification records the result and queues this method again, until TransmitEnd closes the
// chain.
void TCProg::TransmitNext()
{
    TNoProgress none;
    IProgress &progress = transmitWait_ ? static_cast<IProgress &>(*transmitWait_) : none;
    const int unit = transmit_ ? transmit_->NextUnit(progress) : 0;
    if (unit == 0) {
        TransmitEnd();
        return;
    }
    // The job's lambda captures these locals by value, so the worker uses its own copies and never
    // reads the editor or transmit_.
    const int program = transmit_->ProgramNumber();
    const STPROGRAM image = transmit_->Image();
    const QString tool = transmit_->Order().toolTypeName, caption = transmit_->Order().caption;
    // Shared by the job, which fills it, and the notification, which reads it, so it lives until
    // both have let go.
    auto result = std::make_shared<TUnitTransmit>();
    IProgressView *view = transmit_->Select() ? new TSilentView(this) : nullptr;
    TTransferJob *job = StartTransferJob(this, view, [=](TTransferContext &cx) {
        *result = TransmitToUnit(cx.Comms(), unit, program, image, tool, caption);
        return result->message;
    });
    // A job that cannot start is booked as a failed unit with message 105, and the chain ends
    // without trying the units that remain.
    if (!job) {
        result->unit = unit;
        result->message = 105;
        transmit_->UnitDone(*result, progress);
        TransmitEnd();
        return;
    }
    // With the editor as context object, Qt drops the connection when the editor is destroyed, so
    // the handler does not run on a dead editor.
    connect(job, &TTransferJob::Finished, this, [this, result, view] {
        if (view)
            static_cast<TSilentView *>(view)->deleteLater();
        if (!transmit_)
            return;
        // A new TNoProgress is needed here, because the one in TransmitNext was on a stack frame
        // that has already gone.
        TNoProgress none;
        transmit_->UnitDone(*result, transmitWait_ ? static_cast<IProgress &>(*transmitWait_) : none);
        // The next unit after the messages of this one; a queued call keeps the stack flat.
        QTimer::singleShot(0, this, [this] { TransmitNext(); });
    });
}

// The common end for a finished chain and for a job that did not start. Finish runs while
// transmit_ and its prompter still exist, and the gate opens last.
void TCProg::TransmitEnd()
{
    if (transmitWait_)
        transmitWait_->CloseWait();
    if (transmit_)
        transmit_->Finish();
    transmit_.reset();
    unitWork_ = false;
}

// ---- Rec/Del: Receive and Check ----

void TCProg::ReceiveOrCheck()
{
    if (unitWork_ || BackupView())
        return;
    const int unit = UnitIndex();
    if (unit < 1 || unit > 32)
        return;
    // Starts as the editor's own program number; the dialog overwrites it through the pointer with
    // the chosen slot.
    int program = ProgramNumber();
    TCProgR *dialog = TCProgR::CreateForUnit(this, unit, &program);
    const int result = EditorSeams().exec ? EditorSeams().exec(dialog) : 0;
    delete dialog;
    // Only Receive (1) and Check (3) go on. Cancel, or 0 without an exec function, stops here, as
    // does a slot outside 1 to PROGRAM_SLOT_COUNT.
    if ((result != 1 && result != 3) || program < 1 || program > PROGRAM_SLOT_COUNT)
        return;
    rows_.ClearSelection();
    // Receive and Check read the same image; result decides in the notification what becomes of
    // it.
    auto image = std::make_shared<STPROGRAM>();
    unitWork_ = true;
    TTransferJob *job = StartTransferJob(this, nullptr, [=](TTransferContext &cx) {
        return cx.Comms().TransferProgram(unit, program, 0, image.get());
    });
    if (!job) {
        unitWork_ = false;
        return;
    }
    // The gate opens before any message or early return, so a failed read does not lock the
    // editor. The image is used only when CheckReadMessage gives 0.
    connect(job, &TTransferJob::Finished, this, [this, image, result, program](int code) {
        unitWork_ = false;
        const int message = CheckReadMessage(code);
        if (message != 0) {
            if (Msge)
                Msge->Warning(message);
            return;
        }
        if (result == 3)
            CheckAgainstUnit(*image);
        else
            ReceiveProgram(program, *image);
    });
}

// Assembles the editor's rows into a zeroed image and hands it with the unit's image to the
// collation list. An encoding error ends the check at the faulty row, with nothing compared.
void TCProg::CheckAgainstUnit(const STPROGRAM &unitImage)
{
    STPROGRAM pc {};
    SetProgramToolName(pc, ToolTypeName());
    if (rows_.Code().Encode(pc, false) != 0) {
        ScrollToErrorRow();
        return;
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Set again after Encode, so that the comparison sees the editor's tool name whatever Encode
    // left in that field.
    SetProgramToolName(pc, ToolTypeName());
    TCCollationList::CollateAndShow(this, ProgramCheckDefinition(), &pc, CollationList_, &unitImage,
                                    int(sizeof(STPROGRAM)),
                                    [&pc, &unitImage](QStringList &lines) { ShowCollatedOperands(pc, unitImage, lines); });
}

void TCProg::ReceiveProgram(int program, const STPROGRAM &image)
{
    // The undo copy has to come before decoding, which replaces the rows the user may want back.
    rows_.TakeUndoCopy();
    rows_.Code().DecodeToGrid(image);
    if (Msge && Msge->Question(155, false) == MessageBoxResult::Yes) {
        const QString path = EditorSeams().commentDialog ? EditorSeams().commentDialog(this, FileOpenFolder_) : QString();
        if (!path.isEmpty())
            LoadProgramFile(path);
    }
    // Index, tool type and title are set after the optional comment file, so the received slot and
    // image have the last word. The index counts from 0: slot 5 gives index 4 and the title
    // "ReceivePrg05".
    SetProgramIndex(program - 1);
    SetToolTypeName(ProgramToolName(image), Tty_->toolTip());
    SetCurrentCell(FirstDataRow, 1);
    setWindowTitle(QStringLiteral("ReceivePrg%1").arg(program, 2, 10, QLatin1Char('0')));
    rows_.SetModified(false);
    Repaint();
}

// ---- step monitor and traces ----

void TCProg::ReleaseSpeedButton(int i)
{
    // A button that is already up is left alone, so its release work does not run twice.
    // setChecked emits no clicked, hence the direct call.
    if (!speedButtons_[i]->isChecked())
        return;
    speedButtons_[i]->setChecked(false);
    SpeedButtonClick(speedButtons_[i]);
}

// Button 0 polls the unit's executing step, 1 opens the recorded trace and 2 reads the unit's tag
// trace first. The early returns skip the loop at the end, so a press that fails leaves the other
// buttons enabled.
void TCProg::MonitorButtonClick(QPushButton *button)
{
    int i = 0;
    while (i < 3 && speedButtons_[i] != button)
        ++i;
    if (i == 3)
        return;
    const bool down = button->isChecked();
    if (i == 0 && down) {
        const int unit = UnitIndex(), program = ProgramNumber();
        if (unit < 1 || unit > 32 || program == 0) {
            button->setChecked(false);
            return;
        }
        // Unit and program are held from the press on, so turning the combo boxes does not
        // redirect a running monitor.
        monitorUnit_ = unit;
        monitorProgram_ = program;
        StartMonitor(traces_);
        auto *view = new TSilentView(this);
        // This first read passes true and its result is discarded. Polling starts when it has
        // finished, and only if the button is still down.
        TTransferJob *job = StartTransferJob(this, view, [unit](TTransferContext &cx) {
            cx.Comms().ReadExecutionPosition(unit, true);
            return 0;
        });
        if (job)
            connect(job, &TTransferJob::Finished, this, [this, view] {
                view->deleteLater();
                if (speedButtons_[0]->isChecked())
                    Timer_->start();
            });
        else
            delete view;
    } else if (i == 0) {
        // Step 0 takes the mark away. A poll still under way sees the button up and does not
        // restart the timer.
        Timer_->stop();
        executingStep_ = 0;
        Repaint();
    } else if (down) {
        if (i == 2) {
            // The unit's tag trace first, then the window over it.
            const int unit = UnitIndex();
            auto text = std::make_shared<std::array<char, 128>>();
            auto *view = new TSilentView(this);
            TTransferJob *job = StartTransferJob(this, view, [unit, text](TTransferContext &cx) {
                return cx.Comms().ReadTraceText(unit, text->data());
            });
            if (!job) {
                delete view;
                button->setChecked(false);
                return;
            }
            connect(job, &TTransferJob::Finished, this, [this, text, view](int r) {
                view->deleteLater();
                // The button may have been released while the unit was read; then no window opens.
                if (!speedButtons_[2]->isChecked())
                    return;
                // A negative result is a failed read. The window opens all the same, on what
                // traces_ already holds, so a trace file can still be loaded there.
                if (r < 0) {
                    if (Msge)
                        Msge->Warning(6);
                } else {
                    // A program 0 is a unit that does not say which program traced.
                    const int program = r >> 16;
                    if (program != 0 && program != ProgramNumber() && Msge)
                        Msge->Warning(140);
                    // r carries two numbers: 0x0005000A is program 5 in the upper half and 10 in
                    // the lower 16 bits, which go to TagTraceSteps with the text.
                    traces_.unitTags = TagTraceSteps(text->data(), r & 0xFFFF);
                    traces_.shown = traces_.unitTags;
                }
                OpenTraceWindow(1);
            });
        } else {
            OpenTraceWindow(0);
        }
    } else {
        // Detached first, so that the window going away does not try to release the button that is
        // being released now.
        if (CProgT) {
            CProgT->DetachEditor();
            delete CProgT.data();
        }
        ShowTraceEntry(-1);
    }
    // One button down at a time: the others wait.
    for (int k = 0; k < 3; ++k)
        if (k != i)
            speedButtons_[k]->setEnabled(!down);
}

void TCProg::OpenTraceWindow(int mode)
{
    if (CProgT) {
        CProgT->DetachEditor();
        delete CProgT.data();
    }
    // The window has to exist before LoadTraceView, which reads its File box and replaces this
    // provisional count with that of the chosen source.
    TCProgT *window = TCProgT::CreateForEditor(mode, this, int(traces_.shown.size()));
    LoadTraceView(mode);
    window->show();
}

// One poll per shot: the timer stops here and starts again when the job has ended, so a slow line
// does not pile up reads.
void TCProg::TimerTimer()
{
    Timer_->stop();
    if (pollRunning_ || !speedButtons_[0]->isChecked())
        return;
    const int unit = monitorUnit_;
    auto *view = new TSilentView(this);
    TTransferJob *job = StartTransferJob(this, view, [unit](TTransferContext &cx) {
        return cx.Comms().ReadExecutionPosition(unit, false);
    });
    // A job that cannot start now only costs this tick; the timer tries again.
    if (!job) {
        delete view;
        Timer_->start();
        return;
    }
    pollRunning_ = true;
    connect(job, &TTransferJob::Finished, this, [this, view](int r) {
        view->deleteLater();
        pollRunning_ = false;
        if (!speedButtons_[0]->isChecked())
            return;
        // The tick is judged against the program held since the press. If the unit runs another
        // one, the user is warned and the button released, which ends the polling.
        const TMonitorTick tick = MonitorTick(traces_, r, monitorProgram_);
        if (tick.otherProgram) {
            if (Msge)
                Msge->Warning(140);
            ReleaseSpeedButton(0);
            return;
        }
        if (tick.executingStep != 0)
            ShowExecutingStep(tick.executingStep);
        else
            executingStep_ = 0;
        Repaint();
        Timer_->start();
    });
}

void TCProg::ShowExecutingStep(int step)
{
    // Puts the step near the middle: a viewport of 400 with rows of 20 shows 20 rows, so step 50
    // gives top 40 and scroll value 39. Step 5 would give -5 and is held at 1. The inner limit
    // prevents a division by a zero row height.
    const int visible = std::max(1, StringGrid_->viewport()->height() / std::max(1, StringGrid_->rowHeight(0)));
    const int top = std::max(1, step - visible / 2);
    StringGrid_->verticalScrollBar()->setValue(top - 1);
    executingStep_ = step;
    tagTrace_ = speedButtons_[2]->isChecked();
    Repaint();
}

// A negative n clears the mark. An n past the end changes nothing, which covers the 0 that an
// empty trace window sends.
void TCProg::ShowTraceEntry(int n)
{
    if (n < 0) {
        executingStep_ = 0;
        Repaint();
        return;
    }
    if (n < int(traces_.shown.size()))
        ShowExecutingStep(traces_.shown[size_t(n)]);
}

void TCProg::LoadTraceView(int mode)
{
    const bool file = CProgT && CProgT->CheckBox_File_->isChecked();
    // shown is replaced before SetCount, so the window's count matches the entries its pointer
    // will index. Without a window the File box counts as unticked.
    traces_.shown = TraceSource(traces_, mode, file);
    if (CProgT)
        CProgT->SetCount(int(traces_.shown.size()));
}
