/*
 * Declares the form and a global QPointer to it. That pointer turns null by itself when the window
 * is deleted, so a caller has to test it before each use and must not keep a plain copy.
 */
#pragma once
// VMKMasterCM3jaDebug.h — "MR-J3A test": one free amplifier message through a unit, its replies
// listed.
#include "VmkForm.h"

#include <QPointer>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class TTransferJob;

class TCM3jaDebug : public TVmkForm {
    Q_OBJECT
public:
    explicit TCM3jaDebug(QWidget *owner);
    ~TCM3jaDebug() override;
    TTransferJob *BitBtn1Click();

    QLineEdit *SNo_ = nullptr, *ENo_ = nullptr, *Cmd_ = nullptr, *DNo_ = nullptr, *Dat_ = nullptr;
    QPushButton *BitBtn1_ = nullptr;
    QPlainTextEdit *Memo_ = nullptr;
    QStatusBar *StatusBar_ = nullptr;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;
    void resizeEvent(QResizeEvent *e) override;
};

extern QPointer<TCM3jaDebug> CM3jaDebug;
