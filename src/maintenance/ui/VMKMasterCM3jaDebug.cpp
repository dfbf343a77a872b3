/*
 * Sends one freely typed message to a servo amplifier and adds the reply to a memo. The five edits
 * are parsed into a message, which is refused as a whole if it does not parse; otherwise a job
 * carries out the exchange. One shared byte array takes the data out and brings the reply back.
 * The edits are kept in the forms' ini file from one showing to the next, while the memo starts
 * empty.
 */
#include "VMKMasterCM3jaDebug.h"

#include "AmpScreens.h"
#include "FormsIni.h"
#include "IniFile.h"
#include "Msge.h"
#include "OperationAuthority.h"
#include "OperationAuthorityUi.h"
#include "SystemData.h"
#include "TransferJobWatch.h"
#include "UnitSettingUi.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>

#include <memory>

QPointer<TCM3jaDebug> CM3jaDebug;

namespace {
const QString kSection = QStringLiteral("CM3jaDebug");
// Used both as control names and as ini keys, so renaming one loses its stored value. The order
// must match the edits arrays in the constructor, FormShow and FormCloseQuery.
const char *const kEdits[5] = {"SNo", "ENo", "Cmd", "DNo", "Dat"};
}

TCM3jaDebug::TCM3jaDebug(QWidget *owner) : TVmkForm(owner, kSection)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("MR-J3A test"));
    SetResizable(true);
    SetDesignSize(360, 360);
    static const char *const labels[5] = {"SP No.:", "Exchange No.:", "Commmand:", "Data No.:", "Data:"};
    // Addresses of the members, so that the loop below can create each control and store it in its
    // member.
    QLineEdit **edits[5] = {&SNo_, &ENo_, &Cmd_, &DNo_, &Dat_};
    for (int i = 0; i < 5; ++i) {
        const QByteArray label = "Label" + QByteArray::number(i + 1);
        MakeControl<QLabel>(this, label.constData(), "TLabel", QString::fromLatin1(labels[i]))
            ->setGeometry(10, 12 + i * 28, 100, 20);
        *edits[i] = MakeControl<QLineEdit>(this, kEdits[i], "TEdit");
        (*edits[i])->setGeometry(112, 10 + i * 28, i == 4 ? 230 : 80, 24);
    }
    BitBtn1_ = MakeControl<QPushButton>(this, "BitBtn1", "TBitBtn", QStringLiteral("Transmit"));
    BitBtn1_->setGeometry(250, 10, 92, 28);
    connect(BitBtn1_, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    // A free message may change anything in the amplifier.
    MarkUnitChanging(BitBtn1_);
    MakeControl<QLabel>(this, "Label6", "TLabel", QStringLiteral("Receive data:"))->setGeometry(10, 152, 120, 20);
    Memo_ = MakeControl<QPlainTextEdit>(this, "Memo", "TMemo");
    Memo_->setReadOnly(true);
    Memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    StatusBar_ = MakeControl<QStatusBar>(this, "StatusBar1", "TStatusBar");
    resize(360, 360);
    FormCreated();
    CM3jaDebug = this;
}

TCM3jaDebug::~TCM3jaDebug()
{
    if (CM3jaDebug == this)
        CM3jaDebug = nullptr;
}

void TCM3jaDebug::resizeEvent(QResizeEvent *e)
{
    TVmkForm::resizeEvent(e);
    // The memo takes all the height between its top at 174 and a 30-pixel strip for the status
    // bar. At a height of 360 it is 156 high and ends at 330, 6 above the bar at 336.
    Memo_->setGeometry(10, 174, width() - 20, height() - 174 - 30);
    StatusBar_->setGeometry(0, height() - 24, width(), 24);
}

void TCM3jaDebug::FormShow()
{
    const TIniFile ini(FormsIni::Path());
    QLineEdit *edits[5] = {SNo_, ENo_, Cmd_, DNo_, Dat_};
    // A key that is not in the file yet gives an empty edit.
    for (int i = 0; i < 5; ++i)
        edits[i]->setText(ini.ReadString(kSection, QLatin1String(kEdits[i]), QString()));
    Memo_->clear();
}

bool TCM3jaDebug::FormCloseQuery()
{
    TIniFile ini(FormsIni::Path());
    const QLineEdit *edits[5] = {SNo_, ENo_, Cmd_, DNo_, Dat_};
    // Stored as typed, without parsing, so even a message that would be refused is there again
    // next time.
    for (int i = 0; i < 5; ++i)
        ini.WriteString(kSection, QLatin1String(kEdits[i]), edits[i]->text());
    return true;
}

TTransferJob *TCM3jaDebug::BitBtn1Click()
{
    // Checked before parsing, so without the operation mode the user gets no refusal message
    // either.
    if (!IsAllOperationsMode())
        return nullptr;
    AmpScreens::TAmpMessage m;
    QString refusal;
    if (!AmpScreens::ParseAmpMessage(SNo_->text(), ENo_->text(), Cmd_->text(), DNo_->text(), Dat_->text(), &m,
                                     &refusal)) {
        // The mailbox holds no more: refused here rather than cut.
        if (Msge)
            Msge->WarningDetail(UnitSettingUi::kValueRefusedMessage, refusal);
        return nullptr;
    }
    // A separate copy of the data, because the exchange leaves the reply in this buffer. It is
    // shared so that the callback can read it once the job is over.
    auto text = std::make_shared<QByteArray>(m.Data);
    TTransferJob *job = StartTransferJob(this, nullptr, [m, text](TTransferContext &cx) {
        return cx.Comms().ExchangeAmpRaw(m.Unit, m.Station, text.get(), m.DataNo, m.Command) ? 0 : 1;
    });
    if (!job)
        return nullptr;
    QPointer<TCM3jaDebug> self(this);
    connect(job, &TWorkerJob::Finished, this, [self, text](int code) {
        if (code == TWorkerJob::CancelledCode || !self)
            return;
        // The buffer is shown only after a successful exchange; on failure it need not hold a
        // reply.
        if (code != 0) {
            if (Msge)
                Msge->Warning(6);
            return;
        }
        // Replies accumulate, one call for each exchange, until FormShow clears the memo.
        self->Memo_->appendPlainText(AmpScreens::ReplyLine(*text));
    });
    return job;
}
