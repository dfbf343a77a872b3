#include "PostJudge.h"
#include "SafeOpen.h"

#include "PostJudgeFiles.h"
#include "ProgramFolder.h"
#include "SystemData.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <memory>

// The arithmetic below is float32 wherever the rules round to it: the edge cases (a stroke on a
// frame edge, a bottom range of 0) depend on it, so this file must never be built with fast-math.
#if defined(__FAST_MATH__)
#error "the post-judge rules need exact float32 arithmetic"
#endif

QString TPostJudge::RegistrationPath()
{
    return ProgramFolder::File(QStringLiteral("PostJudgeRegistration.ddt"));
}

bool TPostJudge::LoadSaveRegistration(STPOSTJUDGEREGIST &list, int mode) const
{
    const QString path = RegistrationPath();
    if (mode == 1)
        return TSystemData::WriteWholeFile(path, &list, int(sizeof(STPOSTJUDGEREGIST)));
    bool ok = false;
    QFile file(path);
    if (OpenForReading(file, path, qint64(sizeof(STPOSTJUDGEREGIST))) && file.size() == qint64(sizeof(STPOSTJUDGEREGIST))) {
        char *bytes = reinterpret_cast<char *>(&list);
        qint64 got = 0;
        while (got < qint64(sizeof(STPOSTJUDGEREGIST))) {
            const qint64 r = file.read(bytes + got, qint64(sizeof(STPOSTJUDGEREGIST)) - got);
            if (r <= 0)
                break;
            got += r;
        }
        ok = got == qint64(sizeof(STPOSTJUDGEREGIST));
    }
    if (!ok)
        std::memset(static_cast<void *>(&list), 0, sizeof(STPOSTJUDGEREGIST));
    return ok;
}

QString TPostJudge::RegisteredPath(const STPOSTJUDGEREGIST &list, int number)
{
    if (number < PJ_NUMBER_MIN || number > PJ_NUMBER_MAX)
        return QString();
    const char *entry = list.Entry[number - 1];
    // An entry without its zero byte is damaged: nothing is registered there.
    if (!std::memchr(entry, 0, PJ_ENTRY_SIZE))
        return QString();
    return TSystemData::SlashPath(QString::fromUtf8(entry));
}

QString TPostJudge::ResolveRegisteredPath(const QString &path)
{
    if (path.isEmpty() || QFileInfo::exists(path))
        return path;
    // Only a path of an older installation (a drive letter) is looked for by its name here: any
    // other registered file that is gone is gone, and a same-named file must not judge for it.
    const bool driveLetter = path.size() >= 3 && path[0].isLetter() && path[0].unicode() < 0x80 &&
                             path[1] == QLatin1Char(':') && (path[2] == QLatin1Char('/') || path[2] == QLatin1Char('\\'));
    if (!driveLetter)
        return path;
    const QString name = QFileInfo(path).fileName();
    if (name.isEmpty())
        return path;
    const QString local = TPostJudgeFiles::Folder() + QLatin1Char('/') + name;
    return QFileInfo::exists(local) ? local : path;
}

bool TPostJudge::SetRegisteredPath(STPOSTJUDGEREGIST &list, int number, const QString &path)
{
    if (number < PJ_NUMBER_MIN || number > PJ_NUMBER_MAX)
        return false;
    const QByteArray bytes = path.toUtf8();
    if (bytes.size() > PJ_ENTRY_SIZE - 1 || bytes.contains('\0'))
        return false;
    char *entry = list.Entry[number - 1];
    std::memset(entry, 0, PJ_ENTRY_SIZE);
    std::memcpy(entry, bytes.constData(), size_t(bytes.size()));
    return true;
}

bool TPostJudge::LoadRegistered(int number, STPOSTJUDGEFILE &record) const
{
    if (number < PJ_NUMBER_MIN || number > PJ_NUMBER_MAX)
        return false;
    // Read from the file on every request: a registration changed meanwhile counts at once.
    auto list = std::make_unique<STPOSTJUDGEREGIST>();
    if (!LoadSaveRegistration(*list, 0))
        return false;
    const QString path = RegisteredPath(*list, number);
    if (path.isEmpty())
        return false;
    return TSystemData::ReadFileBlock(ResolveRegisteredPath(path), &record,
                                      int(sizeof(STPOSTJUDGEFILE)), 0);
}

float TPostJudge::MaxStroke(const VMKWAVE &wave, int *index) const
{
    if (index)
        *index = 0;
    float best = 0.0f;
    for (int i = ClampedSampleCount(wave) - 1; i >= 0; --i) {
        if (wave.Stroke[i] > best) {
            best = wave.Stroke[i];
            if (index)
                *index = i;
        }
    }
    return best;
}

