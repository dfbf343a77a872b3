#pragma once
// VMKMasterCAlar.h — "Alarm history": the unit controller's last 100 alarms, newest first, with
// the detail explained; saved as CSV, cleared in the unit. Receive and Clear are transfer jobs.
#include "TransferJob.h"
#include "VmkForm.h"

#include <QPointer>

class QComboBox;
class QPushButton;
class QTreeWidget;

class TCAlar : public TVmkForm {
    Q_OBJECT
public:
    explicit TCAlar(QWidget *owner);
    ~TCAlar() override;

    // By the button's Tag: 0 CSV, 1 Receive, 2 Clear, 3 Close. The transfer job (else null).
    TTransferJob *BitBtnClick(int tag);
    // Writes the list into the file, anew; false when it could not be written (not reported).
    bool SaveCsv(const QString &path) const;
    QPushButton *Button(int tag) const { return buttons_[tag]; }

    QComboBox *Sp_ = nullptr;
    QTreeWidget *ListView_ = nullptr;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;

private:
    void ReadWriteSettings(int mode);
    QPushButton *buttons_[4] = {};
};

extern QPointer<TCAlar> CAlar;
