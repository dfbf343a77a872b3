#pragma once
// VMKMasterCOLog.h — "Operation history": OperationHistory.txt, newest first; filled once when
// the window is shown.
#include "VmkForm.h"

#include <QPointer>

class QPushButton;
class QTreeWidget;

class TCOLog : public TVmkForm {
    Q_OBJECT
public:
    explicit TCOLog(QWidget *owner);
    ~TCOLog() override;
    void BitBtnClick() { close(); }
    void FillList();

    QTreeWidget *ListView_ = nullptr;
    QPushButton *BitBtn1_ = nullptr;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;
};

extern QPointer<TCOLog> COLog;
