#pragma once
// VMKMasterCZone.h — "Zone": builds the zone a unit judges against. Up to ten reference waves
// picked from the day databases, a lower and an upper line generated around them, margins,
// stroke range and single points moved with the mouse, the zone kept in .dzd files, sent to one
// of a unit's 31 zone tables, read back or deleted there. The backup view shows the 31 tables of
// a unit's backup image.
#include "ZoneEdit.h"
#include "VmkForm.h"

#include <QPointer>

#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class TChart;
class TChartShapeEx;
class TFastLineSeriesEx;
class TPointLineSeries;
class TTransferJob;
struct STKEYRANGE;

// The dialogs the zone windows open, answered by tests.
// Open and save of .dzd files (save: with the overwrite prompt): the path or an empty text.
using TZoneFileDialog = std::function<QString(QWidget *owner, bool save, const QString &folder)>;
TZoneFileDialog &ZoneFileDialogSeam();
// The keypad: the typed text, empty after a cancel.
using TZoneKeypad = std::function<QString(QWidget *owner, const STKEYRANGE &range, const QString &initial)>;
TZoneKeypad &ZoneKeypadSeam();
// "Data select" of reference waves over the list: true after OK (the list rewritten).
using TZoneWavePicker = std::function<bool(QWidget *owner, STREFERENCEWAVELIST &list)>;
TZoneWavePicker &ZoneWavePickerSeam();
// "Receive/Del" for a unit: true after OK with *number the chosen table.
using TZoneReceiveDialog = std::function<bool(QWidget *owner, int unit, int *number)>;
TZoneReceiveDialog &ZoneReceiveDialogSeam();
// "Manual" over LoadMin, LoadMax, StrokeMin, StrokeMax: true after OK.
using TZoneManualDialog = std::function<bool(QWidget *owner, float scale[4])>;
TZoneManualDialog &ZoneManualDialogSeam();
// "Setting" over the twelve colours (waves 1..10, upper, lower): true after OK.
using TZoneColourSetting = std::function<bool(QWidget *owner, int32_t colours[12])>;
TZoneColourSetting &ZoneColourSettingSeam();
// The colour picker of "Setting": an invalid colour after a cancel.
using TZoneColourPicker = std::function<QColor(QWidget *owner, const QColor &initial)>;
TZoneColourPicker &ZoneColourPickerSeam();

class TCZone : public TVmkForm {
    Q_OBJECT
public:
    explicit TCZone(QWidget *owner);
    // The 31 zone tables of a backup image in PC form; Tag 1000.
    static TCZone *CreateBackupView(const STZONETABLEPC tables[ZONE_TABLE_COUNT], QWidget *owner);
    ~TCZone() override;

    static constexpr int kBackupTag = 1000;
    bool BackupView() const { return Tag_ == kBackupTag; }
    int Tag() const { return Tag_; }

    TZoneEdit &Edit() { return edit_; }
    STZONEDATA &Record() { return edit_.Record(); }

    // Called by the Operation dialog and the window itself.
    void SetEditMode(int mode);
    void ApplyOperation(bool regenerate);
    void DrawZoneLines();
    void DrawWaves();
    // The zone series back into the record.
    void StoreZoneLines();

    // Handlers. Buttons by Tag 0..11; the unit transfers return their job (else null).
    TTransferJob *BitBtnClick(int tag);
    void ComboBoxChange();              // Zo, in the backup view
    void SpeedButtonClick();            // "Wave line"
    void ChartMouseDown(Qt::MouseButton button, double x, double y);
    void ChartMouseMove(Qt::MouseButtons buttons, double x, double y);
    void ChartMouseUp(Qt::MouseButton button, double x, double y);
    void ChartZoom();
    void ChartUndoZoom();
    void PrintZone();

    // Reads a .dzd into the editor: false (warning 9, nothing changed) when it cannot be read.
    bool OpenZoneFile(const QString &path);
    bool SaveZoneFile(const QString &path);

    int SelectedUnit() const;
    int ZoneNumber() const;
    int WaveCount() const { return edit_.WaveCount(); }

    TChart *Chart_ = nullptr;
    QComboBox *Sp_ = nullptr;
    QComboBox *Zo_ = nullptr;
    QLabel *Hint_ = nullptr;
    QPushButton *WaveLine_ = nullptr;
    QTableWidget *StringGrid_ = nullptr;
    QPushButton *Button(int tag) const { return tag >= 0 && tag < 12 ? buttons_[tag] : nullptr; }
    TFastLineSeriesEx *WaveSeries(int k) const { return waves_[k]; }
    // 0 lower, 1 upper.
    TPointLineSeries *ZoneSeries(int i) const { return zone_[i]; }
    // 0 stroke start, 1 stroke end.
    TChartShapeEx *Marker(int i) const { return markers_[i]; }
    bool Busy() const { return busy_; }

protected:
    void FormShow() override;
    bool FormCloseQuery() override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TCZone(QWidget *owner, const STZONETABLEPC *backup);
    void LayOut();
    void Highlight(int line);
    void ShowHint(const QString &text, double x, double y);
    void HideHint();
    void ShowOperationRecord();
    void ShowBackupTable();
    void RepaintGrid();
    TTransferJob *Transmit();
    TTransferJob *ReceiveDelete();
    void OpenFile();
    void SaveFile();
    void SetBusy(bool busy);
    void ScheduleRefresh();

    int Tag_ = 0;
    bool busy_ = false;
    bool refreshQueued_ = false;
    TZoneEdit edit_;
    std::vector<STZONETABLEPC> backup_;
    TFastLineSeriesEx *waves_[REFERENCE_WAVE_MAX] = {};
    TPointLineSeries *zone_[2] = {};
    TChartShapeEx *markers_[2] = {};
    QPushButton *buttons_[12] = {};
    float waveLow_ = 99999.0f, waveHigh_ = -99999.0f;
};

extern QPointer<TCZone> CZone;
