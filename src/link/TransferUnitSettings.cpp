// What a unit keeps among its own settings: standard and home positions, the serial ports, the
// dozen operating words, the index number, the stroke area signals, the stop-control filter and
// the collection forgetting flags of every enabled unit. Values a unit word cannot hold are
// refused before anything is sent.
#include "TransferHost.h"
#include "UnitAddressMap.h"
#include "UnitSettingRecords.h"
#include "WinComms.h"

#include <cstring>

namespace {
// Moves settings between records the caller owns and the words of a unit, all through ReadWords
// and WriteWords. Mode 0 reads, mode 1 writes, and another mode returns true with nothing touched.
// Where a write takes several steps, a failure stops the sequence and leaves the earlier words
// written; the collection flags instead go on with the next unit. Values in hundredths take two
// words and pass through ConvertScaled in both directions, and a home number counts from 1 in the
// unit.
constexpr int kPortCommitWaitMs = 5;
constexpr int kPortChannelWords = 4;
constexpr int kPrinterTriggerWord = 12;   // R000685 takes the place of R000112 in the record
constexpr int kMsPerSecond = 1000;
const QString kTransmitKeyword = QStringLiteral("WOH_TRANSMIT");

bool ValidUnit(int unit) { return unit >= 1 && unit <= kUnitCount; }
bool ValidHomeNumber(int number) { return number >= 1 && number <= kHomeEntries; }

// The exchange undoes itself, so the port record uses it both after reading and before writing.
void SwapHalves(uint16_t *words)
{
    const uint16_t t = words[0];
    words[0] = words[1];
    words[1] = t;
}

// Converts a local copy because ConvertScaled takes writable words while the caller's are const.
// With the divisor 100 a stored 12345 gives 123.45.
float Hundredths(const uint16_t *words)
{
    uint16_t w[2] = {words[0], words[1]};
    float v = 0.0f;
    TWinComms::ConvertScaled(&v, w, 0, 100);
    return v;
}
}

// A write does not return at once: it falls through to the read below, so the record comes back
// with what the unit then holds.
bool TWinComms::TransferStandardPosition(int unit, STSTANDARDPOSITION *position, int mode)
{
    if (mode != 0 && mode != 1)
        return true;
    if (!ValidUnit(unit) || !position)
        return false;
    if (mode == 1) {
        const int selection = position->Selection;
        // HomeEntry counts from 0 and the unit from 1: entry 0 is sent as number 1, and the read
        // subtracts 1 again.
        const int number = position->HomeEntry + 1;
        // The number matters only for selection 2, and it is tested before the selection word goes
        // out, so a refusal changes nothing in the unit.
        if (selection == 2 && !ValidHomeNumber(number))
            return false;
        const uint16_t word = static_cast<uint16_t>(selection);
        if (!WriteWords(unit, 1, 1, kStandardSelection, &word))
            return false;
        // Selection 2 copies the two words of the table entry to the standard position as they
        // are, without conversion, and then stores the entry number. Other selections leave both
        // as they were.
        if (selection == 2) {
            uint16_t value[2];
            const uint16_t entry = static_cast<uint16_t>(number);
            if (!ReadWords(unit, number, 2, kHomeTable, value) ||
                !WriteWords(unit, 1, 2, kStandardPosition, value) || !WriteWords(unit, 1, 1, kStandardEntry, &entry))
                return false;
        }
    }
    *position = STSTANDARDPOSITION {};
    // One read brings the value in words 0 and 1, the entry number in word 2 and the selection in
    // word 3. The record is already cleared, so a failure here leaves it with defaults.
    uint16_t w[4];
    if (!ReadWords(unit, 1, 4, kStandardPosition, w))
        return false;
    position->HomeEntry = static_cast<int16_t>(w[2]) - 1;
    position->Selection = static_cast<int16_t>(w[3]);
    // Selection 0 ends here with both positions still at their cleared values; a selection other
    // than 0 and 2 gets only the system home.
    if (position->Selection == 0)
        return true;
    if (position->Selection == 2)
        position->StandardValue = Hundredths(w);
    uint16_t home[2];
    if (!ReadWords(unit, 1, 2, kSystemHome, home))
        return false;
    position->SystemHome = Hundredths(home);
    return true;
}

