/*
 * Supplies the shared behaviour of the setting windows: keypad entry into read-only fields, the
 * unit list, and transfers that report their outcome. A field gets an event filter that opens the
 * keypad through a replaceable function. The two Start functions launch a job and attach a handler
 * to its end, which turns the job's code into a call of done and the user messages; a cancelled
 * job gets neither.
 */
#include "UnitSettingUi.h"

#include "Msge.h"
#include "OperationAuthority.h"
#include "SystemData.h"
#include "TransferJobWatch.h"
#include "UnitSettingForms.h"
#include "VMKMasterAKeyN.h"
#include "VmkForm.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

namespace UnitSettingUi {

namespace {
// Made as a child of its edit, so it is destroyed together with the field.
class TSettingKeypadFilter : public QObject {
public:
    TSettingKeypadFilter(QLineEdit *edit, std::function<STKEYRANGE()> range)
        : QObject(edit), edit_(edit), range_(std::move(range)) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != edit_)
            return false;
        if (event->type() == QEvent::MouseButtonRelease) {
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
                Open();
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                Open();
                // Consumes the key, so Enter does not also reach the field or the dialog's default
                // button.
                return true;
            }
        }
        return false;
    }
    void Open()
    {
        if (!SettingKeypadSeam())
            return;
        // The field, and this filter as its child, may be destroyed while the keypad is open.
        // After the call only this local guard is used, not the members.
        QPointer<QLineEdit> edit(edit_);
        const QString answer = SettingKeypadSeam()(edit_->window(), range_(), edit_->text());
        if (edit && !answer.isEmpty())
            edit->setText(answer);
    }

private:
    QLineEdit *edit_;
    std::function<STKEYRANGE()> range_;
};
} // namespace

TSettingKeypad &SettingKeypadSeam()
{
    static TSettingKeypad seam = [](QWidget *owner, const STKEYRANGE &range, const QString &initial) {
        return TAKeyN::Ask(owner, range, initial);
    };
    return seam;
}

void AttachSettingKeypad(QLineEdit *edit, std::function<STKEYRANGE()> range)
{
    edit->setReadOnly(true);
    edit->installEventFilter(new TSettingKeypadFilter(edit, std::move(range)));
}

void OpenSettingKeypad(QLineEdit *edit)
{
    // The filter is found among the field's children, so a field without an attached keypad is
    // left as it is.
    for (QObject *child : edit->children())
        if (auto *f = dynamic_cast<TSettingKeypadFilter *>(child)) {
            f->Open();
            return;
        }
}

void FillUnitList(QComboBox *box)
{
    const QStringList texts = UnitSetting::UnitListTexts();
    // The item data is the unit number, one above the index: index 0 carries 1.
    for (int i = 0; i < texts.size(); ++i)
        box->addItem(texts[i], i + 1);
}

TTransferJob *StartTransmit(IVmkForm *form, QWidget *window, int unit, TTransferJob::TransferBody body,
                            const TTransmitOptions &options, std::function<void(bool)> done)
{
    // Both refusals come before a job exists, so they leave neither a message nor a history line
    // from here.
    if (!IsAllOperationsMode())
        return nullptr;
    // Without a message object the question cannot be answered Yes, so a transmission that asks is
    // not started.
    if (options.ask && (!Msge || Msge->Question(2, false) != MessageBoxResult::Yes))
        return nullptr;
    TTransferJob *job = StartTransferJob(form, nullptr, std::move(body));
    if (!job)
        return nullptr;
    const QString caption = window->windowTitle();
    QPointer<QWidget> self(window);
    QObject::connect(job, &TWorkerJob::Finished, window, [caption, unit, options, done, self](int code) {
        const bool cancelled = code == TWorkerJob::CancelledCode;
        // Only kDone counts as success; any other code except the cancel leads to warning 6.
        const bool ok = code == kDone;
        // done runs ahead of the messages, so work it starts is already under way when they
        // appear.
        if (done && self && !cancelled)
            done(ok);
        // A cancel (the window closing) says nothing; the history still holds the attempt.
        if (Msge && !cancelled) {
            if (ok) {
                Msge->Information(options.doneMessage);
                if (options.thenMessage)
                    Msge->Information(options.thenMessage);
            } else {
                Msge->Warning(6);
            }
        }
        if (options.log && SystemData)
            SystemData->LogOperation(caption, unit, QStringLiteral("WOH_TRANSMIT"));
    });
    return job;
}

TTransferJob *StartReceive(IVmkForm *form, QWidget *window, TTransferJob::TransferBody body,
                           std::function<void(bool)> done, bool report)
{
    TTransferJob *job = StartTransferJob(form, nullptr, std::move(body));
    if (!job)
        return nullptr;
    QPointer<QWidget> self(window);
    QObject::connect(job, &TWorkerJob::Finished, window, [done, self, report](int code) {
        // Checked before done is called, so callers may use their window inside done without
        // testing it again.
        if (code == TWorkerJob::CancelledCode || !self)
            return;
        const bool ok = code == kDone;
        if (done)
            done(ok);
        if (report && Msge) {
            if (ok)
                Msge->Information(8);
            else
                Msge->Warning(6);
        }
    });
    return job;
}

} // namespace UnitSettingUi
