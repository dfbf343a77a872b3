/*
 * Takes measured load pairs and tool settings, has quadratic coefficients calculated from them,
 * and exchanges the result with csv files or a unit. The widgets are the only store of the sheet:
 * Sheet() copies their text into a TFitSheet, the fit and file functions work on that copy, and
 * SetSheet() puts it back. Transmit, Receive and the load monitor run as jobs that report back to
 * handlers here; they share job_, which the buttons and the timer look at first. The ini file
 * keeps the typed inputs and the spindle, not the coefficients.
 */
#include "VMKMasterCQuad.h"

#include "FormsIni.h"
#include "IniFile.h"
#include "Language.h"
#include "Msge.h"
#include "OperationAuthorityUi.h"
#include "ProgramFolder.h"
#include "SystemData.h"
#include "ToolProofUi.h"
#include "TransferJobWatch.h"
#include "UnitStateRecords.h"
#include "DisplayFormat.h"
#include "WinComms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <memory>

QPointer<TCQuad> CQuad;

namespace {
const QString kSection = QStringLiteral("CQuad");
const char *const kHeaders[kFitColumns] = {"Measure", "L/C", "Measure", "Calcu", "Measure", "Calcu"};
// Only the third entry reaches the header; Build replaces the others with the load unit in use.
const char *const kSubDefaults[kFitColumns] = {"(kN)", "(kN)", "(A/D)", "(kN)", "(kN)", "(kN)"};
const QString kFilter = QStringLiteral("Correction coefficient file (*.csv)");

// Falls back to two decimals when there is no system data or its format is empty.
QString LoadFormat() { return SystemData && !SystemData->LoadFormat_.isEmpty() ? SystemData->LoadFormat_ : QStringLiteral("%1.2f"); }
}

TCQuad::TCQuad(QWidget *owner) : TVmkForm(owner, QStringLiteral("CQuad"))
{
    CQuad = this;
    setAttribute(Qt::WA_DeleteOnClose);
    Build();
    FormCreated();
}

// Another window may have registered itself meanwhile, so the global is cleared only if it is
// still this one.
TCQuad::~TCQuad()
{
    if (CQuad == this)
        CQuad = nullptr;
}

