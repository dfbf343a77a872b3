#pragma once
// VMKMasterCComm.h — "Communication": each unit's line and network interface, the group number,
// and the dialogs for the PC's address and ports. OK stores the table (renewing the host routes)
// and restarts the link; Cancel stores nothing.
#include "CommTable.h"
#include "Routes.h"
#include "VmkForm.h"

#include <QPointer>

#include <array>
#include <memory>

class QAction;
class QComboBox;
class QMenu;
class QPushButton;
class QTableWidget;

class TCComm : public TVmkForm {
    Q_OBJECT
public:
    explicit TCComm(QWidget *owner = nullptr);
    ~TCComm() override;

    // 0: the settings' table into the grid; 1: the grid into the settings' table.
    void SyncGrid(int mode);
    // A left-button release on a unit's cell selects it and pops up the port menu (column 1) or
    // the interface menu (column 2) at global.
    void StringGridMouseUp(Qt::MouseButton button, int col, int row, const QPoint &global);
    void MenuItemClick(QAction *item);
    void ComboBoxChange(int index);     // "Batch Port"
    void BitBtnClick(int tag);          // 1 IP Address, 2 OK, 3 Cancel, 4 Port setting
    // The port menu's captions and the batch list after the port table changed; the grid redraws.
    void ShowPorts();

    // The grid's texts and the group, as the settings rules see them.
    TCommTable GridTable() const;
    void SetGridTable(const TCommTable &table);
    const std::array<int, kLineCount> &Ports() const { return ports_; }
    // What a cell shows: a line cell its line's port (row 0 = unit 01).
    QString DrawnText(int row, int col) const;

    QTableWidget *StringGrid_ = nullptr;
    QComboBox *ComboBox_GroupNo_ = nullptr;
    QComboBox *ComboBox_BatchPort_ = nullptr;
    QPushButton *BitBtn1_ = nullptr;    // "IP Address"
    QPushButton *BitBtn2_ = nullptr;    // "Port setting"
    QPushButton *BitBtn3_ = nullptr;    // "OK"
    QPushButton *BitBtn4_ = nullptr;    // "Cancel"
    QMenu *PopupMenu_PortNo_ = nullptr;
    QMenu *PopupMenu_Interface_ = nullptr;

protected:
    void FormShow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void OkClick();
    void PortSettingClick();

    std::unique_ptr<TRouting> routing_;     // kept while the window lives
    STADAPTERLIST adapters_ {};
    std::array<int, kLineCount> ports_ {};
};

extern QPointer<TCComm> CComm;
