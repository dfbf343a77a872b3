/*
 * Edits the start display settings: five check boxes and a caption text. Showing the window fills
 * the controls from TStartDisplaySettings, OK writes them back and passes the caption to the main
 * window, and Cancel closes without writing. The settings object lives only for the length of one
 * read or write, so unsaved changes exist in the controls alone.
 */
#include "VMKMasterCStartDisp.h"

#include "FormsIni.h"
#include "VMKMasterMain.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

QPointer<TCStartDisp> CStartDisp;

TCStartDisp::TCStartDisp(QWidget *owner) : TVmkForm(owner, QStringLiteral("CStartDisp"))
{
    setWindowTitle(QStringLiteral("Start display"));
    setAttribute(Qt::WA_DeleteOnClose);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    setFont(f);
    auto *layout = new QVBoxLayout(this);
    // Each call appends to the layout, so the order of the calls below is the order on screen.
    auto check = [this, layout](const char *name, const char *caption) {
        auto *box = MakeControl<QCheckBox>(this, name, "TCheckBox", QString::fromLatin1(caption));
        layout->addWidget(box);
        return box;
    };
    CheckBox_Collect_ = check("CheckBox_Collect", "Collect");
    CheckBox_Numerical_ = check("CheckBox_Numerical", "Numerical");
    CheckBox_Wave_ = check("CheckBox_Wave", "Wave");
    CheckBox_MultiWave_ = check("CheckBox_MultiWave", "Multi wave");
    CheckBox_WorkMonitor_ = check("CheckBox_WorkMonitor", "Work monitor");
    auto *group = MakeControl<QGroupBox>(this, "GroupBox1", "TGroupBox", QStringLiteral("Caption"));
    auto *groupLayout = new QVBoxLayout(group);
    Edit_Caption_ = MakeControl<QLineEdit>(group, "Edit_Caption", "TEdit");
    groupLayout->addWidget(Edit_Caption_);
    layout->addWidget(group);
    auto *buttons = new QHBoxLayout;
    for (int tag : {1, 2}) {
        auto *b = MakeControl<QPushButton>(this, tag == 1 ? "BitBtn1" : "BitBtn2", "TBitBtn",
                                           tag == 1 ? QStringLiteral("OK") : QStringLiteral("Cancel"));
        b->setProperty("Tag", tag);
        connect(b, &QPushButton::clicked, this, [this, tag] { BitBtnClick(tag); });
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    // Single border, minimise and close only. The width is the window's; the height is what its
    // controls need, so the caption edit is never squeezed.
    setWindowFlags((windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedWidth(194);
    // 252 is the least height: a layout asking for 230 still gets 252, one asking for 280 gets
    // 280. It is computed last, when the layout holds all its controls.
    setFixedHeight(std::max(252, layout->sizeHint().height()));
    CStartDisp = this;
    FormCreated();
}

TCStartDisp::~TCStartDisp()
{
    // Cleared only if it still points here, so a newer window keeps its pointer.
    if (CStartDisp == this)
        CStartDisp = nullptr;
}

void TCStartDisp::FormShow()
{
    ReadWriteStartDisplay(0);
}

// Mode 0 loads the controls from the settings; any other value writes the controls to them. Both
// directions must name the same fields, or a setting is shown but not kept.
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
        // The text is copied before close(), because WA_DeleteOnClose gives the window up for
        // deletion there; after it no control is touched.
        const QString caption = Edit_Caption_->text();
        close();
        if (Main)
            Main->SetCaptionSuffix(caption);    // the caption at once; the flags at the next start
    } else {
        close();
    }
}
