/*
 * Reads, shows, edits and writes back a unit's setting memory one page at a time. ReadPage fills
 * eight words, ValuesOfPage spreads them into rows for the chosen view, the text functions convert
 * a row for display and editing, and PageOfValues packs the rows again for WritePage. ClearEeprom
 * stands apart: it claims the command handshake, writes the clear command and polls until the
 * register reads 0.
 */
#include "EepromMap.h"

#include "SettingsRecords.h"
#include "WinComms.h"

namespace EepromMap {

namespace {
constexpr const char *kCommandRegister = "C000324";
bool UnitServed(int unit) { return unit >= 1 && unit <= kUnitCount; }
} // namespace

int RowCount(TView view) { return view == WordView ? 8 : 16; }

int RowAddress(int page, TView view, int row) { return page * kPageBytes + (view == WordView ? 2 * row : row); }

std::vector<int> ValuesOfPage(const uint16_t words[8], TView view)
{
    std::vector<int> values;
    if (view == WordView) {
        for (int j = 0; j < 8; ++j)
            values.push_back(words[j]);
    } else {
        // The low byte of each word comes first: 0x1234 gives the rows 0x34 and 0x12.
        for (int i = 0; i < kPageBytes; ++i)
            values.push_back((i % 2 ? words[i / 2] >> 8 : words[i / 2]) & 0xFF);
    }
    return values;
}

void PageOfValues(const std::vector<int> &values, TView view, uint16_t words[8])
{
    // The byte view ORs its halves into these words, so they must start at 0. Rows absent from a
    // short list also stay 0.
    for (int j = 0; j < 8; ++j)
        words[j] = 0;
    if (view == WordView) {
        for (int j = 0; j < 8 && j < static_cast<int>(values.size()); ++j)
            words[j] = static_cast<uint16_t>(values[j] & 0xFFFF);
        return;
    }
    for (int i = 0; i < kPageBytes && i < static_cast<int>(values.size()); ++i) {
        const uint16_t byte = static_cast<uint16_t>(values[i] & 0xFF);
        words[i / 2] |= i % 2 ? static_cast<uint16_t>(byte << 8) : byte;
    }
}

QString ValueText(int stored, TView view, bool hex)
{
    unsigned v;
    if (view == WordView) {
        const unsigned w = static_cast<unsigned>(stored) & 0xFFFF;
        // A stored 0x1234 is drawn as 3412 in hex, while EditorText offers it as 1234.
        v = ((w & 0xFF) << 8) | (w >> 8);
    } else {
        v = static_cast<unsigned>(stored) & 0xFF;
    }
    return hex ? QString::number(v, 16).toUpper() : QString::number(v);
}

QString EditorText(int stored, bool hex)
{
    return hex ? QString::number(static_cast<unsigned>(stored), 16).toUpper() : QString::number(stored);
}

int ParseEdited(const QString &text, bool hex)
{
    bool ok = false;
    const QString t = text.trimmed();
    int value;
    if (hex) {
        value = static_cast<int>(t.toLongLong(&ok, 16));
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) || t.startsWith(QLatin1Char('$'))) {
        value = static_cast<int>(t.mid(t.startsWith(QLatin1Char('$')) ? 1 : 2).toLongLong(&ok, 16));
    } else {
        value = t.toInt(&ok);
    }
    return ok ? value : 0;
}

bool ReadPage(TWinComms &comms, int unit, int page, uint16_t words[8])
{
    return PageValid(page) && UnitServed(unit) && comms.TransferSettingItem(unit, page, 0, words);
}

bool WritePage(TWinComms &comms, int unit, int page, const uint16_t words[8])
{
    if (!PageValid(page) || !UnitServed(unit))
        return false;
    uint16_t copy[8];
    // The same transfer call fills its buffer on a read, so the caller's const words go in as a
    // copy.
    for (int j = 0; j < 8; ++j)
        copy[j] = words[j];
    return comms.TransferSettingItem(unit, page, 1, copy);
}

int ClearEeprom(TWinComms &comms, int unit)
{
    if (!UnitServed(unit))
        return 1;
    // The claim lives until the function returns, so it spans the write and all the polls.
    const THandshakeClaim claim = comms.Claim(unit, THandshake::Command);
    if (!claim)
        return 1;
    const uint16_t command = kClearCommand;
    if (!comms.WriteWords(unit, 1, 1, kCommandRegister, &command))
        return 1;
    for (int i = 0; i < kClearPolls; ++i) {
        if (!comms.Wait(kClearPollMs))
            return 2;
        // Starts nonzero, and only a successful read of 0 ends the loop as done. A failed read
        // just uses up one of the polls, whose waits add up to 100 * 50 ms = 5 s.
        uint16_t seen = 1;
        if (comms.ReadWords(unit, 1, 1, kCommandRegister, &seen) && seen == 0)
            return 0;
    }
    return 2;
}

} // namespace EepromMap