// Here the entry counts from 1 in both directions, unlike HomeEntry above. A write ignores the
// content of userHome, since that value comes from the unit's own table, but the pointer must
// still be valid.
bool TWinComms::TransferHomePosition(int unit, float *systemHome, int mode, float *userHome, int32_t *entry)
{
    if (mode != 0 && mode != 1)
        return true;
    if (!ValidUnit(unit) || !systemHome || !userHome || !entry)
        return false;
    uint16_t home[2], value[2];
    if (mode == 1) {
        if (!ValidHomeNumber(*entry))
            return false;
        // ok stands first in the chain below, so a value that fails to convert sends nothing.
        bool ok = true;
        float v = *systemHome;
        ConvertScaled(&v, home, 1, 100, &ok);
        const uint16_t number = static_cast<uint16_t>(*entry);
        return ok && WriteWords(unit, 1, 2, kSystemHome, home) && WriteWords(unit, 1, 1, kStandardEntry, &number) &&
               ReadWords(unit, number, 2, kHomeTable, value) && WriteWords(unit, 1, 2, kStandardPosition, value);
    }
    // The outputs are filled one after the other: with an entry word of 0, systemHome and entry
    // are already changed when the method returns false.
    uint16_t number = 0;
    if (!ReadWords(unit, 1, 2, kSystemHome, home))
        return false;
    *systemHome = Hundredths(home);
    if (!ReadWords(unit, 1, 1, kStandardEntry, &number))
        return false;
    *entry = static_cast<int16_t>(number);
    // An entry the table does not have addresses no table word.
    if (!ValidHomeNumber(*entry) || !ReadWords(unit, number, 2, kHomeTable, value))
        return false;
    *userHome = Hundredths(value);
    return true;
}

bool TWinComms::TransferPortSetting(int unit, STPORTSETTING *setting, int mode)
{
    static_assert(sizeof(STPORTSETTING) == 2 * kPortSettingWords, "the record is the port words");
    if (mode != 0 && mode != 1)
        return true;
    if (!ValidUnit(unit) || !setting)
        return false;
    if (mode == 0) {
        uint16_t w[kPortSettingWords];
        if (!ReadWords(unit, 1, kPortSettingWords, kPortSettings, w) ||
            !ReadWords(unit, 1, 1, kPrinterTrigger, w + kPrinterTriggerWord))
            return false;
        // The channels begin at words 0, 4 and 8. Only the first two words of each change places.
        for (int c = 0; c < 3; ++c)
            SwapHalves(w + c * kPortChannelWords);
        std::memcpy(setting, w, sizeof w);
        return true;
    }
    for (int c = 0; c < 3; ++c) {
        uint16_t w[kPortChannelWords];
        // The halves are exchanged in a copy, so the caller's record keeps its order.
        std::memcpy(w, &setting->Channel[c], sizeof w);
        SwapHalves(w);
        // Each channel is committed on its own; the unit takes it while the PC waits.
        const uint16_t channel = static_cast<uint16_t>(c + 1);
        // The words must arrive before the commit that names their channel: the third channel goes
        // to offset 8 and is committed as 3. A failure here leaves the earlier channels committed.
        if (!WriteWords(unit, 1, kPortChannelWords, kPortSettings.Plus(uint32_t(kPortChannelWords * c)), w) ||
            !WriteWords(unit, 1, 1, kPortCommit, &channel) || !Wait(kPortCommitWaitMs))
            return false;
    }
    const uint16_t trigger = static_cast<uint16_t>(setting->PrinterTrigger);
    return WriteWords(unit, 1, 1, kPrinterTrigger, &trigger);
}

