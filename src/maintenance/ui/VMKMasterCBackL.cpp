/*
 * Shows the result lines of a backup check as rows of a name and a word count. The lines are kept
 * in lines_ and put into the tree by Refill, which FormShow calls for the first display and the
 * Backup window calls again when a later check finds the list still open. The window is a child of
 * the main window, so its link to the Backup window is a signal connection and not Qt ownership.
 */
#include "VMKMasterCBackL.h"

#include "BackupCheck.h"
#include "VMKMasterMain.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

QPointer<TCBackL> CBackL;

namespace {
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;
}

TCBackL *TCBackL::CreateWithList(const QStringList &lines, QWidget *owner)
{
    // CBackL is not set here; the caller stores the returned pointer in it.
    return new TCBackL(lines, owner);
}

TCBackL::TCBackL(const QStringList &lines, QWidget *owner)
    // An MDI child of the main window; the Backup window owns it in that it closes with it.
    : TVmkForm(Main ? static_cast<QWidget *>(Main.data()) : nullptr, QStringLiteral("CBackL")), lines_(lines)
{
    // With Main as the Qt parent, the owner's destruction would not take this window along, so it
    // closes itself on the owner's destroyed signal. The slot must not use owner, which is already
    // being torn down.
    if (owner)
        connect(owner, &QObject::destroyed, this, [this] { close(); });
    setWindowTitle(QStringLiteral("Disagreement list"));
    setAttribute(Qt::WA_DeleteOnClose);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    setFont(f);
    SetResizable(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ListView1_ = MakeControl<QTreeWidget>(this, "ListView1", "TListView");
    ListView1_->setRootIsDecorated(false);
    ListView1_->setUniformRowHeights(true);
    ListView1_->setColumnCount(2);
    ListView1_->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("WORD count")});
    ListView1_->headerItem()->setTextAlignment(1, kRight);
    ListView1_->header()->setStretchLastSection(false);
    ListView1_->setColumnWidth(0, 260);
    ListView1_->setColumnWidth(1, 90);
    ListView1_->setMinimumSize(371, 97);
    layout->addWidget(ListView1_, 1);

    auto *panel = new QWidget(this);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(6, 6, 6, 6);
    row->addStretch(1);
    BitBtn1_ = MakeControl<QPushButton>(panel, "BitBtn1", "TBitBtn", QStringLiteral("Close"));
    connect(BitBtn1_, &QPushButton::clicked, this, [this] { BitBtnClick(); });
    row->addWidget(BitBtn1_);
    layout->addWidget(panel);
    StatusBar1_ = MakeControl<QStatusBar>(this, "StatusBar1", "TStatusBar");
    layout->addWidget(StatusBar1_);

    setWindowFlags((windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    SetDesignSize(389, 200);
    resize(389, 200);
    FormCreated();
}

TCBackL::~TCBackL()
{
    // Leaves the global alone if it already refers to a different list.
    if (CBackL == this)
        CBackL = nullptr;
}

void TCBackL::FormShow()
{
    Refill(lines_);
}

void TCBackL::Refill(const QStringList &lines)
{
    // On the first show the argument is lines_ itself. Assigning a QStringList to itself is
    // harmless, and the clear below empties only the tree.
    lines_ = lines;
    ListView1_->clear();
    for (const QString &line : lines_) {
        // Giving the tree as parent appends the row and hands it over to the tree, which deletes
        // it at the next clear().
        auto *item = new QTreeWidgetItem(ListView1_, {Backup::ResultName(line), QString::number(Backup::ResultCount(line))});
        item->setTextAlignment(1, kRight);
    }
}

void TCBackL::BitBtnClick()
{
    close();
}
