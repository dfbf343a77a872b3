#pragma once
// A judge table: the sixteen judge items a unit judges a pressing by. The layout is the judge
// table file byte for byte.
#include "VmkRecords.h"

#include <cstddef>
#include <type_traits>

constexpr int JUDGE_TABLE_COUNT = 32;           // tables 1..32 of a unit

// Items in the order of JudgeItemName; ZONE_JUD carries only its use flag and NG bits.
struct STJUDGETABLE {
    STJUDGEITEM Item[JUDGE_ITEM_COUNT];
};

static_assert(std::is_trivial_v<STJUDGETABLE> && std::is_standard_layout_v<STJUDGETABLE>);
static_assert(sizeof(STJUDGETABLE) == 192);
static_assert(offsetof(STJUDGETABLE, Item) == 0);
