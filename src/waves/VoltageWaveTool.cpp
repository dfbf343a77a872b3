/*
 * Turns one recorded voltage wave into axis limits, pixels, a discharge time and a capacity,
 * working on records the caller owns. ReadWaveFile fills the record, ComputeScale derives the axis
 * limits from it, and DrawWave and WavePoints map the samples through those limits, so they need a
 * scale for which ComputeScale returned true. DrawWave also hands back the discharge it found,
 * which Capacity and CapacityText turn into microfarads. PrintWave runs the same scale and drawing
 * steps on a printer page.
 */
#include "VoltageWaveTool.h"

#include "AtomicFile.h"
#include "DateText.h"
#include "PrintLayout.h"
#include "ProgramFolder.h"
#include "SafeOpen.h"
#include "WinComms.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace VoltageWaveTool {
namespace {
// Ascending order matters: RoundScale takes the first span that fits, so an entry out of place
// would give a wider axis than needed.
const float kSpans[64] = {
    0.4f,   2,      4,      8,      12,     16,     20,     24,     32,     40,     60,     80,     100,
    120,    140,    180,    200,    240,    280,    300,    400,    440,    500,    600,    700,    800,
    900,    1000,   1100,   1200,   1400,   1600,   2000,   2400,   2800,   3000,   3200,   3600,   4000,
    4400,   4800,   5000,   5600,   6000,   6400,   7000,   7200,   8000,   9000,   10000,  11000,  12000,
    14000,  16000,  20000,  24000,  28000,  30000,  36000,  40000,  50000,  60000,  80000,  400000};

// A wild manual scale or sample must not overflow a pixel coordinate; a painter takes this range.
constexpr double kSafeCoordinate = 1.0e6;

int Pixel(double v)
{
    // NaN passes through std::clamp unchanged, and converting it to int is undefined, so it is
    // caught first.
    if (std::isnan(v))
        return 0;
    // Clamping comes before the conversion because a double outside the int range has no defined
    // int value. Truncation goes toward zero: 149.5 gives 149 and -0.5 gives 0.
    return int(std::trunc(std::clamp(v, -kSafeCoordinate, kSafeCoordinate)));
}
}

int SampleCount(const STVOLTAGEWAVE &wave)
{
    // The loops over Samples in ComputeScale, FindDischarge and WavePoints take their bound from
    // here, so a header count above the array size cannot lead them past its end.
    return std::min<int>(wave.Head[1], STVOLTAGEWAVE::kSampleMax);
}

bool ReadWaveFile(const QString &path, STVOLTAGEWAVE &wave)
{
    // A longer file is read by its head, as it always was; a FIFO or a file beyond a text file's
    // bound is refused at once, not waited on.
    QFile f;
    if (!OpenForReading(f, path, std::max<qint64>(kFileBytes, kTextFileLimit)))
        return false;
    // The bytes go to a scratch record first, so a short read or a refused count leaves the
    // caller's wave intact.
    auto scratch = std::make_unique<STVOLTAGEWAVE>();
    if (f.read(reinterpret_cast<char *>(scratch.get()), kFileBytes) != kFileBytes)
        return false;
    // A count the record cannot hold would be a wave the plot does not show: refused as a short file.
    if (scratch->Head[1] > STVOLTAGEWAVE::kSampleMax)
        return false;
    std::memcpy(&wave, scratch.get(), sizeof wave);
    return true;
}

bool WriteWaveFile(const QString &path, const STVOLTAGEWAVE &wave)
{
    return WriteFileAtomically(path, QByteArray(reinterpret_cast<const char *>(&wave), kFileBytes));
}

FVWAVESETTING DefaultSetting()
{
    FVWAVESETTING s {};
    // Red is the low byte of the colour. The manual limits stay at 0, so ComputeScale refuses the
    // manual scale until other values are stored.
    s.LineColour = 255;
    return s;
}

QString SettingPath()
{
    return ProgramFolder::File(QStringLiteral("VWaveSetting.ddt"));
}

bool LoadSetting(const QString &path, FVWAVESETTING &setting)
{
    // The defaults go in before the read, so the caller has usable settings on each failure path.
    setting = DefaultSetting();
    // A longer file is read by its head; anything else there is kept as .bad, not replaced at exit.
    FVWAVESETTING read {};
    if (ReadSettingsImage(path, &read, qint64(sizeof read), true) != TImageRead::Read)
        return false;
    setting = read;
    return true;
}

bool SaveSetting(const QString &path, const FVWAVESETTING &setting)
{
    return WriteFileAtomically(path, QByteArray(reinterpret_cast<const char *>(&setting), qsizetype(sizeof setting)));
}

