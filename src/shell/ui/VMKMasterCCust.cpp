/*
 * Composes a tool bar by moving rows between two lists: menu commands on the left, the tool bar on
 * the right. Each list item carries a complete TToolBarRow, written by SetRow and read back by
 * RowOf, so the right list itself is the working state and entries_ stays as it was given.
 * FormShow fills both lists, BitBtnClick changes the right one, and ListViewSelectItem then brings
 * the buttons into line with the selection. OK turns the rows into a record and has it saved;
 * Cancel closes and drops the changes.
 */
#include "VMKMasterCCust.h"

#include "Msge.h"
#include "SystemData.h"
#include "VMKMasterMain.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTreeWidget>

QPointer<TCCust> CCust;

namespace {
// Numbers from Qt::UserRole up are left to applications, so these values do not disturb the item's
// text or icon.
enum { kTagRole = Qt::UserRole, kImageRole = Qt::UserRole + 1, kStyleRole = Qt::UserRole + 2 };

QTreeWidget *MakeList(QWidget *parent, const char *name, const char *header)
{
    auto *list = MakeControl<QTreeWidget>(parent, name, "TListView");
    list->setColumnCount(1);
    list->setHeaderLabels({QString::fromLatin1(header)});
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setIconSize(QSize(16, 16));
    list->header()->setStretchLastSection(true);
    return list;
}

// Without the message window the call does nothing, and the caller goes on as if the message had
// been shown.
void ShowMessage(int n, bool warning)
{
    if (!Msge)
        return;
    if (warning)
        Msge->Warning(n);
    else
        Msge->Information(n);
}

// The default stands for a property that was never set, which keeps it apart from a stored 0: an
// ImageIndex of 0 is the first image, a missing one gives -1.
int IntProperty(const QAction *a, const char *name, int def)
{
    const QVariant v = a->property(name);
    return v.isValid() ? v.toInt() : def;
}
}

TCCust *TCCust::CreateWithMenu(QMenuBar *menu, QWidget *owner, const STTOOLBAR &entries)
{
    return new TCCust(menu, owner, entries);
}

