/*
 * A small form that edits the start display settings: five check boxes and a caption. The first
 * show loads the window position and then the settings into the controls. OK writes the settings,
 * closes the form and passes the caption to the main window; Cancel closes without writing them.
 * The window position is handled apart from this: it is stored on the way through closeEvent,
 * whichever button was used. CStartDisp points to the form from the end of its construction until
 * its destruction.
 */
#include "VMKMasterCStartDisp.h"

#include "FormsIni.h"
#include "VMKMasterMain.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>

QPointer<TCStartDisp> CStartDisp;

namespace {
const QString kSection = QStringLiteral("CStartDisp");

QCheckBox *MakeCheck(QWidget *parent, QVBoxLayout *layout, const char *name, const char *caption)
{
    auto *box = new QCheckBox(QString::fromLatin1(caption), parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setProperty("vclClass", QStringLiteral("TCheckBox"));
    layout->addWidget(box);
    return box;
}
}

TCStartDisp::TCStartDisp(QWidget *owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("CStartDisp"));
    setProperty("vclClass", QStringLiteral("TForm"));
    setWindowTitle(QStringLiteral("Start display"));
    // Qt deletes the form after an accepted close, so code that runs after close() should not rely
    // on its controls.
    setAttribute(Qt::WA_DeleteOnClose);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    setFont(f);
    auto *layout = new QVBoxLayout(this);
    CheckBox_Collect_ = MakeCheck(this, layout, "CheckBox_Collect", "Collect");
    CheckBox_Numerical_ = MakeCheck(this, layout, "CheckBox_Numerical", "Numerical");
    CheckBox_Wave_ = MakeCheck(this, layout, "CheckBox_Wave", "Wave");
    CheckBox_MultiWave_ = MakeCheck(this, layout, "CheckBox_MultiWave", "Multi wave");
    CheckBox_WorkMonitor_ = MakeCheck(this, layout, "CheckBox_WorkMonitor", "Work monitor");
    auto *group = new QGroupBox(QStringLiteral("Caption"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    group->setProperty("vclClass", QStringLiteral("TGroupBox"));
    auto *groupLayout = new QVBoxLayout(group);
    Edit_Caption_ = new QLineEdit(group);
    Edit_Caption_->setObjectName(QStringLiteral("Edit_Caption"));
    Edit_Caption_->setProperty("vclClass", QStringLiteral("TEdit"));
    groupLayout->addWidget(Edit_Caption_);
    layout->addWidget(group);
    auto *buttons = new QHBoxLayout;
    for (int tag : {1, 2}) {
        auto *b = new QPushButton(tag == 1 ? QStringLiteral("OK") : QStringLiteral("Cancel"), this);
        b->setObjectName(QStringLiteral("BitBtn%1").arg(tag));
        b->setProperty("vclClass", QStringLiteral("TBitBtn"));
        b->setProperty("Tag", tag);
        // The tag is captured by value because the loop variable is gone by the time a button is
        // clicked.
        connect(b, &QPushButton::clicked, this, [this, tag] { BitBtnClick(tag); });
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    // Single border, minimise and close only.
    setWindowFlags(windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // The size cannot change, which is why only the top and left of the window are stored.
    setFixedSize(194, 252);
    CStartDisp = this;
    // Comes last, so that the form handed over already has all its controls. Main is tested
    // because the form can be built without a main window.
    if (Main)
        Main->ApplyLanguage(this);
}

TCStartDisp::~TCStartDisp()
{
    // Clears the pointer only if it still names this form; a form created later has put itself
    // there and must stay reachable.
    if (CStartDisp == this)
        CStartDisp = nullptr;
}

void TCStartDisp::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Qt sends a show event each time a hidden form is shown again. Loading then would overwrite
    // edits not yet saved and move the window back, so it is done once.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TCStartDisp::FormShow()
{
    ReadWriteSettings(0);
    ReadWriteStartDisplay(0);
}

void TCStartDisp::closeEvent(QCloseEvent *e)
{
    // Must run before the form goes away, while its position can still be read. The close is
    // accepted in every case.
    FormCloseQuery();
    e->accept();
}

void TCStartDisp::FormCloseQuery()
{
    // Inside an MDI area the surrounding subwindow carries the position and the window state, so
    // it is used in place of the form.
    QWidget *frame = qobject_cast<QMdiSubWindow *>(parentWidget()) ? parentWidget() : this;
    // A minimised or maximised window is not at its normal place, so the position stored earlier
    // is left as it is.
    if (!(frame->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)))
        ReadWriteSettings(1);
}

void TCStartDisp::ReadWriteSettings(int mode)
{
    QWidget *frame = qobject_cast<QMdiSubWindow *>(parentWidget()) ? parentWidget() : this;
    TFormPosition pos;
    if (mode == 0) {
        pos.Read(kSection);
        frame->move(pos.FormLeft, pos.FormTop);
    } else {
        pos.FormTop = frame->y();
        pos.FormLeft = frame->x();
        pos.Write(kSection);
    }
}

// Mode 0 fills the controls from the settings; another value collects the controls and writes
// them.
void TCStartDisp::ReadWriteStartDisplay(int mode)
{
    TStartDisplaySettings s;
    if (mode == 0) {
        s.Read();
        CheckBox_Collect_->setChecked(s.Collect);
        CheckBox_Numerical_->setChecked(s.Numerical);
        CheckBox_Wave_->setChecked(s.Wave);
        CheckBox_MultiWave_->setChecked(s.MultiWave);
        CheckBox_WorkMonitor_->setChecked(s.WorkMonitor);
        Edit_Caption_->setText(s.CaptionString);
        return;
    }
    s.Collect = CheckBox_Collect_->isChecked();
    s.Numerical = CheckBox_Numerical_->isChecked();
    s.Wave = CheckBox_Wave_->isChecked();
    s.MultiWave = CheckBox_MultiWave_->isChecked();
    s.WorkMonitor = CheckBox_WorkMonitor_->isChecked();
    s.CaptionString = Edit_Caption_->text();
    s.Write();
}

void TCStartDisp::BitBtnClick(int tag)
{
    if (tag == 1) {
        ReadWriteStartDisplay(1);
        // Taken before close(), because the edit field belongs to a form that is about to be
        // deleted.
        const QString caption = Edit_Caption_->text();
        close();
        if (Main)
            Main->SetCaptionSuffix(caption);    // the caption at once; the flags at the next start
    } else {
        close();
    }
}
