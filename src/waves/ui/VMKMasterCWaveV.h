#pragma once
// VMKMasterCWaveV.h — "Voltage wave": makes a unit record its voltage wave, reads it, draws it on
// a plot of its own, keeps it in .dvd files, prints it, and opens the capacitor dialog on the
// discharge it finds. Unit transfers are jobs; collection goes on while the unit records.
#include "VoltageWaveTool.h"

#include "VmkForm.h"

#include <QImage>
#include <QPointer>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class TTransferJob;

// The .dvd open and save dialogs: the chosen file, empty when cancelled. Tests and the screenshot
// tool answer here; null = the file dialogs.
using TVoltageFileDialog = std::function<QString(QWidget *owner, bool save, const QString &folder)>;
TVoltageFileDialog &VoltageFileDialogSeam();

enum {
    CWAVEV_OPEN = 0, CWAVEV_SAVE, CWAVEV_START, CWAVEV_RECEIVE, CWAVEV_SETTING, CWAVEV_PRINT, CWAVEV_CLEAR,
    CWAVEV_CLOSE, CWAVEV_CAPACITY, CWAVEV_BUTTONS
};

class TCWaveV : public TVmkForm {
    Q_OBJECT
public:
    explicit TCWaveV(QWidget *owner);
    ~TCWaveV() override;

    // Buttons by tag (CWAVEV_...): the started transfer for Start and Receive, else null.
    TTransferJob *BitBtnClick(int tag);
    // The Scale list's change: the redraw.
    void ComboBoxChange();
    void ReadWriteSettings(int mode);
    static void LoadSaveVoltageSettings(FVWAVESETTING &setting, int mode);
    void ClearDisplay();
    void PrintWave();
    // The folder of the open and save dialogs: "VoltageWave" in the program's folder.
    static QString WaveFolder();

    const STVOLTAGEWAVE &Wave() const { return *wave_; }
    const STDISCHARGE &Discharge() const { return discharge_; }
    FVWAVESETTING &Setting() { return setting_; }
    const QImage &Image() const { return image_; }
    int DrawCount() const { return draws_; }
    QPushButton *Button(int tag) const { return tag >= 0 && tag < CWAVEV_BUTTONS ? buttons_[tag] : nullptr; }

    QComboBox *SNo_ = nullptr;
    QComboBox *Sca_ = nullptr;
    QLabel *Dt_ = nullptr;
    QWidget *CH1_Panel_ = nullptr;
    QLabel *CH1_Ys_[5] = {};
    QLabel *CH1_Xs_[5] = {};
    QWidget *CH1_Image_ = nullptr;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;

private:
    void Redraw();
    void PlaceTimeLabel(int i);
    TTransferJob *StartRecording();
    TTransferJob *ReceiveWave();
    int SelectedUnit() const;

    std::unique_ptr<STVOLTAGEWAVE> wave_;
    FVWAVESETTING setting_;
    STDISCHARGE discharge_ {};
    QImage image_;
    QPushButton *buttons_[CWAVEV_BUTTONS] = {};
    int draws_ = 0;
    bool debug_ = false;    // Forms.din's Debug: Start is offered
};

extern QPointer<TCWaveV> CWaveV;
