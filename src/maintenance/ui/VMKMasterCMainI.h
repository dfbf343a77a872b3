#pragma once
// VMKMasterCMainI.h — "Maintenance information": a unit's versions, serial number, dates,
// run-time counters, battery data, date format and memo. Receive and Transmit work on the page
// shown, as transfer jobs; the factory fields and counters are editable only with the debug flag.
#include "ServiceRecords.h"
#include "TransferJob.h"
#include "VmkForm.h"

#include <QPointer>

#include <functional>
#include <memory>

class QButtonGroup;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QWidget;

namespace MaintenanceInfoSeams {
// The tool link the window owns (tests give a fake).
using TToolMcuFactory = std::function<std::unique_ptr<ServiceRecords::IToolMcuCounters>(TWinComms &comms)>;
TToolMcuFactory &ToolMcuFactorySeam();
} // namespace MaintenanceInfoSeams

class TCMainI : public TVmkForm {
    Q_OBJECT
public:
    static TCMainI *CreateWithDebug(QWidget *owner, bool debug);
    ~TCMainI() override;

    // By the button's Tag: 0 Transmit, 1 Receive, 2 Print (nothing), 3 Close, 4 Clear the memo.
    TTransferJob *BitBtnClick(int tag);
    QPushButton *Button(int tag) const { return buttons_[tag]; }
    ServiceRecords::TMaintenanceFields Fields() const;
    void ShowFields(const ServiceRecords::TMaintenanceFields &fields);
    // The keypad of a read-only number field, as a click opens it.
    void OpenKeypad(QLineEdit *field);
    bool Debug() const { return debug_; }

    QComboBox *Sp_ = nullptr;
    QTabWidget *PageControl_ = nullptr;
    QLabel *SVer_ = nullptr, *FVer_ = nullptr;
    QWidget *ProhibitionPanel_ = nullptr;
    QGroupBox *GroupBox2_ = nullptr, *GroupBox5_ = nullptr;
    QLineEdit *HVer1_ = nullptr, *HVer2_ = nullptr, *Seri1_ = nullptr;
    QLineEdit *Tuub1_ = nullptr, *Rfan1_ = nullptr, *Ruub1_ = nullptr, *Mstr_ = nullptr, *Clok1_ = nullptr;
    QDateEdit *SDat_ = nullptr, *KDat_ = nullptr, *BDat_ = nullptr;
    QGroupBox *DFmt_ = nullptr;
    QPlainTextEdit *Memo_ = nullptr;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;

private:
    TCMainI(QWidget *owner, bool debug);
    void ReadWriteSettings(int mode);
    QLineEdit *NumberField(QWidget *parent, const char *name, int tag);
    void LimitMemo();

    bool debug_;
    QButtonGroup *dfmtGroup_ = nullptr;
    QPushButton *buttons_[5] = {};
    std::shared_ptr<ServiceRecords::IToolMcuCounters> toolMcu_;
};

extern QPointer<TCMainI> CMainI;
