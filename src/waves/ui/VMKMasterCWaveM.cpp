/*
 * Edits the limits and X scale mode of one chart through four read-only edits that a keypad fills.
 * CreateForScale builds the one dialog on the caller's scale record, FormShow copies the record
 * into the controls, a click or Enter in an edit goes through eventFilter to EditClick, and
 * OkClick hands the controls' values back to the record. Before OK nothing writes to the record,
 * so Cancel has nothing to undo. The record is held by plain pointer and must outlive the dialog.
 */
#include "VMKMasterCWaveM.h"

#include "Keypad.h"
#include "VMKMasterAKeyN.h"
#include "WaveDialogRules.h"
#include "WindowPlace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstring>

QPointer<TCWaveM> CWaveM;

// Returned by reference, so assigning to the result replaces the keypad for later calls; while it
// is empty, EditClick falls back to AskKeypad.
TWaveScaleKeypad &WaveScaleKeypadSeam()
{
    static TWaveScaleKeypad seam;
    return seam;
}

namespace {
QString AskKeypad(QWidget *owner, const QString &title, const QString &initial)
{
    STKEYRANGE range {};
    range.Min = -32000;
    range.Max = 32000;
    range.decimals = 2;
    // The title is cut to one byte less than its field, and the zeroed range supplies the
    // terminator.
    const QByteArray t = title.toUtf8().left(int(sizeof range.title) - 1);
    std::memcpy(range.title, t.constData(), size_t(t.size()));
    return TAKeyN::Ask(owner, range, initial);
}
}

TCWaveM *TCWaveM::CreateForScale(FCHARTSCALE *scale, QWidget *owner)
{
    // An earlier dialog goes before the new one is made; on the first call the pointer is null and
    // the delete does nothing.
    delete CWaveM.data();
    CWaveM = new TCWaveM(scale, owner);
    return CWaveM;
}

TCWaveM::TCWaveM(FCHARTSCALE *scale, QWidget *owner) : TVmkDialog(owner, QStringLiteral("CWaveM")), scale_(scale)
{
    SetKeepsPosition(false);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Manual"));
    auto edit = [this](const char *name, const char *hint) {
        auto *e = MakeControl<QLineEdit>(this, name, "TEdit");
        e->setReadOnly(true);
        // The hint is also the keypad's title, because EditClick passes the tool tip on; a new
        // hint text changes both.
        e->setToolTip(QLatin1String(hint));
        e->installEventFilter(this);
        return e;
    };
    YMax_ = edit("YMax", "Y max");
    YMin_ = edit("YMin", "Y min");
    XMin_ = edit("XMin", "X min");
    XMax_ = edit("XMax", "X max");
    XAuto_ = MakeControl<QComboBox>(this, "XAuto", "TComboBox");
    XAuto_->addItems({QStringLiteral("Manual"), QStringLiteral("Auto"), QStringLiteral("Data")});
    All_ = MakeControl<QCheckBox>(this, "All", "TCheckBox", QStringLiteral("X All CH"));
    OK_ = MakeControl<QPushButton>(this, "BitBtn1", "TBitBtn", QStringLiteral("OK"));
    Cancel_ = MakeControl<QPushButton>(this, "BitBtn2", "TBitBtn", QStringLiteral("Cancel"));
    connect(OK_, &QPushButton::clicked, this, &TCWaveM::OkClick);
    connect(Cancel_, &QPushButton::clicked, this, [this] { done(2); });

    // The four edits around two lines drawn as a chart's axes, on black as the chart is: the
    // limits sit where the chart shows them.
    auto *panel = MakeControl<QFrame>(this, "Panel1", "TPanel");
    QPalette black = panel->palette();
    black.setColor(QPalette::Window, Qt::black);
    black.setColor(QPalette::WindowText, Qt::white);
    panel->setPalette(black);
    panel->setAutoFillBackground(true);
    auto axis = [panel](const char *name, QFrame::Shape shape) {
        auto *line = MakeControl<QFrame>(panel, name, "TBevel");
        line->setFrameShape(shape);
        line->setFrameShadow(QFrame::Plain);
        line->setLineWidth(2);
        return line;
    };
    // The vertical line spans rows 0 to 3 beside the Y edits and the horizontal one spans columns
    // 1 to 4 above the X edits. The empty row 1 and column 3 get minimum sizes so the axes keep
    // some length.
    auto *p = new QGridLayout(panel);
    p->addWidget(YMax_, 0, 0);
    p->addWidget(axis("Bevel1", QFrame::VLine), 0, 1, 4, 1);
    p->addWidget(YMin_, 2, 0);
    p->addWidget(axis("Bevel2", QFrame::HLine), 3, 1, 1, 4);
    p->addWidget(XMin_, 4, 1, 1, 2);
    p->addWidget(XMax_, 4, 4);
    p->setRowMinimumHeight(1, 60);
    p->setColumnMinimumWidth(3, 40);

    auto *g = new QGridLayout(this);
    g->addWidget(MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("Input the scale of X and Y ")), 0, 0, 1, 3);
    g->addWidget(panel, 1, 0, 1, 3);
    g->addWidget(MakeControl<QLabel>(this, "Label2", "TLabel", QStringLiteral("X scale:")), 2, 0);
    g->addWidget(XAuto_, 2, 1);
    g->addWidget(All_, 2, 2);
    g->addWidget(OK_, 3, 1);
    g->addWidget(Cancel_, 3, 2);
    FormCreated();
}

