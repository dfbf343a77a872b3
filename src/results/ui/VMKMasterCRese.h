#pragma once
// VMKMasterCRese.h — "Filter": what the system collects from each unit (numerical result and
// its judgement, wave with two or four channels, its judgement and programs, zone lines, result
// layout). Edits a working copy; OK puts it into effect through the program host, which stops
// the receive threads around the change.
#include "ReceiveSettingGrid.h"
#include "VmkForm.h"

#include <QPointer>

class QPushButton;
class QTableWidget;

class TCRese : public TVmkForm {
    Q_OBJECT
public:
    explicit TCRese(QWidget *owner = nullptr);
    ~TCRese() override;

    // 0: working copy to grid, 1: grid to working copy.
    void SyncGrid(int mode);
    void StringGridMouseUp(Qt::MouseButton button, int col, int row);
    void BitBtnClick(int tag);          // 0 OK, 1 Cancel

    const TReceiveSettingTable &WorkingCopy() const { return copy_; }
    QString CellText(int row, int col) const;       // the code the cell holds
    QString CellLabel(int row, int col) const;      // what the cell shows

    QTableWidget *StringGridH_ = nullptr;
    QTableWidget *StringGrid_ = nullptr;
    QPushButton *BitBtn1_ = nullptr;    // OK
    QPushButton *BitBtn2_ = nullptr;    // Cancel

protected:
    void FormShow() override;

private:
    ReceiveGrid::Texts GridTexts() const;
    void SetGridTexts(const ReceiveGrid::Texts &t);

    TReceiveSettingTable copy_;
};

extern QPointer<TCRese> CRese;