TCCust::TCCust(QMenuBar *menu, QWidget *owner, const STTOOLBAR &entries)
    : TVmkForm(owner, QStringLiteral("CCust")), menu_(menu), entries_(entries)
{
    setWindowTitle(QStringLiteral("Toolbar custumise"));
    setAttribute(Qt::WA_DeleteOnClose);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    setFont(f);

    auto *group1 = MakeControl<QGroupBox>(this, "GroupBox1", "TGroupBox", QStringLiteral("MainMenu"));
    group1->setGeometry(8, 8, 232, 364);
    Lst_ = MakeControl<QComboBox>(group1, "Lst", "TComboBox");
    Lst_->setGeometry(10, 22, 212, 24);
    ListView1_ = MakeList(group1, "ListView1", "Menu name");
    ListView1_->setGeometry(10, 52, 212, 302);
    // SetRow marks items editable in both lists; switching the triggers off is what keeps the menu
    // names on the left from being edited.
    ListView1_->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto *group2 = MakeControl<QGroupBox>(this, "GroupBox2", "TGroupBox", QStringLiteral("ToolBar"));
    group2->setGeometry(346, 8, 232, 364);
    ListView2_ = MakeList(group2, "ListView2", "Button name");
    ListView2_->setGeometry(10, 22, 212, 332);
    // A click on the selected row or the platform's edit key opens the editor, besides the Rename
    // button.
    ListView2_->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);

    // The tag serves three times: in the object name ("BitBtn1" to "BitBtn9"), as the index into
    // BitBtn_, and as the case in BitBtnClick. Renumbering a button means changing its case and
    // the indexes in ListViewSelectItem too.
    const struct {
        int tag;
        const char *caption;
        QRect place;
    } buttons[] = {
        {1, "Add -->", QRect(248, 170, 90, 28)}, {2, "Delete", QRect(586, 30, 84, 28)},
        {3, "Clear", QRect(586, 64, 84, 28)},    {4, "Separator", QRect(586, 98, 84, 28)},
        {5, "Rename", QRect(586, 132, 84, 28)},  {6, "Up", QRect(586, 180, 84, 28)},
        {7, "Down", QRect(586, 214, 84, 28)},    {8, "OK", QRect(494, 382, 84, 28)},
        {9, "Cancel", QRect(586, 382, 84, 28)},
    };
    for (const auto &b : buttons) {
        const QByteArray name = "BitBtn" + QByteArray::number(b.tag);
        QPushButton *button = MakeControl<QPushButton>(this, name.constData(), "TBitBtn", QString::fromLatin1(b.caption));
        button->setGeometry(b.place);
        button->setProperty("Tag", b.tag);
        const int tag = b.tag;
        connect(button, &QPushButton::clicked, this, [this, tag] { BitBtnClick(tag); });
        BitBtn_[b.tag] = button;
    }
    // activated comes only from a choice by the user, not from addItem or setCurrentIndex.
    // FormShow can therefore fill the box without side effects, but has to call ComboBoxChange
    // itself.
    connect(Lst_, QOverload<int>::of(&QComboBox::activated), this, [this] { ComboBoxChange(); });
    connect(ListView1_, &QTreeWidget::itemSelectionChanged, this, &TCCust::ListViewSelectItem);
    connect(ListView2_, &QTreeWidget::itemSelectionChanged, this, &TCCust::ListViewSelectItem);

    // Single border, minimise and close only.
    setWindowFlags((windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(678, 418);
    // Needs the loop above to have run, since the entries of BitBtn_ are null until then. With
    // both lists still empty it sets the buttons for "nothing selected".
    ListViewSelectItem();
    CCust = this;
    FormCreated();
}

TCCust::~TCCust()
{
    if (CCust == this)
        CCust = nullptr;
}

void TCCust::FormShow()
{
    Lst_->clear();
    // The captions are trimmed here and again in ComboBoxChange; the two must stay alike, or a
    // chosen menu would not be found.
    if (menu_)
        for (QAction *a : menu_->actions())
            if (a->menu() && a->isVisible())
                Lst_->addItem(a->text().trimmed());
    if (Lst_->count() > 0)
        Lst_->setCurrentIndex(0);
    ComboBoxChange();
    // The right list starts over from entries_, so changes that were not saved are gone after
    // this.
    ListView2_->clear();
    for (const TToolBarRow &row : ToolBarRows::FromRecord(entries_))
        AddRow(ListView2_, row);
    ListViewSelectItem();
}

void TCCust::ComboBoxChange()
{
    // A caption that matches no visible menu leaves the list empty; of two menus with the same
    // caption the first is taken.
    ListView1_->clear();
    // The menu is found by its caption: a hidden menu before it moves no other one.
    const QString caption = Lst_->currentText();
    if (menu_)
        for (QAction *a : menu_->actions())
            if (a->menu() && a->isVisible() && a->text().trimmed() == caption) {
                ListMenuItems(a);
                break;
            }
    ListViewSelectItem();
}

// Appends without clearing, which lets it call itself for sub-menus: their commands land in the
// same flat list, in menu order. The caller empties the list beforehand.
void TCCust::ListMenuItems(QAction *item)
{
    QMenu *menu = item ? item->menu() : nullptr;
    if (!menu)
        return;
    for (QAction *a : menu->actions()) {
        const int tag = IntProperty(a, "Tag", 0);
        if (tag == 0)
            continue;           // separators and untagged items, with what lies below them
        if (a->menu()) {
            ListMenuItems(a);
            continue;
        }
        // A command without an icon has nothing to show on a tool bar button and is left out.
        const int image = IntProperty(a, "ImageIndex", -1);
        if (image == -1)
            continue;
        TToolBarRow row;
        row.caption = a->text();
        row.image = image;
        row.tag = tag;
        // The style of the button travels in the action's HelpContext property and is 0 when that
        // is not set.
        row.style = IntProperty(a, "HelpContext", 0);
        AddRow(ListView1_, row);
    }
}

QTreeWidgetItem *TCCust::AddRow(QTreeWidget *list, const TToolBarRow &row)
{
    auto *item = new QTreeWidgetItem(list);
    SetRow(item, row);
    return item;
}

// Writes everything an item holds, so it works on a new item and equally on a used one, as
// SwapItems needs.
void TCCust::SetRow(QTreeWidgetItem *item, const TToolBarRow &row)
{
    item->setText(0, row.IsSeparator() ? SeparatorRowText() : row.caption);
    item->setData(0, kTagRole, row.tag);
    item->setData(0, kImageRole, row.image);
    item->setData(0, kStyleRole, row.style);
    QIcon icon;
    // An index outside the image list gives an empty icon, but the number stays stored under
    // kImageRole and is not lost when the row is saved.
    if (Main && row.image >= 0 && row.image < Main->ImageList().size())
        icon = Main->ImageList().at(row.image);
    item->setIcon(0, icon);
    // Captions are edited in place, never a separator's.
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!row.IsSeparator())
        flags |= Qt::ItemIsEditable;
    // The flags are built afresh instead of added to the old ones: a separator swapped into the
    // place of a button must lose the editable flag.
    item->setFlags(flags);
}

// The caption comes from the item's text, so a rename made in the list needs no further handling.
// A separator comes back with SeparatorRowText() as its caption.
TToolBarRow TCCust::RowOf(const QTreeWidgetItem *item)
{
    TToolBarRow row;
    row.caption = item->text(0);
    row.tag = item->data(0, kTagRole).toInt();
    row.image = item->data(0, kImageRole).toInt();
    row.style = item->data(0, kStyleRole).toInt();
    return row;
}

