/*
 * Edits one tool record and moves it between the window, tool files, the tool table, the printer
 * and units. The record is tool_; SyncScreen shows it with direction 0 and lays the screen's
 * entries over it with direction 1, which saving, sending, printing and checking do first. Unit
 * transfers run as jobs: a method starts one, keeps it in job_, and the Finished handler clears
 * job_ and reports the result. BitBtnClick is the entry for the buttons and refuses new work while
 * job_ is set.
 */
#include "VMKMasterCTool.h"

#include "CommaText.h"
#include "DateText.h"
#include "DisplayFormat.h"
#include "FormsIni.h"
#include "IniFile.h"
#include "Language.h"
#include "Msge.h"
#include "OperationAuthorityUi.h"
#include "Print.h"
#include "ProgramFolder.h"
#include "SystemData.h"
#include "ToolFields.h"
#include "ToolFile.h"
#include "ToolPrint.h"
#include "ToolTable.h"
#include "ToolTransfer.h"
#include "TransferJobWatch.h"
#include "VMKMasterAKeyN.h"
#include "VMKMasterASele.h"
#include "VMKMasterAWait.h"
#include "VMKMasterCCollationList.h"
#include "VMKMasterCToolM.h"
#include "VMKMasterMain.h"
#include "WinComms.h"

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include <atomic>
#include <cstring>
#include <memory>

QPointer<TCTool> CTool;

namespace {
const QString kSection = QStringLiteral("CTool");
constexpr int kBackupTag = 1000;

// Used when no origin file can be read. The sensor-less codes 3, 13 and 23 end in 3, and Transmit
// relies on that last digit to tell them from 0 and 2.
const TOriginMode kDesignOrigins[] = {
    {QStringLiteral("Old"), 0},
    {QStringLiteral("Contact"), 2},
    {QStringLiteral("SENSOR-LESS 0 rotation"), 3},
    {QStringLiteral("SENSOR-LESS 1 rotation"), 13},
    {QStringLiteral("SENSOR-LESS 2 rotation"), 23},
};

// A number as the window shows it or the keypad typed it (the user's decimal separator) as a
// number text of the file's form.
QString NumberText(const QString &shown)
{
    QString t = shown.trimmed();
    // With a comma as the separator, "12,5" becomes "12.5"; a point or an unset separator leaves
    // the text as typed.
    if (SystemData && SystemData->DecimalSeparator_ != QLatin1Char('.') && !SystemData->DecimalSeparator_.isNull())
        t.replace(SystemData->DecimalSeparator_, QLatin1Char('.'));
    return t;
}

QString Shown(const QString &format, double value)
{
    const QChar separator = SystemData && !SystemData->DecimalSeparator_.isNull() ? SystemData->DecimalSeparator_
                                                                                : QLatin1Char('.');
    return FormatDisplayValue(format, value, separator);
}

QString LoadFormat() { return SystemData ? SystemData->LoadFormat_ : QString::fromLatin1(kDefaultDisplayFormat); }
QString StrokeFormat() { return SystemData ? SystemData->StrokeFormat_ : QString::fromLatin1(kDefaultDisplayFormat); }

// Messages of this window's own wording (no number in the message file).
void OwnWarning(const QString &text)
{
    MessageBoxSeam::Current().Show(QStringLiteral("Tool"), text,
                                   MessageBoxFlags::Ok | MessageBoxFlags::IconExclamation);
}

// The batch's wait dialog: its Cancel stops after the unit in progress, which is always finished
// (a close of the window cancels the job itself).
class TBatchWait : public TAWait {
public:
    // The stop flag is shared by this dialog, its cancel handler and the job's function, so it
    // stays valid whichever of them goes first.
    TBatchWait(QWidget *owner, std::shared_ptr<std::atomic<bool>> stop)
        : TAWait(WaitMask::Message | WaitMask::MainBar | WaitMask::Cancel, owner), stop_(std::move(stop))
    {
    }
    // The handler passed in is not used. Cancel raises the flag instead, and TStopProgress reports
    // it through Cancelled(), so the job itself is not cancelled from here.
    void SetCancelHandler(std::function<void()>) override
    {
        TAWait::SetCancelHandler([stop = stop_] { stop->store(true); });
    }

private:
    std::shared_ptr<std::atomic<bool>> stop_;
};

// The job's progress, cancelled also by the wait dialog's stop flag.
class TStopProgress : public IProgress {
public:
    // Keeps references only, so it must not outlive the job's context or the flag; TransmitMany
    // builds it inside the job's function, where both are alive.
    TStopProgress(IProgress &inner, const std::atomic<bool> &stop) : inner_(inner), stop_(stop) {}
    void StartProgress(int maximum) override { inner_.StartProgress(maximum); }
    void StepProgress() override { inner_.StepProgress(); }
    void StartSubProgress(int maximum) override { inner_.StartSubProgress(maximum); }
    void StepSubProgress() override { inner_.StepSubProgress(); }
    void SetMessage(const QString &text) override { inner_.SetMessage(text); }
    bool Cancelled() override { return stop_.load() || inner_.Cancelled(); }

private:
    IProgress &inner_;
    const std::atomic<bool> &stop_;
};

QLabel *Panel(QWidget *parent, const char *name, int x, int y, int w)
{
    auto *p = MakeControl<QLabel>(parent, name, "TPanel");
    p->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    p->setGeometry(x, y, w, 22);
    p->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    p->setIndent(4);
    return p;
}

QLabel *Caption(QWidget *parent, const char *name, const QString &text, int x, int y, int w = 110)
{
    auto *l = MakeControl<QLabel>(parent, name, "TLabel", text);
    l->setGeometry(x, y, w, 22);
    return l;
}

// Read-only, because values come from the keypad in EditClick and not from typing. The tag selects
// the range in KeyRange.
QLineEdit *Edit(QWidget *parent, const char *name, int tag, int x, int y, int w = 80)
{
    auto *e = MakeControl<QLineEdit>(parent, name, "TEdit");
    e->setReadOnly(true);
    e->setProperty("Tag", tag);
    e->setAlignment(Qt::AlignRight);
    e->setGeometry(x, y, w, 22);
    return e;
}

}

