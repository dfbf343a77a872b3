/*
 * Lets the user give each unit a line and a network adapter, choose a group, and open the address
 * and port dialogs. The grid cells are the working copy: SyncGrid fills them from SystemData, the
 * popup menus and the batch box change them, and OkClick saves them and restarts the link with
 * them. Cancel just closes, which drops the edits, while ports accepted in the port dialog are
 * applied at once. A line cell holds a line index, and the delegate draws that line's port from
 * ports_ in its place.
 */
#include "VMKMasterCComm.h"

#include "OperationAuthorityUi.h"

#include "LinkRestart.h"
#include "MainMenuModel.h"
#include "Msge.h"
#include "SystemData.h"
#include "VMKMasterCIPAddr.h"
#include "VMKMasterCPortSet.h"
#include "VMKMasterMain.h"
#include "WinComms.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include <cstring>

// Points to the window made last and turns null when that window is destroyed. The window
// registration uses it to find the open window.
QPointer<TCComm> CComm;

namespace {
// Unit numbers on the fixed colour, every text on one line; a line cell shows its line's port.
class TCommGridDelegate : public QStyledItemDelegate {
public:
    // The grid is the delegate's parent and deletes it, so StringGrid_ must exist before the
    // delegate is made.
    explicit TCommGridDelegate(const TCComm *window) : QStyledItemDelegate(window->StringGrid_), window_(window) {}

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base call fills the option from the item, so it has to come first or it would undo
        // the text and colours set below.
        QStyledItemDelegate::initStyleOption(option, index);
        option->text = window_->DrawnText(index.row(), index.column());
        if (index.column() == 0) {
            option->backgroundBrush = option->palette.brush(QPalette::Button);
            option->displayAlignment = Qt::AlignCenter;
            return;
        }
        if (TCommTable::LightRow(index.row() + 1))
            option->backgroundBrush = QColor(248, 248, 248);
        option->displayAlignment = index.column() == TCommTable::LineCol ? Qt::AlignCenter
                                                                          : Qt::AlignLeft | Qt::AlignVCenter;
    }

private:
    const TCComm *window_;
};
}

