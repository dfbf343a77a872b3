/*
 * Collects data files in a list and joins them into one new target file. Open adds rows through
 * ListFiles; Join asks for a target, which JoinInto clears out of the way before JoinFiles hands
 * the listed paths and row counts to a TJoinFiles engine on a worker. The list widget is the only
 * record of the chosen files, with the full path in a hidden column. While the join runs, the
 * window still handles messages, so the list and every button but Close are disabled, and the
 * window may be gone when the wait ends.
 */
#include "VMKMasterCJoin.h"

#include "CollectionDayFiles.h"
#include "DataFileDialogs.h"
#include "DateText.h"
#include "Mdb.h"
#include "SystemData.h"
#include "VMKMasterAWait.h"
#include "WaitLoop.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

QPointer<TCJoin> CJoin;

namespace {
const QString kSection = QStringLiteral("CJoin");

// An invalid time gives an empty cell. The format is the same with and without SystemData; only
// the function that applies it differs.
QString DateTimeText(const QDateTime &time)
{
    if (!time.isValid())
        return QString();
    const double value = DateText::Encode(time);
    return SystemData ? SystemData->FormatDateTime(QStringLiteral("ddddd hh:nn"), value)
                      : DateText::Format(QStringLiteral("ddddd hh:nn"), value);
}
}

