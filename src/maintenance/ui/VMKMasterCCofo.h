#pragma once
// VMKMasterCCofo.h — "Collection forgetting": per unit enabled for collection, the numerical and
// wave flags the unit keeps for this PC's collection area.
#include "UnitSettingForms.h"
#include "VmkForm.h"

#include <QPointer>

class QPushButton;
class QTableWidget;
class TTransferJob;

class TCCofo : public TVmkForm {
    Q_OBJECT
public:
    static TCCofo *Create(QWidget *owner);
    ~TCCofo() override;

    // 0 Transmit, 1 Receive, 2 Close.
    TTransferJob *BitBtnClick(int tag);
    // Toggles a data cell between "0" and "1".
    void StringGridClick(int row, int column);
    QString Cell(int row, int column) const;
    QString ShownCell(int row, int column) const;
    UnitSetting::TForgettingCells Cells() const;

    QTableWidget *StringGrid_ = nullptr;
    QPushButton *Button(int tag) const { return tag >= 0 && tag < 3 ? buttons_[tag] : nullptr; }

private:
    explicit TCCofo(QWidget *owner);
    void ShowCells(const UnitSetting::TForgettingCells &cells);
    QPushButton *buttons_[3] = {};
};

// Whether unit 1..32 is enabled for collection (its receive record).
bool UnitEnabledForCollection(int unit);

extern QPointer<TCCofo> CCofo;
