#pragma once
// VMKMasterCADmo.h — "A/D monitor": load, speed, stroke, current, voltage, temperature and thermal
// counter of one unit with its state; the stroke is counted from the system home position, which
// the window selects in the unit whenever it is shown or a unit is chosen.
#include "SensorMonitors.h"
#include "TransferJob.h"
#include "VmkForm.h"

#include <QPointer>

class QComboBox;
class QLabel;
class QPushButton;
class QStatusBar;
class QTimer;

class TCADmo : public TVmkForm {
    Q_OBJECT
public:
    explicit TCADmo(QWidget *owner);
    ~TCADmo() override;

    void TimerTimer();
    void ComboBoxClick();
    void BitBtnClick(int tag);
    int Unit() const;
    TTransferJob *RunningPoll() const { return poll_; }
    float Offset() const { return offset_; }
    int32_t Selection() const { return selection_; }
    QString StateText() const;

    QComboBox *SNo_ = nullptr;
    QLabel *Loa_ = nullptr, *Spd_ = nullptr, *Str_ = nullptr, *Cur_ = nullptr, *Vol_ = nullptr, *Ten_ = nullptr,
           *The_ = nullptr;
    QLabel *Label6_ = nullptr;      // load unit
    QStatusBar *StatusBar_ = nullptr;
    QLabel *StatusPanel0_ = nullptr;
    QPushButton *BitBtn1_ = nullptr;    // standard position
    QPushButton *BitBtn9_ = nullptr;    // Close
    QTimer *Timer_ = nullptr;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void ReadWriteSettings(int direction);
    void Show(const SensorMonitors::TAdTexts &t);

    float offset_ = 0;
    int32_t selection_ = 0;
    int choice_ = 0;                // counts unit choices: a choice's result for an older one is dropped
    bool closing_ = false;
    QPointer<TTransferJob> poll_;
};

extern QPointer<TCADmo> CADmo;
