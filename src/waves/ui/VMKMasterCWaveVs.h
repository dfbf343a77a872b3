#pragma once
// VMKMasterCWaveVs.h — "Setting" of the voltage wave window: the line colour and the manual scale
// (taken into the window's record on OK only) and the unit's sampling interval (sent and read at
// once).
#include "VoltageWaveTool.h"

#include "Keypad.h"
#include "VmkForm.h"

#include <QPointer>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;
class TTransferJob;

// The keypad of the scale cells: the typed text, empty when cancelled. Tests answer here; null =
// the numeric keypad.
using TVoltageKeypad = std::function<QString(QWidget *owner, const STKEYRANGE &range, const QString &initial)>;
TVoltageKeypad &VoltageKeypadSeam();

class TCWaveVs : public TVmkDialog {
    Q_OBJECT
public:
    // setting: the voltage wave window's record, changed only on OK.
    static TCWaveVs *CreateForUnit(int unit, QWidget *owner, FVWAVESETTING *setting);
    ~TCWaveVs() override;

    // Tags: 0 Transmit, 1 Receive (the started transfer or null), 2 OK, 3 Cancel.
    TTransferJob *BitBtnClick(int tag);
    // A click on a cell of the manual scale: the keypad with the row's range.
    void GridClick(int row, int column);
    void ColClick();
    int32_t Colour() const { return colour_; }

    QTabWidget *PageControl_ = nullptr;
    QLabel *Col_ = nullptr;
    QTableWidget *StringGrid_ = nullptr;
    QComboBox *SNo_ = nullptr;
    QComboBox *Smp_ = nullptr;
    QPushButton *BitBtn_[4] = {};

protected:
    void FormShow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TCWaveVs(int unit, QWidget *owner, FVWAVESETTING *setting);
    void ShowColour();
    int SelectedUnit() const;

    int unit_;
    FVWAVESETTING *setting_;
    int32_t colour_ = 255;
};

extern QPointer<TCWaveVs> CWaveVs;
