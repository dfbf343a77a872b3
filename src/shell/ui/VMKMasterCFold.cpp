/*
 * Edits an FFOLDER record that belongs to the caller. FormShow converts the record to a
 * TFolderControls value and SetControls puts that on the screen; OK goes the opposite way, through
 * Controls and FolderControls::Apply into the same record. Typing and browsing change the controls
 * alone, so Cancel leaves the record as it was. After a successful OK the main window is told the
 * area number as well.
 */
#include "VMKMasterCFold.h"

#include "OperationAuthorityUi.h"

#include "Msge.h"
#include "NumberField.h"
#include "Utils.h"
#include "VMKMasterMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

QPointer<TCFold> CFold;

TCFold *TCFold::CreateWithFolder(FFOLDER &folder, QWidget *owner)
{
    return new TCFold(folder, owner);
}

// Only the address of the record is kept, so it must stay alive as long as the window: FormShow
// reads through it and OK writes through it.
TCFold::TCFold(FFOLDER &folder, QWidget *owner) : TVmkForm(owner, QStringLiteral("CFold")), folder_(&folder)
{
    setWindowTitle(QStringLiteral("Folder"));
    setAttribute(Qt::WA_DeleteOnClose);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    setFont(f);

    auto *label = MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("Data folder:"));
    label->setGeometry(10, 10, 320, 18);
    DataSave_ = MakeControl<QLineEdit>(this, "DataSave", "TEdit");
    DataSave_->setGeometry(10, 30, 318, 24);
    BitBtn_Browse_ = MakeControl<QPushButton>(this, "BitBtn3", "TBitBtn", QStringLiteral("..."));
    BitBtn_Browse_->setGeometry(332, 29, 28, 26);
    BitBtn_Browse_->setProperty("Tag", 3);

    auto *group1 = MakeControl<QGroupBox>(this, "GroupBox1", "TGroupBox", QStringLiteral("HDD Residual quantity check"));
    group1->setGeometry(10, 64, 350, 82);
    WSCheck_ = MakeControl<QCheckBox>(group1, "WSCheck", "TCheckBox", QStringLiteral("The check is used."));
    WSCheck_->setGeometry(12, 22, 300, 20);
    auto *sizeLabel = MakeControl<QLabel>(group1, "Label2", "TLabel", QStringLiteral("Size (MB):"));
    sizeLabel->setGeometry(30, 50, 110, 20);
    WSSize_ = MakeControl<QLineEdit>(group1, "WSSize", "TEdit");
    WSSize_->setGeometry(144, 48, 90, 24);
    // The tag is the position in the ranges list built further down: 0 here means Size, 0 to 21000
    // MB, and 1 on FUTime_ means Time, 0 to 12. Reordering the list without the tags would give
    // each field the other's limits.
    WSSize_->setProperty("Tag", 0);

    auto *group2 = MakeControl<QGroupBox>(this, "GroupBox2", "TGroupBox", QStringLiteral("File update time designation"));
    group2->setGeometry(10, 152, 350, 82);
    FUCheck_ = MakeControl<QCheckBox>(group2, "FUCheck", "TCheckBox", QStringLiteral("The check is used."));
    FUCheck_->setGeometry(12, 22, 300, 20);
    auto *timeLabel = MakeControl<QLabel>(group2, "Label3", "TLabel", QStringLiteral("Update time:"));
    timeLabel->setGeometry(30, 50, 110, 20);
    FUTime_ = MakeControl<QLineEdit>(group2, "FUTime", "TEdit");
    FUTime_->setGeometry(144, 48, 90, 24);
    FUTime_->setProperty("Tag", 1);

    auto *group3 = MakeControl<QGroupBox>(this, "GroupBox3", "TGroupBox",
                                          QStringLiteral("Selection of management area for data collection"));
    group3->setGeometry(10, 240, 350, 58);
    AreaNumber_ = MakeControl<QComboBox>(group3, "AreaNumber", "TComboBox");
    AreaNumber_->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    AreaNumber_->setGeometry(12, 24, 90, 24);
    MarkUnitChanging(AreaNumber_, TUnitChanging::Disable);   // the units' area the threads use

    // Ranges by the edits' tags.
    const QVector<STKEYRANGE> ranges = {MakeKeyRange(0, 21000, 0, QStringLiteral("Size"), QStringLiteral("MB")),
                                       MakeKeyRange(0, 12, 0, QStringLiteral("Time"), QString())};
    // Both edits get the whole list, and their tags tell them apart.
    AttachKeypad(WSSize_, ranges);
    AttachKeypad(FUTime_, ranges);

    BitBtn_OK_ = MakeControl<QPushButton>(this, "BitBtn1", "TBitBtn", QStringLiteral("OK"));
    BitBtn_OK_->setGeometry(184, 308, 84, 28);
    BitBtn_OK_->setProperty("Tag", 1);
    BitBtn_Cancel_ = MakeControl<QPushButton>(this, "BitBtn2", "TBitBtn", QStringLiteral("Cancel"));
    BitBtn_Cancel_->setGeometry(276, 308, 84, 28);
    BitBtn_Cancel_->setProperty("Tag", 2);
    for (QPushButton *b : {BitBtn_OK_, BitBtn_Cancel_, BitBtn_Browse_}) {
        // Read once and captured by value. The Tag must be set before this loop: a missing
        // property reads as 0, which BitBtnClick ignores.
        const int tag = b->property("Tag").toInt();
        connect(b, &QPushButton::clicked, this, [this, tag] { BitBtnClick(tag); });
    }

    // Single border, minimise and close only.
    setWindowFlags((windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(370, 346);
    // Set by the constructor itself, so the global already names the window while FormCreated
    // runs.
    CFold = this;
    FormCreated();
}

TCFold::~TCFold()
{
    // A window that CFold no longer names leaves the pointer to the newer one alone.
    if (CFold == this)
        CFold = nullptr;
}

void TCFold::FormShow()
{
    SetControls(FolderControls::Of(*folder_));
}

// Collects the controls as they stand, the numbers still as text; nothing is tested here, and
// acceptance is left to FolderControls::Apply.
TFolderControls TCFold::Controls() const
{
    TFolderControls c;
    c.dataSave = DataSave_->text();
    c.wsCheck = WSCheck_->isChecked();
    c.wsSize = WSSize_->text();
    c.fuCheck = FUCheck_->isChecked();
    c.fuTime = FUTime_->text();
    // This is the list position and not the number shown: area "1" gives 0 and "4" gives 3, while
    // an empty selection gives -1.
    c.area = AreaNumber_->currentIndex();
    return c;
}

// The counterpart of Controls, field for field. A field added to one must be added to the other,
// or it would be lost between showing and OK.
void TCFold::SetControls(const TFolderControls &c)
{
    DataSave_->setText(c.dataSave);
    WSCheck_->setChecked(c.wsCheck);
    WSSize_->setText(c.wsSize);
    FUCheck_->setChecked(c.fuCheck);
    FUTime_->setText(c.fuTime);
    // An index outside 0 to 3 leaves the box with no selection.
    AreaNumber_->setCurrentIndex(c.area);
}

void TCFold::BitBtnClick(int tag)
{
    switch (tag) {
    case 1: {
        // Apply has to come first, because the area passed to the main window below is read from
        // the record and not from the combo box. On refusal warning 29 appears and the window
        // stays open with the entries as typed, ready to be corrected.
        if (!FolderControls::Apply(Controls(), *folder_)) {
            if (Msge)
                Msge->Warning(29);
            return;
        }
        // The receive threads read the new area from their next poll on.
        if (Main)
            Main->SetAreaNumber(folder_->AreaNumber);
        close();
        return;
    }
    case 2:
        close();
        return;
    case 3: {
        // The window can be closed and freed while the folder dialog is open, and DataSave_ would
        // go with it; the QPointer turns null in that case.
        const QPointer<TCFold> self(this);
        const QString chosen = TUtils::BrowseFolder(this, QStringLiteral("Select folder"), DataSave_->text());
        // An empty result leaves the old path in the field. A chosen one goes into the edit alone
        // and reaches the record with OK.
        if (self && !chosen.isEmpty())
            DataSave_->setText(chosen);
        return;
    }
    default:
        return;
    }
}
