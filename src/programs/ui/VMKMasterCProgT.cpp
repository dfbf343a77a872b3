/*
 * Moves a pointer through a list of trace steps and has the editor mark the step under it. The
 * window holds just the entry count and the pointer; the entries stay in the editor's trace
 * buffers, so a move runs from ButtonClick through ShowPointer to the editor's ShowTraceEntry.
 * Opening a file fills the editor's file buffer, then LoadTraceView picks the source by the File
 * box and calls SetCount back here. Closing the window also releases the editor's pressed trace
 * button, unless DetachEditor was called first.
 */
#include "VMKMasterCProgT.h"

#include "Language.h"
#include "Msge.h"
#include "ProgramFolder.h"
#include "ProgramTrace.h"
#include "VMKMasterCProg.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>

QPointer<TCProgT> CProgT;

// The function is kept in a static and returned by reference, so a caller can put another dialog
// in its place. ButtonClick treats an empty function like a cancel.
std::function<QString(QWidget *, bool, int, const QString &)> &TraceFileDialog()
{
    static std::function<QString(QWidget *, bool, int, const QString &)> dialog =
        [](QWidget *owner, bool save, int mode, const QString &folder) {
            const QString ext = mode == 1 ? QStringLiteral("dtg") : QStringLiteral("dtc");
            const QString filter = (mode == 1 ? QStringLiteral("Program TAG Trace file (*.%1)")
                                              : QStringLiteral("Program Trace file (*.%1)"))
                                       .arg(ext);
            QString path = save ? QFileDialog::getSaveFileName(owner, QString(), folder, filter)
                                : QFileDialog::getOpenFileName(owner, QString(), folder, filter);
            // A name typed without a dot gets the mode's extension: in mode 0 "/data/run1" becomes
            // "/data/run1.dtc". An empty path stays empty because it means cancel.
            if (save && !path.isEmpty() && !path.contains(QLatin1Char('.')))
                path += QLatin1Char('.') + ext;
            return path;
        };
    return dialog;
}

TCProgT *TCProgT::CreateForEditor(int mode, TCProg *editor, int count)
{
    // The old window goes first, and its destructor clears CProgT before the new pointer is
    // stored.
    delete CProgT.data();
    CProgT = new TCProgT(mode, editor, count);
    return CProgT;
}

TCProgT::TCProgT(int mode, TCProg *editor, int count)
    : TVmkDialog(editor, QStringLiteral("CProgT")), mode_(mode == 1 ? 1 : 0), editor_(editor), count_(count)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    static const char *const captions[6] = {"|<", "<", ">", ">|", "Open", "Save"};
    for (int i = 0; i < 6; ++i) {
        const QByteArray name = "Button" + QByteArray::number(i + 1);
        Button_[i] = MakeControl<QPushButton>(this, name.constData(), "TButton", QString::fromLatin1(captions[i]));
        Button_[i]->setProperty("Tag", i);
        Button_[i]->setGeometry(i < 4 ? 8 + 40 * i : 176 + 64 * (i - 4), 8, i < 4 ? 36 : 60, 26);
        connect(Button_[i], &QPushButton::clicked, this, [this, i] { ButtonClick(i); });
    }
    CheckBox_File_ = MakeControl<QCheckBox>(this, "CheckBox_File", "TCheckBox", QStringLiteral("File"));
    CheckBox_File_->setGeometry(8, 40, 80, 22);
    connect(CheckBox_File_, &QCheckBox::clicked, this, [this] { CheckBoxClick(); });
    StatusBar_ = MakeControl<QStatusBar>(this, "StatusBar", "TStatusBar");
    StatusBar_->setSizeGripEnabled(false);
    static const int widths[5] = {60, 40, 74, 40, 50};
    // Panels 0 and 2 are fixed labels; panel 1 takes the count and panel 3 the one-based pointer.
    static const char *const texts[5] = {"Sample", "", "Pointer", "", ""};
    for (int i = 0; i < 5; ++i) {
        Panels_[i] = new QLabel(QString::fromLatin1(texts[i]), StatusBar_);
        Panels_[i]->setFixedWidth(widths[i]);
        Panels_[i]->setAlignment(i == 0 || i == 2 ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignCenter);
        StatusBar_->addWidget(Panels_[i]);
    }
    StatusBar_->setGeometry(0, 68, 304, 22);
    setFixedSize(304, 90);
    FormCreated();
    setWindowTitle(mode_ == 1 && Language
                       ? Language->GetText(QStringLiteral("CProgT"), QStringLiteral("TAGTraceCaption"), QStringLiteral("TAG Trace"))
                       : mode_ == 1 ? QStringLiteral("TAG Trace") : QStringLiteral("Trace"));
    Panels_[1]->setText(QString::number(count_));
}