TCComm::TCComm(QWidget *owner) : TVmkForm(owner, QStringLiteral("CComm"))
{
    setWindowTitle(QStringLiteral("Communication"));
    // close() also leads to the deletion of the window, so code that may run after a close must
    // not count on this object.
    setAttribute(Qt::WA_DeleteOnClose);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    setFont(f);
    routing_ = std::make_unique<TRouting>();

    // The header row stays in place while the units scroll, as a grid's fixed row does.
    StringGrid_ = MakeControl<QTableWidget>(this, "StringGrid", "TStringGrid", kUnitCount, TCommTable::Cols);
    StringGrid_->verticalHeader()->hide();
    // Without this, the style's own minimum could make the rows taller than RowHeight.
    StringGrid_->verticalHeader()->setMinimumSectionSize(1);
    QStringList titles;
    for (int c = 0; c < TCommTable::Cols; ++c)
        titles << TCommTable::HeaderText(c);
    StringGrid_->setHorizontalHeaderLabels(titles);
    StringGrid_->horizontalHeader()->setFixedHeight(TCommTable::RowHeight);
    StringGrid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGrid_->horizontalHeader()->setHighlightSections(false);
    // "SP No." fits its 38 pixels only without the section's own margins.
    StringGrid_->horizontalHeader()->setStyleSheet(QStringLiteral("QHeaderView::section { padding: 0px; }"));
    QFont headerFont = font();
    headerFont.setPixelSize(12);
    StringGrid_->horizontalHeader()->setFont(headerFont);
    StringGrid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    StringGrid_->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid_->setItemDelegate(new TCommGridDelegate(this));
    // The width adds up the frame, the columns and the scroll bar that is always on, so all
    // columns show without horizontal scrolling.
    int gridWidth = 2 * StringGrid_->frameWidth();
    for (int c = 0; c < TCommTable::Cols; ++c) {
        StringGrid_->setColumnWidth(c, TCommTable::ColumnWidths[c]);
        gridWidth += TCommTable::ColumnWidths[c];
    }
    gridWidth += StringGrid_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    for (int r = 0; r < kUnitCount; ++r) {
        StringGrid_->setRowHeight(r, TCommTable::RowHeight);
        for (int c = 0; c < TCommTable::Cols; ++c) {
            // Every cell gets an item here. GridTable and SetGridTable rely on that, as they use
            // item() without a null test.
            auto *item = new QTableWidgetItem(c == 0 ? TCommTable::UnitText(r + 1) : QString());
            item->setFlags(c == 0 ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            StringGrid_->setItem(r, c, item);
        }
    }
    constexpr int kVisibleRows = 18;
    StringGrid_->setGeometry(8, 8, gridWidth,
                             (kVisibleRows + 1) * TCommTable::RowHeight + 2 * StringGrid_->frameWidth());
    // Mouse events of a table arrive at its viewport, so a filter on the grid itself would not see
    // the clicks.
    StringGrid_->viewport()->installEventFilter(this);

    const int below = StringGrid_->geometry().bottom() + 12;
    auto *groupLabel = MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("Group No.:"));
    groupLabel->setGeometry(12, below + 2, 76, 20);
    ComboBox_GroupNo_ = MakeControl<QComboBox>(this, "ComboBox_GroupNo", "TComboBox");
    for (int g = 1; g <= TCommTable::GroupCount; ++g)
        ComboBox_GroupNo_->addItem(QString::number(g));
    ComboBox_GroupNo_->setGeometry(90, below, 64, 24);
    auto *batchLabel = MakeControl<QLabel>(this, "Label2", "TLabel", QStringLiteral("Batch Port:"));
    batchLabel->setGeometry(176, below + 2, 80, 20);
    ComboBox_BatchPort_ = MakeControl<QComboBox>(this, "ComboBox_BatchPort", "TComboBox");
    ComboBox_BatchPort_->setGeometry(258, below, 80, 24);
    // activated comes only from a choice by the user. ShowPorts and FormShow can therefore set the
    // index without putting all units on one line.
    connect(ComboBox_BatchPort_, QOverload<int>::of(&QComboBox::activated), this, &TCComm::ComboBoxChange);

    const struct {
        int tag;
        const char *name;
        const char *caption;
        QPushButton **button;
    } buttons[] = {
        {1, "BitBtn1", "IP Address", &BitBtn1_},
        {4, "BitBtn2", "Port setting", &BitBtn2_},
        {2, "BitBtn3", "OK", &BitBtn3_},
        {3, "BitBtn4", "Cancel", &BitBtn4_},
    };
    // Four buttons in steps of 100, each 96 wide, end at the grid's right edge. With that edge at
    // 500 they start at 104, 204, 304 and 404.
    int x = StringGrid_->geometry().right() - 4 * 100 + 4;
    const int buttonsY = below + 36;
    for (const auto &b : buttons) {
        *b.button = MakeControl<QPushButton>(this, b.name, "TBitBtn", QString::fromLatin1(b.caption));
        (*b.button)->setGeometry(x, buttonsY, 96, 28);
        (*b.button)->setProperty("Tag", b.tag);
        // The lambda outlives the local button table, so it keeps a copy of the tag. BitBtnClick
        // switches on these numbers, which do not follow the order on screen.
        const int tag = b.tag;
        connect(*b.button, &QPushButton::clicked, this, [this, tag] { BitBtnClick(tag); });
        x += 100;
    }
    MarkUnitChanging(BitBtn3_);   // OK: the units' lines and the network the program sends to

    PopupMenu_PortNo_ = MakeControl<QMenu>(this, "PopupMenu_PortNo", "TPopupMenu");
    for (int line = 0; line < kLineCount; ++line) {
        QAction *a = PopupMenu_PortNo_->addAction(QString());
        a->setObjectName(QStringLiteral("MenuItem_Port%1").arg(line + 1));
        // The tag is the line index that MenuItemClick writes into the cell; the caption is the
        // port, which ShowPorts fills in.
        a->setProperty("Tag", line);
    }
    PopupMenu_Interface_ = MakeControl<QMenu>(this, "PopupMenu_Interface", "TPopupMenu");
    // The adapters are read once here, so the menu keeps this list for as long as the window
    // exists.
    routing_->GetAdapters(adapters_);
    for (const TCommTable::TInterfaceItem &i : TCommTable::InterfaceItems(adapters_)) {
        QAction *a = PopupMenu_Interface_->addAction(i.caption);
        a->setProperty("Tag", i.tag);
    }
    connect(PopupMenu_PortNo_, &QMenu::triggered, this, &TCComm::MenuItemClick);
    connect(PopupMenu_Interface_, &QMenu::triggered, this, &TCComm::MenuItemClick);
    // Called only now because it fills the port menu and the batch box, which must both exist.
    ShowPorts();

    // Single border, minimise and close only.
    setWindowFlags((windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(StringGrid_->geometry().right() + 9, buttonsY + 28 + 10);
    CComm = this;
    FormCreated();
}

TCComm::~TCComm()
{
    // A newer window may have taken the pointer before this one is deleted, and its entry must
    // then stay.
    if (CComm == this)
        CComm = nullptr;
}

void TCComm::FormShow()
{
    SyncGrid(0);
    ComboBox_BatchPort_->setCurrentIndex(0);
}

void TCComm::ShowPorts()
{
    // Without a link object the default ports are shown.
    for (int line = 0; line < kLineCount; ++line)
        ports_[line] = WinComms ? WinComms->Port(line) : TWinComms::DefaultPorts[line];
    const QList<QAction *> items = PopupMenu_PortNo_->actions();
    for (int line = 0; line < kLineCount && line < items.size(); ++line)
        items[line]->setText(QString::number(ports_[line]));
    ComboBox_BatchPort_->clear();
    for (int line = 0; line < kLineCount; ++line)
        ComboBox_BatchPort_->addItem(QString::number(ports_[line]));
    ComboBox_BatchPort_->setCurrentIndex(0);
    // The cells hold line indexes, not ports, so a repaint is enough to show new numbers: a cell
    // with "1" now draws the new ports_[1].
    StringGrid_->viewport()->update();
}

QString TCComm::DrawnText(int row, int col) const
{
    const QTableWidgetItem *item = StringGrid_->item(row, col);
    const QString text = item ? item->text() : QString();
    return col == TCommTable::LineCol ? TCommTable::PortText(text, ports_.data()) : text;
}

TCommTable TCComm::GridTable() const
{
    TCommTable t;
    for (int u = 0; u < kUnitCount; ++u) {
        t.Line[u] = StringGrid_->item(u, TCommTable::LineCol)->text();
        t.Adapter[u] = StringGrid_->item(u, TCommTable::AdapterCol)->text();
    }
    t.GroupIndex = ComboBox_GroupNo_->currentIndex();
    return t;
}

void TCComm::SetGridTable(const TCommTable &table)
{
    for (int u = 0; u < kUnitCount; ++u) {
        StringGrid_->item(u, TCommTable::LineCol)->setText(table.Line[u]);
        StringGrid_->item(u, TCommTable::AdapterCol)->setText(table.Adapter[u]);
    }
    // A group index outside the box selects the first group.
    const int g = table.GroupIndex;
    ComboBox_GroupNo_->setCurrentIndex(g >= 0 && g < ComboBox_GroupNo_->count() ? g : 0);
}

// Mode 0 fills the grid from the settings in memory and mode 1 puts the grid back there without
// saving. Other modes do nothing.
void TCComm::SyncGrid(int mode)
{
    if (!SystemData)
        return;
    if (mode == 0) {
        TCommTable t;
        t.Load(SystemData->Communication_);
        SetGridTable(t);
    } else if (mode == 1) {
        SystemData->Communication_ = GridTable().Store();
    }
}

bool TCComm::eventFilter(QObject *watched, QEvent *event)
{
    // The release is not consumed: the base class gets it as well. The position is relative to the
    // viewport, as indexAt needs it, while the menu needs the global one.
    if (watched == StringGrid_->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto *m = static_cast<QMouseEvent *>(event);
        const QModelIndex index = StringGrid_->indexAt(m->position().toPoint());
        if (index.isValid())
            StringGridMouseUp(m->button(), index.column(), index.row(), m->globalPosition().toPoint());
    }
    return TVmkForm::eventFilter(watched, event);
}

void TCComm::StringGridMouseUp(Qt::MouseButton button, int col, int row, const QPoint &global)
{
    if (button != Qt::LeftButton || col < 1 || col >= TCommTable::Cols || row < 0 || row >= kUnitCount)
        return;
    // The cell must be current before the menu opens, because popup returns at once and
    // MenuItemClick later writes to the current cell.
    StringGrid_->setCurrentCell(row, col);
    // Not exec: the menu's choice comes back through its triggered signal.
    (col == TCommTable::LineCol ? PopupMenu_PortNo_ : PopupMenu_Interface_)->popup(global);
}

void TCComm::MenuItemClick(QAction *item)
{
    QTableWidgetItem *cell = StringGrid_->currentItem();
    if (!item || !cell)
        return;
    // An action added by text has its menu as parent, which tells the two menus apart in this
    // shared slot.
    const bool portItem = item->parent() == PopupMenu_PortNo_;
    // Each menu writes only the kind of cell it was opened for.
    if (portItem && cell->column() == TCommTable::LineCol)
        cell->setText(QString::number(item->property("Tag").toInt()));
    else if (!portItem && cell->column() == TCommTable::AdapterCol)
        cell->setText(item->property("Tag").toInt() == 0 ? QString() : item->text());
}

void TCComm::ComboBoxChange(int index)
{
    // The batch box lists the ports in line order, so its index is the line given to all units.
    // The change stays in the grid until OK.
    TCommTable t = GridTable();
    t.SetAllLines(index);
    SetGridTable(t);
}

void TCComm::BitBtnClick(int tag)
{
    switch (tag) {
    case 1: {
        // The dialog opens on the group now chosen in the box, even if it has not been stored yet.
        TCIPAddr *dialog = TCIPAddr::CreateWithGroup(TWinComms::BaseThirdOctet, this,
                                                     ComboBox_GroupNo_->currentIndex());
        dialog->exec();
        break;
    }
    case 2:
        OkClick();
        break;
    case 3:
        close();
        break;
    case 4:
        PortSettingClick();
        break;
    default:
        break;
    }
}

void TCComm::OkClick()
{
    // The grid is read once, before the link stops. store refers to this local copy, so it must
    // run before the method returns.
    const STCOMMUNICATION table = GridTable().Store();
    // The table changes only while no receive thread polls.
    const auto store = [&table] {
        if (SystemData) {
            SystemData->Communication_ = table;
            SystemData->ReadWriteCommunication(SystemData->Communication_, 1);
        }
        if (WinComms)
            WinComms->SetCommunication(table);
    };
    bool opened = true;
    // Without a link there is nothing to restart, so the settings are stored directly and opened
    // stays true.
    if (WinComms)
        opened = RestartLink(*WinComms, LinkHost, store);
    else
        store();
    // The window may be destroyed while the warning is up, and self is then null. A false opened
    // can only come from RestartLink, so WinComms is not null where the warning uses it.
    const QPointer<TCComm> self(this);
    if (!opened && Msge)
        Msge->WarningDetail(11, MainMenuModel::PortsNotOpenedText(WinComms->UnopenedPorts()));
    if (self)
        close();
    // This uses no member of the window, so it can run even when the window is gone.
    if (Main)
        Main->ShowLanAddress();
}

void TCComm::PortSettingClick()
{
    auto *dialog = new TCPortSet(this);
    const int result = dialog->exec();
    // Leaving the dialog without accepting keeps the link running untouched.
    if (result != QDialog::Accepted)
        return;
    // New ports: the lines are bound again on them.
    const bool opened = WinComms ? RestartLink(*WinComms, LinkHost) : true;
    const QPointer<TCComm> self(this);
    if (!opened && Msge)
        Msge->WarningDetail(11, MainMenuModel::PortsNotOpenedText(WinComms->UnopenedPorts()));
    // Only the port numbers are refreshed; line and adapter choices not yet stored stay in the
    // grid.
    if (self)
        ShowPorts();
}
