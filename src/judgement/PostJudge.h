#pragma once
// The post-judge engine: judges one pressing's waveform against a post-judge record and returns
// its NG bits, loads the file registered under a post-judge number, and offers the waveform
// measures the overlays, editors and zone generation use. It holds no data: every operation
// depends only on its arguments (and LoadRegistered on two files), so any thread may use its own
// instance at any time.
#include "PostJudgeRecords.h"

#include <QString>

#include <cstdint>

class TPostJudge {
public:
    // Mode 0 reads PostJudgeRegistration.ddt of the program folder into the list (a missing file,
    // another size or a failed read clear it and give false); mode 1 writes it.
    bool LoadSaveRegistration(STPOSTJUDGEREGIST &list, int mode) const;
    // The first 168,504 bytes of the file registered under number (1..255) into the record.
    // False for another number, an unreadable list, an empty entry or a missing or short file;
    // the record may then be partly overwritten.
    bool LoadRegistered(int number, STPOSTJUDGEFILE &record) const;

    // NG bits PJ_NG_*; bottom and rate (when given) get the measured values of the items judged.
    // Allocates nothing and reads no sample at or beyond the wave's count.
    int16_t Judge(const STPOSTJUDGEFILE &record, const VMKWAVE &wave, float *bottom = nullptr,
                  float *rate = nullptr) const;

    // Largest stroke (0.0 when none is above 0) and its sample; ties keep the later sample.
    float MaxStroke(const VMKWAVE &wave, int *index = nullptr) const;
    // The judged wave's peak stroke less the largest of the reference waves' (0.0 while the
    // stroke-offset switch is off).
    float StrokeOffset(const STPOSTJUDGEFILE &record, const VMKWAVE &wave) const;
    // Load at stroke x on the first pair of samples that brackets it, or PJ_NO_VALUE.
    float LoadAtStroke(const VMKWAVE &wave, float x) const;
    // Sample of the largest load (ties: the later one), -1 for an empty wave; load -99999.0 and
    // stroke PJ_NO_VALUE then.
    int PeakLoad(const VMKWAVE &wave, float *load = nullptr, float *stroke = nullptr) const;
    // Least-squares slope of load over stroke of n samples around the first sample beyond x;
    // 0.0 when it cannot be computed.
    float LoadRate(const VMKWAVE &wave, int n, float x, int step) const;
    // Load of a zone line at stroke s, its strokes shifted by offset, or PJ_NO_VALUE.
    float ZoneLoadAt(const STZONELINE &line, float s, float offset) const;

    static QString RegistrationPath();
    // The path of entry n as registered (UTF-8, "\" read as "/"); empty for an empty entry, one
    // without its zero byte, or a number outside 1..255.
    static QString RegisteredPath(const STPOSTJUDGEREGIST &list, int number);
    // Where a registered path is read from: the path itself, or, when it does not exist (a drive
    // letter of an older installation), the file of that name in the post-judge folder when that
    // one does.
    static QString ResolveRegisteredPath(const QString &path);
    // Sets entry n to path (empty clears it); false for a number outside 1..255 or a path of
    // more than 263 bytes in UTF-8, leaving the list as it was.
    static bool SetRegisteredPath(STPOSTJUDGEREGIST &list, int number, const QString &path);
};