TCProgT::~TCProgT()
{
    if (CProgT == this)
        CProgT = nullptr;
}

// Does not mark the new first entry or refresh panel 3; the caller follows with ShowPointer, as
// CheckBoxClick does.
void TCProgT::SetCount(int count)
{
    count_ = count;
    pointer_ = 0;
    Panels_[1]->setText(QString::number(count));
}

void TCProgT::FormShow() { ShowPointer(); }

void TCProgT::FormClose()
{
    // Closed by the user: the editor's trace button comes up and editing returns.
    if (editor_) {
        // editor_ is cleared before the buttons are released, so a call that comes back into this
        // window finds no editor and does nothing.
        TCProg *editor = editor_;
        editor_ = nullptr;
        // This window is inside its own close and goes by it: the editor must not delete it now.
        if (CProgT == this)
            CProgT = nullptr;
        for (int i : {1, 2})
            if (editor->SpeedButton(i)->isChecked()) {
                // setChecked does not emit clicked, so the editor's handler has to be called by
                // hand.
                editor->SpeedButton(i)->setChecked(false);
                editor->SpeedButtonClick(editor->SpeedButton(i));
            }
    }
}

void TCProgT::ShowPointer()
{
    // The pointer counts from 0 and the panel from 1, so the first entry reads "1".
    Panels_[3]->setText(QString::number(pointer_ + 1));
    if (editor_)
        editor_->ShowTraceEntry(pointer_);
}

void TCProgT::ButtonClick(int tag)
{
    // An empty view refuses the four moves with a warning, but Open and Save go on, so a trace
    // file can still be loaded into it.
    if (tag <= 3 && count_ == 0) {
        if (Msge)
            Msge->Warning(153);
        pointer_ = 0;
        ShowPointer();
        return;
    }
    const QString folder = ProgramFolder::File(QStringLiteral("Program"));
    switch (tag) {
    case 0: pointer_ = 0; break;
    case 1: if (pointer_ > 0) --pointer_; break;
    // The pointer stops at the ends: with 5 entries it stays within 0 to 4.
    case 2: if (pointer_ < count_ - 1) ++pointer_; break;
    case 3: pointer_ = count_ > 0 ? count_ - 1 : 0; break;
    case 4: {
        const QString path = TraceFileDialog() ? TraceFileDialog()(this, false, mode_, folder) : QString();
        // Ticking the box in code emits no clicked, so CheckBoxClick is called directly. It
        // already shows the pointer, hence the return. A failed load has given its own warning and
        // falls through.
        if (!path.isEmpty() && LoadTraceFile(path)) {
            CheckBox_File_->setChecked(true);
            CheckBoxClick();
            return;
        }
        break;
    }
    case 5: {
        const QString path = TraceFileDialog() ? TraceFileDialog()(this, true, mode_, folder) : QString();
        if (!path.isEmpty() && !SaveTraceFile(path) && Msge)
            Msge->Warning(9);
        break;
    }
    default: break;
    }
    ShowPointer();
}

void TCProgT::CheckBoxClick()
{
    // LoadTraceView resets the pointer through SetCount, so the ShowPointer after it marks the
    // first entry of the newly chosen source.
    if (editor_)
        editor_->LoadTraceView(mode_);
    ShowPointer();
}

bool TCProgT::LoadTraceFile(const QString &path)
{
    if (!editor_)
        return false;
    std::vector<uint8_t> &target = mode_ == 1 ? editor_->Traces().fileTags : editor_->Traces().fileTrace;
    // The result is a message number, 0 for success. The entries go straight into the editor's
    // file buffer, but the view does not change until LoadTraceView runs.
    const int message = ReadTraceFile(path, mode_, editor_->ProgramNumber(), target);
    if (message != 0 && Msge)
        Msge->Warning(message);
    return message == 0;
}

bool TCProgT::SaveTraceFile(const QString &path)
{
    if (!editor_)
        return false;
    const TTraceBuffers &b = editor_->Traces();
    // Writes the unit's tags or the recorded steps by mode, whatever source the File box has on
    // view.
    return WriteTraceFile(path, mode_, TraceSpindle(editor_->UnitIndex()), editor_->ProgramNumber(),
                          mode_ == 1 ? b.unitTags : b.recording);
}
