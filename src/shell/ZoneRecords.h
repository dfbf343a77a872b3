#pragma once
// A zone: a band between a lower and an upper load line over the stroke axis. The lines are
// stored byte for byte in zone and post-judge files, settings images and the ZoneData column
// of the day database, so the layout is a file format.
#include "VmkRecords.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "zone images are little-endian");

// Plain data: copied, cleared (memset or `{}`) and written whole.
constexpr int ZONE_POINT_MAX = 64;

struct STZONEPOINT {
    float Load;             // in the system's load unit (kN or N)
    float Stroke;           // mm
};

// One zone line. Points at and after Count are zero in every line the system builds, so two
// equal zones are equal byte for byte.
struct STZONELINE {
    STZONEPOINT Point[ZONE_POINT_MAX];
    int32_t Count;          // valid points 0..64; read it through ClampedPointCount
    uint8_t Spare[4];
};

// The zone attached to every result: lower line first, then the upper line.
struct STZONEPAIR {
    STZONELINE Lower;
    STZONELINE Upper;
};

static_assert(std::is_trivial_v<STZONELINE> && std::is_standard_layout_v<STZONELINE>);
static_assert(std::is_trivial_v<STZONEPAIR> && std::is_standard_layout_v<STZONEPAIR>);
static_assert(sizeof(STZONEPOINT) == 8);
static_assert(offsetof(STZONEPOINT, Load) == 0);
static_assert(offsetof(STZONEPOINT, Stroke) == 4);
static_assert(sizeof(STZONELINE) == 520);
static_assert(offsetof(STZONELINE, Point) == 0);
static_assert(offsetof(STZONELINE, Count) == 512);
static_assert(offsetof(STZONELINE, Spare) == 516);
static_assert(sizeof(STZONEPAIR) == 1040);
static_assert(offsetof(STZONEPAIR, Lower) == 0);
static_assert(offsetof(STZONEPAIR, Upper) == 520);

// Points a reader may use: a count taken from a unit or a file is clamped to 0..64.
inline int ClampedPointCount(const STZONELINE &line)
{
    const int32_t n = line.Count;
    return n < 0 ? 0 : (n > ZONE_POINT_MAX ? ZONE_POINT_MAX : static_cast<int>(n));
}

// A line without points has no value anywhere: it is not drawn and judges nothing.
inline bool IsZoneLine(const STZONELINE &line)
{
    return ClampedPointCount(line) > 0;
}

// A reference wave: a pressing picked from a day database, with the path of that file. Zone
// files, post-judge files and simulation curves hold ten of them.
constexpr int REFERENCE_WAVE_MAX = 10;
constexpr int REFERENCE_PATH_SIZE = 260;

#pragma pack(push, 4)
struct STREFERENCEWAVE {
    VMKWAVE Wave;                       // as read from the day database
    char Path[REFERENCE_PATH_SIZE];     // UTF-8, zero-terminated; empty when not in use
};

// Entries 0..Count-1 are in use; an entry not in use is all zero.
struct STREFERENCEWAVELIST {
    STREFERENCEWAVE Wave[REFERENCE_WAVE_MAX];
    int32_t Count;                      // read it through ClampedReferenceCount
};
#pragma pack(pop)

static_assert(std::is_trivial_v<STREFERENCEWAVE> && std::is_standard_layout_v<STREFERENCEWAVE>);
static_assert(std::is_trivial_v<STREFERENCEWAVELIST> && std::is_standard_layout_v<STREFERENCEWAVELIST>);
static_assert(sizeof(STREFERENCEWAVE) == 16696);
static_assert(offsetof(STREFERENCEWAVE, Wave) == 0);
static_assert(offsetof(STREFERENCEWAVE, Path) == 16436);
static_assert(sizeof(STREFERENCEWAVELIST) == 166964);
static_assert(offsetof(STREFERENCEWAVELIST, Wave) == 0);
static_assert(offsetof(STREFERENCEWAVELIST, Count) == 166960);

// Entries a reader may use: a damaged file's count never reaches past the ten entries.
inline int ClampedReferenceCount(const STREFERENCEWAVELIST &list)
{
    const int32_t n = list.Count;
    return n < 0 ? 0 : (n > REFERENCE_WAVE_MAX ? REFERENCE_WAVE_MAX : static_cast<int>(n));
}

// An entry whose wave has no samples draws no line and covers no stroke.
inline bool HasReferenceSamples(const STREFERENCEWAVE &entry)
{
    return ClampedSampleCount(entry.Wave) > 0;
}

// The text of a fixed char field: up to its first zero byte, or the whole field when it has none.
inline QString FixedFieldText(const char *field, int size)
{
    const void *zero = std::memchr(field, 0, static_cast<size_t>(size));
    const int n = zero ? static_cast<int>(static_cast<const char *>(zero) - field) : size;
    return QString::fromUtf8(field, n);
}

inline QString ReferenceWavePath(const STREFERENCEWAVE &entry)
{
    return FixedFieldText(entry.Path, REFERENCE_PATH_SIZE);
}

// The zone tables a unit holds (a PC-side list, not a file): tables whose two point counts are
// not both 0, in table order.
constexpr int ZONE_TABLE_COUNT = 31;            // tables 1..31 of a unit

struct STZONEDIRECTORYENTRY {
    int32_t ZoneNo;
    int32_t Count1;         // points of half 1 (the lower line), as the unit holds it
    int32_t Count0;         // points of half 0 (the upper line)
};

struct STZONEDIRECTORY {
    STZONEDIRECTORYENTRY Entry[ZONE_TABLE_COUNT];
    int32_t Count;
};

static_assert(std::is_trivial_v<STZONEDIRECTORY> && std::is_standard_layout_v<STZONEDIRECTORY>);
static_assert(sizeof(STZONEDIRECTORYENTRY) == 12);
static_assert(offsetof(STZONEDIRECTORYENTRY, Count1) == 4);
static_assert(offsetof(STZONEDIRECTORYENTRY, Count0) == 8);
static_assert(sizeof(STZONEDIRECTORY) == 376);
static_assert(offsetof(STZONEDIRECTORY, Count) == 372);
