/*
 * Turns the filter record of the statistics window into a search condition and moves it between
 * memory and an ini section. A read starts from the defaults and overlays the stored keys; the
 * condition is then built from the record alone. Pattern texts sit in fixed byte fields, so they
 * go in and out through one pair of helpers that keeps them terminated and within bounds. No state
 * is kept between calls: the caller owns the record and the ini object.
 */
#include "NumeFilter.h"

#include "IniFile.h"

#include <cstring>

namespace {
// Entry i is the key of Check[i], so the order must follow TNumeFilterPart. ChkSti belongs to
// NfStation and ChkSta to NfStart; swapping the two would tick the wrong part after a reload.
const char *const kCheckKeys[NUMEFILTER_PARTS] = {
    "NumeFilter_ChkSno", "NumeFilter_ChkPno", "NumeFilter_ChkJud", "NumeFilter_ChkMod", "NumeFilter_ChkSer",
    "NumeFilter_ChkSti", "NumeFilter_ChkWor", "NumeFilter_ChkSta", "NumeFilter_ChkEnd",
};
}

FNUMEFILTER DefaultNumeFilter()
{
    FNUMEFILTER f;
    // Clears Reserved and the four pattern fields too, and leaves the start time at 00:00 with
    // nothing ticked.
    std::memset(&f, 0, sizeof f);
    f.Unit = 1;
    f.Program = 1;
    f.Judge = NUMEFILTER_JUDGE_OK;
    f.EndHour = 23;
    f.EndMinute = 59;
    return f;
}

// The two numberings do not run in parallel: choice 32 gives flag 1, while choice 1 gives flag 4.
// Pass a choice code here, not a flag value.
int NumeFilterJudgeValue(int choice)
{
    switch (choice) {
    case NUMEFILTER_JUDGE_OK: return 4;
    case NUMEFILTER_JUDGE_NG: return 8;
    case NUMEFILTER_JUDGE_ALARM: return 1;
    case NUMEFILTER_JUDGE_STOP: return 2;
    default: return 0;
    }
}

QString WildcardsToLike(const QString &text)
{
    return WildcardToLike(text);
}

