#pragma once
// Backup files (.dbk): a 28-byte header and a unit's whole setting image, and the parts of an
// image the views open, each cut out as a converted copy (the image itself never changes).
#include "BackupImage.h"
#include "JudgeRecords.h"
#include "ProgramRecords.h"
#include "ToolRecords.h"
#include "WaveUtil.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct STBACKUPHEADER {
    char Signature[24];     // "VMK_SP_BACKUP", NUL bytes after it
    int32_t Version;        // 120
};
#pragma pack(pop)
static_assert(sizeof(STBACKUPHEADER) == 28);
static_assert(offsetof(STBACKUPHEADER, Signature) == 0);
static_assert(offsetof(STBACKUPHEADER, Version) == 24);

namespace Backup {

constexpr char kSignature[] = "VMK_SP_BACKUP";
constexpr int32_t kVersion = 120;
constexpr qint64 kFileSize = qint64(sizeof(STBACKUPHEADER)) + qint64(sizeof(STBACKUPIMAGE));
static_assert(kFileSize == 129180);
constexpr char kExtension[] = "dbk";

// What reading or writing a file gives; the nonzero codes are the window's message numbers.
enum TFileResult {
    FileOk = 0,
    FileWriteFailed = 9,        // also: a file that cannot be opened for reading
    FileVersionRefused = 149,
    FileRefused = 150,          // another size or another signature
};

// The unit word number (R number) of image word w: w below 48,000, else w + 455,000; -1 for a
// word outside the image.
int64_t ImageWordNumber(int w);

// The file's bytes: header and image, little-endian.
QByteArray FileBytes(const STBACKUPIMAGE &image);
// Checks size, signature (its text up to the first NUL), then version on a scratch image; only a
// file that passes every check replaces image.
TFileResult ParseFile(const QByteArray &bytes, STBACKUPIMAGE &image);
TFileResult ReadFile(const QString &path, STBACKUPIMAGE &image);
// Through a temporary file renamed over the target: a failed save leaves an existing file whole.
TFileResult WriteFile(const QString &path, const STBACKUPIMAGE &image);

// ---- the views' parts, converted to the PC's form ----
// Words 200..339 then 660..679 as the 320-byte record.
STTOOLDATA ToolPart(const STBACKUPIMAGE &image);
// Slot n (1..31) in the unit's form; ProgramPart converts it. False for another n.
bool ProgramSlot(const STBACKUPIMAGE &image, int n, STPROGRAM *program);
bool ProgramPart(const STBACKUPIMAGE &image, int n, STPROGRAM *program);
// The four sections Position, Speed, Load, Home, each value / 100.
STPROGTABLE ProgramTablePart(const STBACKUPIMAGE &image);
// The 32 judge tables.
void JudgeTablesPart(const STBACKUPIMAGE &image, STJUDGETABLE tables[JUDGE_TABLE_COUNT]);
// The 31 zone tables: point counts clamped to 0..64, points and range / 100.
constexpr int kZoneTables = 31;
void ZoneTablesPart(const STBACKUPIMAGE &image, STZONETABLEPC tables[kZoneTables]);

// "VMK_%2.2d_config_yyyy_mm_dd" for unit (0 when none is chosen) on that date.
QString ProposedFileName(int unit, int year, int month, int day);

} // namespace Backup
