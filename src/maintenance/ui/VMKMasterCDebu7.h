#pragma once
// VMKMasterCDebu7.h — "Transmission rate": repeated reads or writes of up to 10,000 words, one
// every 10 ms, timed; total, mean and NG count.
#include "DebugTests.h"
#include "VmkForm.h"

#include <QPointer>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TTransferJob;

class TCDebu7 : public TVmkForm {
    Q_OBJECT
public:
    explicit TCDebu7(QWidget *owner);
    ~TCDebu7() override;
    void StartClick(bool down);
    bool Running() const { return job_ != nullptr; }
    const DebugTests::TRateResult &Result() const { return result_; }

    QComboBox *Sp_ = nullptr, *Syu_ = nullptr, *Acc_ = nullptr;
    QLineEdit *Adr_ = nullptr, *Suu_ = nullptr, *Cnt_ = nullptr;
    QPushButton *Start_ = nullptr, *Close_ = nullptr;
    QProgressBar *ProgressBar_ = nullptr;
    QLabel *Ttm_ = nullptr, *Mtm_ = nullptr, *Ncn_ = nullptr;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;

private:
    void End();
    QPointer<TTransferJob> job_;
    DebugTests::TRateResult result_;
};
extern QPointer<TCDebu7> CDebu7;
