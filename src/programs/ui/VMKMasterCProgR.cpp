/*
 * Lists the programs of a unit or of a backup image and hands the chosen number back through
 * programNumber_. For a unit, FormShow starts a transfer job that reads the directory, and the
 * rows appear when the job finishes; a backup image is listed directly. BitBtnClick ends the
 * dialog with a result that tells the caller what to do next, except for Delete, which runs its
 * own job and then lists the unit again. Each row carries its program number as item data, and the
 * selection is read from there.
 */
#include "VMKMasterCProgR.h"

#include "BackupImage.h"
#include "Language.h"
#include "Msge.h"
#include "OperationAuthorityUi.h"
#include "ProgramTransmit.h"
#include "SystemData.h"
#include "TransferJobWatch.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

QPointer<TCProgR> CProgR;

TCProgR *TCProgR::CreateForUnit(QWidget *owner, int unit, int *programNumber)
{
    CProgR = new TCProgR(owner, unit, programNumber, nullptr);
    return CProgR;
}

TCProgR *TCProgR::CreateBackupView(const STBACKUPIMAGE &image, QWidget *owner, int *programNumber)
{
    // The unit 0 is a filler: with an image, FormShow lists from the copy and asks no unit.
    CProgR = new TCProgR(owner, 0, programNumber, &image);
    return CProgR;
}

TCProgR::TCProgR(QWidget *owner, int unit, int *programNumber, const STBACKUPIMAGE *image)
    : TVmkDialog(owner, QStringLiteral("CProgR")), unit_(unit), programNumber_(programNumber)
{
    if (image) {
        Tag_ = kBackupTag;
        // The dialog keeps its own copy, so the caller's image need not live on after this call.
        image_ = std::make_unique<STBACKUPIMAGE>(*image);
    }
    setWindowTitle(QStringLiteral("Receive/Del"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    ListView_ = MakeControl<QTreeWidget>(this, "ListView", "TListView");
    ListView_->setRootIsDecorated(false);
    ListView_->setColumnCount(3);
    ListView_->setHeaderLabels({QStringLiteral("Prg"), QStringLiteral("Tool type"), QStringLiteral("Date")});
    ListView_->setColumnWidth(0, 40);
    ListView_->setColumnWidth(1, 120);
    ListView_->setColumnWidth(2, 112);
    ListView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView_->setMinimumSize(293, 96);
    // A double click acts as tag 0 in both kinds of view, even where the Receive button is hidden.
    connect(ListView_, &QTreeWidget::itemDoubleClicked, this, [this] { BitBtnClick(0); });

    Panel2_ = MakeControl<QWidget>(this, "Panel2", "TPanel");
    MakeControl<QLabel>(Panel2_, "Label1", "TLabel", QStringLiteral("SP No.:"));
    MakeControl<QComboBox>(Panel2_, "Sp_", "TComboBox");
    Panel2_->hide();

    // The index in these arrays is also the tag that BitBtnClick receives, so names, captions and
    // order must change together.
    static const char *const names[4] = {"BitBtn1", "BitBtn2", "BitBtn3", "BitBtn4"};
    static const char *const captions[4] = {"Receive", "Delete", "Check", "Cancel"};
    QPushButton **buttons[4] = {&BitBtn1_, &BitBtn2_, &BitBtn3_, &BitBtn4_};
    auto *row = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        *buttons[i] = MakeControl<QPushButton>(this, names[i], "TBitBtn", QString::fromLatin1(captions[i]));
        (*buttons[i])->setProperty("Tag", i);
        connect(*buttons[i], &QPushButton::clicked, this, [this, i] { BitBtnClick(i); });
        row->addWidget(*buttons[i]);
    }
    // Deleting a slot writes to the unit; a backup view has no Delete at all.
    if (!BackupView())
        MarkUnitChanging(BitBtn2_);
    StatusBar_ = MakeControl<QStatusBar>(this, "StatusBar", "TStatusBar");
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ListView_, 1);
    layout->addLayout(row);
    layout->addWidget(StatusBar_);
    resize(309, 220);
    if (BackupView()) {
        BitBtn1_->hide();
        BitBtn2_->hide();
    }
    SetKeepsPosition(false);
    FormCreated();
    if (BackupView() && Language)
        BitBtn3_->setText(Language->GetText(QStringLiteral("CProgR"), QStringLiteral("BackupBitBtn3"), QStringLiteral("OK")));
    else if (BackupView())
        BitBtn3_->setText(QStringLiteral("OK"));
}