void TCQuad::Build()
{
    setWindowTitle(QStringLiteral("Quadratic function"));
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    setFont(f);
    // Fixed size, minimise and close only.
    setWindowFlags((windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(648, 414);
    const QString unit = SystemData ? SystemData->LoadUnit(1) : QStringLiteral("kN");

    StringGrid_ = MakeControl<QTableWidget>(this, "StringGrid", "TStringGrid", kFitRows, kFitColumns);
    // Six columns of 58 plus 4 make the grid 352 wide, ending at 360, short of the right-hand
    // controls at 372. The scroll bars are off, so all rows must fit: a larger kFitRows needs a
    // taller form too.
    StringGrid_->setGeometry(8, 8, 6 * 58 + 4, 32 + kFitRows * 16 + 4);
    StringGrid_->verticalHeader()->hide();
    StringGrid_->verticalHeader()->setDefaultSectionSize(16);
    StringGrid_->horizontalHeader()->setFixedHeight(32);
    StringGrid_->horizontalHeader()->setDefaultSectionSize(58);
    StringGrid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (int c = 0; c < kFitColumns; ++c) {
        QString sub = Language ? Language->GetText(objectName(), QStringLiteral("GridSuhHeader%1").arg(c + 1),
                                                   QLatin1String(kSubDefaults[c]))
                               : QLatin1String(kSubDefaults[c]);
        // The third column holds A/D counts and keeps its own text; the others show the load unit,
        // so "kN" gives "(kN)" under the title.
        if (c != 2)
            sub = QStringLiteral("(%1)").arg(unit);
        StringGrid_->setHorizontalHeaderItem(c, new QTableWidgetItem(QLatin1String(kHeaders[c]) + QLatin1Char('\n') + sub));
        for (int r = 0; r < kFitRows; ++r) {
            auto *item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (c >= 2) {
                // setFlags replaces the whole set, so these cells can be neither edited nor
                // selected. The first two columns keep the default flags and take the user's
                // input.
                item->setFlags(Qt::ItemIsEnabled);
                // Computed columns: the pale inactive-caption colour, then the deviations in yellow.
                item->setBackground(c <= 3 ? QColor(216, 228, 240) : QColor(231, 231, 126));
            }
            StringGrid_->setItem(r, c, item);
        }
    }

    auto edit = [](QWidget *parent, const char *name, int x, int y, bool readOnly) {
        auto *e = MakeControl<QLineEdit>(parent, name, "TEdit");
        e->setGeometry(x, y, 120, 22);
        e->setAlignment(Qt::AlignRight);
        e->setReadOnly(readOnly);
        return e;
    };
    const int gx = 372;
    ProofCaption(this, "Label1", QStringLiteral("SP No."), gx, 8, 50);
    Sp_ = MakeControl<QComboBox>(this, "Sp", "TComboBox");
    Sp_->setGeometry(gx + 54, 8, 70, 22);
    for (int u = 1; u <= 32; ++u)
        Sp_->addItem(QStringLiteral("%1").arg(u, 2, 10, QLatin1Char('0')), u);
    auto *tool = MakeControl<QGroupBox>(this, "GroupBox1", "TGroupBox", QStringLiteral("Tool setting value"));
    tool->setGeometry(gx, 36, 266, 124);
    const std::pair<const char *, const char *> kTool[] = {
        {"A/D MAX", "Adm"}, {"Tool MAX load", "Trq"}, {"Override", "Ove"}, {"Transfer constant", "Coe"}};
    // Pointers to the members let one loop create and assign the fields; the order must match
    // kTool, or a caption would stand beside the wrong value.
    QLineEdit **toolEdits[] = {&Adm_, &Trq_, &Ove_, &Coe_};
    for (int i = 0; i < 4; ++i) {
        ProofCaption(tool, (QByteArray("Label") + kTool[i].second).constData(), QLatin1String(kTool[i].first), 6,
                     20 + 25 * i, 110);
        *toolEdits[i] = edit(tool, kTool[i].second, 116, 20 + 25 * i, false);
    }
    ProofCaption(tool, "TrqUnit", unit, 240, 45, 24);
    ProofCaption(tool, "AdmUnit", unit, 240, 20, 24)->hide();
    ProofCaption(tool, "OveUnit", QStringLiteral("%"), 240, 70, 24);
    ProofCaption(tool, "CoeUnit", QStringLiteral("%"), 240, 95, 24);
    auto *result = MakeControl<QGroupBox>(this, "GroupBox2", "TGroupBox", QStringLiteral("Calculation result"));
    result->setGeometry(gx, 164, 266, 100);
    const std::pair<const char *, const char *> kCoef[] = {
        {"Coefficient a", "CoeA"}, {"Coefficient b", "CoeB"}, {"Coefficient c", "CoeC"}};
    // The order must match kCoef. These fields are read-only, so they change only through SetSheet
    // and the Clear button.
    QLineEdit **coefEdits[] = {&CoeA_, &CoeB_, &CoeC_};
    for (int i = 0; i < 3; ++i) {
        ProofCaption(result, (QByteArray("Label") + kCoef[i].second).constData(), QLatin1String(kCoef[i].first), 6,
                     20 + 25 * i, 110);
        *coefEdits[i] = edit(result, kCoef[i].second, 116, 20 + 25 * i, true);
    }
    auto *option = MakeControl<QGroupBox>(this, "GroupBox3", "TGroupBox", QStringLiteral("Calculation option"));
    option->setGeometry(gx, 268, 266, 48);
    CheckBox_C_Use_ = MakeControl<QCheckBox>(option, "CheckBox_C_Use", "TCheckBox", QStringLiteral("Coefficient c use"));
    CheckBox_C_Use_->setGeometry(6, 20, 200, 22);
    auto *monitor = MakeControl<QGroupBox>(this, "GroupBox4", "TGroupBox", QStringLiteral("Monitor"));
    monitor->setGeometry(gx, 320, 266, 46);
    Monitor_ = MakeControl<QPushButton>(monitor, "Monitor", "TSpeedButton", QStringLiteral("Monitor"));
    Monitor_->setCheckable(true);
    Monitor_->setAutoDefault(false);
    Monitor_->setGeometry(6, 18, 80, 22);
    Loa_ = ProofPanel(monitor, "Loa", 116, 18, 120);
    ProofCaption(monitor, "LoaUnit", unit, 240, 18, 24);

    const std::pair<const char *, const char *> kButtons[] = {
        {"BitBtn1", "Calculation "}, {"BitBtn2", "Transmit"}, {"BitBtn3", "Receive"}, {"BitBtn4", "Open"},
        {"BitBtn5", "Save"},         {"BitBtn6", "Clear"},    {"BitBtn7", "Close"}};
    // The loop index is also the tag given to BitBtnClick, so kButtons must stay in the order of
    // the button constants, with Close last.
    for (int i = 0; i <= BtnClose; ++i) {
        Button_[i] = ProofButton(this, kButtons[i].first, QLatin1String(kButtons[i].second), 8 + i * 88, 376, 84);
        connect(Button_[i], &QPushButton::clicked, this, [this, i] { BitBtnClick(i); });
    }
    Timer_ = new QTimer(this);
    Timer_->setObjectName(QStringLiteral("Timer"));
    Timer_->setInterval(1000);
    // Single shot, because the next poll is armed only after the previous one has answered; a slow
    // unit therefore never gets polls piled up.
    Timer_->setSingleShot(true);
    connect(Timer_, &QTimer::timeout, this, &TCQuad::TimerTimer);
    // clicked passes the new checked state, which arrives as down.
    connect(Monitor_, &QPushButton::clicked, this, &TCQuad::SpeedButtonClick);
    MarkUnitChanging(Button_[BtnTransmit]);
}

// The list starts at "01", so index 0 is unit 1.
int TCQuad::Unit() const { return Sp_->currentIndex() + 1; }

// A cell without an item reads as empty text.
QString TCQuad::Cell(int row, int column) const
{
    const QTableWidgetItem *item = StringGrid_->item(row, column);
    return item ? item->text() : QString();
}

void TCQuad::SetCell(int row, int column, const QString &text)
{
    if (QTableWidgetItem *item = StringGrid_->item(row, column))
        item->setText(text);
}

// Takes the text as it stands, without parsing or checking; numbers are left to the functions that
// receive the sheet.
TFitSheet TCQuad::Sheet() const
{
    TFitSheet s;
    s.Adm = Adm_->text();
    s.Trq = Trq_->text();
    s.Ove = Ove_->text();
    s.Coe = Coe_->text();
    for (int r = 0; r < kFitRows; ++r)
        for (int c = 0; c < kFitColumns; ++c)
            s.Cell[r][c] = Cell(r, c);
    s.CoeA = CoeA_->text();
    s.CoeB = CoeB_->text();
    s.CoeC = CoeC_->text();
    return s;
}

// Overwrites every field, the typed ones included, so callers start from Sheet() and change only
// what they mean to.
void TCQuad::SetSheet(const TFitSheet &s)
{
    Adm_->setText(s.Adm);
    Trq_->setText(s.Trq);
    Ove_->setText(s.Ove);
    Coe_->setText(s.Coe);
    for (int r = 0; r < kFitRows; ++r)
        for (int c = 0; c < kFitColumns; ++c)
            SetCell(r, c, s.Cell[r][c]);
    CoeA_->setText(s.CoeA);
    CoeB_->setText(s.CoeB);
    CoeC_->setText(s.CoeC);
}

void TCQuad::ErrorBox(const QString &text)
{
    MessageBoxSeam::Current().Show(windowTitle(), text, MessageBoxFlags::Ok | MessageBoxFlags::IconError);
}

void TCQuad::Calculate()
{
    // The fit works on a copy. Without a maximum load the copy is dropped and the screen stays as
    // it was.
    TFitSheet s = Sheet();
    const TFitOutcome r = CalculateFit(s, CheckBox_C_Use_->isChecked());
    if (r == FIT_NO_MAX_LOAD) {
        ErrorBox(QStringLiteral("Tool MAX load is 0: the loads cannot be turned into A/D counts."));
        return;
    }
    SetSheet(s);
}

bool TCQuad::ReadCoefficientFile(const QString &path)
{
    // Starting from the current sheet means that values a short file does not supply keep what is
    // on screen.
    TFitSheet s = Sheet();
    int missing = 0;
    QString why;
    // The leading :: is needed because the member of the same name hides the free function.
    const TFitFileOutcome r = ::ReadCoefficientFile(path, s, &missing, &why);
    // Nothing is written back in this case, and the message appears only if a reason was given.
    if (r == FIT_FILE_NOT_OURS) {
        if (!why.isEmpty())
            ErrorBox(why);
        return false;
    }
    SetSheet(s);        // what was read until a missing line stays
    if (r == FIT_FILE_SHORT) {
        ErrorBox(QStringLiteral("%1: line %2 is missing.").arg(path).arg(missing));
        return false;
    }
    return true;
}

bool TCQuad::WriteCoefficientFile(const QString &path) { return ::WriteCoefficientFile(path, Sheet()); }

void TCQuad::ReadWriteSettings(int direction)
{
    TIniFile ini(FormsIni::Path());
    // Gives fixed two-decimal text: a stored 12.5 shows as "12.50" and a missing key as "0.00".
    auto number = [&](const QString &key) {
        return QString::number(ini.ReadFloat(kSection, key, 0.0), 'f', 2);
    };
    if (direction == 0) {
        // The limits 0 and 31 match the 32 entries filled in by Build.
        Sp_->setCurrentIndex(ini.ReadIntegerIn(kSection, QStringLiteral("SpindleIndex"), 1, 0, 31));
        for (int n = 1; n <= kFitRows; ++n) {
            SetCell(n - 1, 0, number(QStringLiteral("Measure%1").arg(n)));
            SetCell(n - 1, 1, number(QStringLiteral("LC%1").arg(n)));
        }
        // A/D MAX is a whole count, so it bypasses number(), which would show the default as
        // "2047.00".
        Adm_->setText(QString::number(ini.ReadInteger(kSection, QStringLiteral("ADMax"), 2047)));
        Trq_->setText(number(QStringLiteral("ToolMAXLoad")));
        Ove_->setText(number(QStringLiteral("Override")));
        Coe_->setText(number(QStringLiteral("TransferConstant")));
    } else {
        ini.WriteInteger(kSection, QStringLiteral("SpindleIndex"), Sp_->currentIndex());
        for (int n = 1; n <= kFitRows; ++n) {
            // Cells are stored as typed; the two-decimal form is applied on the next load. Keys
            // count from 1 while rows count from 0, so row 0 is Measure1 and LC1.
            ini.WriteString(kSection, QStringLiteral("Measure%1").arg(n), Cell(n - 1, 0));
            ini.WriteString(kSection, QStringLiteral("LC%1").arg(n), Cell(n - 1, 1));
        }
        ini.WriteString(kSection, QStringLiteral("ADMax"), Adm_->text());
        ini.WriteString(kSection, QStringLiteral("ToolMAXLoad"), Trq_->text());
        ini.WriteString(kSection, QStringLiteral("Override"), Ove_->text());
        ini.WriteString(kSection, QStringLiteral("TransferConstant"), Coe_->text());
    }
}

void TCQuad::FormShow() { ReadWriteSettings(0); }

// A running transfer does not hold up closing; the completion handlers test their QPointer before
// they touch the window.
bool TCQuad::FormCloseQuery()
{
    Timer_->stop();
    ReadWriteSettings(1);
    return true;
}

void TCQuad::BitBtnClick(int tag)
{
    // A monitor poll occupies job_ as well, so a click on Transmit or Receive during a poll is
    // ignored. The other buttons work on the screen or on files and stay usable.
    if (job_ && (tag == BtnTransmit || tag == BtnReceive))
        return;
    switch (tag) {
    case BtnCalculate: Calculate(); break;
    case BtnTransmit: Transmit(); break;
    case BtnReceive: Receive(); break;
    case BtnOpen: {
        const QString path = ProofreadSeams::OpenDialog()(this, ProgramFolder::Path(), kFilter, QStringLiteral("csv"));
        // An empty path means no file was chosen.
        if (!path.isEmpty())
            ReadCoefficientFile(path);
        break;
    }
    case BtnSave: {
        const QString path = ProofreadSeams::SaveDialog()(this, ProgramFolder::Path(), kFilter, QStringLiteral("csv"));
        if (!path.isEmpty())
            WriteCoefficientFile(path);
        break;
    }
    // Empties the whole grid, typed columns included, and the coefficients; the tool setting
    // values stay.
    case BtnClear:
        for (int r = 0; r < kFitRows; ++r)
            for (int c = 0; c < kFitColumns; ++c)
                SetCell(r, c, QString());
        CoeA_->clear();
        CoeB_->clear();
        CoeC_->clear();
        break;
    default: close(); break;
    }
}

void TCQuad::Transmit()
{
    if (!Msge || Msge->Question(2, false) != MessageBoxResult::Yes)
        return;
    const int unit = Unit();
    // Copied here so that the job body needs no widget; what is sent is the text at the moment of
    // confirmation.
    const QString a = CoeA_->text(), b = CoeB_->text(), c = CoeC_->text();
    // Filled in by the job and read by the completion handler. Both lambdas hold the pointer, so
    // the byte outlives this function.
    auto bad = std::make_shared<char>(0);
    TTransferJob *job = StartTransferJob(this, nullptr, [unit, a, b, c, bad](TTransferContext &cx) {
        return int(SendCoefficients(cx.Comms(), unit, a, b, c, bad.get()));
    });
    if (!job) {
        Msge->Warning(6);
        return;
    }
    job_ = job;
    QPointer<TCQuad> self(this);
    connect(job, &TWorkerJob::Finished, this, [self, bad](int code) {
        if (!self)
            return;
        self->job_ = nullptr;
        // On refusal the letter names the field: 'b' becomes "CoeB", the object name of that edit.
        if (code == COEF_SENT)
            Msge->Information(8);
        else if (code == COEF_REFUSED)
            FieldErrorBox(self->windowTitle(), QStringLiteral("Coe%1").arg(QChar(*bad).toUpper()));
        else
            Msge->Warning(6);
    });
}

void TCQuad::Receive()
{
    const int unit = Unit();
    // The record must survive until the handler has read it, whichever lambda is released first,
    // hence the shared pointer.
    auto tool = std::make_shared<STTOOLDATA>();
    TTransferJob *job = StartTransferJob(this, nullptr, [unit, tool](TTransferContext &cx) {
        return cx.Comms().TransferToolParameters(unit, 1, 0, tool.get());
    });
    if (!job) {
        if (Msge)
            Msge->Warning(6);
        return;
    }
    job_ = job;
    QPointer<TCQuad> self(this);
    connect(job, &TWorkerJob::Finished, this, [self, tool](int code) {
        if (!self)
            return;
        self->job_ = nullptr;
        // A failed read leaves all fields and tool_ as they were.
        if (code != 0) {
            if (Msge)
                Msge->Warning(6);
            return;
        }
        // The whole record is kept, but only the maximum load, override and transfer constant are
        // shown; A/D MAX and the coefficients on screen are not touched.
        self->tool_ = *tool;
        QString trq, ove, coe;
        ReceivedFitValues(*tool, LoadFormat(), &trq, &ove, &coe);
        self->Trq_->setText(trq);
        self->Ove_->setText(ove);
        self->Coe_->setText(coe);
    });
}

// The old reading is wiped at once in both directions. After switching on, the first poll starts
// when the one-second timer runs out.
void TCQuad::SpeedButtonClick(bool down)
{
    Loa_->clear();
    if (down)
        Timer_->start();
    else
        Timer_->stop();
}

void TCQuad::TimerTimer()
{
    Timer_->stop();
    if (!Monitor_->isChecked())
        return;
    // Another transfer is under way, so this poll is skipped and tried again a second later.
    if (job_) {
        Timer_->start();
        return;
    }
    // Read anew for each poll, so a changed spindle selection takes effect with the next one.
    const int unit = Unit();
    auto m = std::make_shared<STADMONITOR>();
    QPointer<TCQuad> self(this);
    // ReadAdMonitor answers true on success, which is turned into 0 to match the job convention
    // that 0 means success.
    job_ = StartQuietJob(this, [unit, m](TTransferContext &cx) { return cx.Comms().ReadAdMonitor(unit, m.get()) ? 0 : 1; },
                         [self, m](int code) {
                             if (!self)
                                 return;
                             // Must be cleared before the timer is armed again, or later polls
                             // would find a job still set and only keep waiting.
                             self->job_ = nullptr;
                             self->Loa_->setText(code == 0 ? FormatDisplayValue(LoadFormat(), double(m->Load))
                                                           : QStringLiteral("Error"));
                             // The button may have been released while the read was running; then
                             // the chain of polls ends here.
                             if (self->Monitor_->isChecked())
                                 self->Timer_->start();
                         });
    // A job that could not start shows the error but keeps the monitor on, so polling resumes by
    // itself once a job can start.
    if (!job_) {
        Loa_->setText(QStringLiteral("Error"));
        Timer_->start();
    }
}
