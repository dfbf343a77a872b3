#pragma once
// VMKMasterCSRng.h — "Area signal": the upper and lower stroke of a unit's four signal areas.
#include "Keypad.h"
#include "UnitSettingForms.h"
#include "VmkForm.h"

#include <QPointer>

class QComboBox;
class QPushButton;
class QTableWidget;
class TTransferJob;

class TCSRng : public TVmkForm {
    Q_OBJECT
public:
    static TCSRng *Create(QWidget *owner);
    ~TCSRng() override;

    // 0 Transmit, 1 Receive, 2 Close.
    TTransferJob *BitBtnClick(int tag);
    // Enter on a cell, or the left button released over it: the keypad for a stroke cell.
    void StringGridEdit(int row, int column);
    static STKEYRANGE StrokeRange();
    UnitSetting::TAreaCells Cells() const;
    void ShowCells(const UnitSetting::TAreaCells &cells);
    QString Cell(int row, int column) const;

    QComboBox *Sp_ = nullptr;
    QTableWidget *StringGrid_ = nullptr;
    QPushButton *Button(int tag) const { return tag >= 0 && tag < 3 ? buttons_[tag] : nullptr; }

protected:
    void FormShow() override;
    bool FormCloseQuery() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit TCSRng(QWidget *owner);
    QPushButton *buttons_[3] = {};
};

extern QPointer<TCSRng> CSRng;