void RoundScale(float &minimum, float &maximum)
{
    // Example: a range of -3 to 10 skips the spans below 10. Span 12 has quarters of 3, and
    // neither 0 to 12 nor -3 to 9 holds the range. Span 16 has quarters of 4, and with one quarter
    // below zero it gives -4 to 12, which is taken.
    for (float span : kSpans) {
        if (span < maximum)
            continue;
        const float q = span * 0.25f;
        for (int j = 0; j <= 4; ++j) {
            // j is the number of quarters below zero, so zero falls on a grid line: j = 0 puts the
            // whole span above it and j = 4 the whole span below.
            const float top = float(4 - j) * q;
            const float bottom = -float(j) * q;
            if (!(top < maximum) && !(bottom > minimum)) {
                minimum = bottom;
                maximum = top;
                return;
            }
        }
    }
}

bool ComputeScale(const STVOLTAGEWAVE &wave, int scaleIndex, const FVWAVESETTING &setting, TVoltageScale &scale)
{
    const int n = SampleCount(wave);
    // No samples is no wave: "Auto" would otherwise round the empty range to a first span.
    if (n == 0)
        return false;
    // The result is built in a local and copied out at the end, so a false return leaves the
    // caller's scale unchanged.
    TVoltageScale s;
    s.TimeMin = 0;
    // The axis covers n whole intervals while the last sample lies at n - 1 intervals, so on the
    // Data scale the curve stops one interval short of the right edge.
    s.TimeMax = float(int(wave.Head[0]) * n);
    // Both start beyond the expected opposite end, so the first ordinary sample replaces both
    // limits.
    s.VoltMin = 999999.0f;
    s.VoltMax = -999999.0f;
    for (int i = 0; i < n; ++i) {
        const float v = wave.Samples[i];
        if (v < s.VoltMin)
            s.VoltMin = v;
        if (v > s.VoltMax)
            s.VoltMax = v;
    }
    // Data keeps the limits just measured, so a wave of equal samples has no voltage range and is
    // refused below. Auto widens such a wave to a table span: a constant 100 gives 0 to 100. An
    // index that is neither Auto nor Data takes the manual limits.
    if (scaleIndex == VWAVE_SCALE_AUTO) {
        RoundScale(s.VoltMin, s.VoltMax);
        RoundScale(s.TimeMin, s.TimeMax);
    } else if (scaleIndex != VWAVE_SCALE_DATA) {
        s.VoltMin = setting.VoltMin;
        s.VoltMax = setting.VoltMax;
        s.TimeMin = setting.TimeMin;
        s.TimeMax = setting.TimeMax;
    }
    s.TimeRange = s.TimeMax - s.TimeMin;
    s.VoltRange = s.VoltMax - s.VoltMin;
    // A range that is no finite number (a file's infinite sample, a huge manual scale) draws
    // nothing as a zero range does.
    if (s.TimeRange == 0 || s.VoltRange == 0 || !std::isfinite(s.TimeRange) || !std::isfinite(s.VoltRange))
        return false;
    // Five labels mark four quarters: limits of -4 and 12 give -4, 0, 4, 8 and 12.
    for (int i = 0; i < 5; ++i) {
        s.TimeLabel[i] = s.TimeMin + float(i) * (s.TimeRange * 0.25f);
        s.VoltLabel[i] = s.VoltMin + float(i) * (s.VoltRange * 0.25f);
    }
    scale = s;
    return true;
}

QString LabelText(float value)
{
    return QString::asprintf("%1.2f", double(value));
}

// Scans forward for the first start, then forward again from it for the end. When a start is found
// but no end, the result is false although StartValue and StartIndex are already filled, so
// callers must go by the return value.
bool FindDischarge(const STVOLTAGEWAVE &wave, STDISCHARGE &discharge)
{
    discharge = STDISCHARGE {};
    const int n = SampleCount(wave);
    const float *s = wave.Samples;
    int start = -1;
    // Stopping at n - 10 keeps s[i + 10] inside the samples; a wave of ten samples or fewer
    // therefore has no discharge.
    for (int i = 0; i < n - 10 && start < 0; ++i) {
        bool above = true;
        for (int k = 1; k <= 10 && above; ++k)
            above = s[i] > s[i + k];
        if (above)
            start = i;
    }
    if (start < 0)
        return false;
    discharge.StartValue = s[start];
    discharge.StartIndex = start;
    // In 32-bit floats as the record holds them: 100 V gives 37 (in doubles 0.37 × 100 is just
    // below 37 and the end would move a whole volt down the tail).
    const float threshold = std::trunc(s[start] * 0.37f);
    int end = -1;
    for (int j = start; j < n && end < 0; ++j)
        if (s[j] < threshold)
            end = j;
    if (end < 0)
        return false;
    discharge.EndValue = s[end];
    discharge.EndIndex = end;
    discharge.TimeStep = wave.Head[0];
    return true;
}

