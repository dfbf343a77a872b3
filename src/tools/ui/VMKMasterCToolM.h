#pragma once
// VMKMasterCToolM.h — "Motor parametor": every named field of a tool record in four grids (tool
// and environment, basic, gain, motor), read only. Filled once, when first shown.
#include "ToolRecords.h"
#include "VmkForm.h"

#include <QPointer>

class QPushButton;
class QTabWidget;
class QTableWidget;

class TCToolM : public TVmkForm {
    Q_OBJECT
public:
    // The view of a record (kept in CToolM), captions written, language applied.
    static TCToolM *CreateForRecord(const STTOOLDATA &tool, QWidget *owner);
    ~TCToolM() override;

    // Direction 0 writes the values into column 1; no other direction does anything.
    void ShowRecord(const STTOOLDATA &tool, int direction);
    void ReadWriteSettings(int direction);

    QTabWidget *PageControl1_ = nullptr;
    QTableWidget *StringGrid_[4] = {};     // StringGrid1 .. StringGrid4
    QPushButton *BitBtn1_ = nullptr;       // Close

protected:
    void FormShow() override;

private:
    TCToolM(const STTOOLDATA &tool, QWidget *owner);
    STTOOLDATA tool_;
};

extern QPointer<TCToolM> CToolM;
