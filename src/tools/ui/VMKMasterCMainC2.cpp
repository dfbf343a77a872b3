/*
 * Holds a modal sheet of calibration presets as plain text, loaded from the ini file on show and
 * written back on closing, and stores it into one unit on request. A click or Enter in a field
 * reaches the keypad through the event filter. Write asks for confirmation, copies the fields and
 * hands them to a transfer job, whose result decides whether the dialog is accepted or stays open.
 * While job_ is set the buttons do nothing and closing is refused, so the completion handler
 * clears it before it accepts.
 */
#include "VMKMasterCMainC2.h"

#include "FormsIni.h"
#include "IniFile.h"
#include "Msge.h"
#include "OperationAuthorityUi.h"
#include "SystemData.h"
#include "ToolProofUi.h"
#include "TransferJobWatch.h"
#include "VMKMasterCTool.h"
#include "WinComms.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstring>
#include <memory>

QPointer<TCMainC2> CMainC2;

namespace {
enum Button { BtnWrite, BtnCancel };
}

// unitIndex is zero-based; anything outside 0..31 selects the first entry. Build must come first,
// since Sp_ is null until then.
TCMainC2::TCMainC2(QWidget *owner, int unitIndex) : TVmkDialog(owner, QStringLiteral("CMainC2"))
{
    CMainC2 = this;
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose);
    Build();
    Sp_->setCurrentIndex(unitIndex >= 0 && unitIndex < 32 ? unitIndex : 0);
    FormCreated();
}

// The global is cleared only if it still points here, so a dialog opened later keeps its own
// entry.
TCMainC2::~TCMainC2()
{
    if (CMainC2 == this)
        CMainC2 = nullptr;
}

void TCMainC2::Build()
{
    setWindowTitle(QStringLiteral("Preset"));
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    setFont(f);
    setFixedSize(560, 300);
    // Each field needs the event filter to open the keypad, and EditClick finds its value kind and
    // limits through the Tag property.
    auto edit = [this](QWidget *parent, const QByteArray &name, int tag, int x, int y) {
        QLineEdit *e = ProofEdit(parent, name.constData(), tag, x, y, 70);
        e->installEventFilter(this);
        return e;
    };
    const char *const caps[kAmpCapacities] = {"100W", "200W", "400W", "600W"};
    // Rows are 56 pixels apart: the fourth box starts at 8 + 3 * 56 = 176 and ends at 228, just
    // above the VDC box at 232.
    for (int c = 0; c < kAmpCapacities; ++c) {
        auto *g = MakeControl<QGroupBox>(this, ("GroupBox" + QByteArray::number(c + 1)).constData(), "TGroupBox",
                                         QLatin1String(caps[c]));
        g->setGeometry(8, 8 + c * 56, 440, 52);
        ProofCaption(g, ("LabelUW" + QByteArray::number(c + 1)).constData(), QStringLiteral("U/W phase current"), 6, 4,
                     200)->setFixedHeight(14);
        ProofCaption(g, ("LabelDC" + QByteArray::number(c + 1)).constData(), QStringLiteral("DC current"), 226, 4, 200)
            ->setFixedHeight(14);
        for (int n = 0; n < 2; ++n) {
            // Object names count capacity and current from 1: c = 1, n = 0 gives "21", so the
            // fields are Ran21, Har21 and Gai21.
            const QByteArray cn = QByteArray::number(c + 1) + QByteArray::number(n + 1);
            const int x = 6 + n * 220;
            Ran_[c][n] = edit(g, "Ran" + cn, 0, x, 22);
            Har_[c][n] = edit(g, "Har" + cn, 1, x + 72, 22);
            Gai_[c][n] = edit(g, "Gai" + cn, 3, x + 144, 22);
        }
    }
    auto *v = MakeControl<QGroupBox>(this, "GroupBox5", "TGroupBox", QStringLiteral("VDC"));
    v->setGeometry(8, 232, 230, 52);
    Ran51_ = edit(v, "Ran51", 0, 6, 22);
    Har51_ = edit(v, "Har51", 1, 78, 22);
    Gai51_ = edit(v, "Gai51", 3, 150, 22);
    ProofCaption(this, "Label1", QStringLiteral("SP No."), 460, 10, 50);
    Sp_ = MakeControl<QComboBox>(this, "Sp", "TComboBox");
    Sp_->setGeometry(460, 34, 70, 22);
    for (int u = 1; u <= 32; ++u)
        Sp_->addItem(QStringLiteral("%1").arg(u, 2, 10, QLatin1Char('0')), u);
    Write_ = ProofButton(this, "BitBtn1", QStringLiteral("Write"), 460, 210);
    Cancel_ = ProofButton(this, "BitBtn2", QStringLiteral("Cancel"), 460, 250);
    connect(Write_, &QPushButton::clicked, this, [this] { BitBtnClick(BtnWrite); });
    connect(Cancel_, &QPushButton::clicked, this, [this] { BitBtnClick(BtnCancel); });
    MarkUnitChanging(Write_);
}

