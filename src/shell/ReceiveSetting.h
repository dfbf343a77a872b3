#pragma once
// What the system collects from each unit: one record per unit (SP n is record n-1), kept in
// ReceiveSetting.ddt beside the program exactly as memory holds it. A non-zero receive sum is
// what makes a unit "enabled" everywhere in the system.
#include <QString>

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct STRECEIVESETTING {
    int32_t NumeReceive;        // 0 "No", 1 "Yes"
    int32_t NumeJudge;          // 0 "ALL", 1 "OK", 2 "NG"
    uint8_t Reserved1[132];     // never used; written back as read
    int32_t WaveReceive;        // 0 "No", 1 "2" (load and stroke), 2 "4" (all four channels)
    int32_t WaveJudge;          // 0 "ALL", 1 "OK", 2 "NG"
    int32_t PrgFilter;          // 0 "ALL", 1 "Select"
    int16_t Zone;               // non-zero: read the unit's zone lines with each result
    uint8_t Reserved2[2];
    int32_t PrgFlag[31];        // entry k-1 for program k
    int32_t ReceiveSum;         // NumeReceive + WaveReceive; non-zero = unit enabled
    int32_t Version;            // result layout: 0 = 80-word ("1.02"), 1 = 60-word ("1.01")
};
#pragma pack(pop)
static_assert(sizeof(STRECEIVESETTING) == 288);
static_assert(offsetof(STRECEIVESETTING, WaveReceive) == 140);
static_assert(offsetof(STRECEIVESETTING, WaveJudge) == 144);
static_assert(offsetof(STRECEIVESETTING, PrgFilter) == 148);
static_assert(offsetof(STRECEIVESETTING, Zone) == 152);
static_assert(offsetof(STRECEIVESETTING, PrgFlag) == 156);
static_assert(offsetof(STRECEIVESETTING, ReceiveSum) == 280);
static_assert(offsetof(STRECEIVESETTING, Version) == 284);

constexpr int kReceiveUnitCount = 32;
constexpr int kReceiveSettingFileSize = kReceiveUnitCount * int(sizeof(STRECEIVESETTING));
static_assert(kReceiveSettingFileSize == 9216);

// Result layouts of a unit's controller, as the Version field holds them.
enum TResultLayout : int32_t { RESULT_LAYOUT_80 = 0, RESULT_LAYOUT_60 = 1 };

// Poll kinds: what one poll fetches from a unit.
enum { POLL_NONE = 0, POLL_NUMERIC = 1, POLL_WAVE2 = 2, POLL_WAVE4 = 3 };

// The 32 records as one block, with the file's read and write.
struct TReceiveSettingTable {
    STRECEIVESETTING Records[kReceiveUnitCount] {};

    // ReceiveSetting.ddt in the program folder.
    static QString FileName();
    // A missing, unreadable or wrongly sized file leaves every record zero (no unit enabled);
    // true only when the file was taken whole. unreadable (optional) tells a file that is there
    // but could not be read, which a later Save must not replace.
    bool Load(const QString &path, bool *unreadable = nullptr);
    // Whole-file write through a temporary file; the records stay as they are on failure.
    bool Save(const QString &path) const;

    // unit 1..32; nullptr outside.
    const STRECEIVESETTING *OfUnit(int unit) const;
    bool IsEnabled(int unit) const;
};

bool IsReceiveEnabled(const STRECEIVESETTING &record);

// POLL_NONE..POLL_WAVE4: a wave receive of 1 or 2 decides, else numerical receive gives 1.
// Codes outside the listed ones give 0 or 1, never a wave.
int ReceivePollKind(const STRECEIVESETTING &record);

// Whether a decoded result enters the ring: bit 0 numerical wanted, bit 1 wave wanted.
// judgeClass is the result's judge class (0 OK .. 5 no judgement); program 1..31.
int ClassifyByReceiveSetting(const STRECEIVESETTING &record, int program, int judgeClass);
