#pragma once
// One table of the tool record's named fields. The tool file, the print-out and the motor view all
// walk it, so a field's name, place, file format and captions are written down once.
#include "ToolRecords.h"

#include <QString>

#include <cstdint>

enum class TToolType : uint8_t {
    U16,
    I16,
    I32,
    F32,
    Text,       // char[16], not necessarily terminated
    Decimal,    // two i16 words: digits without the point, number of decimals
};

// How the print-out and the motor view show a value.
enum class TToolShow : uint8_t {
    Int,        // the field as a decimal integer, its own signedness
    Fixed,      // showFormat ("%1.3f" ...) of the value times showScale
    Load,       // the load display format
    Stroke,     // the stroke display format, of the value times showScale
    Text,
    None,       // neither printed nor viewed
};

struct TToolField {
    const char *name;        // the tool file's key
    int group;               // TOOL_GROUP_TOOL ... TOOL_GROUP_MOTOR (the file's section)
    int offset;              // byte offset in STTOOLDATA
    TToolType type;
    // Tool file: F32 fields with fileFormat; integers with fileScale 100 or 10 are written as
    // value / fileScale with "%1.2f" and read back as trunc((v +- 0.0001) * fileScale).
    const char *fileFormat;
    int fileScale;
    const char *printCaption;   // the print-out's caption (also the view's unless viewCaption)
    const char *viewCaption;    // null: printCaption
    const char *printKey;       // the language key of the print-out's caption; null: not printed
    TToolShow show;
    const char *showFormat;
    double showScale;
    int viewGrid;               // 0..3 (Tool/Env, Tool/Basic, Tool/Gain, Motor/Basic); -1: not viewed
    int viewRow;
};

// The named fields in record order.
const TToolField *ToolFieldsBegin();
const TToolField *ToolFieldsEnd();
int ToolFieldCount();
// Null when there is no field of that name (compared exactly).
const TToolField *FindToolField(const QString &name);
// The file section of a group ("Tool parametor", "Basic parametor", "Gain parametor", "Motor parameter").
QString ToolGroupSection(int group);

// Reading and writing a field of a record by its table entry.
double ToolFieldNumber(const STTOOLDATA &t, const TToolField &f);   // numeric fields (Decimal: digits)
void SetToolFieldNumber(STTOOLDATA &t, const TToolField &f, double value);   // in the field's width
int64_t ToolFieldInteger(const STTOOLDATA &t, const TToolField &f);
void SetToolFieldInteger(STTOOLDATA &t, const TToolField &f, int64_t value);  // low bits of the width
// The two words of a Decimal field.
void ToolFieldDecimal(const STTOOLDATA &t, const TToolField &f, int16_t *digits, int16_t *decimals);
void SetToolFieldDecimal(STTOOLDATA &t, const TToolField &f, int16_t digits, int16_t decimals);
QString ToolFieldText(const STTOOLDATA &t, const TToolField &f);     // Text fields, at most 16 bytes
void SetToolFieldText(STTOOLDATA &t, const TToolField &f, const QString &text);
// The text of a record's name field: at most 16 bytes, never past the field.
QString ToolName(const char (&field)[TOOL_NAME_SIZE]);
void SetToolName(char (&field)[TOOL_NAME_SIZE], const QString &text);

// The value as the print-out and the motor view show it (loadFormat/strokeFormat: display formats).
QString ToolFieldShown(const STTOOLDATA &t, const TToolField &f, const QString &loadFormat,
                       const QString &strokeFormat);

// Text -> number for every text: false (value 0) for what is not a number, not finite, or beyond
// the 64-bit range. Blanks around the text are allowed.
bool ToolTextInteger(const QString &text, int64_t *value);
bool ToolTextFloat(const QString &text, double *value);
// trunc((v +- 0.0001) * scale), the nudge taking the sign of v; 0 when beyond the 64-bit range.
int64_t ToolScaled(double v, int scale);
