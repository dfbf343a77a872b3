#pragma once
// VMKMasterCPostJudge.h — "Post judge": builds a post-judge file on reference waves picked from
// the day databases, with four judge frames, the blocking-point markers, a zone and the items
// judged; saves and prints it and registers it under the number a unit asks for. Everything it
// decides lives in PostJudgeEdit.h; the window draws the record and routes the buttons.
#include "PostJudgeChartEdit.h"
#include "PostJudgeEdit.h"
#include "VmkForm.h"

#include <QPointer>

#include <functional>
#include <memory>

#include <QLabel>
#include <QLineEdit>

class QComboBox;
class QPushButton;
class QTableWidget;
class TChart;
class TChartShapeEx;
class TFastLineSeriesEx;
class TPointLineSeries;
class TCPostJudgeJf;
class TCPostJudgeBp;
class TCPostJudgeZe;

// The open and save dialogs of .dpj files (save asks before overwriting): the chosen path or an
// empty text. Tests answer them.
using TPostJudgeFileDialog = std::function<QString(QWidget *owner, bool save, const QString &folder)>;
TPostJudgeFileDialog &PostJudgeFileDialogSeam();
// The registration list over the editor's number and path: its modal result (1 Open, 6 Regist,
// 2 Close).
using TPostJudgeRegistDialog = std::function<int(QWidget *owner, int *number, QString *path)>;
TPostJudgeRegistDialog &PostJudgeRegistSeam();
// The reference-wave picker over a list: true after OK (the list rewritten).
using TPostJudgeWavePicker = std::function<bool(QWidget *owner, STREFERENCEWAVELIST &list)>;
TPostJudgeWavePicker &PostJudgeWavePickerSeam();

// The keypad for a number of the item dialogs: the typed text, empty after a cancel.
using TPostJudgeKeypad = std::function<QString(QWidget *owner, const STKEYRANGE &range, const QString &initial)>;
TPostJudgeKeypad &PostJudgeKeypadSeam();
// The colour dialog started at colour: true with colour set after OK.
using TPostJudgeColourDialog = std::function<bool(QWidget *owner, int32_t &colour)>;
TPostJudgeColourDialog &PostJudgeColourSeam();

// The dialogs' number formats and load unit, from the settings.
TPjFormats CurrentPjFormats();
inline QColor ColourOf(int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
inline int32_t ColourWord(const QColor &c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

// The chart's mouse editing (modes 2..9, 11..15): the dialogs' mode buttons.
constexpr bool kPjChartEditing = true;

// A read-only number field of the item dialogs: a click or Enter opens the keypad.
class TPjEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TPjEdit(QWidget *parent = nullptr);
signals:
    void Clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

// A colour panel: shows a colour word, a click asks for another.
class TPjColourPanel : public QLabel {
    Q_OBJECT
public:
    explicit TPjColourPanel(QWidget *parent = nullptr);
    void SetColour(int32_t colour);
    int32_t Colour() const { return colour_; }
signals:
    void Clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int32_t colour_ = 0;
};

class TCPostJudge : public TVmkForm {
    Q_OBJECT
public:
    static TCPostJudge *Create(QWidget *owner);
    ~TCPostJudge() override;

    STPOSTJUDGEFILE &Record() { return *record_; }
    QString FilePath() const { return path_; }

    // Tags 1..5 and 7..14 as the buttons carry them.
    void BitBtnClick(int tag);
    // Open's work after its dialog: false (message 9, nothing changed) for a file it refuses.
    bool OpenFile(const QString &path);
    bool SaveFile(const QString &path);

    // The operations the item dialogs and the simulation call.
    void ShowWave(const VMKWAVE *wave);
    int16_t JudgeWave(const VMKWAVE &wave, int16_t *useMask = nullptr, float *bottom = nullptr,
                      float *rate = nullptr) const;
    void UpdateZone(bool regenerate);
    void SetEditMode(int mode, int n);
    void CancelEditModes();
    void DrawMarkers(int basicWave);
    void ApplyFile();
    void ApplyDisplay();
    void DrawReferenceWaves();
    void DrawStrokeRange();
    void DrawFrames();
    void PrintChart();
    void ComboBoxChange();
    void CloseItemDialogs();
    int Mode() const { return edit_->Mode; }
    TPjChartEdit &Edit() { return *edit_; }
    // The chart's mouse handlers in axis values (button 1 left, 2 right, 3 middle).
    void ChartMouseDown(int button, double x, double y);
    void ChartMouseMove(bool leftHeld, double x, double y);
    void ChartMouseUp(int button, double x, double y);
    TPjAxisMap AxisMap() const;
    // The monitor cursor at track position 0..600 (held at the basic wave's largest stroke).
    void MoveMonitorCursor(bool visible, int position);
    // The simulation window is open: mode 18 leaves the waves hidden then.
    bool SimulationOpen() const;

    TChart *Chart_ = nullptr;
    TFastLineSeriesEx *Reference_[REFERENCE_WAVE_MAX] = {};
    TFastLineSeriesEx *Judged_ = nullptr;
    TPointLineSeries *Zone_[2] = {};          // lower, upper
    TChartShapeEx *Frame_[PJ_FRAME_COUNT] = {};
    TChartShapeEx *Marker_[PJ_EDIT_MARKERS] = {};
    TChartShapeEx *StrokeLine_[2] = {};
    TChartShapeEx *Cursor_ = nullptr;
    QTableWidget *StringGrid_ = nullptr;
    QLabel *Panel_PostJudgeNumber_ = nullptr;
    QLabel *Panel_FileName_ = nullptr;
    QPushButton *SpeedButton1_ = nullptr;
    QComboBox *ComboBox_Scale_ = nullptr;
    QLabel *Label_Hint_ = nullptr;
    QPushButton *Button(int tag) const { return tag >= 0 && tag < 15 ? buttons_[tag] : nullptr; }

    QPointer<TCPostJudgeJf> Jf_;
    QPointer<TCPostJudgeBp> Bp_;
    QPointer<TCPostJudgeZe> Ze_;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit TCPostJudge(QWidget *owner);
    void ApplyEvents(const TPjEditEvents &e);
    // Draws the editing state: frame pens and rectangles, zone lines and their marks, the hint,
    // the cursor shape, the "Scale" button, the reference lines' visibility.
    void RenderEdit();
    void DrawZoneSeries();
    void BuildChart();
    // Shapes placed without a repaint: the callers repaint once.
    void PlaceFrames();
    void PlaceMarkers(int basicWave);
    void RepaintGrid();
    void SetFilePanels(const QString &path);
    void OpenDialog();
    void SaveDialog();
    void RegistOther();
    void WaveData();
    void Clear();
    void ShowFrameDialog();
    void ShowBlockingDialog();
    void ShowZoneDialog();
    void ShowDisplayDialog();
    void ShowUseDialog();
    void ShowSimulation();
    void SpeedButtonClick();

    std::unique_ptr<STPOSTJUDGEFILE> record_;
    std::unique_ptr<TPjChartEdit> edit_;
    bool swallowUntilRelease_ = false;
    QString path_;
    QPushButton *buttons_[15] = {};
};

extern QPointer<TCPostJudge> CPostJudge;
