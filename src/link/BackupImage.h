#pragma once
// A unit's whole setting memory as one image (backup files hold it byte for byte), the blocks it
// moves in, the words a read clears, and the exception words BackupException.dls keeps in a unit
// when an image is restored to it.
#include "UnitAddressMap.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <vector>

// Word n below 48,000 is R(n); word n from 48,000 on is R(n + 455,000), the zone table area.
#pragma pack(push, 1)
struct STBACKUPIMAGE {
    static constexpr int kWords = 64576;
    uint16_t Words[kWords];         // PC byte order
};
#pragma pack(pop)
static_assert(sizeof(STBACKUPIMAGE) == 129152, "the backup file's size");
static_assert(offsetof(STBACKUPIMAGE, Words) == 0);

constexpr int kBackupLowWords = 48000;                  // R000000 .. R047999
constexpr uint32_t kBackupZoneOffset = 455000;          // image word 48,000 = R503000
constexpr uint32_t kBackupHighFirst = kBackupLowWords + kBackupZoneOffset;
constexpr uint32_t kBackupHighLast = STBACKUPIMAGE::kWords - 1 + kBackupZoneOffset;   // R519575
static_assert(kBackupHighFirst == kZoneTables.Number(), "the image's second region is the zone tables");

// One block of a backup transfer: words at an address (with an index, as the word primitives take
// it) and where they sit in the image.
struct TBackupBlock {
    int Step;               // 1..4
    uint32_t Number;        // R number of the block's first word (index 1)
    int Index;              // 1, or the zone table number in step 4 (the address is R503000)
    int Words;
    int ImageWord;
};

// Step 1: R000000, 200 words; step 2: 100 blocks of 469 from R000200; step 3: R047100, 900 words;
// step 4: zone tables 1..31 of 518 words. 133 blocks, 64,058 words, 165 frames.
constexpr int kBackupStep2Blocks = 100;
constexpr int kBackupStep2Words = 469;
constexpr int kBackupZoneTablesMoved = 31;
constexpr int kBackupBlockCount = 1 + kBackupStep2Blocks + 1 + kBackupZoneTablesMoved;
// The wait dialog's steps: one per block of steps 2 and 4.
constexpr int kBackupProgressSteps = kBackupStep2Blocks + kBackupZoneTablesMoved;
static_assert(kBackupProgressSteps == 131);
const std::vector<TBackupBlock> &BackupBlocks();

// Why a raw image (the image's bytes without a backup file's header, as varomek-linkcli writes
// them) does not look like a unit's setting memory; empty when it does. A backup file proves
// itself by its signature and version; a raw image has only its words: every word the same
// (an empty, zeroed or erased file), program used flags (R047068..) other than 0 and 1, or a
// tool type name (R000218..) that is not text are not what a unit holds.
QString BackupImageProblem(const STBACKUPIMAGE &image);

// Image words every image read from a unit clears: the NG/alarm wave ring pointers, the
// numerical and wave ring pointers and the alarm history pointer.
struct TWordRange {
    int First;
    int Count;
};
constexpr TWordRange kBackupClearedWords[] = {{47193, 3}, {47210, 6}, {47233, 1}};

// The image word of unit word R(number), and how many words its region holds from there on;
// -1 for a number outside both regions.
int BackupImageWord(uint32_t number, int *wordsToRegionEnd = nullptr);

// One usable line of BackupException.dls: count words from R(Number), image word ImageWord on.
struct TBackupException {
    uint32_t Number;
    int ImageWord;
    int Count;
};
// The usable lines: a line that begins with "R" and has at least 11 characters; field 0 of its
// comma text is the address (the six characters after the letter give the number), field 1 the
// word count (0 when it is not a number). Numbers outside both image regions, and counts of 0,
// are skipped; a count that runs past its region's end is cut there.
std::vector<TBackupException> ParseBackupExceptions(const QStringList &lines);
// Reads the file's usable lines. A missing file (or an empty name) keeps no words and is true; a
// file that is there but cannot be read is false.
bool LoadBackupExceptions(const QString &fileName, std::vector<TBackupException> *list);