bool TWinComms::TransferOtherSettings(int unit, STOTHERSETTING *setting, int mode)
{
    static_assert(sizeof(STOTHERSETTING) == 2 * kOtherSettingCount, "twelve words");
    if (mode != 0 && mode != 1)
        return true;
    if (!ValidUnit(unit) || !setting)
        return false;
    int16_t fields[kOtherSettingCount];
    if (mode == 1) {
        std::memcpy(fields, setting, sizeof fields);
        // The unit keeps milliseconds in one word: 66 s would wrap to 464 ms.
        const int wait = fields[kOtherPostJudgeWait];
        // Tested before the loop, so a refused wait leaves all twelve words of the unit unchanged.
        if (wait < 0 || wait > kPostJudgeWaitMaxSeconds)
            return false;
        for (int i = 0; i < kOtherSettingCount; ++i) {
            const uint16_t word = i == kOtherPostJudgeWait ? static_cast<uint16_t>(wait * kMsPerSecond)
                                                           : static_cast<uint16_t>(fields[i]);
            if (!WriteWords(unit, 1, 1, kOtherSettings[i], &word))
                return false;
        }
        return true;
    }
    *setting = STOTHERSETTING {};
    int16_t *out = reinterpret_cast<int16_t *>(setting);
    for (int i = 0; i < kOtherSettingCount; ++i) {
        uint16_t word = 0;
        if (!ReadWords(unit, 1, 1, kOtherSettings[i], &word))
            return false;
        // The division drops part seconds: 1500 ms reads as 1 s, and writing that back would send
        // 1000. For the auto move word only 1 reads as on.
        if (i == kOtherPostJudgeWait)
            out[i] = static_cast<int16_t>(word / kMsPerSecond);   // unsigned: 33,000 ms is 33 s
        else if (i == kOtherAutoMove)
            out[i] = word == 1 ? 1 : 0;
        else
            out[i] = static_cast<int16_t>(word);
    }
    return true;
}

// A write stores the number in two places, while a read uses the first alone and returns it
// unsigned.
bool TWinComms::TransferIndexNumber(int unit, int32_t *value, int mode)
{
    if (mode != 0 && mode != 1)
        return true;
    if (!ValidUnit(unit) || !value)
        return false;
    uint16_t word = static_cast<uint16_t>(*value);
    if (mode == 1)
        return WriteWords(unit, 1, 1, kIndexNumber, &word) && WriteWords(unit, 1, 1, kIndexNumberCopy, &word);
    if (!ReadWords(unit, 1, 1, kIndexNumber, &word))
        return false;
    *value = word;
    return true;
}

bool TWinComms::TransferAreaSignals(int unit, float values[8], int mode)
{
    if (mode != 0 && mode != 1)
        return true;
    if (!ValidUnit(unit) || !values)
        return false;
    uint16_t w[2 * kAreaSignalValues];
    if (mode == 1) {
        // All values are converted before the single block write. Value i takes words 2i and 2i +
        // 1, so value 3 is in words 6 and 7.
        bool ok = true;
        for (int i = 0; i < kAreaSignalValues; ++i) {
            float v = values[i];
            ConvertScaled(&v, w + 2 * i, 1, 100, &ok);
        }
        return ok && WriteWords(unit, 1, 2 * kAreaSignalValues, kAreaSignals, w);
    }
    if (!ReadWords(unit, 1, 2 * kAreaSignalValues, kAreaSignals, w))
        return false;
    for (int i = 0; i < kAreaSignalValues; ++i)
        values[i] = Hundredths(w + 2 * i);
    return true;
}

bool TWinComms::TransferStopControl(int unit, int32_t *value, int mode)
{
    return TransferOneWord(unit, kStopControl, value, mode, true);
}

bool TWinComms::TransferCollectionForgetting(int32_t values[kUnitCount], int mode, const QString &caption)
{
    if (mode != 0 && mode != 1)
        return true;
    if (!values)
        return false;
    // Each area has its own word, at the base plus the area number; a number outside the range
    // uses area 0.
    const int area = Host().AreaNumber();
    const TWordAddress word('R', kCollectionForgettingBase + uint32_t(area >= 0 && area < kAreaCount ? area : 0));
    bool all = true;
    for (int u = 1; u <= kUnitCount; ++u) {
        const bool enabled = Host().ReceiveRecord(u).ReceiveSum != 0;
        if (mode == 0) {
            uint16_t w = 0;
            // A failed read stores 0 and makes the result false; a unit that is not enabled also
            // gets 0 but does not count as a failure.
            const bool read = enabled && ReadWords(u, 1, 1, word, &w);
            values[u - 1] = read ? static_cast<int16_t>(w) : 0;
            all = all && (read || !enabled);
            continue;
        }
        if (!enabled)
            continue;
        const uint16_t w = static_cast<uint16_t>(values[u - 1]);
        // The write stands left of the && so that it still runs after an earlier unit has failed.
        all = WriteWords(u, 1, 1, word, &w) && all;
        Host().LogOperation(caption, u, kTransmitKeyword);
    }
    return all;
}
