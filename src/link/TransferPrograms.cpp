// A unit's press programs with their used flags and date stamps, its program table, judge tables
// and zone tables: sent, fetched, listed and cleared. Every write converts a copy made whole
// before the first frame, so a value the unit cannot hold never leaves half a block behind.
#include "JudgeRecords.h"
#include "ProgramRecords.h"
#include "SystemData.h"
#include "UnitAddressMap.h"
#include "WaveUtil.h"
#include "WinComms.h"
#include "ZoneRecords.h"

#include "DateText.h"

#include <QDateTime>

#include <cmath>
#include <cstring>
#include <ctime>

namespace {
// Indexed by the result of OperandScale, which yields 0 or 2, so operands are divided by 1 or by
// 100.
constexpr int32_t kScaleDivisors[4] = {1, 10, 100, 1000};
constexpr int kJudgeItemWords = 6;
// 64 points of four words each: two for the stroke, two for the load. The second half therefore
// starts at word 256.
constexpr int kZoneHalfWords = 256;
// Lies past both halves and two further words: 2 x 256 + 2.
constexpr int kZoneRangeOffset = 514;

bool ValidUnit(int unit) { return unit >= 1 && unit <= kUnitCount; }
bool ValidProgram(int n) { return n >= 1 && n <= kProgramSlots; }

// The transfers below hand these records to the link as plain word arrays. Padding or an added
// field would shift every later word, so the build stops instead.
static_assert(sizeof(STPROGRAM) == 2 * kProgramWords, "a program is its unit words");
static_assert(sizeof(STJUDGETABLE) == 2 * kJudgeTableWords, "a judge table is its unit words");
static_assert(sizeof(STPROGTABLE) == 2 * 4 * kProgramTableBlockWords, "the four lists");

// Exchanges the two 16-bit halves of the 4 bytes at p: high word first <-> PC order.
void SwapHalves(void *p)
{
    uint16_t w[2];
    // Copying through memcpy lets p point at an operand of whatever type without breaking the
    // aliasing or alignment rules.
    std::memcpy(w, p, sizeof w);
    const uint16_t t = w[0];
    w[0] = w[1];
    w[1] = t;
    std::memcpy(p, w, sizeof w);
}

// Direction 1 goes from PC to unit, 0 from unit to PC. Type 0 keeps its bits and just exchanges
// the halves, which cannot fail and undoes itself. Another type is scaled: with type 0x10 the
// value 12.5 travels as 1250.
bool ConvertOperand(STPROGOPERAND *operand, uint8_t type, int direction)
{
    if (type == 0) {
        SwapHalves(operand);
        return true;
    }
    bool ok = true;
    // The operand is both the PC value and its two words.
    TWinComms::ConvertScaled(operand, reinterpret_cast<uint16_t *>(operand), direction,
                             kScaleDivisors[TWinComms::OperandScale(type)], &ok);
    return ok;
}

// The date stamp: year of the century mod 64, month, day, hour, minute, second from bit 0.
uint32_t PackProgramDate(int year, int month, int day, int hour, int minute, int second)
{
    // 2024 gives 24, while 2070 gives 70 mod 64 = 6. The second modulo keeps a negative year from
    // giving a negative remainder.
    const uint32_t yy = static_cast<uint32_t>(((year % 100) + 100) % 100) % 64;
    // The fields take 6, 4, 5, 5, 6 and 6 bits, 32 in all. Nothing is masked here, so they must be
    // in range already. Midnight on 15 March 2024 is 24 + 192 + 15360 = 15576.
    return yy | uint32_t(month) << 6 | uint32_t(day) << 10 | uint32_t(hour) << 15 | uint32_t(minute) << 20 |
           uint32_t(second) << 26;
}

uint32_t PackProgramDate(const QDateTime &when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    return PackProgramDate(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
}

// Now, in local time, from the C library: beside a program's frames it costs nothing.
uint32_t ProgramStampNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // The reentrant form fills our own tm; localtime would use a buffer shared between threads.
    localtime_r(&now, &local);
    return PackProgramDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                           local.tm_sec);
}

