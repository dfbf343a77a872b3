#pragma once
// What a waveform window holds and how it is filled: 32 wave slots (30 waves, two references),
// the zone pair received with the waves and the pair drawn, the current unit with its judge box
// and post-judge file, and the display settings. The window's fills (collected waves, handed-over
// waves, a single wave) are rules on this data, so tests run them without a screen.
#include "PostJudgeOverlay.h"
#include "WaveSetting.h"

#include "VmkRecords.h"
#include "ZoneRecords.h"

#include <memory>

class TResultHistory;

// LoadWaves: how the given waves enter the slots.
enum { WAVE_LOAD_REPLACE = 0, WAVE_LOAD_ADD = 1, WAVE_LOAD_REFERENCE = 2 };

class TWaveSlots {
public:
    // mode 0 monitor, 1 viewer. Slots and zone pairs start zeroed, the settings at their defaults;
    // the post-judge overlay is made when the judgement subsystem offers one.
    explicit TWaveSlots(int mode);
    ~TWaveSlots();
    TWaveSlots(const TWaveSlots &) = delete;
    TWaveSlots &operator=(const TWaveSlots &) = delete;

    int Mode() const { return mode_; }

    // A slot is empty while its unit is 0; it is shown when it holds samples and its line is on.
    static bool IsEmpty(const VMKWAVE &wave) { return wave.Nume.Spindle == 0; }
    bool IsSlotShown(int slot) const;

    // Monitor: slots from the collected-wave history for the unit chosen in the unit box
    // (chosenUnit 1..32: its 30 newest; 0 "Select": the newest of each ticked unit, slots after
    // the last one emptied). unit (1..32) is the unit of a newly collected result and becomes the
    // current unit with its newest wave's judge box and post-judge file; 0 when the unit box
    // changed. The viewer ignores it.
    void LoadCollectedWaves(const TResultHistory &history, int chosenUnit, const int32_t selected[32], int unit);
    // waves: 30 records (replace, add) or 2 (reference); zone (may be null) becomes the received
    // pair.
    void LoadWaves(const VMKWAVE *waves, int how, const STZONEPAIR *zone);
    // Viewer: one wave alone in slot 0. pjDisplay (may be null) holds the 23 values of the
    // post-judge display that replace the settings' own; without it the post-judge display is
    // off and both zone lines on.
    void ShowSingleWave(const VMKWAVE &wave, const STZONEPAIR &zone, const int32_t *pjDisplay);
    // The file registered under number becomes the loaded one for unit; 0 when it cannot be loaded.
    void LoadPostJudge(int number, int unit);

    VMKWAVE Slot[WAVE_SLOT_COUNT];
    STZONEPAIR Received {};
    STZONEPAIR Drawn {};
    STWAVESETTING Setting;
    int CurrentUnit = 0;
    float JudgeBox[4] = {};         // load lower, load upper, stroke lower, stroke upper
    int LoadedPostJudge = 0;        // 1..255, 0 none
    int PostJudgeUnit = 0;
    IPostJudgeOverlay *Overlay() const { return overlay_.get(); }
    void SetOverlay(std::unique_ptr<IPostJudgeOverlay> overlay) { overlay_ = std::move(overlay); }

private:
    int mode_;
    std::unique_ptr<IPostJudgeOverlay> overlay_;
};
