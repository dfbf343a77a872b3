/*
 * Packs a unit's setting image into the bytes of a backup file, checks such bytes on the way back,
 * and cuts the image into the records the views show. Saving passes the result of FileBytes to an
 * atomic write; loading goes from ReadFile to ParseFile, which replaces the caller's image only
 * after the last check. The part functions take the image as const, copy words from fixed places
 * and convert the copy, so they can be called in any order on one image.
 */
#include "BackupFile.h"

#include "AtomicFile.h"
#include "UnitAddressMap.h"
#include "WinComms.h"

#include <cstring>
#include <memory>

// Header and image go to and from the file as raw memory with no byte swapping, so the host's byte
// order becomes the file's.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "backup files are little-endian images");

namespace Backup {

namespace {
constexpr int kToolFirstWords = 140;        // R000200..R000339
constexpr int kToolFirstAt = 200;
constexpr int kToolSecondWords = 20;        // R000660..R000679
constexpr int kToolSecondAt = 660;
constexpr int kProgramSlotAt = 700;
constexpr int kProgramSlotWords = int(sizeof(STPROGRAM) / 2);
constexpr int kJudgeTablesAt = 34492;
constexpr int kJudgeTableWords = int(sizeof(STJUDGETABLE) / 2);
constexpr int kZoneTablesAt = kBackupLowWords;
// These tie the record sizes to the word counts used in the copies below: 140 + 20 words make the
// 320-byte tool record. A record that changes size stops the build instead of shifting what is
// read.
static_assert(kToolFirstWords + kToolSecondWords == int(sizeof(STTOOLDATA) / 2));
static_assert(kProgramSlotWords == 1056 && kJudgeTableWords == 96);
static_assert(sizeof(STZONETABLEPC) == size_t(kZoneTableWords) * 2);
static_assert(kZoneTablesAt + kZoneTables * kZoneTableWords <= STBACKUPIMAGE::kWords);

// Image words of the program table sections in the record's order: Position, Speed, Load, Home.
constexpr int kTableSectionsAt[4] = {46420, 46560, 46490, 46630};

int32_t ClampCount(int16_t n)
{
    return n < 0 ? 0 : (n > ZONE_POINT_MAX ? ZONE_POINT_MAX : n);
}

// The 32-bit value at words (high word first) / 100 into a float.
float Hundredths(const uint16_t *words)
{
    // Words 0x0001, 0x86A0 make 100000, which gives 1000.0. The converter gets a local copy, so
    // the const image words are not handed to it.
    uint16_t w[2] = {words[0], words[1]};
    float f = 0.0f;
    TWinComms::ConvertScaled(&f, w, 0, 100);
    return f;
}
} // namespace

int64_t ImageWordNumber(int w)
{
    // Word 47999 keeps its number, while 48000, the first zone table word, becomes 503000.
    if (w < 0 || w >= STBACKUPIMAGE::kWords)
        return -1;
    return w < kBackupLowWords ? int64_t(w) : int64_t(w) + kBackupZoneOffset;
}

QByteArray FileBytes(const STBACKUPIMAGE &image)
{
    STBACKUPHEADER header;
    // Zeroing first leaves NUL in the 11 bytes after the 13 signature letters, and ParseFile finds
    // the end of the text by the first of them.
    std::memset(&header, 0, sizeof header);
    std::memcpy(header.Signature, kSignature, sizeof kSignature - 1);
    header.Version = kVersion;
    QByteArray bytes;
    bytes.reserve(int(kFileSize));
    bytes.append(reinterpret_cast<const char *>(&header), sizeof header);
    bytes.append(reinterpret_cast<const char *>(&image), sizeof image);
    return bytes;
}

TFileResult ParseFile(const QByteArray &bytes, STBACKUPIMAGE &image)
{
    // Both copies below rely on this exact size to stay inside bytes.
    if (bytes.size() != kFileSize)
        return FileRefused;
    STBACKUPHEADER header;
    std::memcpy(&header, bytes.constData(), sizeof header);
    // The signature's text ends at its first NUL; what follows in the field is not looked at.
    const size_t length = strnlen(header.Signature, sizeof header.Signature);
    if (length != sizeof kSignature - 1 || std::memcmp(header.Signature, kSignature, length) != 0)
        return FileRefused;
    auto scratch = std::make_unique<STBACKUPIMAGE>();
    std::memcpy(scratch.get(), bytes.constData() + sizeof header, sizeof *scratch);
    if (header.Version != kVersion)
        return FileVersionRefused;
    image = *scratch;
    return FileOk;
}

TFileResult ReadFile(const QString &path, STBACKUPIMAGE &image)
{
    // Only the size is needed to refuse a wrong file; a huge one is not read whole for that.
    QByteArray head(int(kFileSize) + 1, '\0');
    // The buffer is one byte longer than a right file, so a longer file still reaches ParseFile
    // with a wrong size and is refused there.
    const qint64 n = ReadFileHead(path, head.data(), head.size());
    if (n < 0)
        return FileWriteFailed;
    head.resize(int(n));
    return ParseFile(head, image);
}

TFileResult WriteFile(const QString &path, const STBACKUPIMAGE &image)
{
    return WriteFileAtomically(path, FileBytes(image)) ? FileOk : FileWriteFailed;
}

STTOOLDATA ToolPart(const STBACKUPIMAGE &image)
{
    STTOOLDATA tool;
    std::memset(&tool, 0, sizeof tool);
    uint16_t words[sizeof(STTOOLDATA) / 2];
    std::memcpy(words, image.Words + kToolFirstAt, kToolFirstWords * 2);
    std::memcpy(words + kToolFirstWords, image.Words + kToolSecondAt, kToolSecondWords * 2);
    std::memcpy(&tool, words, sizeof tool);
    TWinComms::ConvertToolRecord(&tool, &tool, TOOL_GROUP_ALL, 0);
    return tool;
}

bool ProgramSlot(const STBACKUPIMAGE &image, int n, STPROGRAM *program)
{
    if (n < 1 || n > PROGRAM_SLOT_COUNT || !program)
        return false;
    // Slot 1 starts at word 700, slot 31 at 700 + 1056 * 30 = 32380.
    std::memcpy(program, image.Words + kProgramSlotAt + kProgramSlotWords * (n - 1), sizeof *program);
    return true;
}

bool ProgramPart(const STBACKUPIMAGE &image, int n, STPROGRAM *program)
{
    if (!ProgramSlot(image, n, program))
        return false;
    TWinComms::ConvertProgramImage(program, 0);
    return true;
}

STPROGTABLE ProgramTablePart(const STBACKUPIMAGE &image)
{
    STPROGTABLE table;
    float *sections[4] = {table.Position, table.Speed, table.Load, table.Home};
    // The two lists must keep the same order. The image holds Load (46490) before Speed (46560)
    // but the record order is the reverse, so reordering only one list would swap speeds and
    // loads.
    for (int s = 0; s < 4; ++s)
        for (int i = 0; i < PROGRAM_TABLE_ENTRIES; ++i)
            sections[s][i] = Hundredths(image.Words + kTableSectionsAt[s] + 2 * i);
    return table;
}

void JudgeTablesPart(const STBACKUPIMAGE &image, STJUDGETABLE tables[JUDGE_TABLE_COUNT])
{
    for (int t = 0; t < JUDGE_TABLE_COUNT; ++t) {
        std::memcpy(&tables[t], image.Words + kJudgeTablesAt + kJudgeTableWords * t, sizeof(STJUDGETABLE));
        TWinComms::ConvertJudgeTable(&tables[t], 0);
    }
}

void ZoneTablesPart(const STBACKUPIMAGE &image, STZONETABLEPC tables[kZoneTables])
{
    for (int z = 0; z < kZoneTables; ++z) {
        const uint16_t *words = image.Words + kZoneTablesAt + kZoneTableWords * z;
        STZONETABLEPC &t = tables[z];
        std::memset(&t, 0, sizeof t);
        // Word 512 + h counts half h's points (4 words each); a count out of 0..64 from an image
        // never reaches past the table, and points after the count stay 0.
        for (int h = 0; h < 2; ++h) {
            const int32_t n = ClampCount(int16_t(words[512 + h]));
            t.Count[h] = int16_t(n);
            for (int p = 0; p < n; ++p) {
                // Half 1 starts 256 words in, room for 64 points of 4 words. Its point 2 has the
                // stroke at word 256 + 8 = 264 and the load at 266.
                const uint16_t *pt = words + 256 * h + 4 * p;
                t.Half[h][p].Stroke = Hundredths(pt);
                t.Half[h][p].Load = Hundredths(pt + 2);
            }
        }
        t.RangeStart = Hundredths(words + 514);
        t.RangeEnd = Hundredths(words + 516);
    }
}

QString ProposedFileName(int unit, int year, int month, int day)
{
    return QString::asprintf("VMK_%2.2d_config_%04d_%02d_%02d", unit, year, month, day);
}

} // namespace Backup