// The stamp's word order is the reverse of the program values, which travel high word first.
// Returning the array lets the call stand directly in a WriteWords argument.
uint16_t *StampWords(uint32_t v, uint16_t words[2])
{
    words[0] = static_cast<uint16_t>(v);   // low word first
    words[1] = static_cast<uint16_t>(v >> 16);
    return words;
}

// Years come back as 2000 to 2063, so a stamp packed from 2070 reads as 2006. Fields that form no
// date give 0.0; an all-zero stamp is such a case, as its month is 0.
double UnpackProgramDate(uint32_t v)
{
    const QDate date(2000 + int(v & 63), int(v >> 6 & 15), int(v >> 10 & 31));
    const QTime time(int(v >> 15 & 31), int(v >> 20 & 63), int(v >> 26 & 63));
    if (!date.isValid() || !time.isValid())
        return 0.0;
    return DateText::Encode(date, time);
}

// value x 100 rounded half away from zero; false when it has no 32-bit form.
bool ZoneValue(float value, uint16_t *words)
{
    const double product = static_cast<double>(value) * 100.0;
    // -0.125 becomes -12.5, then -13.0, and is sent as -13.
    const double rounded = std::trunc(product >= 0.0 ? product + 0.5 : product - 0.5);
    // The range is tested while the value is still a double, because casting an out-of-range
    // double to int32_t is undefined. NaN and infinity are turned away here as well.
    if (!std::isfinite(rounded) || rounded < -2147483648.0 || rounded > 2147483647.0)
        return false;
    const uint32_t u = static_cast<uint32_t>(static_cast<int32_t>(rounded));
    words[0] = static_cast<uint16_t>(u >> 16);
    words[1] = static_cast<uint16_t>(u);
    return true;
}

float Hundredths(const uint16_t *words)
{
    float v = 0.0f;
    uint16_t w[2] = {words[0], words[1]};
    TWinComms::ConvertScaled(&v, w, 0, 100);
    return v;
}
}

// Returns an index into kScaleDivisors, not the divisor itself: 2 selects 100.
int TWinComms::OperandScale(int typeCode)
{
    switch (typeCode) {
    case 0x10: case 0x20: case 0x30: case 0x60:
        return 2;
    default:
        return 0;
    }
}

// Works in place, so an image must be converted once per direction; a second pass would scale it
// again. The operand types are read as they stand and decide how each operand is treated.
bool TWinComms::ConvertProgramImage(STPROGRAM *program, int direction)
{
    bool ok = true;
    for (STPROGSTEP &step : program->Steps) {
        // The conversion stands before "&& ok" so that it still runs after an earlier failure.
        ok = ConvertOperand(&step.Operand1, step.Operand1Type, direction) && ok;
        ok = ConvertOperand(&step.Operand2, step.Operand2Type, direction) && ok;
    }
    char *name = program->ToolTypeName;
    // Padding and trimming need the characters in reading order, so the swap comes last on the way
    // out and first on the way in. "ABC" is padded to "ABC " and leaves as "BA C".
    if (direction == 1) {
        TSystemData::PadText(name, ' ', PROGRAM_TOOL_NAME_SIZE);
        SwapBytes(name, PROGRAM_TOOL_NAME_SIZE);
    } else {
        SwapBytes(name, PROGRAM_TOOL_NAME_SIZE);
        TSystemData::TrimBlanks(name, PROGRAM_TOOL_NAME_SIZE);
    }
    return ok;
}

