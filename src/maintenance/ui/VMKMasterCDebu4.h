#pragma once
// VMKMasterCDebu4.h — "Rotary switch test": the two ID rotary switches and the eight SW1 bits of
// a unit, read every 500 ms.
#include "VmkForm.h"

#include <QPointer>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;
class TTransferJob;

class TCDebu4 : public TVmkForm {
    Q_OBJECT
public:
    explicit TCDebu4(QWidget *owner);
    ~TCDebu4() override;
    void TimerTimer();
    QString Sw1Cell(int bit) const;

    QComboBox *Sp_ = nullptr;
    QLabel *Sw1_ = nullptr, *Sw2_ = nullptr;
    QTableWidget *Grid_ = nullptr;
    QPushButton *Close_ = nullptr;
    QTimer *Timer_ = nullptr;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;

private:
    bool closing_ = false;
    QPointer<TTransferJob> poll_;
};
extern QPointer<TCDebu4> CDebu4;
