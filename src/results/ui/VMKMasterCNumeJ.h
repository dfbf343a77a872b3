#pragma once
// VMKMasterCNumeJ.h — "JudgeTable": the state of each of a result's 16 judge items (passed,
// failed above, below or both ways, or not judged), as the result held it when opened.
#include "VmkForm.h"
#include "VmkRecords.h"

#include <QPointer>

class QPushButton;
class QTableWidget;

class TCNumeJ : public TVmkDialog {
    Q_OBJECT
public:
    // The caller shows it modally; it frees itself when closed.
    static TCNumeJ *CreateForRecord(const VMKNUME &result, QWidget *owner);
    ~TCNumeJ() override;

    // What row r (1..16, item r-1) shows in the Judge column.
    QString StateText(int row) const;

    QTableWidget *StringGrid_ = nullptr;
    QPushButton *BitBtn1_ = nullptr;    // Close

protected:
    void FormShow() override;

private:
    explicit TCNumeJ(QWidget *owner);
};

extern QPointer<TCNumeJ> CNumeJ;