// Treats the time from start to end as one RC time constant, the time a capacitor takes to fall to
// about 37% of its voltage, so C = t / R. Example: 50 intervals of 2 ms are 0.1 s, and through
// 1000 ohms that gives 100 µF.
bool Capacity(const STDISCHARGE &discharge, double ohms, double *microfarads)
{
    const double seconds = double(discharge.EndIndex - discharge.StartIndex) * double(discharge.TimeStep) * 0.001;
    const double c = seconds / ohms * 1000000.0;
    // A zero resistance gives infinity, or NaN when the time is zero too; both are refused and the
    // output is not written.
    if (!std::isfinite(c))
        return false;
    if (microfarads)
        *microfarads = c;
    return true;
}

QString CapacityText(const STDISCHARGE &discharge, const QString &ohmsText)
{
    bool ok = false;
    const double ohms = ohmsText.trimmed().toDouble(&ok);
    double c = 0;
    if (!ok || !std::isfinite(ohms) || !Capacity(discharge, ohms, &c))
        return QString();
    return QString::asprintf("%1.2f", c);
}

QString DateText(const STVOLTAGEWAVE &wave, const DateTextFormat &format)
{
    QDateTime when;
    DecodeBcdDateTime(&wave.Head[2], &when);
    return DateText::Format(QStringLiteral("ddddd hh:nn"), when, format);
}

void DrawGrid(IVoltageCanvas &canvas, uint32_t colour, const TPlotRect &r)
{
    const double h = double(r.Bottom - r.Top) * 0.25;
    const double w = double(r.Right - r.Left) * 0.25;
    for (int i = 0; i <= 3; ++i) {
        // Horizontal lines run from the top edge down to three quarters. Vertical lines run from
        // the right edge leftwards, one pixel in so that the last column stays inside: over 0 to
        // 602 they fall at 601, 450, 300 and 149.
        const int y = Pixel(r.Top + i * h);
        canvas.Line(colour, true, r.Left, y, r.Right, y);
        const int x = Pixel(r.Left + (4 - i) * w - 1);
        canvas.Line(colour, true, x, r.Top, x, r.Bottom);
    }
}

// Maps linearly in doubles and does not clip to the rectangle, so on a manual scale points may lie
// outside it. Both ranges of the scale must be non-zero.
std::vector<TPlotPoint> WavePoints(const STVOLTAGEWAVE &wave, const TVoltageScale &scale, const TPlotRect &r)
{
    const int n = SampleCount(wave);
    const double step = wave.Head[0];
    const double width = r.Right - r.Left, height = r.Bottom - r.Top;
    const double timeRange = scale.TimeRange, voltRange = scale.VoltRange;
    std::vector<TPlotPoint> points(size_t(std::max(n, 0)));
    for (int i = 0; i < n; ++i) {
        // With a time axis of 0 to 2000 ms over 602 pixels, sample 500 at 2 ms lies at 1000 ms and
        // lands 301 pixels from the left.
        points[size_t(i)].X = Pixel((i * step - double(scale.TimeMin)) * width / timeRange + r.Left);
        // Pixel rows grow downwards, so the distance is measured from the upper voltage limit,
        // which lands on Top.
        points[size_t(i)].Y = Pixel((double(scale.VoltMax) - double(wave.Samples[i])) * height / voltRange + r.Top);
    }
    return points;
}

bool DrawWave(IVoltageCanvas &canvas, const STVOLTAGEWAVE &wave, const TVoltageScale &scale, const TPlotRect &r,
              uint32_t lineColour, uint32_t crossColour, STDISCHARGE &discharge)
{
    const bool found = FindDischarge(wave, discharge);
    // The cross uses the same mapping as WavePoints, so its lines meet on the curve's end sample.
    // It is drawn first, leaving the wave on top.
    if (found) {
        const double t = double(discharge.EndIndex) * double(discharge.TimeStep);
        const int x = Pixel((t - double(scale.TimeMin)) * double(r.Right - r.Left) / double(scale.TimeRange) + r.Left);
        const int y = Pixel((double(scale.VoltMax) - double(discharge.EndValue)) * double(r.Bottom - r.Top)
                                / double(scale.VoltRange)
                            + r.Top);
        canvas.Line(crossColour, false, x, r.Top, x, r.Bottom);
        canvas.Line(crossColour, false, r.Left, y, r.Right, y);
    }
    const std::vector<TPlotPoint> points = WavePoints(wave, scale, r);
    if (!points.empty())
        canvas.Polyline(lineColour, points);
    return found;
}

