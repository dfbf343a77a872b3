#pragma once
// VMKMasterCAnybusMonitorInterval.h — "Anybus Monitor Interval": reads and sets the unit's own
// fieldbus monitor interval (2, 4 or 8 ms). A debug screen: it keeps its design texts.
#include "VmkForm.h"

#include <QPointer>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QPushButton;
class TTransferJob;

class TCAnybusMonitorInterval : public TVmkForm {
    Q_OBJECT
public:
    explicit TCAnybusMonitorInterval(QWidget *owner);
    ~TCAnybusMonitorInterval() override;

    // Tags 1 Transmit, 2 Receive, 3 Close.
    TTransferJob *BitBtnClick(int tag);
    int Chosen() const;
    void Choose(int index);

    QComboBox *Sp_ = nullptr;
    QGroupBox *RadioGroup_Interval_ = nullptr;
    QPushButton *Button(int tag) const { return tag >= 1 && tag <= 3 ? buttons_[tag - 1] : nullptr; }

private:
    QButtonGroup *interval_ = nullptr;
    QPushButton *buttons_[3] = {};
};

extern QPointer<TCAnybusMonitorInterval> CAnybusMonitorInterval;
