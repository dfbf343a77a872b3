#pragma once
// VMKMasterCDebu2.h — "EEPROM map": one 16-byte page (0..32) of a unit's setting memory as bytes
// or words, edited in place, written after a question; the clear command after another.
#include "EepromMap.h"
#include "VmkForm.h"

#include <QPointer>

#include <vector>

class QComboBox;
class QPushButton;
class QTableWidget;
class QAction;
class TTransferJob;

class TCDebu2 : public TVmkForm {
    Q_OBJECT
public:
    explicit TCDebu2(QWidget *owner);
    ~TCDebu2() override;

    TTransferJob *ReceiveClick();
    TTransferJob *WriteClick();
    TTransferJob *ClearClick();
    void PageChange();
    TTransferJob *TypeChange();
    void SetHex(bool hex);
    // The in-place editor's two ends, as the grid's delegate uses them.
    QString EditorText(int row) const;
    void EditDone(int row, const QString &text);

    const std::vector<int> &Values() const { return values_; }
    QString CellText(int row, int column) const;   // data row from 0: No, Address, Value

    QComboBox *SNo_ = nullptr, *Pag_ = nullptr, *Typ_ = nullptr;
    QTableWidget *StringGrid_ = nullptr;
    QAction *Dec_ = nullptr, *Hex_ = nullptr;
    QPushButton *BitBtn1_ = nullptr, *BitBtn2_ = nullptr, *BitBtn3_ = nullptr, *BitBtn4_ = nullptr;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    int Unit() const;
    int Page() const;
    EepromMap::TView View() const;
    void Redraw();

    std::vector<int> values_ = std::vector<int>(16, 0);
    EepromMap::TView shownView_ = EepromMap::ByteView;
    bool hex_ = false;
};
extern QPointer<TCDebu2> CDebu2;