const std::vector<int> &IntervalItems()
{
    // Built on the first call and kept, so the returned reference stays valid. It holds 1 to 30
    // singly, 32 to 40 in twos, then 50 and 60.
    static const std::vector<int> items = [] {
        std::vector<int> v;
        for (int i = 1; i <= 30; ++i)
            v.push_back(i);
        for (int i = 32; i <= 40; i += 2)
            v.push_back(i);
        v.push_back(50);
        v.push_back(60);
        return v;
    }();
    return items;
}

void StoreSetting(int32_t lineColour, const QString cells[4], FVWAVESETTING &setting)
{
    setting.LineColour = lineColour;
    // The order must match that of cells: voltage minimum and maximum, then time minimum and
    // maximum.
    float *fields[4] = {&setting.VoltMin, &setting.VoltMax, &setting.TimeMin, &setting.TimeMax};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const float v = cells[i].trimmed().toFloat(&ok);
        *fields[i] = ok && std::isfinite(v) ? v : 0.0f;
    }
}

QString CellText(float value)
{
    return QString::asprintf("%1.2f", double(value));
}

int PrintPixels(int pixelsAt600, int dpi)
{
    // 450 at 300 dpi becomes 225. A resolution of zero or less leaves the 600 dpi position
    // unscaled.
    return dpi <= 0 ? pixelsAt600 : int(std::lround(double(pixelsAt600) * dpi / 600.0));
}

TPlotRect PrintFrame(int pageWidth, int dpi)
{
    // The right edge is measured back from the page width: 4960 pixels at 600 dpi give a frame
    // from 360 to 4760, with rows 450 to 3450.
    return TPlotRect {PrintPixels(360, dpi), PrintPixels(450, dpi), pageWidth - PrintPixels(200, dpi),
                      PrintPixels(3450, dpi)};
}

bool PrintWave(TPrintLayout &print, IVoltagePrintPage &page, const STVOLTAGEWAVE &wave, int scaleIndex,
               const FVWAVESETTING &setting, const TVoltagePrintTexts &texts)
{
    TVoltageScale scale;
    // The scale is checked before BeginDoc, so a wave that cannot be drawn opens no document. The
    // page calls come after BeginDoc because the page needs an open document.
    if (!ComputeScale(wave, scaleIndex, setting, scale))
        return false;
    if (!print.BeginDoc(QStringLiteral("Voltage wave"), 0))
        return false;
    print.PrintHeading(QStringLiteral("Voltage wave"), 14, 1, true);
    print.AdvanceLines(1);
    print.PrintLine(QStringLiteral("The printing date : ") + texts.PrintDate);

    const int dpi = page.Dpi();
    const int gap = PrintPixels(20, dpi);
    const TPlotRect f = PrintFrame(page.PageWidth(), dpi);
    page.Line(kBlack, false, f.Left, f.Top, f.Right, f.Top);
    page.Line(kBlack, false, f.Right, f.Top, f.Right, f.Bottom);
    page.Line(kBlack, false, f.Right, f.Bottom, f.Left, f.Bottom);
    page.Line(kBlack, false, f.Left, f.Bottom, f.Left, f.Top);
    DrawGrid(page, kBlack, f);

    const int textHeight = page.TextHeight();
    const int rowStep = (f.Bottom - f.Top) / 4;
    for (int i = 0; i <= 4; ++i) {
        // Rows go from the top down while Ys starts at the bottom, hence 4 - i. The texts are
        // printed as passed, so they must belong to the same scale as the curve.
        const QString &text = texts.Ys[4 - i];
        int y = f.Top + i * rowStep;
        // Inner labels are centred on their grid line. The top one hangs below the frame's top
        // edge and the bottom one stands on its lower edge, so both stay within the frame's
        // height.
        if (i >= 1 && i <= 3)
            y -= textHeight / 2;
        else if (i == 4)
            y -= textHeight;
        page.Text(f.Left - page.TextWidth(text) - gap, y, text);
    }
    const int columnStep = (f.Right - f.Left) / 4;
    for (int i = 0; i <= 4; ++i) {
        const QString &text = texts.Xs[i];
        page.Text(f.Left + i * columnStep - page.TextWidth(text) / 2, f.Bottom + gap, text);
    }
    STDISCHARGE discharge {};
    const auto colour = uint32_t(setting.LineColour);
    // Wave and cross share the line colour on paper.
    DrawWave(page, wave, scale, f, colour, colour, discharge);

    print.AdvanceLines(40);
    // Captions at the left margin and values a fifth of the way across: five columns, so that
    // neither is cut at the edge of a tenth-wide cell.
    print.SetColumns(5);
    print.PrintColumn(0, QStringLiteral("SP No.:"), 0);
    print.PrintColumn(1, texts.Unit, 0);
    print.PrintColumn(0, QString(), 3);
    print.PrintColumn(0, QStringLiteral("Data creation date:"), 0);
    print.PrintColumn(1, texts.Date, 0);
    print.EndDoc();
    return true;
}
}
