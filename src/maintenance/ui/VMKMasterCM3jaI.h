#pragma once
// VMKMasterCM3jaI.h — "MR-J3A I/O": the servo amplifier's 8 input and 8 output bits as the unit
// sees them and, in a forced mode, the inputs or outputs set by hand. Forcing set here is released
// on a change of unit and whenever the window goes, by a close or not.
#include "AmpScreens.h"
#include "OrderedJobs.h"
#include "VmkForm.h"

#include <QPointer>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QPushButton;
class QTimer;

class TCM3jaI : public TVmkForm {
    Q_OBJECT
public:
    explicit TCM3jaI(QWidget *owner);
    ~TCM3jaI() override;

    void TimerTimer();
    // The user chose a mode (0 No, 1 Input, 2 Output).
    void RadioGroupClick(int mode);
    // side 0 input, 1 output; bit 0..7.
    void BitClick(int side, int bit);
    void ComboBoxChange();

    int Mode() const;
    bool Down(int side, int bit) const;
    const AmpScreens::TAmpBit &Bit(int side, int bit) const { return bits_[side == 1 ? 1 : 0][bit & 7]; }
    bool Busy() const { return poll_ || writes_.Busy(); }

    QComboBox *Sp_ = nullptr;
    QGroupBox *RadioGroup_ = nullptr, *GroupBox_[2] = {};
    QPushButton *Bits_[2][AmpScreens::kBits] = {};
    QPushButton *BitBtn1_ = nullptr;
    QTimer *Timer_ = nullptr;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;
    void FormClose() override;

private:
    void ShowMode(int mode);
    void Paint(QPushButton *b);
    void Release(int unit);
    void WriteMode(int unit, int mode);

    QButtonGroup *mode_ = nullptr;
    AmpScreens::TAmpBit bits_[2][AmpScreens::kBits];
    int unit_ = 0;              // the unit whose forcing this window releases
    bool released_ = true;      // no forcing of this window's left in unit_
    bool closing_ = false;
    bool operationShow_ = false;
    unsigned writesAsked_ = 0;  // the user's writes so far: a poll from before them is dropped
    QPointer<class TTransferJob> poll_;
    TOrderedJobs writes_;
};

extern QPointer<TCM3jaI> CM3jaI;