// Mode 0 fetches, 1 sends and 2 deletes, where program may be null. The result is 0 for done, 1
// for an unused slot and 2 for a failure; an unknown mode gives 0 without any access.
int TWinComms::TransferProgram(int unit, int n, int mode, STPROGRAM *program)
{
    if (mode < 0 || mode > 2)
        return 0;
    if (!ValidUnit(unit) || !ValidProgram(n) || (mode != 2 && !program))
        return 2;
    if (mode == 0) {
        uint16_t used = 0;
        if (!ReadWords(unit, n, 1, kProgramUsedFlags, &used))
            return 2;
        // The words of a deleted program are still in the unit, so the flag decides. The caller's
        // record is left alone.
        if (used == 0)
            return 1;
        STPROGRAM image;
        if (!ReadWords(unit, n, kProgramWords, kPrograms, reinterpret_cast<uint16_t *>(&image)))
            return 2;
        ConvertProgramImage(&image, 0);
        *program = image;
        return 0;
    }
    if (mode == 1) {
        STPROGRAM image = *program;
        if (!ConvertProgramImage(&image, 1))
            return 2;
        // The flag is written after the words, so a slot that was unused does not count as used
        // until its program has arrived.
        if (!WriteWords(unit, n, kProgramWords, kPrograms, reinterpret_cast<const uint16_t *>(&image)))
            return 2;
        uint16_t stamp[2];
        // A program without its stamp is still the program: the stamp's result does not count.
        WriteWords(unit, n, 2, kProgramDates, StampWords(ProgramStampNow(), stamp));
    }
    // Written, or deleted: the words stay in the unit, only the flag says whether they count.
    const uint16_t used = mode == 1 ? 1 : 0;
    return WriteWords(unit, n, 1, kProgramUsedFlags, &used) ? 0 : 2;
}

// Mode 0 reads and mode 1 writes. A stamp that was read but forms no date still returns true, with
// *dateTime set to 0.0.
bool TWinComms::TransferProgramDate(int unit, int n, int mode, double *dateTime)
{
    if (mode != 0 && mode != 1)
        return true;
    if (!ValidUnit(unit) || !ValidProgram(n) || !dateTime)
        return false;
    uint16_t words[2] = {};
    if (mode == 1) {
        const QDateTime when = DateText::ToDateTime(*dateTime);
        if (!when.isValid())
            return false;   // no fields to pack
        return WriteWords(unit, n, 2, kProgramDates, StampWords(PackProgramDate(when), words));
    }
    if (!ReadWords(unit, n, 2, kProgramDates, words))
        return false;
    *dateTime = UnpackProgramDate(uint32_t(words[0]) | uint32_t(words[1]) << 16);
    return true;
}

// Reads all flags and all names before making the first entry, so a failure in either leaves an
// empty directory rather than a partial one.
bool TWinComms::ReadProgramDirectory(int unit, STPROGDIRECTORY *directory)
{
    if (!directory)
        return false;
    std::memset(directory, 0, sizeof *directory);
    if (!ValidUnit(unit))
        return false;
    uint16_t used[kProgramSlots] = {};
    if (!ReadWords(unit, 1, kProgramSlots, kProgramUsedFlags, used))
        return false;
    uint16_t names[kProgramSlots][PROGRAM_TOOL_NAME_SIZE / 2] = {};
    for (int i = 1; i <= kProgramSlots; ++i) {
        // Slot 3's name lies two whole programs after slot 1's. Reading just the name words avoids
        // fetching each program.
        const TWordAddress at = kPrograms.Plus(uint32_t(kProgramNameOffset + kProgramWords * (i - 1)));
        if (!ReadWords(unit, 1, PROGRAM_TOOL_NAME_SIZE / 2, at, names[i - 1]))
            return false;
    }
    for (int i = 1; i <= kProgramSlots; ++i) {
        if (used[i - 1] == 0)
            continue;
        // Count is the next free entry, so the list has no gaps: used slots 2 and 5 become entries
        // 0 and 1 with ProgramNo 2 and 5.
        STPROGDIRECTORYENTRY &e = directory->Entry[directory->Count];
        e.ProgramNo = i;
        std::memcpy(e.ToolTypeName, names[i - 1], PROGRAM_TOOL_NAME_SIZE);
        SwapBytes(e.ToolTypeName, PROGRAM_TOOL_NAME_SIZE);   // the 17th byte stays the terminator
        double date = 0.0;
        // A date that cannot be read leaves 0 from the memset, and the program is listed all the
        // same.
        if (TransferProgramDate(unit, i, 0, &date))
            e.Date = date;
        ++directory->Count;
    }
    return true;
}

