/*
 * Turns the lamp list file and the unit's I/O words into lamp states, and lamp clicks into a word
 * to write back. ReadPoll does the link reads without touching TLamps, so it can run apart from
 * it; ApplyPoll then takes the finished TPoll. While one side is forced, its bits belong to the
 * user: polls leave them alone and Click changes them, unless refreshAll_ asks for one full load
 * from the unit first. Click returns the new word but sends nothing, so the caller must write it.
 */
#include "IoMonitor.h"

#include "AtomicFile.h"

#include "IniFile.h"
#include "Utils.h"
#include "WinComms.h"

#include <QFileInfo>

namespace IoMonitor {

namespace {
TIoList IoListOf(const IniDocument &ini)
{
    TIoList list;
    const QString sections[Sides] = {QStringLiteral("Input"), QStringLiteral("Output")};
    for (int side = 0; side < Sides; ++side) {
        for (int bit = 0; bit < Bits; ++bit) {
            // Keys count from 1 with two digits, so bit 0 is "01" and bit 31 is "32".
            const QString key = QStringLiteral("%1").arg(bit + 1, 2, 10, QLatin1Char('0'));
            QString value;
            ini.Find(sections[side], key, &value);
            TLampDef &d = list.lamp[side][bit];
            d.visible = !value.trimmed().isEmpty();
            if (!d.visible)
                continue;
            bool ok = false;
            const int group = TUtils::GetField(value, 0).toInt(&ok);
            // A group that is not a number becomes 0, so Click will not let that lamp stay down.
            d.group = ok ? group : 0;
            d.caption = TUtils::GetField(value, 1);
        }
    }
    return list;
}
} // namespace

TIoList ReadIoList(const QString &path)
{
    if (!QFileInfo::exists(path))
        return TIoList();
    QByteArray bytes;
    if (!ReadFileBytes(path, &bytes))
        return TIoList();
    return ReadIoListBytes(bytes);
}

TIoList ReadIoListBytes(const QByteArray &bytes)
{
    IniDocument ini;
    ini.Parse(bytes);
    return IoListOf(ini);
}

TPoll ReadPoll(TWinComms &comms, int unit, bool readEnable, int shownMode)
{
    TPoll p;
    p.enableRead = readEnable;
    int mode = shownMode;
    if (readEnable) {
        int32_t value = 0;
        p.enableOk = comms.TransferRemoteEnable(unit, &value, 0);
        p.enable = value;
        // A failed read or a value outside the known modes becomes ModeNone, which skips the I/O
        // read below. ioOk then stays false and ApplyPoll clears the lamps.
        mode = p.enableOk && value >= ModeNo && value <= ModeOutput ? value : ModeNone;
    }
    if (mode == ModeNone)
        return p;
    int32_t words[2] = {};
    p.ioOk = comms.TransferRemoteIo(unit, words, 0, 0);
    p.inputs = words[0];
    p.outputs = words[1];
    return p;
}

void TLamps::ApplyPoll(const TPoll &poll)
{
    if (poll.enableRead)
        mode_ = poll.enableOk && poll.enable >= ModeNo && poll.enable <= ModeOutput ? poll.enable : ModeNone;
    // Without a mode or fresh words, all lamps go up rather than show old bits. refreshAll_ is
    // left as it was, so a pending full load waits for the next good poll.
    if (mode_ == ModeNone || !poll.ioOk) {
        for (auto &side : down_)
            for (bool &d : side)
                d = false;
        return;
    }
    const uint32_t words[Sides] = {uint32_t(poll.inputs), uint32_t(poll.outputs)};
    for (int side = 0; side < Sides; ++side) {
        const bool forced = (side == 0 ? mode_ == ModeInput : mode_ == ModeOutput);
        // Overwriting the forced side here would undo clicks that the unit has not echoed yet.
        if (forced && !refreshAll_)
            continue;
        for (int bit = 0; bit < Bits; ++bit)
            down_[side][bit] = (words[side] >> bit) & 1u;
    }
    refreshAll_ = false;
}

void TLamps::ChooseMode(int mode)
{
    mode_ = mode;
    // Entering a forced mode loads the unit's present bits once, so the user's first click starts
    // from them. In ModeNo neither side is forced, and both follow every good poll anyway.
    if (mode != ModeNo)
        refreshAll_ = true;
}

bool TLamps::GroupEnabled(int side, bool operationWindow) const
{
    return operationWindow && mode_ == (side == 0 ? ModeInput : ModeOutput);
}

bool TLamps::Interlocked(int tag) const
{
    // Stop (input bit 0) blocks origin return and start; busy (bit 7) blocks switching one
    // program bit on while the other is on.
    if (down_[0][0] && (tag == 4 || tag == 8))
        return true;
    if (down_[0][7]) {
        if (tag == 512 && down_[0][8])
            return true;
        if (tag == 256 && down_[0][9])
            return true;
    }
    return false;
}

TLamps::TClick TLamps::Click(int side, int bit, bool nowDown, int32_t *word)
{
    if (side < 0 || side >= Sides || bit < 0 || bit >= Bits)
        return TClick::Ignored;
    if (mode_ == ModeNo || mode_ == ModeNone) {
        down_[side][bit] = false;
        return TClick::Ignored;
    }
    const int group = list_.lamp[side][bit].group;
    // A group 0 lamp is released at once, yet the word is still written, with its bit clear.
    if (group == 0)
        nowDown = false;
    // The tag repeats in both halves and on both sides: bits 2 and 18 both give 4, so both are
    // held back by input bit 0.
    if (nowDown && Interlocked(LampTag(bit))) {
        down_[side][bit] = false;
        return TClick::Refused;
    }
    // Bit 20 lies in the upper half, so only bits 16 to 31 of its side are searched for the same
    // group.
    if (nowDown) {
        // Lamps of the same group in the same group box (side and half) release.
        const int first = bit / HalfBits * HalfBits;
        for (int b = first; b < first + HalfBits; ++b)
            if (b != bit && list_.lamp[side][b].group == group)
                down_[side][b] = false;
    }
    down_[side][bit] = nowDown;
    if (word)
        *word = Word(side);
    return TClick::Write;
}

int32_t TLamps::Word(int side) const
{
    // Built unsigned so that bit 31 can be set without signed overflow; that bit alone comes back
    // as -2147483648.
    uint32_t w = 0;
    for (int bit = 0; bit < Bits; ++bit)
        if (down_[side][bit])
            w |= 1u << bit;
    return int32_t(w);
}
}