namespace ToolWindowSeams {
// Returns a reference to a function-local static, as the other functions here do, so a caller can
// assign a replacement that later calls then use. The default opens the real keypad.
Keypad &KeypadDialog()
{
    static Keypad k = [](QWidget *owner, const STKEYRANGE &range, const QString &text) {
        return TAKeyN::Ask(owner, range, text);
    };
    return k;
}
FileDialog &OpenDialog()
{
    static FileDialog d = [](QWidget *owner, const QString &start) {
        return QFileDialog::getOpenFileName(owner, QStringLiteral("Open"), start, QStringLiteral("Tool file (*.dtl)"));
    };
    return d;
}
FileDialog &SaveDialog()
{
    static FileDialog d = [](QWidget *owner, const QString &start) {
        // Built as an object because the static getSaveFileName takes no default suffix: "press1"
        // typed here comes back as "press1.dtl". A cancelled dialog gives an empty string, which
        // the caller takes as no choice.
        QFileDialog dialog(owner, QStringLiteral("Save"), start, QStringLiteral("Tool file (*.dtl)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("dtl"));
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                      : QString();
    };
    return d;
}
UnitPicker &PickUnits()
{
    static UnitPicker p = [](QWidget *owner, int32_t (&flags)[32]) {
        // The picker writes the flags on its OK only; a close of the window meanwhile ends it.
        ASele = TASele::CreateMulti(flags, owner, true, 32, 1, 32);
        const QPointer<TASele> picker = ASele;
        IVmkForm *form = IVmkForm::Of(owner);
        // BeginWork gets the means to end the picker and returns a number that EndWork takes back,
        // so the pair has to frame exec(). An owner that is not a form registers nothing and
        // leaves 0.
        const int work = form ? form->BeginWork([picker] {
            if (picker)
                picker->reject();
        })
                              : 0;
        const bool ok = picker->exec() == QDialog::Accepted;
        if (form)
            form->EndWork(work);
        return ok;
    };
    return p;
}
Proofread &ProofreadFactory()
{
    // Starts empty, so TCTool::Proofread opens no window until a factory is assigned.
    static Proofread f;
    return f;
}
}

// Takes one mode per line as comma text, such as Contact,2 for text and code. An unreadable or
// empty file gives the built-in list. A file with lines replaces that list entirely; lines with
// fewer than two fields are skipped, so a file of nothing else gives an empty list.
QVector<TOriginMode> ReadOriginModes(const QString &path)
{
    QVector<TOriginMode> modes(std::begin(kDesignOrigins), std::end(kDesignOrigins));
    QStringList lines;
    if (!LoadToolTextLines(path, lines) || lines.isEmpty())
        return modes;
    modes.clear();
    for (const QString &line : lines) {
        const QStringList fields = CommaTextSplit(line);
        if (fields.size() < 2)
            continue;
        int64_t code = 0;
        ToolTextInteger(fields[1], &code);
        modes.push_back({fields[0], int(code)});
    }
    return modes;
}

// The newest window takes over CTool, backup views included, since they use this constructor too.
// Build comes before FormCreated so that the controls exist by then.
TCTool::TCTool(QWidget *owner) : TVmkForm(owner, QStringLiteral("CTool"))
{
    CTool = this;
    Build();
    FormCreated();
}

// Setting the record before the window is shown is enough, since FormShow puts tool_ on the
// screen. The tag is passed on to the proofread factory.
TCTool *TCTool::CreateBackupView(const STTOOLDATA &tool, QWidget *owner)
{
    auto *w = new TCTool(owner);
    w->tool_ = tool;
    w->tag_ = kBackupTag;
    w->setWindowTitle(w->windowTitle() + QStringLiteral(" (Backup view)"));
    return w;
}

TCTool::~TCTool()
{
    // A later window may have taken over the pointer, and an older one that closes must then leave
    // it alone.
    if (CTool == this)
        CTool = nullptr;
}

void TCTool::Build()
{
    setWindowTitle(QStringLiteral("Tool"));
    setAttribute(Qt::WA_DeleteOnClose);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    setFont(f);
    // Fixed size, minimise and close only.
    setWindowFlags((windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(596, 278);

    Caption(this, "Label2", QStringLiteral("SP No."), 12, 10, 60);
    Sp_ = MakeControl<QComboBox>(this, "Sp", "TComboBox");
    Sp_->setGeometry(80, 10, 90, 22);
    Sp_->addItem(QStringLiteral("Select"));
    // Index and unit number match because "Select" takes index 0: unit 5 sits at index 5 and shows
    // as 05. The index saved in the ini file depends on this too.
    for (int u = 1; u <= 32; ++u)
        Sp_->addItem(QStringLiteral("%1").arg(u, 2, 10, QLatin1Char('0')), u);
    // The activated signal comes from a user's choice and not from setCurrentIndex, so restoring
    // the saved unit does not run SpChange. The origin box uses it for the same reason: showing a
    // record must not bring up GmoChange's message.
    connect(Sp_, qOverload<int>(&QComboBox::activated), this, [this](int) { SpChange(); });

    Caption(this, "Label3", QStringLiteral("Tool type"), 12, 42);
    Tty_ = Panel(this, "Tty", 130, 42, 160);
    BitBtn10_ = MakeControl<QPushButton>(this, "BitBtn10", "TBitBtn", QStringLiteral("..."));
    BitBtn10_->setGeometry(294, 42, 26, 22);
    Caption(this, "Label4", QStringLiteral("Motor type"), 12, 70);
    Mty_ = Panel(this, "Mty", 130, 70, 160);
    BitBtn7_ = MakeControl<QPushButton>(this, "BitBtn7", "TBitBtn", QStringLiteral("..."));
    BitBtn7_->setGeometry(294, 70, 26, 22);
    Caption(this, "Label5", QStringLiteral("Tool MAX load"), 12, 98);
    Trq_ = Panel(this, "Trq", 130, 98, 100);
    Trq_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label1_ = Caption(this, "Label1", SystemData ? SystemData->LoadUnit(1) : QStringLiteral("kN"), 236, 98, 50);
    Caption(this, "Label6", QStringLiteral("Maximum stroke"), 12, 126);
    Str_ = Edit(this, "Str", 0, 130, 126, 100);
    Caption(this, "Label7", QStringLiteral("mm"), 236, 126, 40);
    Caption(this, "Label8", QStringLiteral("Origin mode:"), 12, 154);
    Gmo_ = MakeControl<QComboBox>(this, "Gmo", "TComboBox");
    Gmo_->setGeometry(130, 154, 190, 22);
    connect(Gmo_, qOverload<int>(&QComboBox::activated), this, [this](int) { GmoChange(); });
    Caption(this, "Label9", QStringLiteral("Offset gear"), 12, 182);
    Off_ = MakeControl<QComboBox>(this, "Off", "TComboBox");
    Off_->setGeometry(130, 182, 190, 22);
    // The order is the stored value, as SyncScreen writes the index into Offset_gear:
    // "-Load/+Encoder" is 2.
    Off_->addItems({QStringLiteral("+Load/+Encoder"), QStringLiteral("+Load/-Encoder"), QStringLiteral("-Load/+Encoder"),
                    QStringLiteral("-Load/-Encoder")});
    Off_->setEnabled(false);

    Caption(this, "Label10", QStringLiteral("ACC-"), 340, 42, 60);
    Acm_ = Edit(this, "Acm", 1, 400, 42);
    Caption(this, "Label11", QStringLiteral("ms"), 486, 42, 30);
    Caption(this, "Label12", QStringLiteral("ACC+"), 340, 70, 60);
    Acp_ = Edit(this, "Acp", 2, 400, 70);
    Caption(this, "Label13", QStringLiteral("ms"), 486, 70, 30);
    LccLabel_ = Caption(this, "Label14", QStringLiteral("Quadratic function"), 340, 98, 120);
    Lcc_ = MakeControl<QComboBox>(this, "Lcc", "TComboBox");
    Lcc_->setGeometry(466, 98, 70, 22);
    Lcc_->addItems({QStringLiteral("No"), QStringLiteral("Yes")});
    TitLabel_ = Caption(this, "Label15", QStringLiteral("Thermal"), 340, 126, 60);
    Tit_ = Edit(this, "Tit", 3, 400, 126);
    Caption(this, "Label16", QStringLiteral("Gear rate"), 340, 154, 60)->hide();
    Ger_ = Panel(this, "Ger", 400, 154, 80);
    Ger_->hide();
    Caption(this, "Label17", QStringLiteral("Lead"), 340, 182, 60)->hide();
    Lea_ = Panel(this, "Lea", 400, 182, 80);
    Lea_->hide();
    for (QLineEdit *e : {Str_, Acm_, Acp_, Tit_})
        e->installEventFilter(this);

    const struct {
        const char *name;
        const char *caption;
        int tag;
        QPushButton **button;
    } kButtons[] = {
        {"BitBtn8", "Proofread", 8, &BitBtn8_}, {"BitBtn1", "Open", 0, &BitBtn1_},  {"BitBtn2", "Save", 1, &BitBtn2_},
        {"BitBtn3", "Transmit", 2, &BitBtn3_},  {"BitBtn4", "Receive", 3, &BitBtn4_}, {"BitBtn5", "Print", 4, &BitBtn5_},
        {"BitBtn6", "Check", 5, &BitBtn6_},     {"BitBtn9", "Close", 6, &BitBtn9_},
    };
    // Eight buttons 70 wide at a step of 73 begin at 8, so the last one spans 519 to 589 in a
    // window 596 wide; a ninth would not fit.
    int x = 8;
    for (const auto &b : kButtons) {
        *b.button = MakeControl<QPushButton>(this, b.name, "TBitBtn", QString::fromLatin1(b.caption));
        (*b.button)->setGeometry(x, 238, 70, 30);
        x += 73;
    }
    BitBtn10_->setProperty("Tag", 9);
    BitBtn7_->setProperty("Tag", 7);
    for (const auto &b : kButtons)
        (*b.button)->setProperty("Tag", b.tag);
    // Has to run after the tags are set, because each connection captures its tag by value;
    // changing the property later would not change what a click does.
    for (QPushButton *b : {BitBtn1_, BitBtn2_, BitBtn3_, BitBtn4_, BitBtn5_, BitBtn6_, BitBtn7_, BitBtn8_, BitBtn9_, BitBtn10_}) {
        b->setAutoDefault(false);
        const int tag = b->property("Tag").toInt();
        connect(b, &QPushButton::clicked, this, [this, tag] { BitBtnClick(tag); });
    }
    // Transmit writes the record into units; Proofread opens windows that write calibration.
    MarkUnitChanging(BitBtn3_);
    MarkUnitChanging(BitBtn8_);
}

void TCTool::ReadWriteSettings(int direction)
{
    TIniFile ini(FormsIni::Path());
    if (direction == 0) {
        const int index = ini.ReadIntegerIn(kSection, QStringLiteral("SpindleIndex"), 1, 0, 32);
        Sp_->setCurrentIndex(index);
        BitBtn7_->setVisible(ini.ReadBool(kSection, QStringLiteral("ParameterButtonVisible"), false));
        Gmo_->setEnabled(ini.ReadBool(kSection, QStringLiteral("OriginReturnModeEnabled"), false));
        const bool debug = ini.ReadBool(QStringLiteral("Main"), QStringLiteral("MainMenu_Debug"), false);
        for (QWidget *w : {static_cast<QWidget *>(Lcc_), static_cast<QWidget *>(LccLabel_), static_cast<QWidget *>(Tit_),
                           static_cast<QWidget *>(TitLabel_)})
            w->setVisible(debug);
        // Needed here as well as in SpChange, which does not run when the index is set by code.
        BitBtn4_->setEnabled(SelectedUnit() > 0);
    } else if (direction == 1) {
        // Index 0 is not stored, so the next window starts with the last single unit that was
        // saved.
        if (Sp_->currentIndex() > 0)
            ini.WriteInteger(kSection, QStringLiteral("SpindleIndex"), Sp_->currentIndex());
    }
}

// The order matters: SyncScreen looks up the record's origin code among the items of the box, so
// the list must be filled first or no mode would be selected.
void TCTool::FormShow()
{
    ReadWriteSettings(0);
    FillOriginModes();
    SyncScreen(tool_, 0);
}

bool TCTool::FormCloseQuery()
{
    ReadWriteSettings(1);
    return true;
}

void TCTool::FillOriginModes()
{
    origins_ = ReadOriginModes(ProgramFolder::File(QStringLiteral("OriginMethod.dls")));
    Gmo_->clear();
    for (const TOriginMode &m : origins_)
        Gmo_->addItem(m.text, m.code);
}

int TCTool::SelectedUnit() const
{
    return TSystemData::SelectedUnit(Sp_);
}

void TCTool::ShowRecord()
{
    SyncScreen(tool_, 0);
}

// Direction 0 shows the given record; any other value reads the screen into it. Reading starts
// from tool_ and not from the argument, so fields without a control carry over even when the
// caller passes an uninitialised record, as Check and the print button do.
void TCTool::SyncScreen(STTOOLDATA &tool, int direction)
{
    if (direction == 0) {
        Tty_->setText(ToolName(tool.Tool_type_name));
        Mty_->setText(ToolName(tool.Motor_type_name));
        Trq_->setText(Shown(LoadFormat(), double(tool.TrqInpMax)));
        // findData gives -1 for a code that is not in the list. The box then shows nothing, and
        // OriginSelected holds back the actions that need a mode.
        Gmo_->setCurrentIndex(Gmo_->findData(int(tool.Origin_mode)));
        Ger_->setText(QString::asprintf("%1.3f", double(tool.Gear_rate)));
        // A value above 3 has no item and shows as no selection; reading the screen back then
        // leaves the record's own value in place. LoadCorrectionFlg is treated the same way below.
        Off_->setCurrentIndex(tool.Offset_gear <= 3 ? int(tool.Offset_gear) : -1);
        Str_->setText(Shown(StrokeFormat(), double(tool.Maxmum_stroke)));
        // Lead is held in hundredths of the shown value: 500 appears as 5.
        Lea_->setText(Shown(StrokeFormat(), tool.Lead * 0.01));
        Acm_->setText(QString::number(tool.acc_time));
        Acp_->setText(QString::number(tool.acc_time_pls));
        Tit_->setText(QString::number(tool.E_thrmal_snstv));
        Lcc_->setCurrentIndex(tool.LoadCorrectionFlg == 0 || tool.LoadCorrectionFlg == 1 ? tool.LoadCorrectionFlg : -1);
        LoadStrokeLimit(ToolName(tool.Tool_type_name));
        return;
    }
    STTOOLDATA out = tool_;
    double v = 0;
    // Load and stroke are read back from the shown text, so they have the precision of the display
    // format and not that of the value that was loaded.
    ToolTextFloat(NumberText(Trq_->text()), &v);
    SetToolFieldNumber(out, *FindToolField(QStringLiteral("TrqInpMax")), v);
    ToolTextFloat(NumberText(Str_->text()), &v);
    SetToolFieldNumber(out, *FindToolField(QStringLiteral("Maxmum_stroke")), v);
    if (Gmo_->currentIndex() >= 0)
        out.Origin_mode = uint16_t(Gmo_->currentData().toInt());
    if (Off_->currentIndex() >= 0)
        out.Offset_gear = uint16_t(Off_->currentIndex());
    int64_t n = 0;
    ToolTextInteger(Acm_->text(), &n);
    out.acc_time = uint16_t(n);
    ToolTextInteger(Acp_->text(), &n);
    out.acc_time_pls = uint16_t(n);
    ToolTextInteger(Tit_->text(), &n);
    out.E_thrmal_snstv = uint16_t(n);
    if (Lcc_->currentIndex() >= 0)
        out.LoadCorrectionFlg = int16_t(Lcc_->currentIndex());
    tool = out;
}

// The table's maximum stroke becomes the keypad's upper bound in KeyRange. SyncScreen calls this
// whenever it shows a record, because the limit belongs to the tool type. If the table cannot be
// loaded, the earlier limit stays.
void TCTool::LoadStrokeLimit(const QString &toolTypeName)
{
    STTOOLDATA table;
    if (LoadToolTable(toolTypeName, table))
        strokeLimit_ = double(table.Maxmum_stroke);
}

QString TCTool::MissingItem() const
{
    // A negative result means nothing is missing. Otherwise it indexes the two arrays below, which
    // must keep the order of these arguments: 2 is the offset gear and leads to Label9.
    const int missing = MissingTransmitItem(Tty_->text(), Mty_->text(), Off_->currentIndex(), Acm_->text(),
                                            Acp_->text());
    if (missing < 0)
        return QString();
    // Named by its label, as the language file has it.
    static const char *const kLabels[5] = {"Label3", "Label4", "Label9", "Label10", "Label12"};
    static const char *const kDesign[5] = {"Tool type", "Motor type", "Offset gear", "ACC-", "ACC+"};
    const auto *label = findChild<QLabel *>(QLatin1String(kLabels[missing]));
    return label && !label->text().isEmpty() ? label->text() : QLatin1String(kDesign[missing]);
}

STKEYRANGE TCTool::KeyRange(int tag) const
{
    // The zeroed start matters: strncpy copies at most one byte less than each array holds, so the
    // last byte stays zero and ends the text.
    STKEYRANGE r{};
    const auto set = [&r](double min, double max, int decimals, const char *title, const char *unit) {
        r.Min = min;
        r.Max = max;
        r.decimals = decimals;
        std::strncpy(r.title, title, sizeof r.title - 1);
        std::strncpy(r.unit, unit, sizeof r.unit - 1);
    };
    switch (tag) {
    case 0: set(0, strokeLimit_, 2, "Maximum stroke", "mm"); break;
    case 1: set(200, 3000, 0, "ACC-", "ms"); break;
    case 2: set(100, 3000, 0, "ACC+", "ms"); break;
    default: set(20, 200, 0, "Electronic thermal", ""); break;
    }
    return r;
}

// Opens the keypad on a mouse click or Enter in one of the four edits. Both events end here with
// true, so neither the edit nor the form handles them further; everything else goes to the base
// class.
bool TCTool::eventFilter(QObject *watched, QEvent *event)
{
    auto *edit = qobject_cast<QLineEdit *>(watched);
    if (edit && (edit == Str_ || edit == Acm_ || edit == Acp_ || edit == Tit_)) {
        if (event->type() == QEvent::MouseButtonRelease) {
            EditClick(edit);
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                EditClick(edit);
                return true;
            }
        }
    }
    return TVmkForm::eventFilter(watched, event);
}

// An empty answer keeps the old text. A new one stays on the screen alone until SyncScreen reads
// it into a record.
void TCTool::EditClick(QLineEdit *edit)
{
    const QString answer = ToolWindowSeams::KeypadDialog()(this, KeyRange(edit->property("Tag").toInt()), edit->text());
    if (!answer.isEmpty())
        edit->setText(answer);
}

// Receive needs a single unit, so its button follows the selection. Choosing "Select" opens the
// unit picker, whose flags TransmitMany uses later. The picker's return value can be ignored, as
// it writes the flags on OK only.
void TCTool::SpChange()
{
    const int unit = SelectedUnit();
    BitBtn4_->setEnabled(unit > 0);
    if (Sp_->currentIndex() == 0 && ToolWindowSeams::PickUnits())
        ToolWindowSeams::PickUnits()(this, flags_);
}

void TCTool::GmoChange()
{
    if (Msge)
        Msge->Information(160);
}

// Guards the actions that read the screen. With nothing selected SyncScreen keeps the record's old
// code, so a mode the user cannot see would otherwise be saved, printed or sent.
bool TCTool::OriginSelected()
{
    if (Gmo_->currentIndex() >= 0)
        return true;
    OwnWarning(QStringLiteral("No origin mode is selected.\nChoose one of the list first."));
    return false;
}

void TCTool::WarnBadKeys(const QStringList &keys)
{
    if (keys.isEmpty())
        return;
    OwnWarning(QStringLiteral("These values do not fit the unit's form and were read as 0:\n%1")
                   .arg(keys.join(QStringLiteral(", "))));
}

// Marks the window as busy: BitBtnClick refuses everything but Close until the Finished handler
// sets job_ back to null.
void TCTool::Finish(TTransferJob *job)
{
    job_ = job;
}

void TCTool::BitBtnClick(int tag)
{
    if (job_ && tag != 6)
        return;     // one transfer at a time; Close cancels it (the form base waits for its end)
    const int unit = SelectedUnit();
    switch (tag) {
    case 0: {
        const QString path = ToolWindowSeams::OpenDialog()(this, ProgramFolder::File(QStringLiteral("Tool")));
        if (path.isEmpty())
            return;
        // A file that is not a tool file would fill the window with zeros ready to transmit.
        const QString problem = ToolFileProblem(path);
        if (!problem.isEmpty()) {
            OwnWarning(QStringLiteral("%1: %2").arg(path, problem));
            return;
        }
        // Collects the keys that could not be read; they are reported after ShowRecord, when the
        // zeros are already visible behind the message.
        QStringList bad;
        ReadToolFile(path, tool_, &bad);
        ShowRecord();
        WarnBadKeys(bad);
        break;
    }
    case 1: {
        if (!OriginSelected())
            return;
        const QString path = ToolWindowSeams::SaveDialog()(this, ProgramFolder::File(QStringLiteral("Tool")));
        if (path.isEmpty())
            return;
        // Comes after the dialog, so a cancelled save leaves tool_ as it was.
        SyncScreen(tool_, 1);
        if (!WriteToolFile(path, tool_) && Msge)
            Msge->Warning(9);
        break;
    }
    case 2: Transmit(); break;
    case 3: Receive(unit); break;
    case 4: {
        if (!OriginSelected())
            return;
        // Printing works on a copy: entries not yet saved appear on paper without changing tool_.
        STTOOLDATA copy;
        SyncScreen(copy, 1);
        PrintTool(copy);
        break;
    }
    case 5: Check(unit); break;
    case 6: close(); break;
    case 7: ShowMotorView(); break;
    case 8: Proofread(unit); break;
    case 9: {
        QStringList bad;
        // Only a result of 0 refreshes the screen from tool_; any other leaves the display as it
        // is.
        if (SelectToolTable(nullptr, &tool_, &bad) == 0) {
            ShowRecord();
            WarnBadKeys(bad);
        }
        break;
    }
    default: break;
    }
}

// Tests for missing items, then for a selected and permitted origin mode, and asks last. The
// screen is read into tool_ only after a Yes, so a refusal leaves the record unchanged. Without
// Msge the question cannot be asked and nothing is sent.
void TCTool::Transmit()
{
    const QString missing = MissingItem();
    if (!missing.isEmpty()) {
        if (Msge)
            Msge->WarningDetail(12, missing);
        return;
    }
    if (!OriginSelected())
        return;
    // A tool that allows only sensor-less origin return is never sent with another mode.
    const int code = Gmo_->currentData().toInt();
    // Bit 0 of target permits the other modes. With it clear, code 13 passes because 13 % 10 is 3,
    // while 2 (Contact) ends in warning 159.
    if ((tool_.target & 1) == 0 && code % 10 != 3) {
        if (Msge)
            Msge->Warning(159);
        return;
    }
    const int unit = SelectedUnit();
    if (!Msge)
        return;
    const int answer = unit > 0 ? Msge->QuestionFormat(91, unit) : Msge->Question(2, false);
    if (answer != MessageBoxResult::Yes)
        return;
    SyncScreen(tool_, 1);
    if (unit > 0)
        TransmitOne(unit);
    else
        TransmitMany();
}

void TCTool::TransmitOne(int unit)
{
    // Shared by the job's function and the Finished handler, so it lives until both are done. The
    // function captures no pointer to the window, and its record is a copy, so later edits do not
    // alter what is sent.
    auto outcome = std::make_shared<TToolSendResult>();
    const STTOOLDATA tool = tool_;
    TTransferJob *job = StartTransferJob(this, nullptr, [outcome, unit, tool](TTransferContext &cx) {
        *outcome = SendToolToUnit(cx.Comms(), unit, tool);
        return outcome->result;
    });
    if (!job)
        return;
    Finish(job);
    QPointer<TCTool> self(this);
    connect(job, &TWorkerJob::Finished, this, [self, outcome, unit](int) {
        if (!self)
            return;
        self->job_ = nullptr;
        if (Msge) {
            // Result 4 counts as sent, with an extra warning that names the unit; TransmitMany
            // does not count it as a failure either. Result 3 has a warning of its own, and the
            // remaining codes share message 6.
            switch (outcome->result) {
            case 0:
                Msge->Information(8);
                if (outcome->changed)
                    Msge->WarningFormat(139, unit);
                break;
            case 3: Msge->Warning(24); break;
            case 4:
                Msge->Information(8);
                Msge->WarningFormat(138, unit);
                break;
            default: Msge->Warning(6); break;
            }
        }
        if (SystemData)
            SystemData->LogOperation(self->windowTitle(), unit, QStringLiteral("WOH_TRANSMIT"));
    });
}

void TCTool::TransmitMany()
{
    struct TOutcome {
        std::vector<TToolSendResult> results;
        bool cancelled = false;
    };
    auto outcome = std::make_shared<TOutcome>();
    const STTOOLDATA tool = tool_;
    int32_t flags[32];
    // The job's function captures this local array by value, which keeps it independent of flags_
    // and of the window.
    std::memcpy(flags, flags_, sizeof flags);
    auto stop = std::make_shared<std::atomic<bool>>(false);
    auto *wait = new TBatchWait(this, stop);
    AWait = wait;
    TTransferJob *job = StartTransferJob(this, wait, [outcome, tool, flags, stop](TTransferContext &cx) {
        int32_t picked[32];
        // Captured arrays are const inside the lambda, so a second copy provides the writable one
        // passed to SendToolToUnits.
        std::memcpy(picked, flags, sizeof picked);
        TStopProgress progress(cx, *stop);
        outcome->results = SendToolToUnits(cx.Comms(), picked, tool, progress);
        outcome->cancelled = progress.Cancelled();
        return 0;
    });
    if (!job) {
        // The wait dialog was created before the job, so it has to be closed here when there is no
        // job to go with it.
        wait->CloseWait();
        return;
    }
    Finish(job);
    QPointer<TCTool> self(this);
    connect(job, &TWorkerJob::Finished, this, [self, outcome](int) {
        if (!self)
            return;
        self->job_ = nullptr;
        int failures = 0;
        for (const TToolSendResult &r : outcome->results) {
            // Failures are just counted and share one closing message, while results of 4 and
            // changed units are named one by one: results 3, 4 and 3 give one message 138 and one
            // message 83.
            if (r.result != 0 && r.result != 4)
                ++failures;
            else if (r.result == 4 && Msge)
                Msge->WarningFormat(138, r.unit);
            else if (r.result == 0 && r.changed && Msge)
                Msge->WarningFormat(139, r.unit);
            // Failed units are logged too, as long as they have an entry in the results.
            if (SystemData)
                SystemData->LogOperation(self->windowTitle(), r.unit, QStringLiteral("WOH_TRANSMIT"));
        }
        if (outcome->cancelled && Msge)
            Msge->Warning(14);
        if (failures > 0 && Msge)
            Msge->Warning(83);
    });
}

void TCTool::Receive(int unit)
{
    if (unit <= 0)
        return;
    // The job fills this separate record. It replaces tool_ only on result 0, so a failed transfer
    // leaves the window as it was.
    auto held = std::make_shared<STTOOLDATA>();
    TTransferJob *job = StartTransferJob(this, nullptr, [held, unit](TTransferContext &cx) {
        return cx.Comms().TransferToolParameters(unit, 1, 0, held.get());
    });
    if (!job)
        return;
    Finish(job);
    QPointer<TCTool> self(this);
    connect(job, &TWorkerJob::Finished, this, [self, held](int result) {
        if (!self)
            return;
        self->job_ = nullptr;
        if (result == 0) {
            self->tool_ = *held;
            self->ShowRecord();
        }
        if (!Msge)
            return;
        if (result == 0)
            Msge->Information(8);
        else
            Msge->Warning(result == 1 ? 7 : 6);
    });
}

// Compares the unit's record with the screen, entries not yet saved included. The screen is read
// after the transfer has ended, into a local copy, so tool_ is not changed by a check.
void TCTool::Check(int unit)
{
    if (unit <= 0) {
        OwnWarning(QStringLiteral("Choose one unit (SP No.) to check against."));
        return;
    }
    auto held = std::make_shared<STTOOLDATA>();
    TTransferJob *job = StartTransferJob(this, nullptr, [held, unit](TTransferContext &cx) {
        return cx.Comms().TransferToolParameters(unit, 1, 0, held.get());
    });
    if (!job)
        return;
    Finish(job);
    QPointer<TCTool> self(this);
    connect(job, &TWorkerJob::Finished, this, [self, held](int result) {
        if (!self)
            return;
        self->job_ = nullptr;
        if (result != 0) {
            if (Msge)
                Msge->Warning(result == 1 ? 7 : 6);
            return;
        }
        if (!self->OriginSelected())
            return;
        STTOOLDATA pc;
        self->SyncScreen(pc, 1);
        TCCollationList::CollateAndShow(self, ProgramFolder::File(QStringLiteral("ToolCheck.dls")), &pc,
                                        self->differences_, held.get(), int(sizeof(STTOOLDATA)));
    });
}

// Asks the unit first whether it is busy and opens the window from the Finished handler, so
// nothing appears before the reply. A reply of 1 ends in warning 145.
void TCTool::Proofread(int unit)
{
    if (Tty_->text().isEmpty()) {
        if (Msge)
            Msge->Warning(26);
        return;
    }
    if (unit <= 0) {
        OwnWarning(QStringLiteral("Choose one unit (SP No.) to proofread."));
        return;
    }
    // Kind and tag are copied at the click, so the window opened later belongs to the record that
    // was current then.
    const int kind = tool_.TDKind;
    const int tag = tag_;
    TTransferJob *job = StartTransferJob(this, nullptr, [unit](TTransferContext &cx) {
        return cx.Comms().IsUnitBusy(unit);
    });
    if (!job)
        return;
    Finish(job);
    QPointer<TCTool> self(this);
    connect(job, &TWorkerJob::Finished, this, [self, unit, kind, tag](int busy) {
        if (!self)
            return;
        self->job_ = nullptr;
        if (busy == 1) {
            if (Msge)
                Msge->Warning(145);
            return;
        }
        const ToolWindowSeams::Proofread &factory = ToolWindowSeams::ProofreadFactory();
        // Without a factory, or with a kind above 6, w stays null and nothing opens. A dialog runs
        // modally through exec(); another widget is simply shown.
        QWidget *w = factory && kind <= 6 ? factory(kind, unit, self, tag) : nullptr;
        if (auto *dialog = qobject_cast<QDialog *>(w))
            dialog->exec();
        else if (w)
            w->show();
    });
}

// Creates the motor view from tool_ when there is none. An open one is brought to the front as it
// is, without being handed the record again. It shows through Main when that exists and on its own
// otherwise.
void TCTool::ShowMotorView()
{
    if (!CToolM)
        TCToolM::CreateForRecord(tool_, this);
    // Clearing both bits brings a minimised or maximised view back to normal size and leaves its
    // other state bits alone.
    CToolM->setWindowState(CToolM->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    if (Main)
        Main->ShowChild(CToolM);
    else
        CToolM->show();
    CToolM->raise();
}

void TCTool::PrintTool(const STTOOLDATA &tool)
{
    TPrint print(this);
    TToolPrintTexts texts;
    texts.dateText = SystemData ? SystemData->FormatDateTime(SystemData->DateFormat(),
                                                            DateText::Encode(QDateTime::currentDateTime()))
                                : QString();
    // Captions are taken from the window's labels, so the printout has the wording on the screen;
    // a label that is not found gives an empty caption.
    const auto label = [this](const char *name) {
        auto *l = findChild<QLabel *>(QLatin1String(name));
        return l ? l->text() : QString();
    };
    texts.unitCaption = label("Label2");
    texts.unitText = Sp_->currentText();
    texts.toolCaption = label("Label3");
    texts.toolText = Tty_->text();
    texts.motorCaption = label("Label4");
    texts.motorText = Mty_->text();
    texts.loadFormat = LoadFormat();
    texts.strokeFormat = StrokeFormat();
    // Other captions are looked up in the language texts under this window's section, with the
    // given default when Language does not exist.
    texts.caption = [](const QString &key, const QString &def) {
        return Language ? Language->GetText(kSection, key, def) : def;
    };
    PrintToolRecord(print, tool, texts);
}