// Clears the flags first, so no program counts as used while its words are being zeroed. If a
// later write fails, the flags are already gone. The date stamps are not touched.
bool TWinComms::ClearPrograms(int unit)
{
    if (!ValidUnit(unit))
        return false;
    static const uint16_t zeros[kProgramWords] = {};
    // The zero block also serves as the source for the flags, so kProgramSlots must not exceed
    // kProgramWords.
    if (!WriteWords(unit, 1, kProgramSlots, kProgramUsedFlags, zeros))
        return false;
    for (int n = 1; n <= kProgramSlots; ++n)
        if (!WriteWords(unit, n, kProgramWords, kPrograms, zeros))
            return false;
    return true;
}

bool TWinComms::TransferProgramTables(int unit, STPROGTABLE *table, int mode)
{
    if (mode != 0 && mode != 1)
        return true;
    if (!ValidUnit(unit) || !table)
        return false;
    STPROGTABLE image;
    // The four lists are handled as one run of floats that starts at Position, and the same memory
    // is also viewed as words. Value i occupies words 2i and 2i + 1, which lets each value be
    // converted in place.
    float *values = &image.Position[0];
    uint16_t *words = reinterpret_cast<uint16_t *>(&image);
    constexpr int kValues = 4 * PROGRAM_TABLE_ENTRIES;
    if (mode == 0) {
        // The blocks have separate addresses in the unit but lie one behind the other in the
        // image.
        for (int b = 0; b < 4; ++b)
            if (!ReadWords(unit, 1, kProgramTableBlockWords, kProgramTableBlocks[b],
                           words + b * kProgramTableBlockWords))
                return false;
        for (int i = 0; i < kValues; ++i)
            ConvertScaled(values + i, words + 2 * i, 0, 100);
        *table = image;
        return true;
    }
    image = *table;
    bool ok = true;
    for (int i = 0; i < kValues; ++i)
        ConvertScaled(values + i, words + 2 * i, 1, 100, &ok);
    // Tested after the last value and before the first write, so one bad value keeps all four
    // lists from being sent.
    if (!ok)
        return false;
    for (int b = 0; b < 4; ++b)
        if (!WriteWords(unit, 1, kProgramTableBlockWords, kProgramTableBlocks[b],
                        words + b * kProgramTableBlockWords))
            return false;
    return true;
}

// Converts in place, so source and target are the same words. Item 3 starts at word 18 and has its
// limits at words 20 and 22.
bool TWinComms::ConvertJudgeTable(STJUDGETABLE *table, int direction)
{
    bool ok = true;
    uint16_t *words = reinterpret_cast<uint16_t *>(table);
    for (int i = 0; i < JUDGE_ITEM_COUNT; ++i) {
        // Words 0 and 1 are the four flag bytes as they are; then the lower and upper limits.
        uint16_t *item = words + kJudgeItemWords * i;
        // The zone item's limits travel as whole numbers, those of the other items in hundredths.
        const int32_t divisor = i == JUDGE_ITEM_ZONE ? 1 : 100;
        ConvertScaled(item + 2, item + 2, direction, divisor, &ok);
        ConvertScaled(item + 4, item + 4, direction, divisor, &ok);
    }
    return ok;
}

bool TWinComms::TransferJudgeTable(int unit, int n, int mode, STJUDGETABLE *table)
{
    if (mode != 0 && mode != 1)
        return true;
    if (!ValidUnit(unit) || n < 1 || n > kJudgeTableCount || !table)
        return false;
    STJUDGETABLE image;
    uint16_t *words = reinterpret_cast<uint16_t *>(&image);
    if (mode == 0) {
        if (!ReadWords(unit, n, kJudgeTableWords, kJudgeTables, words))
            return false;
        ConvertJudgeTable(&image, 0);
        *table = image;
        return true;
    }
    // Conversion happens in the copy, so the caller's table keeps its PC values whether or not the
    // write succeeds.
    image = *table;
    return ConvertJudgeTable(&image, 1) && WriteWords(unit, n, kJudgeTableWords, kJudgeTables, words);
}