float TPostJudge::StrokeOffset(const STPOSTJUDGEFILE &record, const VMKWAVE &wave) const
{
    if (record.Use.StrokeOffset == 0)
        return 0.0f;
    float ref = 0.0f;
    const int n = ClampedReferenceCount(record.Reference);
    for (int k = 0; k < n; ++k)
        if (record.Reference.Wave[k].Wave.Nume.P_Stroke > ref)
            ref = record.Reference.Wave[k].Wave.Nume.P_Stroke;
    return wave.Nume.P_Stroke - ref;
}

float TPostJudge::LoadAtStroke(const VMKWAVE &wave, float x) const
{
    const int count = ClampedSampleCount(wave);
    if (count == 0)
        return PJ_NO_VALUE;
    const float *s = wave.Stroke;
    const float *l = wave.Load;
    if (x < s[0] && s[0] < s[count - 1])
        return PJ_NO_VALUE;     // before a wave that rises from its first to its last sample
    for (int i = 1; i < count; ++i) {
        const bool rising = s[i - 1] <= x && x <= s[i];
        const bool falling = !rising && s[i - 1] >= x && x >= s[i];
        if (!rising && !falling)
            continue;
        const float d = s[i] - s[i - 1];
        if (d == 0.0f)
            return l[i];
        return l[i - 1] + (x - s[i - 1]) * (l[i] - l[i - 1]) / d;
    }
    return PJ_NO_VALUE;
}

int TPostJudge::PeakLoad(const VMKWAVE &wave, float *load, float *stroke) const
{
    float best = -99999.0f;
    float bestStroke = PJ_NO_VALUE;     // an empty wave has no stroke at its peak
    int index = -1;
    const int count = ClampedSampleCount(wave);
    for (int i = 0; i < count; ++i) {
        if (wave.Load[i] >= best) {
            best = wave.Load[i];
            bestStroke = wave.Stroke[i];
            index = i;
        }
    }
    if (load)
        *load = best;
    if (stroke)
        *stroke = bestStroke;
    return index;
}

float TPostJudge::LoadRate(const VMKWAVE &wave, int n, float x, int step) const
{
    const int count = ClampedSampleCount(wave);
    const int half = n / 2;
    if (n < 2 || step < 1 || n >= count)
        return 0.0f;
    int b = -1;
    for (int i = 0; i < count; ++i) {
        if (wave.Stroke[i] > x) {
            b = i;
            break;
        }
    }
    // The window must also leave room of half a window after its end (b + n, not b - half + n).
    if (b < 0 || b - half < 0 || b + n > count)
        return 0.0f;
    double sx = 0.0, sy = 0.0, sxy = 0.0, sxx = 0.0;
    for (int j = b - half; j < b - half + n; ++j) {
        const double s = wave.Stroke[j];
        const double l = wave.Load[j];
        sx += s;
        sy += l;
        sxy += l * s;
        sxx += s * s;
    }
    const double d = sxx - sx * sx / n;
    if (d == 0.0)
        return 0.0f;
    return float((sxy - sx * sy / n) / d);
}

namespace {
// The load on segment i (points i-1 and i, shifted strokes a and b) at stroke s.
inline float SegmentLoad(const STZONEPOINT *p, int i, float a, float b, float s)
{
    const float d = b - a;
    if (d == 0.0f)
        return p[i].Load;
    return p[i - 1].Load + (s - a) * (p[i].Load - p[i - 1].Load) / d;
}

// A zone line whose shifted strokes never fall (every generated line): the first segment that
// brackets a stroke is then the first whose end reaches it, so it is found by a search that starts
// where the previous sample's ended, with the same segment and the same value as ZoneLoadAt.
class TRisingLine {
public:
    // False when the strokes fall somewhere (or are no numbers): ZoneLoadAt scans such a line.
    bool Set(const STZONELINE &line, float offset)
    {
        p_ = line.Point;
        count_ = ClampedPointCount(line);
        hint_ = 1;
        for (int i = 0; i < count_; ++i) {
            x_[i] = p_[i].Stroke + offset;
            if (i > 0 && !(x_[i - 1] <= x_[i]))
                return false;
        }
        return true;
    }

    float At(float s)
    {
        if (count_ < 2 || s < x_[0] || s > x_[count_ - 1])
            return PJ_NO_VALUE;
        // The first i >= 1 with x[i] >= s.
        int i = hint_;
        if (x_[i] < s) {
            while (i < count_ - 1 && x_[i] < s)
                ++i;
        } else if (i > 1 && x_[i - 1] >= s) {
            int lo = 1, hi = i - 1;
            while (lo < hi) {
                const int mid = (lo + hi) / 2;
                if (x_[mid] >= s)
                    hi = mid;
                else
                    lo = mid + 1;
            }
            i = lo;
        }
        hint_ = i;
        if (!(x_[i - 1] <= s && s <= x_[i]))
            return PJ_NO_VALUE;     // only for a stroke that is no number
        return SegmentLoad(p_, i, x_[i - 1], x_[i], s);
    }

private:
    const STZONEPOINT *p_ = nullptr;
    float x_[ZONE_POINT_MAX];
    int count_ = 0;
    int hint_ = 1;
};
}

