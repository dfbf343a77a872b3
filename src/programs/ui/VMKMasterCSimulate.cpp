/*
 * Gathers a program, a program table, tool data and a workpiece curve, runs TSimulation over them
 * and draws the result together with the curve. Unit reads, file dialogs and the tool picker all
 * fill the window's own records, so the inputs may come in any order and be mixed. Start hands the
 * records over, runs and draws; changing the view only redraws the stored result. A unit read runs
 * on a transfer job and reaches the records in its finish handler. The list choices and the sample
 * interval are kept in the forms' ini file.
 */
#include "VMKMasterCSimulate.h"

#include "Chart.h"
#include "FormsIni.h"
#include "IniFile.h"
#include "Msge.h"
#include "ProgramFolder.h"
#include "SimulationFiles.h"
#include "SimulationSeams.h"
#include "AtomicFile.h"
#include "TransferJobWatch.h"
#include "VMKMasterCSimulateWave.h"
#include "VMKMasterMain.h"
#include "WinComms.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <cstring>

QPointer<TCSimulate> CSimulate;
QPointer<TCSimulateOption> CSimulateOption;

namespace {
const QString kSection = QStringLiteral("CSimulate");

void Warn(int n)
{
    if (Msge)
        Msge->Warning(n);
}

// The memset clears padding and default member values too, so T must be a plain record that owns
// nothing. It makes an input that was never loaded go into a simulation as zeros.
template <class T> std::unique_ptr<T> Zeroed()
{
    auto p = std::make_unique<T>();
    std::memset(static_cast<void *>(p.get()), 0, sizeof(T));
    return p;
}

// Builds one row at height y: label, read-only edit and "..." button. The text is read-only
// because a path comes in through the button's dialog; the button goes back through the pointer so
// the caller can give it a tag.
QLineEdit *FileEdit(QWidget *parent, const char *name, const char *label, int y, QPushButton **button,
                    const char *buttonName)
{
    auto *l = MakeControl<QLabel>(parent, (QByteArray(name) + "Label").constData(), "TLabel", QString::fromLatin1(label));
    l->setGeometry(8, y + 3, 96, 20);
    auto *e = MakeControl<QLineEdit>(parent, name, "TEdit");
    e->setReadOnly(true);
    e->setGeometry(104, y, 180, 24);
    *button = MakeControl<QPushButton>(parent, buttonName, "TBitBtn", QStringLiteral("..."));
    (*button)->setGeometry(288, y, 28, 24);
    return e;
}

// The edit shows the bare file name, and the full path stays available as its tool tip.
void ShowFile(QLineEdit *edit, const QString &path)
{
    edit->setText(QFileInfo(path).fileName());
    edit->setToolTip(path);
}
}