// Mode 0 reads, 1 writes and 2 clears. Clearing shares the final write with mode 1 and sends the
// words still all zero.
bool TWinComms::TransferZoneTable(int unit, int n, int mode, STZONETABLEPC *table)
{
    if (mode < 0 || mode > 2)
        return true;
    if (!ValidUnit(unit) || n < 1 || n > kZoneTableCount || (mode != 2 && !table))
        return false;
    // The zero fill matters when sending: points beyond a half's count go out as 0.
    uint16_t words[kZoneTableWords] = {};
    if (mode == 0) {
        if (!ReadWords(unit, n, kZoneTableWords, kZoneTables, words))
            return false;
        for (int h = 0; h < 2; ++h) {
            // A count from the unit never reaches past the 64 points of a half.
            int count = static_cast<int16_t>(words[kZoneCountOffset + h]);
            count = count < 0 ? 0 : (count > ZONE_POINT_MAX ? ZONE_POINT_MAX : count);
            table->Count[h] = static_cast<int16_t>(count);
            // Points from count onward keep what the caller's table held, so readers must go by
            // Count.
            for (int p = 0; p < count; ++p) {
                // In half 1, point 2 has its stroke at word 256 + 8 = 264 and its load at word
                // 266.
                const uint16_t *point = words + kZoneHalfWords * h + 4 * p;
                table->Half[h][p].Stroke = Hundredths(point);
                table->Half[h][p].Load = Hundredths(point + 2);
            }
        }
        table->RangeStart = Hundredths(words + kZoneRangeOffset);
        table->RangeEnd = Hundredths(words + kZoneRangeOffset + 2);
        return true;
    }
    if (mode == 1) {
        bool ok = true;
        for (int h = 0; h < 2; ++h) {
            const int count = table->Count[h];
            // A bad count from the caller is refused, not cut to fit as on reading; nothing has
            // been sent yet.
            if (count < 0 || count > ZONE_POINT_MAX)
                return false;
            for (int p = 0; p < count; ++p) {
                uint16_t *point = words + kZoneHalfWords * h + 4 * p;
                ok = ZoneValue(table->Half[h][p].Stroke, point) && ok;
                ok = ZoneValue(table->Half[h][p].Load, point + 2) && ok;
            }
            words[kZoneCountOffset + h] = static_cast<uint16_t>(count);
        }
        ok = ZoneValue(table->RangeStart, words + kZoneRangeOffset) && ok;
        ok = ZoneValue(table->RangeEnd, words + kZoneRangeOffset + 2) && ok;
        if (!ok)
            return false;
    }
    return WriteWords(unit, n, kZoneTableWords, kZoneTables, words);
}

// Fetches just the two counts of each table. Entries are added as the reads go along, so after a
// failure the directory holds the tables found up to then.
bool TWinComms::ReadZoneDirectory(int unit, STZONEDIRECTORY *directory)
{
    if (!directory)
        return false;
    std::memset(directory, 0, sizeof *directory);
    if (!ValidUnit(unit))
        return false;
    for (int n = 1; n <= kZoneTableCount; ++n) {
        uint16_t counts[2] = {};
        const TWordAddress at = kZoneTables.Plus(uint32_t(kZoneCountOffset + kZoneTableWords * (n - 1)));
        if (!ReadWords(unit, 1, 2, at, counts))
            return false;
        // One non-empty half is enough for a table to be listed.
        if (counts[0] == 0 && counts[1] == 0)
            continue;
        STZONEDIRECTORYENTRY &e = directory->Entry[directory->Count++];
        e.ZoneNo = n;
        // The counts are passed on without the limits applied in TransferZoneTable: a word 0xFFFF
        // shows as -1.
        e.Count1 = static_cast<int16_t>(counts[1]);
        e.Count0 = static_cast<int16_t>(counts[0]);
    }
    return true;
}
