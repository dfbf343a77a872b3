#pragma once
// VMKMasterCNumePJ.h — "PostJudge": how the PC's post-judgement of one collected result came out,
// item by item (OK, NG, or "--" when nothing was judged).
#include "VmkForm.h"
#include "VmkRecords.h"

#include <QPointer>

class QPushButton;
class QTableWidget;

class TCNumePJ : public TVmkDialog {
    Q_OBJECT
public:
    // Reads the record's post-judge number and result. The caller shows it modally; it frees
    // itself when closed.
    static TCNumePJ *CreateForRecord(QWidget *owner, const VMKNUME &record);
    ~TCNumePJ() override;

    // The text column 1 of row r (1..9) draws.
    QString StateText(int row) const;

    QTableWidget *StringGrid_ = nullptr;
    QPushButton *BitBtn1_ = nullptr;    // Close

protected:
    void FormShow() override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    explicit TCNumePJ(QWidget *owner);
};

extern QPointer<TCNumePJ> CNumePJ;
