#pragma once
// The voltage wave tool without its windows: the display settings and discharge records, the .dvd
// and VWaveSetting.ddt files, the plot's scale, the discharge search and the capacity worked out
// from it, and what a redraw and a print-out draw where. The window and varomek-wavectl both use it.
#include "VoltageWave.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

class TPrintLayout;
struct DateTextFormat;

#pragma pack(push, 1)
// The display settings: the whole content of VWaveSetting.ddt.
struct FVWAVESETTING {
    int32_t LineColour;     // 0x00BBGGRR
    float VoltMin;          // manual scale
    float VoltMax;
    float TimeMin;          // ms
    float TimeMax;
};

// What the discharge search found; handed to the capacity dialog as a copy.
struct STDISCHARGE {
    float StartValue;
    float EndValue;
    int32_t StartIndex;
    int32_t EndIndex;
    int32_t TimeStep;       // the wave's header word 0, ms
};
#pragma pack(pop)
static_assert(sizeof(FVWAVESETTING) == 20);
static_assert(offsetof(FVWAVESETTING, VoltMin) == 4);
static_assert(offsetof(FVWAVESETTING, TimeMax) == 16);
static_assert(sizeof(STDISCHARGE) == 20);
static_assert(offsetof(STDISCHARGE, StartIndex) == 8);
static_assert(offsetof(STDISCHARGE, TimeStep) == 16);

// Items of the window's Scale list.
enum { VWAVE_SCALE_AUTO = 0, VWAVE_SCALE_DATA = 1, VWAVE_SCALE_MANUAL = 2 };

// The scale of one drawing: computed, never stored.
struct TVoltageScale {
    float TimeMin = 0, TimeMax = 0, VoltMin = 0, VoltMax = 0;
    float TimeRange = 0, VoltRange = 0;
    float TimeLabel[5] = {};    // left to right
    float VoltLabel[5] = {};    // bottom to top
};

struct TPlotRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
};
struct TPlotPoint {
    int X = 0, Y = 0;
    bool operator==(const TPlotPoint &o) const { return X == o.X && Y == o.Y; }
};

// Where the plot is drawn: the window's image or the printer page. Colours 0x00BBGGRR, pens 1 wide.
class IVoltageCanvas {
public:
    virtual ~IVoltageCanvas() = default;
    virtual void Line(uint32_t colour, bool dotted, int x1, int y1, int x2, int y2) = 0;
    // The first point moved to, the others joined.
    virtual void Polyline(uint32_t colour, const std::vector<TPlotPoint> &points) = 0;
};

// The printer page as the print-out's labels need it (the document is open).
class IVoltagePrintPage : public IVoltageCanvas {
public:
    virtual int PageWidth() = 0;
    virtual int Dpi() = 0;
    virtual int TextWidth(const QString &text) = 0;
    virtual int TextHeight() = 0;
    // y is the top of the text.
    virtual void Text(int x, int y, const QString &text) = 0;
};

// What the print-out takes from the window: the label texts, SP No. and the date panel.
struct TVoltagePrintTexts {
    QString Ys[5];          // CH1_Ys1 (bottom) .. CH1_Ys5 (top)
    QString Xs[5];          // CH1_Xs1 (left) .. CH1_Xs5 (right)
    QString Unit;           // the text of SNo
    QString Date;           // the text of Dt
    QString PrintDate;      // today in the user's short date format
};

namespace VoltageWaveTool {
constexpr int kFileBytes = int(sizeof(STVOLTAGEWAVE));
constexpr uint32_t kGridColour = 0x00808080;
constexpr uint32_t kCrossColour = 0x00FFFF00;      // cyan
constexpr uint32_t kBlack = 0;
constexpr int kImageWidth = 602, kImageHeight = 320;

// The samples a drawing, a print or the search may use: never more than the record holds.
int SampleCount(const STVOLTAGEWAVE &wave);

// A .dvd file: its first 16,016 bytes with a count of at most 4,000. On false (no such file, fewer
// bytes, a larger count) wave is left as it was.
bool ReadWaveFile(const QString &path, STVOLTAGEWAVE &wave);
// The whole record, replacing the file; false when it could not be written.
bool WriteWaveFile(const QString &path, const STVOLTAGEWAVE &wave);

// All zero with a red line: what a missing or short VWaveSetting.ddt gives.
FVWAVESETTING DefaultSetting();
QString SettingPath();          // VWaveSetting.ddt in the program's folder
// False (and the defaults) when the file cannot be read in full.
bool LoadSetting(const QString &path, FVWAVESETTING &setting);
bool SaveSetting(const QString &path, const FVWAVESETTING &setting);

// The automatic scale: the first span of the table (32-bit floats) that holds the range in four
// quarters with zero on a grid line; the range stays as it was when none does.
void RoundScale(float &minimum, float &maximum);
// By the Scale list's index: Auto, Data or the manual values of the settings. False when either
// range is zero (or not a number): nothing is drawn or printed then.
bool ComputeScale(const STVOLTAGEWAVE &wave, int scaleIndex, const FVWAVESETTING &setting, TVoltageScale &scale);
QString LabelText(float value);

// The falling part: a start strictly above its ten successors, an end below trunc(start × 0.37).
bool FindDischarge(const STVOLTAGEWAVE &wave, STDISCHARGE &discharge);
// The capacity in µF of the discharge through ohms; false when it is no finite number (R = 0).
bool Capacity(const STDISCHARGE &discharge, double ohms, double *microfarads);
// The text of the capacitor dialog's Cap panel for the text of Ans: "%1.2f", or empty.
QString CapacityText(const STDISCHARGE &discharge, const QString &ohmsText);

// The recording's date in the "ddddd hh:nn" form.
QString DateText(const STVOLTAGEWAVE &wave, const DateTextFormat &format);

// Grid lines over the rectangle, the left and bottom edges left to the axes.
void DrawGrid(IVoltageCanvas &canvas, uint32_t colour, const TPlotRect &rect);
// The wave's points in the rectangle (truncated, held inside a range a painter takes).
std::vector<TPlotPoint> WavePoints(const STVOLTAGEWAVE &wave, const TVoltageScale &scale, const TPlotRect &rect);
// The discharge cross (when found) and the wave; discharge gets the search's result. True when a
// discharge was found.
bool DrawWave(IVoltageCanvas &canvas, const STVOLTAGEWAVE &wave, const TVoltageScale &scale, const TPlotRect &rect,
              uint32_t lineColour, uint32_t crossColour, STDISCHARGE &discharge);

// The setting dialog: the unit's sampling intervals offered (ms), and OK's taking of the line
// colour and the manual scale cells (voltage min, max, time min, max); a cell holding no number
// stores 0.
const std::vector<int> &IntervalItems();
void StoreSetting(int32_t lineColour, const QString cells[4], FVWAVESETTING &setting);
QString CellText(float value);

// The print-out's fixed positions are those of a 600 dpi printer, scaled to the printer's own
// resolution so the page looks the same on any printer.
int PrintPixels(int pixelsAt600, int dpi);
// The print-out's plot frame on a page of that width.
TPlotRect PrintFrame(int pageWidth, int dpi);
// One page: heading, printing date, the frame with grid, labels and wave, SP No. and the date.
// False when the scale fails (nothing printed) or the print dialog is cancelled.
bool PrintWave(TPrintLayout &print, IVoltagePrintPage &page, const STVOLTAGEWAVE &wave, int scaleIndex,
               const FVWAVESETTING &setting, const TVoltagePrintTexts &texts);
}