TCWaveM::~TCWaveM()
{
    if (CWaveM == this)
        CWaveM = nullptr;
}

void TCWaveM::FormShow()
{
    CentreOverMainWindow(this);
    if (!scale_)
        return;
    // Two decimals, as the keypad allows. OK passes these texts on, so a limit of 1.256 leaves the
    // dialog as 1.26 even when nobody edited it.
    YMax_->setText(QString::asprintf("%1.2f", double(scale_->YMax)));
    YMin_->setText(QString::asprintf("%1.2f", double(scale_->YMin)));
    XMax_->setText(QString::asprintf("%1.2f", double(scale_->XMax)));
    XMin_->setText(QString::asprintf("%1.2f", double(scale_->XMin)));
    // A mode outside 0 to 2 leaves the list without a selection, and OkClick then passes on -1.
    XAuto_->setCurrentIndex(scale_->XScaleMode >= 0 && scale_->XScaleMode <= 2 ? scale_->XScaleMode : -1);
    All_->setChecked(scale_->XAllCh != 0);
}

bool TCWaveM::eventFilter(QObject *watched, QEvent *event)
{
    auto *e = qobject_cast<QLineEdit *>(watched);
    if (e && (e == YMax_ || e == YMin_ || e == XMin_ || e == XMax_)) {
        const bool click = event->type() == QEvent::MouseButtonRelease;
        // The main Return and the number pad's Enter have different key codes, so both are tested.
        // Returning true below keeps the key from the dialog, where it would press a default
        // button.
        const bool enter = event->type() == QEvent::KeyPress
                           && (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return
                               || static_cast<QKeyEvent *>(event)->key() == Qt::Key_Enter);
        if (click || enter) {
            EditClick(e);
            return true;
        }
    }
    return TVmkDialog::eventFilter(watched, event);
}

void TCWaveM::EditClick(QLineEdit *edit)
{
    const QString typed = WaveScaleKeypadSeam() ? WaveScaleKeypadSeam()(this, edit->toolTip(), edit->text())
                                                : AskKeypad(this, edit->toolTip(), edit->text());
    // An empty answer means cancelled, so a limit can be replaced but not blanked.
    if (!typed.isEmpty())
        edit->setText(typed);
}

void TCWaveM::OkClick()
{
    // Without a record there is nothing to store, yet the dialog still ends with 1, as for any OK.
    if (scale_)
        StoreManualScale(YMax_->text(), YMin_->text(), XMax_->text(), XMin_->text(), XAuto_->currentIndex(),
                         All_->isChecked(), *scale_);
    done(1);
}
