/*
 * Lists the numbers from PJ_NUMBER_MIN to PJ_NUMBER_MAX with the file registered under each and
 * acts on the selected row. list_ does the registering, releasing and deleting and answers with an
 * outcome, which the window turns into a redrawn row, a message or a closing result. Each
 * selection change asks list_ again which buttons apply. The opener gets its answer through the
 * two pointers given at creation and through the code passed to done().
 */
#include "VMKMasterCPostJudgeRl.h"

#include "DataFileDialogs.h"
#include "Msge.h"
#include "OperationAuthorityUi.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

QPointer<TCPostJudgeRl> CPostJudgeRl;

namespace {
const QString kSection = QStringLiteral("CPostJudgeRl");
}

TCPostJudgeRl *TCPostJudgeRl::CreateForFile(int *number, QWidget *owner, QString *path)
{
    // Every call makes a new window, which destroys itself when closed; the QPointer then reads
    // null.
    CPostJudgeRl = new TCPostJudgeRl(number, owner, path);
    return CPostJudgeRl;
}

// Both pointers may be null: a null path gives list_ an empty name, and BitBtnClick tests each
// pointer before writing through it.
TCPostJudgeRl::TCPostJudgeRl(int *number, QWidget *owner, QString *path)
    : TVmkDialog(owner, kSection), number_(number), path_(path), list_(path ? *path : QString())
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Regist list"));
    setModal(true);

    ListView_ = MakeControl<QTreeWidget>(this, "ListView", "TListView");
    ListView_->setColumnCount(2);
    ListView_->setHeaderLabels({QStringLiteral("Number"), QStringLiteral("File name")});
    ListView_->setColumnWidth(0, 58);
    ListView_->setColumnWidth(1, 155);
    ListView_->setRootIsDecorated(false);
    ListView_->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView_->setUniformRowHeights(true);
    ListView_->setMinimumSize(240, 300);
    connect(ListView_, &QTreeWidget::itemSelectionChanged, this, [this] { ListViewSelectItem(); });

    static const char *const captions[5] = {"Open", "Regist", "Release", "Delete", "Close"};
    auto *buttons = new QVBoxLayout;
    for (int tag = 1; tag <= 5; ++tag) {
        const QByteArray name = "BitBtn" + QByteArray::number(tag);
        auto *b = MakeControl<QPushButton>(this, name.constData(), "TBitBtn", QString::fromLatin1(captions[tag - 1]));
        b->setProperty("Tag", tag);
        // Otherwise QDialog could let the Enter key press one of these buttons.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, tag] { BitBtnClick(tag); });
        BitBtn_[tag - 1] = b;
        buttons->addWidget(b);
        if (tag == 4)
            buttons->addStretch(1);
    }
    // These change which file the units are answered with.
    for (int tag : {2, 3, 4})
        MarkUnitChanging(BitBtn_[tag - 1]);

    StatusBar_ = MakeControl<QStatusBar>(this, "StatusBar", "TStatusBar");
    StatusBar_->setSizeGripEnabled(false);
    Panel0_ = new QLabel(StatusBar_);
    Panel0_->setObjectName(QStringLiteral("Panel0"));
    StatusBar_->addWidget(Panel0_, 1);

    auto *top = new QHBoxLayout;
    top->addWidget(ListView_, 1);
    top->addLayout(buttons);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 0);
    outer->addLayout(top, 1);
    outer->addWidget(StatusBar_);
    resize(340, 420);
    // Nothing is selected yet. ListViewSelectItem later switches the first four buttons but leaves
    // Close alone, so Close is enabled here for good.
    for (QPushButton *b : BitBtn_)
        b->setEnabled(false);
    BitBtn_[4]->setEnabled(true);
    FormCreated();
}

TCPostJudgeRl::~TCPostJudgeRl() = default;

