/*
 * Compares two records and, when they differ, lists the differences in a three-column window.
 * CollateAndShow is the entry: it removes the list it finds in CCollationList, has
 * TSystemData::CollateImages compare the records, and creates a new window only on disagreement.
 * The window keeps its own copy of the lines and turns them into rows in FormShow. The destructor
 * clears CCollationList, so the pointer does not outlive the window it names.
 */
#include "VMKMasterCCollationList.h"

#include "CommaText.h"
#include "Msge.h"
#include "ProgramFolder.h"
#include "SystemData.h"
#include "VMKMasterMain.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

QPointer<TCCollationList> CCollationList;

namespace {
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;
}

TCCollationList::TCCollationList(const QStringList &lines, QWidget *owner)
    // An MDI child of the main window; the editor owns it only in that it closes with it.
    : TVmkForm(Main ? static_cast<QWidget *>(Main.data()) : nullptr, QStringLiteral("CCollationList")),
      lines_(lines)
{
    setWindowTitle(QStringLiteral("Disagreement list"));
    setAttribute(Qt::WA_DeleteOnClose);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    setFont(f);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ListView1_ = MakeControl<QTreeWidget>(this, "ListView1", "TListView");
    ListView1_->setRootIsDecorated(false);
    ListView1_->setUniformRowHeights(true);
    ListView1_->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1_->setColumnCount(3);
    ListView1_->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Display"), QStringLiteral("SRAM")});
    ListView1_->headerItem()->setTextAlignment(1, kRight);
    ListView1_->headerItem()->setTextAlignment(2, kRight);
    // Without stretching, the SRAM column keeps its 110 pixels; the three widths add up to 460 and
    // fit the starting width of 489.
    ListView1_->header()->setStretchLastSection(false);
    ListView1_->setColumnWidth(0, 260);
    ListView1_->setColumnWidth(1, 90);
    ListView1_->setColumnWidth(2, 110);
    layout->addWidget(ListView1_, 1);

    Panel1_ = MakeControl<QWidget>(this, "Panel1", "TPanel");
    auto *panel = new QHBoxLayout(Panel1_);
    panel->setContentsMargins(6, 6, 6, 6);
    panel->addStretch(1);
    BitBtn1_ = MakeControl<QPushButton>(Panel1_, "BitBtn1", "TBitBtn", QStringLiteral("Close"));
    connect(BitBtn1_, &QPushButton::clicked, this, [this] { BitBtnClick(); });
    panel->addWidget(BitBtn1_);
    layout->addWidget(Panel1_);

    StatusBar1_ = MakeControl<QStatusBar>(this, "StatusBar1", "TStatusBar");
    layout->addWidget(StatusBar1_);

    // Minimise and close only: the type kept, the default buttons of a new widget dropped.
    setWindowFlags((windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setMinimumSize(481, 97);
    resize(489, 273);
    // The parent is the main window, so Qt does not delete this list along with the editor; the
    // signal closes it instead. With this as the context object, the connection ends by itself
    // when the list goes first.
    if (owner)
        connect(owner, &QObject::destroyed, this, [this] { close(); });
    FormCreated();
}

TCCollationList *TCCollationList::CreateWithList(const QStringList &lines, QWidget *owner)
{
    return new TCCollationList(lines, owner);
}

TCCollationList::~TCCollationList()
{
    if (CCollationList == this)
        CCollationList = nullptr;
}

void TCCollationList::FormShow()
{
    // Emptied first, so that filling again does not double the rows.
    ListView1_->clear();
    for (const QString &line : lines_) {
        // value() gives an empty string for a field that is not there, so a line with two fields
        // leaves the SRAM column blank instead of failing.
        const QStringList f = CommaTextSplit(line);
        auto *item = new QTreeWidgetItem(ListView1_, {f.value(0), f.value(1), f.value(2)});
        item->setTextAlignment(1, kRight);
        item->setTextAlignment(2, kRight);
    }
}

void TCCollationList::BitBtnClick()
{
    close();
}

// results is both the output and the source of the list: shown edits it in place, so after a
// disagreement the caller holds the lines as they are displayed.
bool TCCollationList::CollateAndShow(QWidget *editor, const QString &definitionFile, const void *pc,
                                     QStringList &results, const void *unit, int size,
                                     const std::function<void(QStringList &)> &shown)
{
    if (CCollationList) {
        QPointer<TCCollationList> old = CCollationList;
        // With WA_DeleteOnClose, close() only posts the deletion, so the object still exists after
        // this call. The local QPointer follows it through the next steps, while CCollationList is
        // cleared by the destructor.
        old->close();
        // The old list is gone before the new one takes the pointer and its Forms.din section.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Null when the posted deletion has already run, and deleting null does nothing; otherwise
        // the list is destroyed here.
        delete old.data();
    }
    // A relative name such as "ToolCheck.dls" is looked up in the program folder; an absolute path
    // is used as it is.
    const QString path = QFileInfo(definitionFile).isRelative() ? ProgramFolder::File(definitionFile) : definitionFile;
    if (TSystemData::CollateImages(path, pc, results, unit, size)) {
        if (Msge)
            Msge->Information(92);
        return true;
    }
    // Must run before CreateWithList, which copies the lines; a later change to results would not
    // reach the window.
    if (shown)
        shown(results);
    CCollationList = CreateWithList(results, editor);
    // Without a main window the list has no parent either, so it is shown as a window of its own.
    if (Main)
        Main->ShowChild(CCollationList);
    else
        CCollationList->show();
    return false;
}
