/*
 * Builds the small controls of the proofreading windows and runs their short unit transfers. The
 * file dialogs are held as replaceable functions, so a caller can swap the real dialog for its own
 * answer. The makers only create, place and style a control under the given parent; connecting it
 * is left to the window. A quiet transfer is tied to the window's widget, so its result is dropped
 * once that widget is gone.
 */
#include "ToolProofUi.h"

#include "Msge.h"
#include "VmkForm.h"
#include "WinComms.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace ProofreadSeams {
// Returns a reference to the one function object kept for the whole run, so an assignment through
// it replaces the dialog for later calls too. The extension is not used when opening.
FileDialog &OpenDialog()
{
    static FileDialog d = [](QWidget *owner, const QString &folder, const QString &filter, const QString &) {
        return QFileDialog::getOpenFileName(owner, QStringLiteral("Open"), folder, filter);
    };
    return d;
}
FileDialog &SaveDialog()
{
    static FileDialog d = [](QWidget *owner, const QString &folder, const QString &filter, const QString &ext) {
        QFileDialog dialog(owner, QStringLiteral("Save"), folder, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // Adds the extension to a name typed without one: with "dti", the name "tool1" comes back
        // as "tool1.dti".
        dialog.setDefaultSuffix(ext);
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                      : QString();
    };
    return d;
}
}

// A pair that was never built counts as OFF, whereas Set needs both buttons to exist.
bool TOnOff::IsOn() const { return on && on->isChecked(); }

// Checks the wanted button and leaves it to the exclusive group to release the other. This is no
// click, so handlers connected to clicked do not run.
void TOnOff::Set(bool down)
{
    (down ? on : off)->setChecked(true);
}

TOnOff MakeOnOff(QWidget *parent, const char *onName, const char *offName, int x, int y)
{
    TOnOff p;
    p.on = MakeControl<QPushButton>(parent, onName, "TSpeedButton", QStringLiteral("ON"));
    p.off = MakeControl<QPushButton>(parent, offName, "TSpeedButton", QStringLiteral("OFF"));
    // The group belongs to the parent and lives as long as the window. OFF is checked at the end
    // so that one button is down from the start; an exclusive group does not choose one by itself.
    auto *group = new QButtonGroup(parent);
    for (QPushButton *b : {p.on, p.off}) {
        b->setCheckable(true);
        b->setAutoDefault(false);
        group->addButton(b);
    }
    group->setExclusive(true);
    p.on->setGeometry(x, y, 44, 22);
    p.off->setGeometry(x + 46, y, 44, 22);
    p.off->setChecked(true);
    return p;
}

QLabel *ProofPanel(QWidget *parent, const char *name, int x, int y, int w)
{
    auto *p = MakeControl<QLabel>(parent, name, "TPanel");
    p->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    p->setGeometry(x, y, w, 22);
    p->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    p->setIndent(4);
    return p;
}

QLabel *ProofCaption(QWidget *parent, const char *name, const QString &text, int x, int y, int w)
{
    auto *l = MakeControl<QLabel>(parent, name, "TLabel", text);
    l->setGeometry(x, y, w, 22);
    return l;
}

QLineEdit *ProofEdit(QWidget *parent, const char *name, int tag, int x, int y, int w)
{
    auto *e = MakeControl<QLineEdit>(parent, name, "TEdit");
    e->setReadOnly(true);
    e->setProperty("Tag", tag);
    e->setAlignment(Qt::AlignRight);
    e->setGeometry(x, y, w, 22);
    return e;
}

QPushButton *ProofButton(QWidget *parent, const char *name, const QString &caption, int x, int y, int w)
{
    auto *b = MakeControl<QPushButton>(parent, name, "TBitBtn", caption);
    b->setGeometry(x, y, w, 30);
    // Keeps Enter in a dialog from pressing this button just because it has the focus.
    b->setAutoDefault(false);
    return b;
}

// Null means that no transfer was started, and the caller must then go on by itself instead of
// waiting for done.
TTransferJob *StartQuietJob(IVmkForm *owner, TTransferJob::TransferBody body, std::function<void(int)> done)
{
    if (!owner || !WinComms || !body)
        return nullptr;
    auto *job = new TTransferJob(*WinComms, owner->FormWidget());
    // The widget is the context of the connection, so Qt drops the call to done when the window is
    // destroyed first. The job deletes itself through deleteLater, so callers must not delete it.
    QObject::connect(job, &TWorkerJob::Finished, owner->FormWidget(), [done](int code) {
        if (done)
            done(code);
    });
    QObject::connect(job, &TWorkerJob::Finished, job, &QObject::deleteLater);
    owner->GuardJob(job, nullptr);
    if (!job->Start(std::move(body))) {
        delete job;
        return nullptr;
    }
    return job;
}

void FieldErrorBox(const QString &caption, const QString &field)
{
    MessageBoxSeam::Current().Show(caption, QStringLiteral("%1: the value is not valid. Nothing was sent or saved.").arg(field),
                                   MessageBoxFlags::Ok | MessageBoxFlags::IconError);
}

void UnitCopyErrorBox(const QString &caption)
{
    MessageBoxSeam::Current().Show(caption,
                                   QStringLiteral("The unit's copy of the operation count or moved distance could not "
                                                  "be written."),
                                   MessageBoxFlags::Ok | MessageBoxFlags::IconError);
}
