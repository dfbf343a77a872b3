#pragma once
// VMKMasterCNumeRs.h — "Number of selections": the unit and the number of its stored results
// that the live view's Receive reads into the numerical file window. Keeps its last unit and
// count in Forms.din, written on every close, OK or not.
#include "VmkForm.h"

#include <QPointer>

class QComboBox;
class QLineEdit;
class QPushButton;

class TCNumeRs : public TVmkDialog {
    Q_OBJECT
public:
    // OK writes the SP No. (0 when no unit is chosen) and the count (0 when not a number) to
    // the caller. The caller shows it modally; it frees itself when closed.
    static TCNumeRs *CreateForChoice(int &unit, QWidget *owner, int &receiveCount);
    ~TCNumeRs() override;

    // 0 reads, 1 writes section "CNumeRs": SpIndex (default 0) and ReceiveCount (default "100").
    void ReadWriteSettings(int mode);
    void BitBtnClick(int tag);          // 1 OK

    // The keypad's range of the count: 10 to the size of a unit's numerical result ring.
    static int MaxReceiveCount();

    QComboBox *Sp_ = nullptr;
    QLineEdit *Num_ = nullptr;          // read-only: the keypad sets it
    QPushButton *BitBtn1_ = nullptr;    // OK
    QPushButton *BitBtn2_ = nullptr;    // Cancel

protected:
    void FormShow() override;
    bool FormCloseQuery() override;

private:
    explicit TCNumeRs(QWidget *owner);
    int *unit_ = nullptr;
    int *count_ = nullptr;
};

extern QPointer<TCNumeRs> CNumeRs;
