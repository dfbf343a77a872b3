#pragma once
// Settings records kept in TSystemData and read from the main settings file (program name + ".din").
#include <QString>

#include <cstddef>
#include <cstdint>

// The main settings file beside the program: the program's own name with the extension "din".
QString MainSettingsFile();

// Text kept in a fixed zero-terminated field: cut at a whole UTF-8 character so the field never
// overflows and never ends in half a character.
void SetFieldText(char *field, size_t size, const QString &text);
QString FieldText(const char *field, size_t size);
template <size_t N> inline void SetFieldText(char (&field)[N], const QString &text) { SetFieldText(field, N, text); }
template <size_t N> inline QString FieldText(const char (&field)[N]) { return FieldText(field, N); }

// ---- communication table (section "Communication") ----

constexpr int kUnitCount = 32;
constexpr int kLineCount = 4;

struct STCOMMUNICATIONUNIT {
    int32_t Line;                 // 0 to 3
    char Adapter[256];            // the PC's network adapter towards the unit; empty: no host route
};

struct STCOMMUNICATION {
    STCOMMUNICATIONUNIT Unit[kUnitCount];   // unit n at index n-1
    int32_t GroupIndex;                     // 0 to 15, shown as 1 to 16
};
static_assert(sizeof(STCOMMUNICATIONUNIT) == 260);
static_assert(sizeof(STCOMMUNICATION) == 8324);
static_assert(offsetof(STCOMMUNICATION, GroupIndex) == 8320);

// ---- CSV settings (section "CSV save") ----

struct STCSVSETTING {
    int32_t Numerical;
    int32_t Wave;
    int32_t JudgeTable;
    char WaveCSVFileName[128];
    int32_t SampleCSV_Use;
    int32_t SampleCSV_ZeroSuppress;
    int32_t SampleCSV_AbsoluteValue;
    int32_t SampleCSV_TimeUnit;     // 0 "ms", 1 "s"
    char SampleCSV_Title1[32];
    int32_t SampleCSV_Data1;        // 0 load, 1 stroke, 2 time
    int32_t SampleCSV_Decimal1;     // integer digits
    int32_t SampleCSV_Second1;      // decimal digits
    char SampleCSV_Title2[32];
    int32_t SampleCSV_Data2;
    int32_t SampleCSV_Decimal2;
    int32_t SampleCSV_Second2;
    char SampleCSV_FileName[256];
};
static_assert(sizeof(STCSVSETTING) == 500);
static_assert(offsetof(STCSVSETTING, WaveCSVFileName) == 12);
static_assert(offsetof(STCSVSETTING, SampleCSV_Title1) == 156);
static_assert(offsetof(STCSVSETTING, SampleCSV_Title2) == 200);
static_assert(offsetof(STCSVSETTING, SampleCSV_FileName) == 244);

// The sample CSV file when none is set: beside the program.
QString DefaultSampleCsvFileName();

// ---- data-file housekeeping (section "Maintenance") ----

struct FMAINTENANCE {
    int32_t AtStart;
    int32_t RegularTime;
    int32_t Flg1;
    int32_t Flg2;
    int32_t SpecifiedDays;
    int32_t TotalFileSize;
    int32_t OptimizationStarting;
    int32_t OptimizationFileType;
};
static_assert(sizeof(FMAINTENANCE) == 32);

// ---- printer (section "Printer") ----

enum : uint8_t {
    kFontBold = 0x01,
    kFontItalic = 0x02,
    kFontUnderline = 0x04,
    kFontStrikeOut = 0x08,
};

struct FPRNT {
    int32_t LeftMargin = 15;      // mm
    int32_t TopMargin = 5;        // mm
    QString FontName = QStringLiteral("Arial");
    int32_t FontSize = 10;        // points
    uint8_t FontStyle = 0;        // kFontBold | kFontItalic | kFontUnderline | kFontStrikeOut
};

// Mode 0 reads section "Printer" of the main settings file (defaults for what is missing),
// mode 1 writes all eight keys. False when the file could not be written or the mode is unknown.
bool ReadWritePrinter(FPRNT &printer, int mode);