float TPostJudge::ZoneLoadAt(const STZONELINE &line, float s, float offset) const
{
    const int count = ClampedPointCount(line);
    if (count == 0)
        return PJ_NO_VALUE;
    const STZONEPOINT *p = line.Point;
    if (s < p[0].Stroke + offset || s > p[count - 1].Stroke + offset)
        return PJ_NO_VALUE;
    for (int i = 1; i < count; ++i) {
        const float a = p[i - 1].Stroke + offset;
        const float b = p[i].Stroke + offset;
        if (a <= s && s <= b)
            return SegmentLoad(p, i, a, b, s);
    }
    return PJ_NO_VALUE;     // a single point, or points out of order
}

int16_t TPostJudge::Judge(const STPOSTJUDGEFILE &record, const VMKWAVE &wave, float *bottom,
                          float *rate) const
{
    const int count = ClampedSampleCount(wave);
    int peakIndex = 0;
    const float peak = MaxStroke(wave, &peakIndex);
    const float off = StrokeOffset(record, wave);
    if (bottom)
        *bottom = 0.0f;
    if (rate)
        *rate = 0.0f;
    int ng = 0;
    const STPOSTJUDGEUSE &use = record.Use;

    for (int k = 0; k < PJ_FRAME_COUNT; ++k) {
        if (use.FrameUse[k] == 0)
            continue;
        const STJUDGEFRAME &f = record.Frame[k];
        const int bit = PJ_NG_FRAME1 << k;
        if (f.Defined == 0) {
            ng |= bit;
            continue;
        }
        const float lo = f.StrokeLower + off;
        const float hi = f.StrokeUpper + off;
        bool frameNg = false;
        if (use.FrameMode[k] == PJ_FRAME_PASS) {
            // No value at hi is NG (99999.0 is above any load limit); none at lo passes.
            const float a = LoadAtStroke(wave, lo);
            const float c = LoadAtStroke(wave, hi);
            frameNg = a < f.LoadLower || c > f.LoadUpper;
        } else if (use.FrameMode[k] == PJ_FRAME_NON_PASS) {
            // Only up to the first sample beyond the right edge: the return stroke is not looked at.
            for (int i = 0; i < count && wave.Stroke[i] <= hi; ++i) {
                if (lo <= wave.Stroke[i] && f.LoadLower <= wave.Load[i] && wave.Load[i] <= f.LoadUpper) {
                    frameNg = true;
                    break;
                }
            }
        } else {
            float pl = 0.0f, ps = 0.0f;
            PeakLoad(wave, &pl, &ps);
            frameNg = !(f.LoadLower <= pl && pl <= f.LoadUpper && lo <= ps && ps <= hi);
        }
        if (frameNg)
            ng |= bit;
    }

    const STBLOCKINGPOINT &bp = record.BlockingPoint;
    if (use.BottomRange != 0) {
        // Back from the peak sample while within the range; an empty wave has no sample to take.
        float b = PJ_NO_VALUE;
        for (int j = count > 0 ? peakIndex : -1; j >= 0; --j) {
            const float below = peak - wave.Stroke[j];
            if (below > bp.BottomRange)
                break;
            if (b == PJ_NO_VALUE || wave.Load[j] < b)
                b = wave.Load[j];
        }
        if (b == PJ_NO_VALUE || b > bp.BottomUpper || b < bp.BottomLower)
            ng |= PJ_NG_BOTTOM;
        if (bottom)
            *bottom = b;
    }

    if (use.LoadRatio != 0) {
        // The fit takes the blocking point's sample count (a damaged one gives 0.0 in LoadRate).
        const float r = LoadRate(wave, bp.SampleCount, peak - bp.AnalysisPoint, 1);
        if (r < bp.LoadRateLower || r > bp.LoadRateUpper)
            ng |= PJ_NG_LOAD_RATE;
        if (rate)
            *rate = r;
    }

    if (use.Zone != 0) {
        // ZoneLoadAt per sample and line; a line drawn with rising strokes (every generated one)
        // is searched instead of scanned, with the same result.
        const STZONELINE &lower = record.Zone.Lower;
        const STZONELINE &upper = record.Zone.Upper;
        TRisingLine risingLower, risingUpper;
        const bool lowerRises = risingLower.Set(lower, off);
        const bool upperRises = risingUpper.Set(upper, off);
        for (int i = 0; i < count; ++i) {
            const float s = wave.Stroke[i];
            const float v = lowerRises ? risingLower.At(s) : ZoneLoadAt(lower, s, off);
            const float w = upperRises ? risingUpper.At(s) : ZoneLoadAt(upper, s, off);
            if ((v != PJ_NO_VALUE && wave.Load[i] < v) || (w != PJ_NO_VALUE && wave.Load[i] > w)) {
                ng |= PJ_NG_ZONE;
                break;
            }
        }
    }
    return int16_t(ng);
}
