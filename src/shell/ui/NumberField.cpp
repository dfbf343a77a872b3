/*
 * Turns a line edit into a field filled from the keypad. An event filter, owned by the edit and so
 * freed with it, waits for a left click or Enter, finds the range by the edit's tag and runs the
 * keypad modally. The answer goes back as plain text, which NumberFieldValue parses on demand.
 */
#include "NumberField.h"

#include "VMKMasterAKeyN.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>

namespace {
class TNumberFieldFilter : public QObject {
public:
    TNumberFieldFilter(QLineEdit *edit, const QVector<STKEYRANGE> &ranges) : QObject(edit), edit_(edit), ranges_(ranges) {}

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
                // Enter is swallowed, so it does not go on to press a dialog's default button.
                return true;
            }
        }
        return false;
    }

private:
    void Open()
    {
        bool ok = false;
        const int tag = edit_->property("Tag").toInt(&ok);
        if (!ok || tag < 0 || tag >= ranges_.size())
            return;
        // The keypad runs its own event loop, in which the edit may be deleted; the guarded
        // pointer then reads null and the answer is dropped.
        QPointer<QLineEdit> edit(edit_);
        const QString answer = TAKeyN::Ask(edit_->window(), ranges_[tag], edit_->text());
        if (edit && !answer.isEmpty())
            edit->setText(answer);
    }

    QLineEdit *edit_;
    QVector<STKEYRANGE> ranges_;
};
}

void AttachKeypad(QLineEdit *edit, const QVector<STKEYRANGE> &ranges)
{
    if (!edit)
        return;
    edit->setReadOnly(true);
    edit->installEventFilter(new TNumberFieldFilter(edit, ranges));
}

double NumberFieldValue(const QLineEdit *edit, bool *ok)
{
    return ReadNumberText(edit ? edit->text() : QString(), ok);
}