TCSimulate::TCSimulate(QWidget *owner)
    : TVmkForm(owner, kSection), program_(Zeroed<STPROGRAM>()), table_(Zeroed<STPROGTABLE>()),
      tool_(Zeroed<STTOOLDATA>()), curve_(Zeroed<STSIMCURVE>()), sim_(std::make_unique<TSimulation>())
{
    // The global names the newest window; the destructor clears it only while it still points to
    // the window being destroyed.
    CSimulate = this;
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Simulation"));

    GroupBox1_ = MakeControl<QGroupBox>(this, "GroupBox1", "TGroupBox", QStringLiteral("Parameter"));
    GroupBox1_->setGeometry(8, 4, 336, 340);
    PageControl1_ = MakeControl<QTabWidget>(GroupBox1_, "PageControl1", "TPageControl");
    PageControl1_->setGeometry(8, 22, 320, 140);
    PageControl1_->setStyleSheet(QStringLiteral("QTabBar::tab { width: 100px; }"));
    auto *online = new QWidget;
    online->setObjectName(QStringLiteral("TabSheet1"));
    auto *file = new QWidget;
    file->setObjectName(QStringLiteral("TabSheet2"));
    PageControl1_->addTab(online, QStringLiteral("Online"));
    PageControl1_->addTab(file, QStringLiteral("File"));

    auto *spLabel = MakeControl<QLabel>(online, "Label1", "TLabel", QStringLiteral("SP No.:"));
    spLabel->setGeometry(8, 12, 60, 20);
    Sp_ = MakeControl<QComboBox>(online, "Sp", "TComboBox");
    Sp_->setGeometry(72, 10, 64, 24);
    // Index and number differ by one: index 0 shows "01". Receive reads the number from the text,
    // while the ini file stores the index.
    for (int i = 1; i <= 32; ++i)
        Sp_->addItem(QString::asprintf("%2.2d", i));
    auto *prLabel = MakeControl<QLabel>(online, "Label2", "TLabel", QStringLiteral("Prg No.:"));
    prLabel->setGeometry(8, 44, 60, 20);
    Pr_ = MakeControl<QComboBox>(online, "Pr", "TComboBox");
    Pr_->setGeometry(72, 42, 64, 24);
    for (int i = 1; i <= 31; ++i)
        Pr_->addItem(QString::asprintf("%2.2d", i));
    Button_[0] = MakeControl<QPushButton>(online, "BitBtn1", "TBitBtn", QStringLiteral("Receive"));
    Button_[0]->setGeometry(160, 24, 100, 30);

    Edit_Program_ = FileEdit(file, "Edit_Program", "Program:", 8, &Button_[1], "BitBtn2");
    Edit_ProgramTable_ = FileEdit(file, "Edit_ProgramTable", "Program Table:", 38, &Button_[2], "BitBtn3");
    Edit_ToolType_ = FileEdit(file, "Edit_ToolType", "Tool Type:", 68, &Button_[3], "BitBtn7");
    Edit_DataFile_ = FileEdit(GroupBox1_, "Edit_DataFile", "Data File:", 176, &Button_[4], "BitBtn4");
    Button_[5] = MakeControl<QPushButton>(GroupBox1_, "BitBtn6", "TBitBtn", QStringLiteral("Make Wave"));
    Button_[5]->setGeometry(8, 212, 154, 30);
    Button_[6] = MakeControl<QPushButton>(GroupBox1_, "BitBtn8", "TBitBtn", QStringLiteral("Option"));
    Button_[6]->setGeometry(174, 212, 154, 30);
    Button_[7] = MakeControl<QPushButton>(GroupBox1_, "BitBtn5", "TBitBtn", QStringLiteral("Simulation Start"));
    Button_[7]->setGeometry(8, 256, 320, 40);
    // Tags follow the array and not the object names: tag 4 is BitBtn7 and tag 8 is BitBtn5. All
    // eight buttons must exist before this loop.
    for (int tag = 1; tag <= 8; ++tag) {
        Button_[tag - 1]->setProperty("Tag", tag);
        connect(Button_[tag - 1], &QPushButton::clicked, this, [this, tag] { BitBtnClick(tag); });
    }

    GroupBox2_ = MakeControl<QGroupBox>(this, "GroupBox2", "TGroupBox", QStringLiteral("Result"));
    GroupBox2_->setGeometry(352, 4, 560, 500);
    Chart_ = MakeControl<TChart>(GroupBox2_, "Chart", "TChart");
    Chart_->setGeometry(8, 22, 544, 430);
    Chart_->SetBackColour(Qt::black);
    Chart_->SetBackWallColour(Qt::black);
    for (TChartAxis *axis : {&Chart_->BottomAxis(), &Chart_->LeftAxis()}) {
        axis->SetLineColour(Qt::white);
        axis->SetTextColour(Qt::white);
        axis->SetGridVisible(false);
        axis->SetValueFormat(QStringLiteral("0.00"));
    }
    Chart_->BottomAxis().SetTitle(QStringLiteral("Stroke (mm)"));
    Chart_->LeftAxis().SetTitle(QStringLiteral("Load (kN)"));
    Series_DataLine_ = Chart_->AddFastLine();
    Series_DataLine_->SetColour(Qt::red);
    Series_DataLine_->setName(QStringLiteral("Data"));
    Series_WaveLine_ = Chart_->AddPointLine();
    Series_WaveLine_->SetColour(Qt::green);
    Series_WaveLine_->setName(QStringLiteral("Simulation"));
    // The legend on top, in the chart's colours.
    Chart_->legend->setVisible(true);
    Chart_->legend->setBrush(Qt::black);
    Chart_->legend->setTextColor(Qt::white);
    Chart_->legend->setBorderPen(QPen(Qt::white));
    // Inset 0 is the legend, the first element placed in the plot's axis rectangle.
    Chart_->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignHCenter);

    auto *waveLabel = MakeControl<QLabel>(GroupBox2_, "Label7", "TLabel", QStringLiteral("Wave Select:"));
    waveLabel->setGeometry(8, 464, 90, 24);
    ComboBox_WaveSelect_ = MakeControl<QComboBox>(GroupBox2_, "ComboBox_WaveSelect", "TComboBox");
    ComboBox_WaveSelect_->addItems({QStringLiteral("Load/Stroke"), QStringLiteral("Load/Time"),
                                    QStringLiteral("Speed/Stroke"), QStringLiteral("Speed/Time")});
    ComboBox_WaveSelect_->setGeometry(100, 462, 160, 26);
    connect(ComboBox_WaveSelect_, &QComboBox::activated, this, [this] { ComboBoxClick(); });
    Label_Judge_ = MakeControl<QLabel>(GroupBox2_, "Label_Judge", "TLabel", QString());
    Label_Judge_->setGeometry(280, 464, 272, 24);

    setFixedSize(920, 512);
    // Keeps the window type and replaces the hints; leaving out the maximize button goes with the
    // fixed size.
    setWindowFlags((windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // Read only after the lists are filled, because an index is checked against the item count.
    // Choosing in code does not emit activated, so nothing is drawn yet.
    WindowSettings(false);
    SampleIntervalSetting(false);
    FormCreated();
}

TCSimulate::~TCSimulate()
{
    if (CSimulate == this)
        CSimulate = nullptr;
}

// Saves or restores the three list choices by index, through the same keys for both directions.
void TCSimulate::WindowSettings(bool write)
{
    TIniFile ini(FormsIni::Path());
    const QString sp = QStringLiteral("SpindleIndex"), pr = QStringLiteral("ProgramIndex"),
                  wave = QStringLiteral("WaveSelectIndex");
    if (write) {
        // With no spindle chosen the index is -1 and the stored one is kept. The other two are
        // written as they are, so a -1 comes back as nothing chosen.
        if (Sp_->currentIndex() >= 0)
            ini.WriteInteger(kSection, sp, Sp_->currentIndex());
        ini.WriteInteger(kSection, pr, Pr_->currentIndex());
        ini.WriteInteger(kSection, wave, ComboBox_WaveSelect_->currentIndex());
        return;
    }
    // An index the lists do not have chooses nothing rather than something else.
    auto choose = [](QComboBox *box, int index) { box->setCurrentIndex(index < box->count() ? index : -1); };
    // With 32 spindles a stored 40 fails the count test and becomes -1, an empty choice.
    choose(Sp_, ini.ReadInteger(kSection, sp, 0));
    choose(Pr_, ini.ReadInteger(kSection, pr, 0));
    choose(ComboBox_WaveSelect_, ini.ReadInteger(kSection, wave, 0));
}

// A missing entry reads as 1. Writing happens when the Option dialog is accepted, not when the
// window closes.
void TCSimulate::SampleIntervalSetting(bool write)
{
    TIniFile ini(FormsIni::Path());
    if (write)
        ini.WriteInteger(kSection, QStringLiteral("Option_SampleInterval"), interval_);
    else
        interval_ = ini.ReadInteger(kSection, QStringLiteral("Option_SampleInterval"), 1);
}

bool TCSimulate::FormCloseQuery()
{
    // The choices are saved on the way out, while the combo boxes still exist; the close itself is
    // never refused.
    WindowSettings(true);
    return true;
}

// Only Receive yields a job, for a caller that wants to follow it; null means the action has
// already run, no job was started or the tag is unknown.
TTransferJob *TCSimulate::BitBtnClick(int tag)
{
    switch (tag) {
    case 1: return Receive();
    case 2: OpenProgram(); return nullptr;
    case 3: OpenTable(); return nullptr;
    case 4: ChooseTool(); return nullptr;
    case 5: OpenCurve(); return nullptr;
    case 6: ShowSimulateWave(Main ? static_cast<QWidget *>(Main.data()) : parentWidget()); return nullptr;
    case 7: Option(); return nullptr;
    case 8: Start(); return nullptr;
    default: return nullptr;
    }
}

// Reads program, program table and tool data in one job, in that order, and stops at the first
// failure.
TTransferJob *TCSimulate::Receive()
{
    if (receiving_)
        return nullptr;
    const int unit = Sp_->currentText().toInt();
    const int number = Pr_->currentText().toInt();
    // What the job read, handed over when it has finished; the stages read are flagged.
    struct TReceived {
        STPROGRAM program;
        STPROGTABLE table;
        STTOOLDATA tool;
        bool program_ok = false, table_ok = false, tool_ok = false;
    };
    // The worker writes here and not into the window's records, so a simulation started meanwhile
    // works on complete earlier values.
    auto got = std::make_shared<TReceived>();
    std::memset(static_cast<void *>(&got->program), 0, sizeof got->program);
    std::memset(static_cast<void *>(&got->table), 0, sizeof got->table);
    std::memset(static_cast<void *>(&got->tool), 0, sizeof got->tool);
    TTransferJob *job = StartTransferJob(this, nullptr, [got, unit, number](TTransferContext &cx) {
        const int p = cx.Comms().TransferProgram(unit, number, 0, &got->program);
        // Results become message numbers: 1 gives 7 and other failures 6, while 8 at the end
        // reports that all three stages were read. The table call returns a bool, so its failure
        // is simply 6.
        if (p != 0)
            return p == 1 ? 7 : 6;
        got->program_ok = true;
        if (!cx.Comms().TransferProgramTables(unit, &got->table, 0))
            return 6;
        got->table_ok = true;
        const int t = cx.Comms().TransferToolParameters(unit, 1, 0, &got->tool);
        got->tool_ok = t == 0;
        return t == 0 ? 8 : t == 1 ? 7 : 6;
    });
    if (!job)
        return nullptr;
    // Set only once the job exists, and cleared in its finish handler; a job that fails to start
    // leaves the button usable.
    receiving_ = true;
    Button_[0]->setEnabled(false);
    QPointer<TCSimulate> self(this);
    connect(job, &TWorkerJob::Finished, this, [self, got](int code) {
        if (self) {
            self->receiving_ = false;
            self->Button_[0]->setEnabled(true);
            // Each stage that was read is taken over even if a later one failed. After a tool
            // failure, program and table are new while the tool data stay as they were.
            if (got->program_ok)
                *self->program_ = got->program;
            if (got->table_ok)
                *self->table_ = got->table;
            if (got->tool_ok)
                *self->tool_ = got->tool;
        }
        // A cancel gets no message. Code 8 is shown as information, 6 and 7 as warnings, and any
        // other code as warning 6.
        if (code == TWorkerJob::CancelledCode || !Msge)
            return;
        if (code == 8)
            Msge->Information(8);
        else if (code == 6 || code == 7)
            Msge->Warning(code);
        else
            Msge->Warning(6);
    });
    return job;
}

// Without a file function the answer is an empty path, which the callers treat as a cancel.
static QString AskFile(QWidget *owner, TSimFile kind, const char *folder)
{
    return SimulationSeams().file ? SimulationSeams().file(owner, kind, ProgramFolder::File(QLatin1String(folder)))
                                  : QString();
}

void TCSimulate::OpenProgram()
{
    const QString path = AskFile(this, TSimFile::OpenProgram, "Program");
    // Only a negative result is warned about. OpenProgramFile shows the name for 0 alone, so a
    // positive result ends with neither a warning nor a new name.
    if (!path.isEmpty() && OpenProgramFile(path) < 0)
        Warn(9);
}

int TCSimulate::OpenProgramFile(const QString &path)
{
    const int result = ReadSimulationProgram(path, *program_);
    if (result == 0)
        ShowFile(Edit_Program_, path);
    return result;
}

void TCSimulate::OpenTable()
{
    const QString path = AskFile(this, TSimFile::OpenTable, "ProgramTable");
    if (!path.isEmpty() && !OpenTableFile(path))
        Warn(9);
}

bool TCSimulate::OpenTableFile(const QString &path)
{
    // The file name changes only after a successful read, so the line keeps naming the last table
    // that was opened.
    if (!ReadSimulationTable(path, *table_))
        return false;
    ShowFile(Edit_ProgramTable_, path);
    return true;
}

void TCSimulate::ChooseTool()
{
    // The picker reads into the window's record (an unreadable table leaves it zeroed).
    QString name;
    // Result 0 means a tool was chosen; any other result keeps the name on view.
    if (SimulationSeams().selectTool && SimulationSeams().selectTool(&name, tool_.get()) == 0)
        Edit_ToolType_->setText(name);
}

// Sets the tool without the picker. The record is copied, so the caller's own may go away
// afterwards.
void TCSimulate::SetTool(const QString &name, const STTOOLDATA &tool)
{
    *tool_ = tool;
    Edit_ToolType_->setText(name);
}

void TCSimulate::OpenCurve()
{
    const QString path = AskFile(this, TSimFile::OpenData, "Simulation");
    if (!path.isEmpty() && !OpenCurveFile(path))
        Warn(9);
}

bool TCSimulate::OpenCurveFile(const QString &path)
{
    // The old line goes before the read, so a file that cannot be read leaves an empty data line
    // and not the curve of the previous file.
    Series_DataLine_->Clear();
    QByteArray bytes;
    if (!ReadFileBytes(path, &bytes, kTextFileLimit)) {
        Chart_->Refresh();
        return false;
    }
    Edit_DataFile_->setText(path);
    ReadSimulationCurveText(bytes, *curve_);
    // The count is held between 0 and SIM_CURVE_POINTS, so the index below stays inside Points: a
    // count of -3 draws nothing.
    const int n = std::max(0, std::min(int(curve_->Count), SIM_CURVE_POINTS));
    Series_DataLine_->SetPointsBy(n, [this](int i) {
        return QPointF(curve_->Points[i].Stroke, curve_->Points[i].Load);
    });
    Chart_->Refresh();
    return true;
}

void TCSimulate::Option()
{
    // The dialog writes straight into interval_, which the next drawing uses.
    TCSimulateOption *d = TCSimulateOption::CreateWithInterval(&interval_, this);
    // OK ends with done(1), which equals QDialog::Accepted. Cancel ends with 2, so the ini file is
    // not written.
    if (d->exec() == QDialog::Accepted)
        SampleIntervalSetting(true);
}

void TCSimulate::Start()
{
    // The inputs are handed over again on each start, so the run uses whatever was last received,
    // opened or chosen.
    Series_WaveLine_->Clear();
    sim_->SetProgram(*program_);
    sim_->SetProgramTable(*table_);
    sim_->SetToolData(*tool_);
    sim_->SetWorkpieceCurve(*curve_);
    // Loaded once the inputs are set and before the run; the same tables then serve to word the
    // judgement.
    const TSimJudgeTables tables = LoadSimulationJudgeTables(*sim_, *program_);
    sim_->Run();
    Label_Judge_->setText(QStringLiteral("Judgement: ") + SimulationJudgementText(*sim_, tables));
    ComboBoxClick();
}

// Draws the stored result in the chosen view without a new run, so switching from Load/Stroke to
// Load/Time costs no simulation.
void TCSimulate::ComboBoxClick()
{
    DrawResult(sim_->GetResult());
}

void TCSimulate::DrawResult(const STSIMRESULT &result)
{
    // View index and sample interval decide which points are taken from the result; the result
    // itself is not changed, so another view can be drawn from it later.
    const std::vector<QPointF> points = SimulationViewPoints(result, ComboBox_WaveSelect_->currentIndex(), interval_);
    Series_WaveLine_->SetPointsBy(int(points.size()), [&points](int i) { return points[size_t(i)]; });
    Chart_->Refresh();
}

// ---- Option ----

TCSimulateOption *TCSimulateOption::CreateWithInterval(int *interval, QWidget *owner)
{
    // An earlier dialog is deleted first, and its destructor clears the global before the new one
    // is stored.
    delete CSimulateOption.data();
    CSimulateOption = new TCSimulateOption(interval, owner);
    return CSimulateOption;
}

// interval stays the caller's and must live as long as the dialog. The constructor reads it to
// preselect an item, and OK writes it.
TCSimulateOption::TCSimulateOption(int *interval, QWidget *owner)
    : TVmkDialog(owner, QStringLiteral("CSimulateOption")), interval_(interval)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Option"));
    auto *label = MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("Sample Interval:"));
    label->setGeometry(12, 16, 110, 24);
    ComboBox_SampleInterval_ = MakeControl<QComboBox>(this, "ComboBox_SampleInterval", "TComboBox");
    // The items must be plain numbers: ShowInterval looks the value up by its text, and OK turns
    // the text back into an int.
    for (const char *item : {"1", "2", "3", "4", "5", "6", "8", "10", "12", "16", "20", "50", "100", "200", "500",
                             "1000"})
        ComboBox_SampleInterval_->addItem(QLatin1String(item));
    ComboBox_SampleInterval_->setGeometry(126, 14, 90, 26);
    BitBtn1_ = MakeControl<QPushButton>(this, "BitBtn1", "TBitBtn", QStringLiteral("OK"));
    BitBtn1_->setGeometry(20, 56, 90, 30);
    BitBtn2_ = MakeControl<QPushButton>(this, "BitBtn2", "TBitBtn", QStringLiteral("Cancel"));
    BitBtn2_->setGeometry(124, 56, 90, 30);
    connect(BitBtn1_, &QPushButton::clicked, this, [this] { BitBtnClick(1); });
    connect(BitBtn2_, &QPushButton::clicked, this, [this] { BitBtnClick(2); });
    setFixedSize(236, 100);
    // The dialog is centred anew each time it is created, so an old position is of no use. The
    // size is fixed before that, because the centring below uses rect().
    SetKeepsPosition(false);
    FormCreated();
    ShowInterval();
    // Centred on the main window.
    if (QWidget *over = Main ? static_cast<QWidget *>(Main.data()) : owner)
        move(over->mapToGlobal(over->rect().center()) - rect().center());
}

TCSimulateOption::~TCSimulateOption()
{
    if (CSimulateOption == this)
        CSimulateOption = nullptr;
}

// A value that is not in the list, such as 7, is not found and leaves the box empty, as does a
// null pointer.
void TCSimulateOption::ShowInterval()
{
    ComboBox_SampleInterval_->setCurrentIndex(
        interval_ ? ComboBox_SampleInterval_->findText(QString::number(*interval_)) : -1);
}

void TCSimulateOption::BitBtnClick(int tag)
{
    if (tag == 1) {
        bool ok = false;
        const int n = ComboBox_SampleInterval_->currentText().toInt(&ok);
        // With nothing chosen the index is -1 and the caller's value stays: an interval of 7 from
        // the ini file survives an OK without a choice.
        if (interval_ && ok && ComboBox_SampleInterval_->currentIndex() >= 0)
            *interval_ = n;
        done(1);
    } else if (tag == 2) {
        done(2);
    }
}
