#pragma once
// VMKMasterCWPSetting.h — "Work Position Setting": the 32 work-position names that label the
// multi-wave monitor's lists, the live numerical view and the work monitor. Modal; OK changes
// the names the settings object keeps (written with its settings), Cancel nothing.
#include "VmkForm.h"

#include <QPointer>

class QPushButton;
class QTableWidget;

class TCWPSetting : public TVmkDialog {
    Q_OBJECT
public:
    explicit TCWPSetting(QWidget *owner);
    ~TCWPSetting() override;

    // load: the names into column 1; store: the cells (cut to 8 bytes, written back) into the
    // names.
    void SyncNames(char names[32][16], bool store);
    // Creates the dialog over owner, runs it and tells whether it closed with OK.
    static bool Run(QWidget *owner);

    QTableWidget *StringGrid_ = nullptr;
    QPushButton *BitBtn1_ = nullptr;    // OK
    QPushButton *BitBtn2_ = nullptr;    // Cancel

protected:
    void FormShow() override;

private:
    void OkClick();
};

extern QPointer<TCWPSetting> CWPSetting;
