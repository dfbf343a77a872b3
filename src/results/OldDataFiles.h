#pragma once
// The result files of the system's earlier generation, per collection: a numerical file ("dnd")
// of 120-byte records, a wave index ("dgi") of 136-byte records and a wave data file ("dgd") of
// blocks at the offsets the index gives. Little-endian, no headers. The readers decode the
// controller's BCD date words, which is why they live here and not in the shell.
#include "Files.h"
#include "VmkRecords.h"

#include <QString>

class QFile;

#include <memory>
#include <vector>

#include <cstdint>

constexpr int OLD_NUMERICAL_SIZE = 120;
constexpr int OLD_INDEX_SIZE = 136;
constexpr int OLD_BLOCK_HEAD_SIZE = 352;
constexpr int OLD_CHANNEL_BYTES = 4000;         // each channel's place in the block buffer
constexpr int OLD_BLOCK_BUFFER_SIZE = OLD_BLOCK_HEAD_SIZE + 4 * OLD_CHANNEL_BYTES;
static_assert(OLD_BLOCK_BUFFER_SIZE == 16352);

// Byte offsets of the numerical record (also the start of every wave block).
namespace OldNumerical {
constexpr int Program = 0;          // byte
constexpr int Unit = 1;             // byte
constexpr int Index = 2;            // uint16
constexpr int Date = 4;             // 3 x uint16, the controller's BCD date-time words
constexpr int LastStep = 10;        // uint16
constexpr int Values = 12;          // 12 x float32: P.Load .. R1.Loadrate
constexpr int Pio = 60;             // uint32
constexpr int JudgeCode = 64;       // uint32
constexpr int ItemEnable = 68;      // uint16
constexpr int JudgeTable = 70;      // byte
constexpr int ZoneTable = 71;       // byte
constexpr int Homes = 72;           // 7 x float32: UserHome .. R1.Timer
constexpr int Judge = 100;          // byte
constexpr int WorkPosition = 101;   // byte
constexpr int ZeroValue = 102;      // int16, x 100
}
// Byte offsets of the wave index record.
namespace OldIndex {
constexpr int SampleCount = 120;    // int32 n, samples per channel in the block
constexpr int Offset = 124;         // int32, the block's offset in the "dgd" file
constexpr int ChannelMode = 132;    // int32: 1 = load and stroke, else four channels
}
// Byte offsets of a wave block.
namespace OldBlock {
constexpr int JudgeItems = 120;     // 16 x 12 bytes
constexpr int HeadWords = 312;      // 6 x uint16 (sample count at 316)
constexpr int SampleCount = 316;
constexpr int Box = 336;            // 16 bytes
constexpr int Samples = 352;        // load, stroke, then Exp1 and Exp2 in four-channel mode
}

// Why a wave was not read.
enum TOldWaveRead {
    OLDWAVE_READ = 0,
    OLDWAVE_NO_INDEX = 1,       // no whole index record i (past the end, or no "dgi" file)
    OLDWAVE_NO_DATA = 2,        // the "dgd" file cannot be opened
    OLDWAVE_REFUSED = 3,        // more than 1,000 samples per channel
    OLDWAVE_INVALID = 4,        // the wave's record has a unit, program or date no pressing has
};

class TOldDataFiles {
public:
    // The path with its extension replaced ("a/b.dnd" -> "a/b.dgi").
    static QString SiblingPath(const QString &path, const QString &extension);

    // One 120-byte record by TFiles::ReadRecord's mode (0 opens the path, 7 closes); true for
    // modes 1 to 5 when a whole record came and was converted into out.
    bool ReadOldNumerical(const QString &path, int mode, VMKNUME &out);
    // The conversion of one record: out is cleared, then filled from the record's fields.
    static bool ConvertOldNumerical(VMKNUME &out, const uint8_t *record);
    // Whether a record can be a pressing's: unit 1..32, program 1..31 and a valid date-time. Any
    // other (a damaged or foreign file) is refused and counted as failed, never stored.
    static bool IsValidOldRecord(const uint8_t *record);
    // Whether the record ReadOldNumerical read last is valid (false before any).
    bool LastRecordValid() const { return lastRecordValid_; }
    // Wave i of the old set of path: index record i of its "dgi" file and the block it names in
    // its "dgd" file, converted. A wave with more than 1,000 samples per channel is refused
    // without reading its samples. why (optional) tells what failed.
    bool ReadOldWave(const QString &path, int i, VMKWAVE &out, TOldWaveRead *why = nullptr);
    // While kept, the set's index and data files stay open from one wave to the next of the same
    // path (a pass over all waves); otherwise each read opens and closes them, so it sees the
    // files as they are now.
    void KeepWaveFilesOpen(bool keep);
    void CloseWaveFiles();

    TOldDataFiles();
    ~TOldDataFiles();
    TOldDataFiles(const TOldDataFiles &) = delete;
    TOldDataFiles &operator=(const TOldDataFiles &) = delete;

    TFiles &Files() { return files_; }

private:
    TFiles files_;
    bool lastRecordValid_ = false;
    // Opened on the first wave of a path: a conversion reads thousands, and opening both files
    // for each was a large part of its time.
    bool keepWaveFiles_ = false;
    QString wavePath_;
    std::unique_ptr<QFile> index_;
    std::unique_ptr<QFile> data_;
    std::vector<uint8_t> block_;
};

// A synthetic old set for tests, demos and benchmarks.
struct TOldSetSpec {
    int Records = 10;           // whole numerical records
    int TailBytes = 37;         // a record cut short at the end of the numerical file (0: none)
    int Waves = 10;             // wave i carries numerical record i; beyond Records, one of its own
    int Samples = 100;          // samples per channel; odd waves have two channels, even ones four
    int OversizeWave = -1;      // this wave's index claims 5,000 samples
    bool WaveData = true;       // false: no "dgd" file
};
// Numerical record i: unit 1 + i % 4, program 1 + i % 31, index 1000 + i, 4 March 2019 08:00:00
// plus i seconds, judge flags OK (NG for every seventh), values on the 0.01 grid.
void MakeOldRecord(int i, uint8_t record[OLD_NUMERICAL_SIZE]);
// Writes path's "dnd", "dgi" and (unless told not to) "dgd" files; false with *error.
bool WriteOldDataSet(const QString &path, const TOldSetSpec &spec, QString *error = nullptr);