QVector<TToolBarRow> TCCust::Rows(const QTreeWidget *list)
{
    QVector<TToolBarRow> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows << RowOf(list->topLevelItem(i));
    return rows;
}

// Gives -1 when nothing is selected. The lists allow a single selection, so the first entry is the
// whole of it.
int TCCust::SelectedRow(const QTreeWidget *list)
{
    const QList<QTreeWidgetItem *> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->indexOfTopLevelItem(selected.first());
}

void TCCust::SelectRow(QTreeWidget *list, int row)
{
    // Null for an index outside the list, so such a call changes nothing.
    QTreeWidgetItem *item = list->topLevelItem(row);
    if (!item)
        return;
    list->setCurrentItem(item);
    item->setSelected(true);
    list->scrollToItem(item);
}

void TCCust::ListViewSelectItem()
{
    // The rules live in ToolBarRows::Enabling, which gets plain indexes (-1 for no selection) and
    // row values. Clear, Separator, OK and Cancel are not switched here and stay enabled.
    const TCustEnabling e = ToolBarRows::Enabling(SelectedRow(ListView1_), SelectedRow(ListView2_), Rows(ListView2_));
    BitBtn_[1]->setEnabled(e.add);
    BitBtn_[2]->setEnabled(e.remove);
    BitBtn_[5]->setEnabled(e.rename);
    BitBtn_[6]->setEnabled(e.up);
    BitBtn_[7]->setEnabled(e.down);
}

void TCCust::SwapItems(QTreeWidget *list, int a, int b)
{
    QTreeWidgetItem *itemA = list->topLevelItem(a);
    QTreeWidgetItem *itemB = list->topLevelItem(b);
    if (!itemA || !itemB || a == b)
        return;
    // The items stay where they are and trade contents, so one side has to be saved first. Up on
    // row 3 calls this with a = 3 and b = 2: item 3 takes the values of row 2, item 2 takes the
    // saved ones, and the selection ends on 2, ready for another Up.
    const TToolBarRow rowA = RowOf(itemA);
    SetRow(itemA, RowOf(itemB));
    SetRow(itemB, rowA);
    list->clearSelection();
    SelectRow(list, b);
}

void TCCust::BitBtnClick(int tag)
{
    const int row2 = SelectedRow(ListView2_);
    switch (tag) {
    case 1:
    case 4: {
        // Separators count towards the limit like buttons, so Add and Separator share this test,
        // made before anything is changed.
        if (!ToolBarRows::CanAppend(ListView2_->topLevelItemCount())) {
            ShowMessage(32, true);
            return;
        }
        TToolBarRow row;
        if (tag == 1) {
            const int row1 = SelectedRow(ListView1_);
            if (row1 < 0)
                return;
            row = RowOf(ListView1_->topLevelItem(row1));
        } else {
            row.caption = SeparatorRowText();
            row.style = TBS_SEPARATOR;
        }
        AddRow(ListView2_, row);
        // The new row stands last and becomes the selected one, so Up can move it from there
        // straight away.
        ListView2_->clearSelection();
        SelectRow(ListView2_, ListView2_->topLevelItemCount() - 1);
        break;
    }
    case 2:
        // takeTopLevelItem hands the item over to the caller; without the delete it would leak.
        if (row2 >= 0)
            delete ListView2_->takeTopLevelItem(row2);
        break;
    case 3:
        ListView2_->clear();
        break;
    case 5:
        // With no selection row2 is -1 and topLevelItem gives null, so Rename does nothing.
        if (QTreeWidgetItem *item = ListView2_->topLevelItem(row2))
            if (item->flags() & Qt::ItemIsEditable)
                ListView2_->editItem(item, 0);
        break;
    case 6:
        if (row2 > 0)
            SwapItems(ListView2_, row2, row2 - 1);
        break;
    case 7:
        // Of 5 rows, row 4 is the last and does not move down. The test is needed besides the
        // disabled button because this method is public and can be called with any tag.
        if (row2 >= 0 && row2 < ListView2_->topLevelItemCount() - 1)
            SwapItems(ListView2_, row2, row2 + 1);
        break;
    case 8: {
        // A caption still being edited counts as typed.
        for (QLineEdit *editor : ListView2_->viewport()->findChildren<QLineEdit *>())
            emit ListView2_->itemDelegate()->commitData(editor);
        // Read only after the open editor has committed, because Rows takes the captions from the
        // items.
        STTOOLBAR bar = ToolBarRows::ToRecord(Rows(ListView2_));
        if (!TSystemData::ReadWriteToolBar(bar, 1)) {
            // Nothing was saved: the rows stay for another try.
            ShowMessage(9, true);
            return;
        }
        ShowMessage(31, false);
        close();
        return;
    }
    case 9:
        close();
        return;
    default:
        return;
    }
    // Also needed when no selection signal came: a move or a deletion can change what Up, Down and
    // Rename may do. The cases that close the window return before this.
    ListViewSelectItem();
}
