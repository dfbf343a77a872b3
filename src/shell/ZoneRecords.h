#pragma once
// A zone: a band between a lower and an upper load line over the stroke axis. The lines are
// stored byte for byte in zone and post-judge files, settings images and the ZoneData column
// of the day database, so the layout is a file format.
#include <cstddef>
#include <cstdint>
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
