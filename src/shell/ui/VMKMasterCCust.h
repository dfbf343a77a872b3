#pragma once
// VMKMasterCCust.h — "Toolbar custumise": composes the tool bar from the menu commands that have
// an icon and writes ToolBar.dls; the new tool bar is built at the next start.
#include "ToolBarRows.h"
#include "VmkForm.h"

#include <QPointer>
#include <QVector>

class QAction;
class QComboBox;
class QMenuBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TCCust : public TVmkForm {
    Q_OBJECT
public:
    // menu: the main window's menu bar; entries: the tool bar as it stands (copied).
    static TCCust *CreateWithMenu(QMenuBar *menu, QWidget *owner, const STTOOLBAR &entries);
    ~TCCust() override;

    // Adds the commands below a menu item (its sub-menus included) to ListView1.
    void ListMenuItems(QAction *item);
    // Exchanges two rows, then selects and shows the row now at b.
    void SwapItems(QTreeWidget *list, int a, int b);
    void ComboBoxChange();
    void ListViewSelectItem();
    void BitBtnClick(int tag);          // 1 Add, 2 Delete, 3 Clear, 4 Separator, 5 Rename, 6 Up, 7 Down, 8 OK, 9 Cancel

    // The rows of a list as values.
    static QVector<TToolBarRow> Rows(const QTreeWidget *list);

    QComboBox *Lst_ = nullptr;
    QTreeWidget *ListView1_ = nullptr;
    QTreeWidget *ListView2_ = nullptr;
    QPushButton *BitBtn_[10] = {};      // by tag 1 to 9

protected:
    void FormShow() override;

private:
    TCCust(QMenuBar *menu, QWidget *owner, const STTOOLBAR &entries);
    QTreeWidgetItem *AddRow(QTreeWidget *list, const TToolBarRow &row);
    static TToolBarRow RowOf(const QTreeWidgetItem *item);
    static void SetRow(QTreeWidgetItem *item, const TToolBarRow &row);
    static int SelectedRow(const QTreeWidget *list);
    void SelectRow(QTreeWidget *list, int row);

    QPointer<QMenuBar> menu_;
    STTOOLBAR entries_;
};

extern QPointer<TCCust> CCust;
