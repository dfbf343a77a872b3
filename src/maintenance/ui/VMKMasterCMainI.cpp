/*
 * Builds the maintenance information window and moves its data between the controls and the
 * selected unit. The constructor creates the controls and ties each button to BitBtnClick, which
 * chooses the action by the button's tag and by the tab page shown. A transmit copies the page
 * into shared buffers before its job starts, through Fields and RecordFromFields for the general
 * page. A receive fills such a buffer and shows it only after success, through ShowFields or the
 * memo box. Number fields take their keypad limits from a table indexed by tag, so tags, table
 * rows and label names must stay in step.
 */
#include "VMKMasterCMainI.h"

#include "Keypad.h"
#include "Msge.h"
#include "OperationAuthority.h"
#include "OperationAuthorityUi.h"
#include "ServiceListUi.h"
#include "SystemData.h"
#include "UnitSettingUi.h"
#include "WinComms.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cstring>

// Set by CreateWithDebug and null again once the window is destroyed, so test it before use.
QPointer<TCMainI> CMainI;

namespace MaintenanceInfoSeams {
// Returns a reference, so the stored factory can be replaced. The constructor calls it once per
// window, so a replacement has to be in place before the window is created.
TToolMcuFactory &ToolMcuFactorySeam()
{
    static TToolMcuFactory seam = [](TWinComms &comms) { return ServiceRecords::MakeToolMcuCounters(comms); };
    return seam;
}
} // namespace MaintenanceInfoSeams

namespace {
const QString kSection = QStringLiteral("CMainI");
// The day before the pickers' range: a picker on it shows no date.
const QDate kNoDate(1999, 12, 31);

// One keypad limit per row. The lower limit is 0 for each field and is set in NumberField. Tag 6,
// for example, allows 0 to 999999 with three decimals.
struct TKeyRangeRow {
    const char *label;
    double max;
    int decimals;
};
// By the field's tag.
const TKeyRangeRow kRanges[7] = {
    {"Hardware version", 99, 0}, {"Serial number", 9999, 0}, {"Backup time", 99999, 0},
    {"Total AC ON time", 99999, 0}, {"Total FAN working time", 99999, 0},
    {"Total operation number", 9999999, 0}, {"Moved distance total", 999999, 3},
};
// Object names of the labels made in the constructor, in the same order as kRanges. NumberField
// finds the keypad title through them, so a renamed label falls back to the table text.
const char *const kLabelNames[7] = {"HVerL", "SeriL", "ClokL", "TuubL", "RfanL", "RuubL", "MstrL"};

QDateEdit *DatePicker(QWidget *parent, const char *name)
{
    auto *d = MakeControl<QDateEdit>(parent, name, "TDateTimePicker");
    d->setCalendarPopup(true);
    // In Qt date formats "mm" means minutes and "MM" months, so the system format is converted
    // before use. For example, "yyyy/mm/dd" becomes "yyyy/MM/dd".
    d->setDisplayFormat(SystemData ? SystemData->DateFormat().replace(QStringLiteral("mm"), QStringLiteral("MM"))
                                   : QStringLiteral("yyyy/MM/dd"));
    // Qt shows the special value text when a picker stands at its minimum date, so the range has
    // to begin exactly at kNoDate.
    d->setDateRange(kNoDate, QDate(2099, 12, 31));
    // One space and not an empty string, because an empty special text turns the feature off and
    // the picker would show 1999/12/31.
    d->setSpecialValueText(QStringLiteral(" "));
    return d;
}

// Turns the blank position back into an invalid QDate, so the sentinel date does not leave the
// form as a real date. SetPickerDate does the reverse.
QDate PickerDate(const QDateEdit *d)
{
    return d->date() == kNoDate ? QDate() : d->date();
}

void SetPickerDate(QDateEdit *d, const QDate &date)
{
    d->setDate(date.isValid() ? date : kNoDate);
}
} // namespace

// The window deletes itself on close, so the caller must not delete it. A second call moves CMainI
// to the newer window, and the destructor of the older one then leaves the pointer alone.
TCMainI *TCMainI::CreateWithDebug(QWidget *owner, bool debug)
{
    CMainI = new TCMainI(owner, debug);
    return CMainI;
}