TCProgR::~TCProgR() = default;

void TCProgR::FormShow()
{
    // Centres the dialog on the owner's window. At 309 by 220 its own centre is (154, 109), so an
    // owner centred at (500, 400) puts it at (346, 291).
    if (parentWidget() && parentWidget()->window())
        move(parentWidget()->window()->geometry().center() - rect().center());
    if (!BackupView()) {
        ListPrograms(unit_);
        return;
    }
    ListView_->clear();
    const DateTextFormat format = SystemData ? SystemData->DateFormats() : DateTextFormat();
    for (const TProgramDirectoryRow &r : BackupDirectoryRows(*image_, format)) {
        auto *item = new QTreeWidgetItem(ListView_, {r.texts[0], r.texts[1], r.texts[2]});
        item->setData(0, Qt::UserRole, r.program);
    }
}

void TCProgR::ListPrograms(int unit)
{
    ListView_->clear();
    // The job writes this buffer and the Finished handler reads it, both after ListPrograms has
    // returned; the shared pointer held by both lambdas keeps it alive until then.
    auto directory = std::make_shared<STPROGDIRECTORY>();
    auto *job = StartTransferJob(this, nullptr, [unit, directory](TTransferContext &cx) {
        // The job's code is 0 for success and 6 for a failed read; the handler shows warning 6 for
        // any code but 0.
        return cx.Comms().ReadProgramDirectory(unit, directory.get()) ? 0 : 6;
    });
    if (!job)
        return;
    // With this as the context object, Qt drops the connection when the dialog is destroyed, so a
    // late finish cannot reach a dead list.
    connect(job, &TTransferJob::Finished, this, [this, directory](int code) {
        if (code != 0) {
            if (Msge)
                Msge->Warning(6);
            return;
        }
        const DateTextFormat format = SystemData ? SystemData->DateFormats() : DateTextFormat();
        for (const TProgramDirectoryRow &r : ProgramDirectoryRows(*directory, format)) {
            auto *item = new QTreeWidgetItem(ListView_, {r.texts[0], r.texts[1], r.texts[2]});
            item->setData(0, Qt::UserRole, r.program);
        }
    });
}

int TCProgR::SelectedProgram() const
{
    const QTreeWidgetItem *item = ListView_->currentItem();
    // An item can be current without being selected, so both are tested; 0 stands for no choice.
    return item && item->isSelected() ? item->data(0, Qt::UserRole).toInt() : 0;
}

void TCProgR::BitBtnClick(int tag)
{
    if (tag == 3) {
        done(2);
        return;
    }
    const int program = SelectedProgram();
    // Cancel has already been handled above, so it works without a selection and during a running
    // job, while the other buttons do nothing then.
    if (program == 0 || WorkRunning())
        return;
    switch (tag) {
    case 0:
    case 2:
        // Stored before done, so the number is in place when the caller sees the result.
        if (programNumber_)
            *programNumber_ = program;
        // Receive gives 1 and Check gives 3; in a backup view tag 2 is the OK button and gives 1
        // as well. Cancel gave 2 above.
        done(tag == 0 || BackupView() ? 1 : 3);
        break;
    case 1:
        if (!BackupView())
            DeleteSelected(program);
        break;
    default: break;
    }
}

void TCProgR::DeleteSelected(int program)
{
    // Without a message box object the question cannot be asked, and then nothing is deleted.
    if (!Msge || Msge->Question(5, false) != MessageBoxResult::Yes)
        return;
    // The job's lambda takes the unit and program by value and does not use the dialog.
    const int unit = unit_;
    auto *job = StartTransferJob(this, nullptr, [unit, program](TTransferContext &cx) {
        STPROGRAM none {};
        return cx.Comms().TransferProgram(unit, program, 2, &none);
    });
    if (!job)
        return;
    connect(job, &TTransferJob::Finished, this, [this](int code) {
        if (code != 0) {
            if (Msge)
                Msge->Warning(6);
            return;
        }
        if (Msge)
            Msge->Information(8);
        // The directory is read from the unit again instead of removing the row here, so the list
        // shows what the unit reports after the deletion.
        ListPrograms(unit_);
    });
}
