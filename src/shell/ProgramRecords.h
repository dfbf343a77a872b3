#pragma once
// A press program, the program table and a unit's program list on the PC. The program and the
// table are file formats and the images a unit's words are converted to and from, so the layouts
// are fixed to the byte.
#include <cstddef>
#include <cstdint>
#include <type_traits>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "program images are little-endian");

constexpr int PROGRAM_STEP_COUNT = 128;
constexpr int PROGRAM_SLOT_COUNT = 31;          // programs 1..31 of a unit
constexpr int PROGRAM_TOOL_NAME_SIZE = 16;
constexpr int PROGRAM_TABLE_ENTRIES = 32;

#pragma pack(push, 1)
// An operand: a float32 value when its type code is not 0, else a symbolic code.
union STPROGOPERAND {
    float Value;
    int32_t Code;
};

// One step. Note the order of the type codes: operand 2's comes first.
struct STPROGSTEP {
    uint16_t Tag;           // bits 0..14 tag number of this step (0 none), bit 15 remark flag
    uint16_t Opcode;        // group << 8 | operation; 0 = empty step
    STPROGOPERAND Operand1;
    STPROGOPERAND Operand2;
    int16_t JumpTag;        // tag to jump to, 0 = none
    uint8_t Operand2Type;
    uint8_t Operand1Type;
};

struct STPROGRAM {
    STPROGSTEP Steps[PROGRAM_STEP_COUNT];
    char ToolTypeName[PROGRAM_TOOL_NAME_SIZE];  // zero-terminated when shorter than 16
    uint8_t Reserved[48];
};

// Entry n (1..32) of each list is element n - 1.
struct STPROGTABLE {
    float Position[PROGRAM_TABLE_ENTRIES];      // mm
    float Speed[PROGRAM_TABLE_ENTRIES];         // mm/s
    float Load[PROGRAM_TABLE_ENTRIES];          // load unit
    float Home[PROGRAM_TABLE_ENTRIES];          // mm
};
#pragma pack(pop)

// The programs a unit holds, in slot order (a PC-side list, not a file).
struct STPROGDIRECTORYENTRY {
    int32_t ProgramNo;
    char ToolTypeName[28];  // at most 16 characters, zero-terminated
    double Date;            // days since 1899-12-30; 0 when the unit's stamp is no date
};

struct STPROGDIRECTORY {
    STPROGDIRECTORYENTRY Entry[PROGRAM_SLOT_COUNT];
    int32_t Count;          // entries 0..Count-1 are filled
};

static_assert(std::is_trivial_v<STPROGRAM> && std::is_standard_layout_v<STPROGRAM>);
static_assert(std::is_trivial_v<STPROGTABLE> && std::is_standard_layout_v<STPROGTABLE>);
static_assert(std::is_trivial_v<STPROGDIRECTORY> && std::is_standard_layout_v<STPROGDIRECTORY>);
static_assert(sizeof(STPROGOPERAND) == 4);
static_assert(sizeof(STPROGSTEP) == 16);
static_assert(offsetof(STPROGSTEP, Tag) == 0);
static_assert(offsetof(STPROGSTEP, Opcode) == 2);
static_assert(offsetof(STPROGSTEP, Operand1) == 4);
static_assert(offsetof(STPROGSTEP, Operand2) == 8);
static_assert(offsetof(STPROGSTEP, JumpTag) == 12);
static_assert(offsetof(STPROGSTEP, Operand2Type) == 14);
static_assert(offsetof(STPROGSTEP, Operand1Type) == 15);
static_assert(sizeof(STPROGRAM) == 2112);
static_assert(offsetof(STPROGRAM, ToolTypeName) == 2048);
static_assert(offsetof(STPROGRAM, Reserved) == 2064);
static_assert(sizeof(STPROGTABLE) == 512);
static_assert(offsetof(STPROGTABLE, Speed) == 128);
static_assert(offsetof(STPROGTABLE, Load) == 256);
static_assert(offsetof(STPROGTABLE, Home) == 384);
static_assert(sizeof(STPROGDIRECTORYENTRY) == 40);
static_assert(offsetof(STPROGDIRECTORYENTRY, ToolTypeName) == 4);
static_assert(offsetof(STPROGDIRECTORYENTRY, Date) == 32);
static_assert(offsetof(STPROGDIRECTORY, Count) == 1240);