// Makes a number field whose keypad limits come from row tag of kRanges, so tag must be 0 to 6.
// Both hardware version fields use tag 0 and so share one range and one title.
QLineEdit *TCMainI::NumberField(QWidget *parent, const char *name, int tag)
{
    auto *e = MakeControl<QLineEdit>(parent, name, "TEdit");
    e->setProperty("Tag", tag);
    UnitSettingUi::AttachSettingKeypad(e, [this, tag] {
        STKEYRANGE r {};
        r.Min = 0;
        r.Max = kRanges[tag].max;
        r.decimals = kRanges[tag].decimals;
        // Looked up when the lambda runs, because the label is created after the field. The text
        // found is the one on screen; the table's English label is the fallback.
        QLabel *label = findChild<QLabel *>(QLatin1String(kLabelNames[tag]));
        const QByteArray title = (label ? label->text() : QString::fromLatin1(kRanges[tag].label)).toUtf8();
        // The record was zeroed above and at most size minus one bytes are copied, so a title that
        // is too long is cut and still ends with a null byte.
        std::strncpy(r.title, title.constData(), sizeof r.title - 1);
        return r;
    });
    return e;
}

// Builds the controls first, then the layouts, then applies the debug flag and the tool link.
// Object names are given throughout because label lookup depends on them.
TCMainI::TCMainI(QWidget *owner, bool debug) : TVmkForm(owner, QStringLiteral("CMainI")), debug_(debug)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Maintenance information"));
    auto *spLabel = MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("SP No."));
    Sp_ = MakeControl<QComboBox>(this, "Sp", "TComboBox");
    UnitSettingUi::FillUnitList(Sp_);

    PageControl_ = MakeControl<QTabWidget>(this, "PageControl", "TPageControl");
    auto *page1 = MakeControl<QWidget>(PageControl_, "TabSheet1", "TTabSheet");
    auto *page2 = MakeControl<QWidget>(PageControl_, "TabSheet2", "TTabSheet");
    PageControl_->addTab(page1, QStringLiteral("General information"));
    PageControl_->addTab(page2, QStringLiteral("Memo"));

    auto label = [](QWidget *parent, const char *name, const char *text) {
        return MakeControl<QLabel>(parent, name, "TLabel", QString::fromLatin1(text));
    };
    // Versions.
    SVer_ = MakeControl<QLabel>(page1, "SVer", "TPanel");
    FVer_ = MakeControl<QLabel>(page1, "FVer", "TPanel");
    for (QLabel *p : {SVer_, FVer_}) {
        p->setFrameShape(QFrame::Panel);
        p->setFrameShadow(QFrame::Sunken);
        p->setMinimumWidth(90);
    }
    auto *versions = new QFormLayout;
    versions->addRow(label(page1, "SVerL", "Software version"), SVer_);
    versions->addRow(label(page1, "FVerL", "FPGA version"), FVer_);

    // Factory fields.
    ProhibitionPanel_ = MakeControl<QWidget>(page1, "ProhibitionPanel", "TPanel");
    HVer1_ = NumberField(ProhibitionPanel_, "HVer1", 0);
    HVer2_ = NumberField(ProhibitionPanel_, "HVer2", 0);
    // A plain text field with at most 10 characters, not a NumberField. It carries tag 1, but no
    // keypad is attached here, so row 1 of kRanges puts no limit on what is typed.
    Seri1_ = MakeControl<QLineEdit>(ProhibitionPanel_, "Seri1", "TEdit");
    Seri1_->setProperty("Tag", 1);
    Seri1_->setMaxLength(10);
    SDat_ = DatePicker(ProhibitionPanel_, "SDat");
    KDat_ = DatePicker(ProhibitionPanel_, "KDat");
    auto *hver = new QHBoxLayout;
    hver->addWidget(HVer1_);
    hver->addWidget(HVer2_);
    auto *factory = new QFormLayout(ProhibitionPanel_);
    factory->addRow(label(ProhibitionPanel_, "HVerL", "Hardware version"), hver);
    factory->addRow(label(ProhibitionPanel_, "SeriL", "Serial number"), Seri1_);
    factory->addRow(label(ProhibitionPanel_, "SDatL", "Production date"), SDat_);
    factory->addRow(label(ProhibitionPanel_, "KDatL", "Correction date"), KDat_);

    // Counters.
    GroupBox2_ = MakeControl<QGroupBox>(page1, "GroupBox2", "TGroupBox", QStringLiteral("History"));
    Tuub1_ = NumberField(GroupBox2_, "Tuub1", 3);
    Rfan1_ = NumberField(GroupBox2_, "Rfan1", 4);
    Ruub1_ = NumberField(GroupBox2_, "Ruub1", 5);
    Mstr_ = NumberField(GroupBox2_, "Mstr", 6);
    auto withUnit = [](QLineEdit *e, QLabel *unit) {
        auto *h = new QHBoxLayout;
        h->addWidget(e);
        h->addWidget(unit);
        return h;
    };
    auto *history = new QFormLayout(GroupBox2_);
    history->addRow(label(GroupBox2_, "TuubL", "Total AC ON time"), withUnit(Tuub1_, label(GroupBox2_, "Label10", "H")));
    history->addRow(label(GroupBox2_, "RfanL", "Total FAN working time"),
                    withUnit(Rfan1_, label(GroupBox2_, "Label11", "H")));
    history->addRow(label(GroupBox2_, "RuubL", "Total operation number"), Ruub1_);
    history->addRow(label(GroupBox2_, "MstrL", "Moved distance total"), withUnit(Mstr_, label(GroupBox2_, "Label12", "m")));

    // Battery.
    GroupBox5_ = MakeControl<QGroupBox>(page1, "GroupBox5", "TGroupBox", QStringLiteral("Battery"));
    BDat_ = DatePicker(GroupBox5_, "BDat");
    Clok1_ = NumberField(GroupBox5_, "Clok1", 2);
    auto *battery = new QFormLayout(GroupBox5_);
    battery->addRow(label(GroupBox5_, "BDatL", "Exchange date"), BDat_);
    battery->addRow(label(GroupBox5_, "ClokL", "Backup time"), withUnit(Clok1_, label(GroupBox5_, "Label13", "H")));

    DFmt_ = MakeControl<QGroupBox>(page1, "DFmt", "TRadioGroup", QStringLiteral("Date format"));
    dfmtGroup_ = new QButtonGroup(this);
    auto *dfmt = new QHBoxLayout(DFmt_);
    const char *const formats[3] = {"yymmdd", "ddmmyy", "mmddyy"};
    // The button id is the index in formats and is the DFmt value that Fields and ShowFields
    // exchange: 0 for yymmdd, 1 for ddmmyy, 2 for mmddyy.
    for (int i = 0; i < 3; ++i) {
        auto *b = new QRadioButton(QString::fromLatin1(formats[i]), DFmt_);
        dfmt->addWidget(b);
        dfmtGroup_->addButton(b, i);
    }
    dfmtGroup_->button(0)->setChecked(true);

    auto *grid = new QGridLayout(page1);
    grid->addLayout(versions, 0, 0);
    grid->addWidget(ProhibitionPanel_, 1, 0);
    // Spans rows 0 and 1 of the right column, beside the versions and the factory panel.
    grid->addWidget(GroupBox2_, 0, 1, 2, 1);
    grid->addWidget(GroupBox5_, 2, 0);
    grid->addWidget(DFmt_, 2, 1);

    // Memo page.
    Memo_ = MakeControl<QPlainTextEdit>(page2, "Memo", "TMemo");
    // Fires for typing, pasting and a received memo alike, so one limit covers each way the text
    // can change.
    connect(Memo_, &QPlainTextEdit::textChanged, this, [this] { LimitMemo(); });
    auto *memoLayout = new QVBoxLayout(page2);
    memoLayout->addWidget(Memo_, 1);

    static const char *const captions[5] = {"Transmit", "Receive", "Print", "Close", "Clear"};
    static const char *const names[5] = {"BitBtn1", "BitBtn2", "BitBtn3", "BitBtn4", "BitBtn5"};
    // The tag is at once the index in buttons_, the Tag property and the argument of BitBtnClick.
    // Clear belongs to the memo page and is seen only there; the other buttons sit on the window
    // itself.
    for (int tag = 0; tag < 5; ++tag) {
        auto *b = MakeControl<QPushButton>(tag == 4 ? page2 : static_cast<QWidget *>(this), names[tag], "TBitBtn",
                                           QString::fromLatin1(captions[tag]));
        b->setProperty("Tag", tag);
        connect(b, &QPushButton::clicked, this, [this, tag] { BitBtnClick(tag); });
        buttons_[tag] = b;
    }
    memoLayout->addWidget(buttons_[4], 0, Qt::AlignRight);
    // The Print button exists, so Button(2) is not null, but it stays hidden and its tag does
    // nothing in BitBtnClick.
    buttons_[2]->hide();
    // Writes the unit's maintenance record or memo.
    MarkUnitChanging(buttons_[0]);

    auto *top = new QHBoxLayout;
    top->addWidget(spLabel);
    top->addWidget(Sp_);
    top->addStretch();
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    for (int tag : {0, 1, 2, 3})
        bottom->addWidget(buttons_[tag]);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(PageControl_, 1);
    layout->addLayout(bottom);

    // Disabling a container disables its children too, so this one call covers the hardware
    // version, serial number and both dates. Fields still reads the disabled controls, so a
    // transmit sends the values they show.
    ProhibitionPanel_->setEnabled(debug_);
    GroupBox2_->setEnabled(debug_);
    // The link stays null when there is no communication object or the factory is empty; the
    // transmit then skips the tool counters.
    if (WinComms && MaintenanceInfoSeams::ToolMcuFactorySeam())
        toolMcu_ = MaintenanceInfoSeams::ToolMcuFactorySeam()(*WinComms);
    // Keeps only the window type bits and then names each wanted title bar element. The maximize
    // button is absent because its hint is not listed.
    setWindowFlags((windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    FormCreated();
}

TCMainI::~TCMainI()
{
    // A newer window may already have taken over the pointer, so it is cleared only when it still
    // means this one.
    if (CMainI == this)
        CMainI = nullptr;
}

// Cuts the memo to the permitted length from the end. After a paste in the middle of a full memo
// it is therefore the tail that is lost, not the pasted text.
void TCMainI::LimitMemo()
{
    const QString text = Memo_->toPlainText();
    if (text.size() <= ServiceRecords::kMemoTypedCharacters)
        return;
    // Without the block, setPlainText would emit textChanged and enter this method again.
    QSignalBlocker block(Memo_);
    Memo_->setPlainText(text.left(ServiceRecords::kMemoTypedCharacters));
    // setPlainText puts the cursor at the start, so it is moved to the end to let typing go on
    // there.
    Memo_->moveCursor(QTextCursor::End);
}

// Mode 0 is used when the window is shown and mode 1 when it is about to close.
void TCMainI::ReadWriteSettings(int mode)
{
    ServiceListUi::SpindleIndex(Sp_, kSection, mode);
}

void TCMainI::FormShow()
{
    ReadWriteSettings(0);
    SDat_->setDate(QDate::currentDate());
    KDat_->setDate(QDate::currentDate());
    // The mode is read each time the window is shown. BitBtnClick checks it again, since it is
    // public and the mode can differ by the time of the click.
    buttons_[0]->setVisible(IsAllOperationsMode());
    buttons_[1]->setFocus();
}

// Saves the selected unit on each close request and never refuses to close.
bool TCMainI::FormCloseQuery()
{
    ReadWriteSettings(1);
    return true;
}

void TCMainI::OpenKeypad(QLineEdit *field)
{
    UnitSettingUi::OpenSettingKeypad(field);
}

// Takes a snapshot of the general page without checking it. Blank pickers give invalid dates; the
// check for required fields is made in BitBtnClick.
ServiceRecords::TMaintenanceFields TCMainI::Fields() const
{
    ServiceRecords::TMaintenanceFields f;
    f.SVer = SVer_->text();
    f.FVer = FVer_->text();
    f.HVer1 = HVer1_->text();
    f.HVer2 = HVer2_->text();
    f.Seri1 = Seri1_->text();
    f.Tuub1 = Tuub1_->text();
    f.Rfan1 = Rfan1_->text();
    f.Ruub1 = Ruub1_->text();
    f.Clok1 = Clok1_->text();
    f.Mstr = Mstr_->text();
    f.SDat = PickerDate(SDat_);
    f.KDat = PickerDate(KDat_);
    f.BDat = PickerDate(BDat_);
    // checkedId is -1 when no button is checked, which is turned into format 0.
    f.DFmt = std::max(0, dfmtGroup_->checkedId());
    return f;
}

void TCMainI::ShowFields(const ServiceRecords::TMaintenanceFields &f)
{
    SVer_->setText(f.SVer);
    FVer_->setText(f.FVer);
    HVer1_->setText(f.HVer1);
    HVer2_->setText(f.HVer2);
    Seri1_->setText(f.Seri1);
    Tuub1_->setText(f.Tuub1);
    Rfan1_->setText(f.Rfan1);
    Ruub1_->setText(f.Ruub1);
    Clok1_->setText(f.Clok1);
    Mstr_->setText(f.Mstr);
    SetPickerDate(SDat_, f.SDat);
    SetPickerDate(KDat_, f.KDat);
    SetPickerDate(BDat_, f.BDat);
    // An id outside 0 to 2 has no button, so an unknown format in the record leaves the present
    // choice as it is.
    if (QAbstractButton *b = dfmtGroup_->button(f.DFmt))
        b->setChecked(true);
}

// Returns the started job for a transmit or receive, and null for the local actions and for a
// transmit refused here.
TTransferJob *TCMainI::BitBtnClick(int tag)
{
    // Read once at the click and captured by value, so changing the box during a transfer does not
    // redirect the job.
    const int unit = TSystemData::SelectedUnit(Sp_);
    const bool memoPage = PageControl_->currentIndex() == 1;
    // The window deletes itself on close, perhaps before a job ends. The receive callbacks test
    // this pointer before they touch a control.
    QPointer<TCMainI> self(this);
    switch (tag) {
    case 0: {
        if (!IsAllOperationsMode())
            return nullptr;
        if (memoPage) {
            // Shared ownership keeps the text and the error alive for the job's lambdas after this
            // method has returned.
            auto text = std::make_shared<QString>(ServiceRecords::MemoTextForUnit(Memo_->toPlainText().split(QLatin1Char('\n'))));
            auto error = std::make_shared<QString>();
            return UnitSettingUi::StartTransmit(
                this, this, unit,
                [unit, text, error](TTransferContext &cx) {
                    // The third argument is the direction: 1 writes to the unit, 0 reads from it.
                    // The same holds for TransferMaintenanceInfo.
                    return cx.Comms().TransferMaintenanceMemo(unit, text.get(), 1, error.get()) ? UnitSettingUi::kDone
                                                                                               : UnitSettingUi::kFailed;
                },
                {}, [error](bool ok) {
                    // A character the unit cannot keep: say which before the warning.
                    if (!ok && !error->isEmpty() && Msge)
                        Msge->WarningDetail(UnitSettingUi::kValueRefusedMessage, *error);
                });
        }
        const ServiceRecords::TMaintenanceFields fields = Fields();
        // A missing required field ends the click with warning 79 before a job exists, so nothing
        // is sent.
        if (!ServiceRecords::MissingRequiredField(fields).isEmpty()) {
            if (Msge)
                Msge->Warning(79);
            return nullptr;
        }
        // Converted before the job starts, so edits made during the transfer do not change what is
        // sent.
        auto record = std::make_shared<STMAINTENANCEINFO>(ServiceRecords::RecordFromFields(fields));
        // A copy of the shared pointer keeps the counter link alive if the window closes while the
        // job runs.
        std::shared_ptr<ServiceRecords::IToolMcuCounters> mcu = toolMcu_;
        return UnitSettingUi::StartTransmit(this, this, unit, [unit, record, mcu](TTransferContext &cx) {
            // The tool's own counters first; their outcome does not decide the transmission.
            if (mcu)
                ServiceRecords::WriteToolMcuCounters(cx.Comms(), *mcu, unit, record->OperationCount,
                                                     record->MovedDistance);
            return cx.Comms().TransferMaintenanceInfo(unit, record.get(), 1) ? UnitSettingUi::kDone
                                                                             : UnitSettingUi::kFailed;
        });
    }
    case 1: {
        if (memoPage) {
            auto text = std::make_shared<QString>();
            return UnitSettingUi::StartReceive(
                this, this,
                [unit, text](TTransferContext &cx) {
                    return cx.Comms().TransferMaintenanceMemo(unit, text.get(), 0) ? UnitSettingUi::kDone
                                                                                  : UnitSettingUi::kFailed;
                },
                [self, text](bool ok) {
                    // After a failed read the memo keeps its old text. A received text also passes
                    // LimitMemo, through textChanged.
                    if (ok && self)
                        self->Memo_->setPlainText(ServiceRecords::MemoLinesFromUnit(*text).join(QLatin1Char('\n')));
                });
        }
        auto record = std::make_shared<STMAINTENANCEINFO>();
        return UnitSettingUi::StartReceive(
            this, this,
            [unit, record](TTransferContext &cx) {
                return cx.Comms().TransferMaintenanceInfo(unit, record.get(), 0) ? UnitSettingUi::kDone
                                                                                 : UnitSettingUi::kFailed;
            },
            [self, record](bool ok) {
                // The whole page is replaced only after a complete read, so a failure leaves the
                // shown values untouched.
                if (ok && self)
                    self->ShowFields(ServiceRecords::FieldsFromRecord(*record));
            });
    }
    case 3: close(); return nullptr;
    // Empties only the box on screen. The unit keeps its memo until a transmit.
    case 4: Memo_->clear(); return nullptr;
    default: return nullptr;
    }
}