// Direction 0 loads the fields; any other value stores them.
void TCMainC2::ReadWriteSettings(int direction)
{
    TIniFile ini(FormsIni::Path());
    if (direction == 0) {
        const TAmpPresets p = ReadAmpPresets(ini);
        for (int c = 0; c < kAmpCapacities; ++c)
            for (int n = 0; n < 2; ++n) {
                Ran_[c][n]->setText(p.Ran[c][n]);
                Har_[c][n]->setText(p.Har[c][n]);
                Gai_[c][n]->setText(p.Gai[c][n]);
            }
        Ran51_->setText(p.Ran5);
        Har51_->setText(p.Har5);
        Gai51_->setText(p.Gai5);
    } else {
        WriteAmpPresets(ini, Presets());
    }
}

TAmpPresets TCMainC2::Presets() const
{
    TAmpPresets p;
    for (int c = 0; c < kAmpCapacities; ++c)
        for (int n = 0; n < 2; ++n) {
            p.Ran[c][n] = Ran_[c][n]->text();
            p.Har[c][n] = Har_[c][n]->text();
            p.Gai[c][n] = Gai_[c][n]->text();
        }
    p.Ran5 = Ran51_->text();
    p.Har5 = Har51_->text();
    p.Gai5 = Gai51_->text();
    return p;
}

void TCMainC2::FormShow() { ReadWriteSettings(0); }

// Edits are saved here whether or not they were ever sent to a unit.
bool TCMainC2::FormCloseQuery()
{
    if (job_)
        return false;
    ReadWriteSettings(1);
    return true;
}

bool TCMainC2::eventFilter(QObject *watched, QEvent *event)
{
    auto *e = qobject_cast<QLineEdit *>(watched);
    if (e && (event->type() == QEvent::MouseButtonRelease ||
              (event->type() == QEvent::KeyPress && (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return ||
                                                     static_cast<QKeyEvent *>(event)->key() == Qt::Key_Enter)))) {
        // Returning true consumes the event, so Enter cannot also reach the dialog and press its
        // default button.
        EditClick(e);
        return true;
    }
    return TVmkDialog::eventFilter(watched, event);
}

void TCMainC2::EditClick(QLineEdit *edit)
{
    const TAmpValueKind *k = AmpValueKind(edit->property("Tag").toInt());
    if (!k || !ToolWindowSeams::KeypadDialog())
        return;
    STKEYRANGE r{};
    r.Min = k->keyMin;
    r.Max = k->keyMax;
    // Gain presets are kept with the decimals of their design texts ("0.00") but typed whole.
    r.decimals = k->decimals;
    // r starts zeroed and the last byte is never copied into, so a title that is too long is cut
    // but stays terminated.
    std::strncpy(r.title, k->title, sizeof r.title - 1);
    const QString answer = ToolWindowSeams::KeypadDialog()(this, r, edit->text());
    if (!answer.isEmpty())
        edit->setText(answer);
}

void TCMainC2::BitBtnClick(int tag)
{
    if (job_)
        return;
    if (tag == BtnCancel) {
        reject();
        return;
    }
    Write();
}

void TCMainC2::Write()
{
    if (!Msge || Msge->Question(2, false) != MessageBoxResult::Yes)
        return;
    const int unit = Sp_->currentIndex() + 1;
    // The job body works on this copy and never touches the widgets.
    const TAmpPresets presets = Presets();
    QPointer<TCMainC2> self(this);
    // failed carries one bit per capacity: 5 (bits 0 and 2) shows the warning twice, for 100W and
    // 400W, and leaves the dialog open for another try.
    auto finish = [self, unit](int failed) {
        if (!self)
            return;
        self->job_ = nullptr;
        for (int c = 0; c < kAmpCapacities && Msge; ++c)
            if (failed & (1 << c))
                Msge->Warning(24);
        // The operation is logged for failed attempts too, including one whose job never started.
        if (SystemData)
            SystemData->LogOperation(self->windowTitle(), unit, QStringLiteral("WOH_TRANSMIT"));
        // Done only when all four capacities were stored.
        if (failed == 0) {
            if (Msge)
                Msge->Information(8);
            self->accept();
        }
    };
    TTransferJob *job = StartTransferJob(this, nullptr, [unit, presets](TTransferContext &cx) {
        return StoreAmpPresets(cx.Comms(), unit, presets);
    });
    if (!job) {
        // 0xF sets all four capacity bits, so a job that could not start takes the same path as a
        // transfer in which everything failed.
        finish(0xF);
        return;
    }
    job_ = job;
    connect(job, &TWorkerJob::Finished, this, finish);
}