int NumeFilterNumber(const QString &text)
{
    bool ok = false;
    // Blanks around the number are allowed, so " 7 " gives 7. Empty text, letters and a number too
    // large for int give 0. The range is left unchecked.
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

QString NumeFilterText(const char (&field)[NUMEFILTER_TEXT_SIZE])
{
    // The length is bounded by the field size, so a field filled to its last byte without a NUL is
    // not read past its end.
    return QString::fromUtf8(field, int(strnlen(field, NUMEFILTER_TEXT_SIZE)));
}

void SetNumeFilterText(char (&field)[NUMEFILTER_TEXT_SIZE], const QString &text)
{
    // Clearing first wipes the rest of a longer old text and supplies the terminator, since at
    // most 31 bytes are copied below.
    std::memset(field, 0, NUMEFILTER_TEXT_SIZE);
    QString t = text;
    QByteArray bytes = t.toUtf8();
    // A longer text (a hand-edited settings file) loses its end, never a character's half.
    while (bytes.size() > NUMEFILTER_TEXT_SIZE - 1) {
        // The size is measured in UTF-8 bytes but the cut is made in the QString. Twenty "é" take
        // 40 bytes; five chops leave fifteen, which is 30 bytes and fits.
        t.chop(1);
        bytes = t.toUtf8();
    }
    std::memcpy(field, bytes.constData(), size_t(bytes.size()));
}

// The values of unticked parts are handed over as well; the flag beside each value carries its
// tick. Patterns go in as typed, without a call to WildcardsToLike here.
SearchCondition NumeFilterCondition(const FNUMEFILTER &f)
{
    TSearchCriteria c;
    c.unit = f.Check[NfUnit] != 0;
    // A unit or program outside its range tests for none: OneOf of no ticked entry.
    c.unitNumber = f.Unit;
    c.program = f.Check[NfProgram] != 0;
    c.programNumber = f.Program;
    c.judge = f.Check[NfJudge] != 0;
    c.judgeValue = NumeFilterJudgeValue(f.Judge);
    c.modelType = f.Check[NfModelType] != 0;
    c.modelTypeText = NumeFilterText(f.ModelType);
    c.serialNo = f.Check[NfSerialNo] != 0;
    c.serialNoText = NumeFilterText(f.SerialNo);
    c.station = f.Check[NfStation] != 0;
    c.stationText = NumeFilterText(f.Station);
    c.workPos = f.Check[NfWorkPos] != 0;
    c.workPosText = NumeFilterText(f.WorkPos);
    c.startTime = f.Check[NfStart] != 0;
    c.startHour = f.StartHour;
    c.startMinute = f.StartMinute;
    c.endTime = f.Check[NfEnd] != 0;
    c.endHour = f.EndHour;
    c.endMinute = f.EndMinute;
    return BuildSearchCondition(c);
}

void ReadWriteNumeFilter(TMemIniFile &ini, const QString &section, FNUMEFILTER &f, int mode)
{
    const auto key = [](const char *k) { return QLatin1String(k); };
    if (mode == 0) {
        // Replaces the whole record, so nothing of the caller's old contents survives a read.
        f = DefaultNumeFilter();
        f.Unit = ini.ReadInteger(section, key("NumeFilter_SpindleNo"), 1);
        f.Program = ini.ReadInteger(section, key("NumeFilter_ProgramNo"), 1);
        f.Judge = ini.ReadInteger(section, key("NumeFilter_Judge"), NUMEFILTER_JUDGE_OK);
        SetNumeFilterText(f.ModelType, ini.ReadString(section, key("NumeFilter_ModelType"), QString()));
        SetNumeFilterText(f.SerialNo, ini.ReadString(section, key("NumeFilter_SerialNo"), QString()));
        SetNumeFilterText(f.Station, ini.ReadString(section, key("NumeFilter_StationNo"), QString()));
        SetNumeFilterText(f.WorkPos, ini.ReadString(section, key("NumeFilter_WorkPosName"), QString()));
        // The times are stored as text. A missing key takes the default given here, but text that
        // is no number becomes 0: "x" under NumeFilter_EndHou gives hour 0, not 23.
        f.StartHour = NumeFilterNumber(ini.ReadString(section, key("NumeFilter_StaHou"), QStringLiteral("0")));
        f.StartMinute = NumeFilterNumber(ini.ReadString(section, key("NumeFilter_StaMin"), QStringLiteral("0")));
        f.EndHour = NumeFilterNumber(ini.ReadString(section, key("NumeFilter_EndHou"), QStringLiteral("23")));
        f.EndMinute = NumeFilterNumber(ini.ReadString(section, key("NumeFilter_EndMin"), QStringLiteral("59")));
        for (int i = 0; i < NUMEFILTER_PARTS; ++i)
            f.Check[i] = ini.ReadBool(section, key(kCheckKeys[i]), false) ? 1 : 0;
        return;
    }
    // Reached for every mode but 0. The keys must stay the same as in the read branch above, or a
    // saved value would not come back.
    ini.WriteInteger(section, key("NumeFilter_SpindleNo"), f.Unit);
    ini.WriteInteger(section, key("NumeFilter_ProgramNo"), f.Program);
    ini.WriteInteger(section, key("NumeFilter_Judge"), f.Judge);
    ini.WriteString(section, key("NumeFilter_ModelType"), NumeFilterText(f.ModelType));
    ini.WriteString(section, key("NumeFilter_SerialNo"), NumeFilterText(f.SerialNo));
    ini.WriteString(section, key("NumeFilter_StationNo"), NumeFilterText(f.Station));
    ini.WriteString(section, key("NumeFilter_WorkPosName"), NumeFilterText(f.WorkPos));
    ini.WriteString(section, key("NumeFilter_StaHou"), QString::number(f.StartHour));
    ini.WriteString(section, key("NumeFilter_StaMin"), QString::number(f.StartMinute));
    ini.WriteString(section, key("NumeFilter_EndHou"), QString::number(f.EndHour));
    ini.WriteString(section, key("NumeFilter_EndMin"), QString::number(f.EndMinute));
    for (int i = 0; i < NUMEFILTER_PARTS; ++i)
        ini.WriteBool(section, key(kCheckKeys[i]), f.Check[i] != 0);
}
