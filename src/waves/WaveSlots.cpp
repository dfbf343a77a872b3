/*
 * Fills the wave slots of a waveform window and keeps the unit, judge box and post-judge file that
 * go with them. The fills take a post-judge number from one wave and hand it to LoadPostJudge, so
 * the overlay follows that wave and not the slots as a whole. LoadCollectedWaves copies out of the
 * history, while LoadWaves and ShowSingleWave take waves handed over by the caller. A fill also
 * switches lines on in Setting where a slot needs it, because IsSlotShown asks for both samples
 * and a line that is on.
 */
#include "WaveSlots.h"

#include "ResultHistory.h"

#include <cstring>

namespace {
void Zero(VMKWAVE &wave)
{
    std::memset(static_cast<void *>(&wave), 0, sizeof wave);
}

// The unsigned 16-bit post-judge number of a wave.
int PostJudgeNumberOf(const VMKWAVE &wave)
{
    // The cast keeps the number from going negative: a stored -1 becomes 65535, which
    // LoadPostJudge turns down.
    return int(uint16_t(wave.Nume.PJ_No));
}
}

TWaveSlots::TWaveSlots(int mode) : mode_(mode), overlay_(PostJudgeOverlays::Make())
{
    for (VMKWAVE &w : Slot)
        Zero(w);
    TWaveSettingFile::SetDefaults(Setting);
}

TWaveSlots::~TWaveSlots() = default;

bool TWaveSlots::IsSlotShown(int slot) const
{
    if (slot < 0 || slot >= WAVE_SLOT_COUNT)
        return false;
    return Slot[slot].SampleCount != 0 && Setting.Line[slot].Shown != 0;
}

void TWaveSlots::LoadPostJudge(int number, int unit)
{
    LoadedPostJudge = number;
    PostJudgeUnit = unit;
    // The range is tested before the overlay is asked, so 0 or 256 does not reach it.
    // PostJudgeUnit keeps the unit even when no file is loaded.
    if (number < 1 || number > 255 || !overlay_ || !overlay_->LoadRegistered(number))
        LoadedPostJudge = 0;
}

void TWaveSlots::LoadCollectedWaves(const TResultHistory &history, int chosenUnit, const int32_t selected[32], int unit)
{
    if (mode_ != 0)
        return;
    Drawn = STZONEPAIR{};
    if (chosenUnit >= 1 && chosenUnit <= WAVE_HISTORY_UNITS) {
        for (int i = 0; i < WAVE_SHOWN_SLOTS; ++i)
            Slot[i] = history.WaveHistory[chosenUnit - 1][i];
        Drawn = history.ZoneHistory[chosenUnit - 1][0];
    } else {
        int n = 0;
        // Filling stops at 30 slots: with all 32 units ticked, units 31 and 32 get none.
        for (int u = 1; u <= WAVE_HISTORY_UNITS && n < WAVE_SHOWN_SLOTS; ++u) {
            if (!selected[u - 1])
                continue;
            Slot[n++] = history.WaveHistory[u - 1][0];
            const STZONEPAIR &zone = history.ZoneHistory[u - 1][0];
            if (zone.Lower.Count != 0)
                Drawn = zone;       // the last such unit wins
        }
        // Slots a unit no longer ticked held before would show stale waves: they are emptied.
        for (int i = n; i < WAVE_SHOWN_SLOTS; ++i)
            Zero(Slot[i]);
    }
    Received = Drawn;
    // The unit of the new result is independent of the chosen one. With 0 the current unit, judge
    // box and post-judge file stay as they were.
    if (unit >= 1 && unit <= WAVE_HISTORY_UNITS) {
        const VMKWAVE &newest = history.WaveHistory[unit - 1][0];
        CurrentUnit = unit;
        JudgeBox[0] = newest.BoxLoadLower;
        JudgeBox[1] = newest.BoxLoadUpper;
        JudgeBox[2] = newest.BoxStrokeLower;
        JudgeBox[3] = newest.BoxStrokeUpper;
        LoadPostJudge(PostJudgeNumberOf(newest), unit);
    }
}

void TWaveSlots::LoadWaves(const VMKWAVE *waves, int how, const STZONEPAIR *zone)
{
    if (!waves)
        return;
    if (how == WAVE_LOAD_ADD) {
        int slot = 0;
        // The first empty wave ends the input. The slot index only moves forward: with slots 0 and
        // 2 taken, three waves land in 1, 3 and 4.
        for (int k = 0; k < WAVE_SHOWN_SLOTS && !IsEmpty(waves[k]); ++k) {
            while (slot < WAVE_SHOWN_SLOTS && !IsEmpty(Slot[slot]))
                ++slot;
            if (slot >= WAVE_SHOWN_SLOTS)
                break;          // no empty slot left: the rest is dropped
            Slot[slot++] = waves[k];
        }
        for (int i = 0; i < WAVE_SHOWN_SLOTS; ++i)
            if (!IsEmpty(Slot[i]))
                Setting.Line[i].Shown = 1;
    } else if (how == WAVE_LOAD_REFERENCE) {
        for (int i = 0; i < 2; ++i) {
            const int slot = WAVE_SLOT_REF1 + i;
            if (!IsEmpty(waves[i])) {
                Slot[slot] = waves[i];
                Setting.Line[slot].Shown = 1;
            } else {
                Zero(Slot[slot]);
                Setting.Line[slot].Shown = 0;
            }
        }
    } else {
        for (int i = 0; i < WAVE_SHOWN_SLOTS; ++i) {
            Slot[i] = waves[i];
            if (!IsEmpty(waves[i]))
                Setting.Line[i].Shown = 1;
        }
    }
    if (zone)
        Received = *zone;
    // An empty first wave leaves the current unit and its post-judge file alone.
    if (!IsEmpty(waves[0])) {
        CurrentUnit = waves[0].Nume.Spindle;
        LoadPostJudge(PostJudgeNumberOf(waves[0]), CurrentUnit);
    }
}

void TWaveSlots::ShowSingleWave(const VMKWAVE &wave, const STZONEPAIR &zone, const int32_t *pjDisplay)
{
    CurrentUnit = wave.Nume.Spindle;
    LoadPostJudge(PostJudgeNumberOf(wave), CurrentUnit);
    if (pjDisplay) {
        // One display value comes first, then PJI_COUNT colours, then PJI_COUNT switches.
        Setting.PostJudgeDisplay = pjDisplay[0];
        for (int k = 0; k < PJI_COUNT; ++k) {
            Setting.PostJudgeColour[k] = pjDisplay[1 + k];
            Setting.PostJudgeShown[k] = pjDisplay[1 + PJI_COUNT + k];
        }
    } else {
        Setting.PostJudgeDisplay = 0;
        Setting.ZoneLowerShown = 1;
        Setting.ZoneUpperShown = 1;
    }
    Setting.Line[0].Shown = 1;
    // The slots are zeroed before the copy, so wave must not refer to one of them. The reference
    // slots are left as they are.
    for (int i = 0; i < WAVE_SHOWN_SLOTS; ++i)
        Zero(Slot[i]);
    Slot[0] = wave;
    Received = zone;
}