void TCPostJudgeRl::FormShow()
{
    // Must come first: the row names, the panel and the button states below are all taken from
    // list_.
    list_.Read();
    ListView_->clear();
    QList<QTreeWidgetItem *> rows;
    rows.reserve(PJ_NUMBER_MAX);
    // Row index plus one is taken as the number by SelectedNumber, SelectNumber and ShowRow, so
    // the rows must stay in this order, unsorted, and start at number 1.
    for (int n = PJ_NUMBER_MIN; n <= PJ_NUMBER_MAX; ++n)
        rows.append(new QTreeWidgetItem({QString::number(n), list_.RowName(n)}));
    ListView_->addTopLevelItems(rows);
    Panel0_->setText(list_.CurrentName());
    ListViewSelectItem();
}

int TCPostJudgeRl::SelectedNumber() const
{
    const QList<QTreeWidgetItem *> s = ListView_->selectedItems();
    // 0 stands for no selection; the third row has index 2 and gives 3.
    return s.isEmpty() ? 0 : ListView_->indexOfTopLevelItem(s.first()) + 1;
}

void TCPostJudgeRl::SelectNumber(int number)
{
    ListView_->clearSelection();
    // Number 0 asks for row -1, for which Qt returns null, so the selection just stays empty.
    if (QTreeWidgetItem *item = ListView_->topLevelItem(number - 1))
        item->setSelected(true);
    ListViewSelectItem();
}

void TCPostJudgeRl::ListViewSelectItem()
{
    const TPostJudgeRegistList::Buttons b = list_.ButtonsFor(SelectedNumber());
    BitBtn_[0]->setEnabled(b.Open);
    BitBtn_[1]->setEnabled(b.Regist);
    BitBtn_[2]->setEnabled(b.Release);
    BitBtn_[3]->setEnabled(b.Delete);
}

void TCPostJudgeRl::ShowRow(int number)
{
    if (QTreeWidgetItem *item = ListView_->topLevelItem(number - 1))
        item->setText(1, list_.RowName(number));
    ListViewSelectItem();
}

void TCPostJudgeRl::BitBtnClick(int tag)
{
    // Handled before the selection test, so that Close works with no row selected. Its result 2
    // differs from those of Open (1) and Regist (6).
    if (tag == 5) {
        done(2);
        return;
    }
    const int n = SelectedNumber();
    if (n == 0)
        return;
    using O = TPostJudgeRegistList::Outcome;
    O outcome = O::Nothing;
    switch (tag) {
    case 1: {
        int chosen = 0;
        QString path;
        // Any other outcome leaves the window open and both targets untouched, without a message.
        if (list_.Open(n, &chosen, &path) == O::Opened) {
            if (number_)
                *number_ = chosen;
            if (path_)
                *path_ = path;
            done(1);
        }
        return;
    }
    case 2: {
        int chosen = 0;
        outcome = list_.Regist(n, &chosen);
        // Only success closes the window; the other outcomes go on to the messages below and the
        // user can try another row.
        if (outcome == O::Registered) {
            ShowRow(n);
            if (number_)
                *number_ = chosen;
            done(6);
            return;
        }
        break;
    }
    case 3:
        outcome = list_.Release(n);
        break;
    case 4:
        // Without Msge the question cannot be asked, so nothing is deleted.
        if (!Msge || Msge->Question(5, false) != MessageBoxResult::Yes)
            return;
        outcome = list_.Delete(n);
        break;
    default:
        return;
    }
    if (outcome == O::PathTooLong) {
        ToolWarning(this, ToolText(kSection, QStringLiteral("PathTooLong"),
                                   QStringLiteral("The path of this file is longer than %1 bytes and cannot be registered."),
                                   {PJ_PATH_BYTES_MAX}));
    } else if (outcome == O::WriteFailed || outcome == O::DeleteFailed) {
        if (Msge)
            Msge->Warning(9);
    }
    // Reached after Release, Delete and failures alike; the row and the buttons are taken from
    // list_ again, whatever the outcome was.
    ShowRow(n);
}