TCJoin::TCJoin(QWidget *owner) : TVmkForm(owner, QStringLiteral("CJoin"))
{
    CJoin = this;
    setWindowTitle(QStringLiteral("Join file"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The window keeps no settings of its own.
    SetKeepsPosition(false);
    SetDesignSize(482, 280);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    setFont(f);
    resize(sizeHint());
    // The folder is read once, here; a later change of the setting does not reach this window's
    // dialogs.
    dataFolder_ = SystemData ? SystemData->Folder_.DataSave : QString();

    ListView_ = MakeControl<QTreeWidget>(this, "ListView", "TListView");
    ListView_->setColumnCount(ColumnCount);
    ListView_->setHeaderLabels({QStringLiteral("File name"), QStringLiteral("Numerical"), QStringLiteral("Wave"),
                                QStringLiteral("Size(B)"), QStringLiteral("Date"), QString()});
    // The list shows only the short name, so JoinFiles takes the path from this hidden column.
    ListView_->setColumnHidden(ColPath, true);
    ListView_->setRootIsDecorated(false);
    ListView_->setItemsExpandable(false);
    ListView_->setUniformRowHeights(true);
    ListView_->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One width for each visible column. The loop runs up to ColPath, so a new column before it
    // needs a width here.
    const int widths[] = {120, 70, 70, 80, 120};
    for (int c = 0; c < ColPath; ++c)
        ListView_->setColumnWidth(c, widths[c]);
    for (int c : {ColRows, ColWaves, ColSize})
        ListView_->headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    connect(ListView_, &QTreeWidget::itemSelectionChanged, this, &TCJoin::ListViewSelectItem);

    auto *panel = MakeControl<QWidget>(this, "Panel1", "TPanel");
    auto *buttons = new QHBoxLayout(panel);
    buttons->setContentsMargins(6, 6, 6, 6);
    const struct {
        const char *name;
        const char *caption;
        QPushButton **button;
    } kButtons[] = {
        {"BitBtn1", "Open", &BitBtn1_}, {"BitBtn2", "Join", &BitBtn2_}, {"BitBtn3", "Delete", &BitBtn3_},
        {"BitBtn4", "Clear", &BitBtn4_}, {"BitBtn5", "Close", &BitBtn5_},
    };
    // Tags follow the table's order, 0 for Open to 4 for Close, and BitBtnClick switches on them;
    // reordering the table would change what the buttons do.
    int tag = 0;
    for (const auto &b : kButtons) {
        *b.button = MakeControl<QPushButton>(panel, b.name, "TBitBtn", QString::fromLatin1(b.caption));
        (*b.button)->setProperty("Tag", tag);
        (*b.button)->setFixedSize(80, 28);
        (*b.button)->setAutoDefault(false);
        connect(*b.button, &QPushButton::clicked, this, [this, tag] { BitBtnClick(tag); });
        if (tag == 4)
            buttons->addStretch(1);     // Close keeps to the right
        buttons->addWidget(*b.button);
        ++tag;
    }
    // Delete needs a selected row, and the list starts empty.
    BitBtn3_->setEnabled(false);

    StatusBar_ = MakeControl<QStatusBar>(this, "StatusBar", "TStatusBar");
    StatusBar_->setSizeGripEnabled(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ListView_, 1);
    layout->addWidget(panel);
    layout->addWidget(StatusBar_);
    FormCreated();
}

TCJoin::~TCJoin()
{
    if (CJoin == this)
        CJoin = nullptr;
}

void TCJoin::FormShow()
{
    ListView_->clear();
}

void TCJoin::ListViewSelectItem()
{
    BitBtn3_->setEnabled(!ListView_->selectedItems().isEmpty());
}

// Adds to the rows already there and does not look for duplicates: a path opened twice gets two
// rows and goes to the join twice.
void TCJoin::ListFiles(const QStringList &paths)
{
    TJoinFiles lister;
    for (const QString &path : paths) {
        const TJoinItem item = lister.ListFile(path);
        auto *row = new QTreeWidgetItem(ListView_);
        row->setText(ColName, item.Name);
        row->setText(ColRows, QString::number(item.Rows));
        row->setText(ColWaves, QString::number(item.Waves));
        row->setText(ColSize, QString::number(item.Size));
        row->setText(ColDate, DateTimeText(item.Time));
        row->setText(ColPath, item.Path);
        for (int c : {ColRows, ColWaves, ColSize})
            row->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
}

// False means the join was not started. True means only that it ran; JoinFiles reports its
// failures to the user itself.
bool TCJoin::JoinInto(const QString &target)
{
    // This test has to come before the deletion below, or the database being collected into could
    // be removed.
    if (CollectionDayFiles::Contains(target)) {
        ToolWarning(this, ToolText(kSection, QStringLiteral("CollectionTarget"),
                                   QStringLiteral("This file is the day database that the data collection is "
                                                  "writing.\\nChoose another file as the target.")));
        return false;
    }
    // The save dialog asked before overwriting: the old file goes, as the join makes a new one.
    if (QFileInfo::exists(target) && !TMdb::DeleteDatabaseFile(target)) {
        ToolWarning(this, ToolText(kSection, QStringLiteral("TargetNotReplaced"),
                                   QStringLiteral("The existing file could not be replaced.")));
        return false;
    }
    JoinFiles(target);
    return true;
}

TJoinSummary TCJoin::JoinFiles(const QString &target)
{
    // The sources are copied from the list, top to bottom, before the worker starts, since widgets
    // may be used only on the GUI thread.
    std::vector<TJoinSource> sources;
    for (int i = 0; i < ListView_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *row = ListView_->topLevelItem(i);
        bool ok = false;
        const int rows = row->text(ColRows).toInt(&ok);
        // A count that is not a positive number becomes 0: "250" gives 250, while "-1" or an empty
        // text gives 0.
        sources.push_back(TJoinSource {row->text(ColPath), ok && rows > 0 ? rows : 0});
    }
    TJoinSummary summary;
    TJoinFiles engine;
    // Tells after the wait whether the window was deleted while messages ran.
    QPointer<TCJoin> self(this);
    // The list and the buttons stay as they are while the join lets messages run; Close stays,
    // and stops the join.
    const bool deleteOn = BitBtn3_->isEnabled();
    // Delete's state is kept apart because it depends on the selection; the other three are simply
    // enabled again afterwards.
    for (QPushButton *b : {BitBtn1_, BitBtn2_, BitBtn3_, BitBtn4_})
        b->setEnabled(false);
    ListView_->setEnabled(false);
    // On a worker: the rows go in without a pause for the window's messages.
    const TWaitLoopResult run = RunWorkerWait(
        this, WaitMask::Message | WaitMask::MainBar | WaitMask::SubBar | WaitMask::Cancel,
        [&](IProgress &progress) {
            // The worker writes to locals of this function by reference, so they must outlive it:
            // the wait may not return while the join is still running.
            summary = engine.Join(target, sources, progress);
            return true;
        });
    // With the window gone there is nothing to enable and no owner for a warning; the summary is a
    // local and can still be returned.
    if (run.windowGone || !self)
        return summary;
    for (QPushButton *b : {BitBtn1_, BitBtn2_, BitBtn4_})
        b->setEnabled(true);
    BitBtn3_->setEnabled(deleteOn);
    ListView_->setEnabled(true);
    // One warning at most: a target that did not open hides the counts, which would say nothing
    // useful then.
    if (!summary.TargetOpened) {
        ToolWarning(this, ToolText(kSection, QStringLiteral("TargetFailed"),
                                   QStringLiteral("The target file could not be created or opened.")));
    } else if (!summary.AllDone()) {
        ToolWarning(this, ToolText(kSection, QStringLiteral("JoinFailed"),
                                   QStringLiteral("Not everything was joined.\\nRows copied: %1\\nRows not copied: "
                                                  "%2\\nFiles not opened: %3\\nFiles not read to their end: %4"),
                                   {summary.RowsCopied, summary.RowsFailed, summary.FilesNotOpened,
                                    summary.FilesCutShort}));
    }
    return summary;
}

void TCJoin::BitBtnClick(int tag)
{
    switch (tag) {
    case 0: {
        // The flag is false to choose files to list and true, in the Join case, to name the
        // target. A cancelled dialog gives an empty list and changes nothing.
        const QStringList paths = RunDataFileDialog(this, DayFileDialog(false, dataFolder_));
        if (!paths.isEmpty())
            ListFiles(paths);
        break;
    }
    case 1: {
        const QStringList chosen = RunDataFileDialog(this, DayFileDialog(true, dataFolder_));
        if (!chosen.isEmpty())
            JoinInto(chosen.first());
        break;
    }
    case 2: {
        // Deleting the item also takes it out of the tree. Only the list entry goes; the file on
        // disk stays.
        const QList<QTreeWidgetItem *> selected = ListView_->selectedItems();
        if (!selected.isEmpty())
            delete selected.first();
        // No other item takes the selection: a second click deletes nothing unasked.
        ListView_->clearSelection();
        ListView_->setCurrentItem(nullptr);
        ListViewSelectItem();
        break;
    }
    case 3:
        ListView_->clear();
        ListViewSelectItem();
        break;
    case 4:
        // Close works during a join as well, which is why JoinFiles checks its window after the
        // wait.
        close();
        break;
    default:
        break;
    }
}
