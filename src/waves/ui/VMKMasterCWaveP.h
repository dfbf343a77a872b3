#pragma once
// VMKMasterCWaveP.h — "Parametor": the waveform window's display settings (wave lines, zone lines,
// post-judge items, back colour) and, in the monitor, a unit's sampling detail and judge channels.
// The grids edit texts (WaveDialogRules.h) that go into the caller's record only on OK.
#include "WaveDialogRules.h"

#include "VmkForm.h"

#include <QPointer>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class QWidget;
class TTransferJob;

enum { WAVEP_PAGE_DISPLAY = 0, WAVEP_PAGE_DETAIL, WAVEP_PAGE_JUDGE, WAVEP_PAGE_POST_JUDGE, WAVEP_PAGE_ZONE };
constexpr int WAVEP_ALL_UNITS = 255;

// The colour dialog: true and the chosen 0x00BBGGRR colour, false when cancelled. Tests answer.
using TWaveColourDialog = std::function<bool(QWidget *owner, int32_t &colour)>;
TWaveColourDialog &WaveColourDialogSeam();

class TCWaveP : public TVmkDialog {
    Q_OBJECT
public:
    // unit 0: none; mode of the calling window (0 monitor, 1 viewer); setting: written on OK.
    static TCWaveP *CreateWithSettings(int unit, QWidget *owner, int mode, STWAVESETTING *setting);
    ~TCWaveP() override;

    // Tags: 0 Transmit and 1 Receive of the shown page (the started transfer, or null), 3 OK,
    // 4 Cancel.
    TTransferJob *BitBtnClick(int tag);
    void SyncDisplaySettings(STWAVESETTING &s, int direction);
    void ReadWriteSettings(int direction);
    // A click on a cell of one of the three grids (0 lines, 1 zone, 2 post judge).
    void GridClick(int grid, int row, int col);
    void SetLineWidth(int grid, int row, int width);
    // A click on the back colour panel: the colour dialog on its colour.
    void BackColourClick();
    const TWavePCells &Cells() const { return cells_; }

    QTabWidget *PageControl_ = nullptr;
    QTableWidget *StringGrid1_ = nullptr;
    QTableWidget *StringGrid2_ = nullptr;
    QTableWidget *StringGrid3_ = nullptr;
    QWidget *Panel_BackColor_ = nullptr;
    QComboBox *SNo_ = nullptr;
    QComboBox *Sta_ = nullptr;
    QComboBox *End_ = nullptr;
    QComboBox *Val_ = nullptr;
    QComboBox *Cnt_ = nullptr;
    QComboBox *JSNo_ = nullptr;
    QComboBox *JLoa_ = nullptr;
    QComboBox *JStr_ = nullptr;
    QCheckBox *JudgeUse_ = nullptr;
    QCheckBox *PJ_Use_ = nullptr;
    QRadioButton *RadioButton_Zone_Receive_ = nullptr;
    QRadioButton *RadioButton_Zone_File_ = nullptr;
    QPushButton *Open_ = nullptr;
    QLineEdit *Nam_ = nullptr;
    QComboBox *ZNo_ = nullptr;
    QPushButton *Transmit_[2] = {};     // Detail, Judge
    QPushButton *Receive_[2] = {};
    QPushButton *OK_ = nullptr;
    QPushButton *Cancel_ = nullptr;

protected:
    void FormShow() override;
    void FormClose() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TCWaveP(int unit, QWidget *owner, int mode, STWAVESETTING *setting);
    void BuildControls();
    void PaintGrids();
    void ZoneSourceChange();
    bool ChooseColour(int32_t &colour);
    TTransferJob *Transmit();
    TTransferJob *Receive();

    int unit_;
    int mode_;
    STWAVESETTING *setting_;
    TWavePCells cells_;
    int receives_[2] = {};      // reads asked for, Detail and Judge: the last one fills its boxes
};

extern QPointer<TCWaveP> CWaveP;
