#pragma once
// The statistics window's source filter: the record the filter dialog edits, its keys in the
// window's Forms.din section, and the search condition it stands for. The condition is always
// made from the record with bound values; the text kept under FilterSql is for the reader only.
#include "ResultSearch.h"

#include <QString>

#include <cstddef>
#include <cstdint>

class TMemIniFile;

constexpr int NUMEFILTER_TEXT_SIZE = 32;     // pattern fields, NUL-terminated
constexpr int NUMEFILTER_TEXT_TYPED = 24;    // what the dialog's edits take
constexpr int NUMEFILTER_PARTS = 9;

// Judge choices of the dialog's list and the judge flag values they select.
constexpr int NUMEFILTER_JUDGE_OK = 1;
constexpr int NUMEFILTER_JUDGE_NG = 2;
constexpr int NUMEFILTER_JUDGE_ALARM = 32;
constexpr int NUMEFILTER_JUDGE_STOP = 64;

enum TNumeFilterPart { NfUnit, NfProgram, NfJudge, NfModelType, NfSerialNo, NfStation, NfWorkPos, NfStart, NfEnd };

#pragma pack(push, 1)
struct FNUMEFILTER {
    int32_t Unit;                  // SP No. 1..32
    int32_t Program;               // 1..31
    int32_t Judge;                 // choice code 1, 2, 32, 64
    int32_t Reserved;
    char ModelType[NUMEFILTER_TEXT_SIZE];
    char SerialNo[NUMEFILTER_TEXT_SIZE];
    char Station[NUMEFILTER_TEXT_SIZE];      // "Utility1"
    char WorkPos[NUMEFILTER_TEXT_SIZE];
    int32_t StartHour, StartMinute;
    int32_t EndHour, EndMinute;
    uint8_t Check[NUMEFILTER_PARTS];         // by TNumeFilterPart, 0/1
};
#pragma pack(pop)
static_assert(sizeof(FNUMEFILTER) == 169);
static_assert(offsetof(FNUMEFILTER, ModelType) == 16);
static_assert(offsetof(FNUMEFILTER, WorkPos) == 112);
static_assert(offsetof(FNUMEFILTER, StartHour) == 144);
static_assert(offsetof(FNUMEFILTER, Check) == 160);

// The defaults of the keys: unit, program and judge 1, times 00:00 to 23:59, nothing ticked.
FNUMEFILTER DefaultNumeFilter();

// The judge flag value (OK 4, NG 8, ALARM 1, STOP 2) of a choice code; 0 for another code.
int NumeFilterJudgeValue(int choice);

// A typed pattern as a LIKE pattern ("*" → "%", "?" → "_").
QString WildcardsToLike(const QString &text);
// A number edit's text as the record takes it: the integer, 0 when it is no number.
int NumeFilterNumber(const QString &text);

// A pattern field's text, and a text into a field (cut to 31 bytes on a character's bound).
QString NumeFilterText(const char (&field)[NUMEFILTER_TEXT_SIZE]);
void SetNumeFilterText(char (&field)[NUMEFILTER_TEXT_SIZE], const QString &text);

// The condition of the record: the ticked parts, and-joined in the record's order; nothing
// ticked selects every row.
SearchCondition NumeFilterCondition(const FNUMEFILTER &filter);

// Mode 0 reads the NumeFilter_* keys of the section into the record, mode 1 writes them.
void ReadWriteNumeFilter(TMemIniFile &ini, const QString &section, FNUMEFILTER &filter, int mode);
