#pragma once
// VMKMasterADate.h — "Date setting": shows a unit's clock beside the PC's and sets the unit (or
// every unit at once) to the PC's time.
#include "VmkForm.h"

#include <QDateTime>
#include <QPointer>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QTimer;
class TTransferJob;

// The PC's clock as the window reads it; tests set it.
using TPcClock = std::function<QDateTime()>;
TPcClock &DateSettingClockSeam();

class TADate : public TVmkForm {
    Q_OBJECT
public:
    static TADate *Create(QWidget *owner);
    ~TADate() override;

    // Tag 0 Receive, 1 Transmit, 2 Close: the started transfer, or null.
    TTransferJob *BitBtnClick(int tag);
    void ComboBoxClick();
    void TimerTimer();
    int SelectedUnit() const;

    QComboBox *Sp_ = nullptr;
    QLabel *Unit_[6] = {};   // Myy .. Mss
    QLabel *Pc_[6] = {};     // Pyy .. Pss
    QPushButton *Button(int tag) const { return tag >= 0 && tag < 3 ? buttons_[tag] : nullptr; }
    QTimer *Timer_ = nullptr;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;

private:
    explicit TADate(QWidget *owner);
    TTransferJob *Receive();
    TTransferJob *Transmit();
    void ShowUnitClock(const QDateTime *clock);
    QPushButton *buttons_[3] = {};
};

extern QPointer<TADate> ADate;
