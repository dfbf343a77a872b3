/*
 * Sends one chosen command to a unit and shows the answer with its reason text. TransmitClick
 * copies the unit, command and value out of the controls, and a transfer job runs them through
 * SgAmp::Run into a shared answer. The Finished handler then puts that answer in the window. The
 * command's position in the list is its number throughout: it is sent, saved between sessions, and
 * used to decide whether the value field is enabled.
 */
#include "VMKMasterSGAmpTest.h"

#include "FormsIni.h"
#include "IniFile.h"
#include "ManualUnitForms.h"
#include "OperationAuthorityUi.h"
#include "SgAmpTest.h"
#include "TransferJobWatch.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

QPointer<TSGAmpTest> SGAmpTest;

namespace {
const QString kSection = QStringLiteral("SGAmpTest");
}

TSGAmpTest::TSGAmpTest(QWidget *owner) : TVmkForm(owner, kSection)
{
    setWindowTitle(QStringLiteral("SG amp test"));
    SetLanguageApplied(false);   // keeps its design texts
    auto *group = MakeControl<QGroupBox>(this, "GroupBox1", "TGroupBox", QStringLiteral("Command select"));
    group->setGeometry(8, 8, 330, 168);
    MakeControl<QLabel>(group, "Label1", "TLabel", QStringLiteral("SP No.:"))->setGeometry(10, 24, 90, 20);
    ComboBox_SNo_ = MakeControl<QComboBox>(group, "ComboBox_SNo", "TComboBox");
    // The item text is data too: TransmitClick converts it back to the unit number, so index 6
    // shows "07" and gives unit 7.
    for (int u = 1; u <= 32; ++u)
        ComboBox_SNo_->addItem(QString::asprintf("%2.2d", u));
    ComboBox_SNo_->setGeometry(104, 22, 60, 22);
    MakeControl<QLabel>(group, "Label2", "TLabel", QStringLiteral("Command:"))->setGeometry(10, 52, 90, 20);
    ComboBox_Cmd_ = MakeControl<QComboBox>(group, "ComboBox_Cmd", "TComboBox");
    // The list index goes to SgAmp::IsWrite and SgAmp::Run as the command number, so the names
    // must stay in the order those functions expect.
    ComboBox_Cmd_->addItems(SgAmp::CommandNames());
    ComboBox_Cmd_->setMaxVisibleItems(28);
    ComboBox_Cmd_->setGeometry(104, 50, 216, 22);
    Label_Value_ = MakeControl<QLabel>(group, "Label3", "TLabel", QStringLiteral("Write value:"));
    Label_Value_->setGeometry(10, 80, 90, 20);
    Edit_Value_ = MakeControl<QLineEdit>(group, "Edit_Value", "TEdit");
    Edit_Value_->setGeometry(104, 78, 216, 22);
    MakeControl<QLabel>(group, "Label4", "TLabel", QStringLiteral("Anser:"))->setGeometry(10, 108, 90, 20);
    Edit_Anser_ = MakeControl<QLineEdit>(group, "Edit_Anser", "TEdit");
    Edit_Anser_->setReadOnly(true);
    Edit_Anser_->setGeometry(104, 106, 216, 22);
    Label_Reason_ = MakeControl<QLabel>(group, "Label_Reason", "TLabel");
    Label_Reason_->setGeometry(10, 136, 310, 20);
    Label_Reason_->setStyleSheet(QStringLiteral("color: #b00000"));
    BitBtn1_ = MakeControl<QPushButton>(this, "BitBtn1", "TBitBtn", QStringLiteral("Transmit"));
    BitBtn1_->setGeometry(248, 184, 90, 26);
    // Writes go into the tool's microcontroller.
    MarkUnitChanging(BitBtn1_);
    connect(BitBtn1_, &QPushButton::clicked, this, [this] { TransmitClick(); });
    // Connected after the list is filled, so adding the items does not call CommandChange while
    // the window is still being built.
    connect(ComboBox_Cmd_, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &TSGAmpTest::CommandChange);
    setFixedSize(346, 218);
    ManualUnitForms::FixedFrame(this);
    SGAmpTest = this;
    FormCreated();
}

TSGAmpTest::~TSGAmpTest()
{
    if (SGAmpTest == this)
        SGAmpTest = nullptr;
}

void TSGAmpTest::FormShow()
{
    TIniFile ini(FormsIni::Path());
    ComboBox_SNo_->setCurrentIndex(ini.ReadIntegerIn(kSection, QStringLiteral("ComboBox_SNo_ItemIndex"), 0, 0, 31));
    // The last valid index is one less than the command count, so this bound follows the command
    // table.
    ComboBox_Cmd_->setCurrentIndex(
        ini.ReadIntegerIn(kSection, QStringLiteral("ComboBox_Cmd_ItemIndex"), 0, 0, SgAmp::kCommandCount - 1));
    Edit_Value_->clear();
    Edit_Anser_->clear();
    // Called directly because setCurrentIndex emits no signal when the index stays the same, and
    // the value field would then keep its earlier state.
    CommandChange();
}

bool TSGAmpTest::FormCloseQuery()
{
    TIniFile ini(FormsIni::Path());
    ini.WriteInteger(kSection, QStringLiteral("ComboBox_SNo_ItemIndex"), ComboBox_SNo_->currentIndex());
    ini.WriteInteger(kSection, QStringLiteral("ComboBox_Cmd_ItemIndex"), ComboBox_Cmd_->currentIndex());
    return true;
}

void TSGAmpTest::CommandChange()
{
    // Only write commands use the value field. Disabling it keeps its text, so switching to a read
    // command and back loses nothing.
    const bool write = SgAmp::IsWrite(ComboBox_Cmd_->currentIndex());
    Label_Value_->setEnabled(write);
    Edit_Value_->setEnabled(write);
}

TTransferJob *TSGAmpTest::TransmitClick()
{
    const int unit = ComboBox_SNo_->currentText().toInt();
    const int command = ComboBox_Cmd_->currentIndex();
    const QString value = Edit_Value_->text();
    // Owned jointly by the job and the Finished handler, so the answer outlives this function and
    // stays valid even if the window goes first.
    auto answer = std::make_shared<SgAmp::TAnswer>();
    // Clearing both fields first keeps the previous answer from being taken for this command's
    // while the job runs.
    Edit_Anser_->clear();
    Label_Reason_->clear();
    TTransferJob *job = StartTransferJob(this, nullptr, [unit, command, value, answer](TTransferContext &cx) {
        *answer = SgAmp::Run(cx.Comms(), unit, command, value);
        return answer->ok ? 0 : 1;
    });
    if (!job) {
        // The job did not start, so no Finished signal will come to fill the field.
        Edit_Anser_->setText(QStringLiteral("ERROR"));
        return nullptr;
    }
    QPointer<TSGAmpTest> self = this;
    connect(job, &TTransferJob::Finished, this, [self, answer](int code) {
        // After a cancel the fields stay blank, as they were cleared at the start.
        if (!self || code == TWorkerJob::CancelledCode)
            return;
        // Failures are shown the same way as successes: the text and reason come from the answer
        // itself, not from the job's code.
        self->Edit_Anser_->setText(answer->text);
        self->Label_Reason_->setText(answer->reason);
    });
    return job;
}
