#pragma once
// EEPROM map: a unit's setting memory in pages of 16 bytes (mailbox items 0..32), shown as 16
// bytes or 8 words, edited in place and written back, and the unit's clear command.
#include <QString>

#include <cstdint>
#include <vector>

class TWinComms;

namespace EepromMap {

constexpr int kLastPage = 32;
constexpr int kPageBytes = 16;
constexpr uint16_t kClearCommand = 16;
constexpr int kClearPolls = 100;
constexpr int kClearPollMs = 50;

enum TView { ByteView = 0, WordView = 1 };

inline bool PageValid(int page) { return page >= 0 && page <= kLastPage; }
int RowCount(TView view);                       // 16 or 8
int RowAddress(int page, TView view, int row);  // EEPROM byte address of a row (from 0)
// The Value column as stored: bytes 0..255 or the words as they travel, 0..65535.
std::vector<int> ValuesOfPage(const uint16_t words[8], TView view);
// The stored numbers back into a page: low 8 bits per byte, low 16 per word.
void PageOfValues(const std::vector<int> &values, TView view, uint16_t words[8]);
// The Value cell as drawn: a byte's low 8 bits; a word with its two bytes exchanged, so the
// byte at the even address reads first. "%d" or "%X".
QString ValueText(int stored, TView view, bool hex);
// The in-place editor: the stored number, without the exchange; the edit ends in a number
// (HEX mode reads the text with "0x" in front; not a number gives 0).
QString EditorText(int stored, bool hex);
int ParseEdited(const QString &text, bool hex);

// Page exchange through the mailbox; a page outside 0..32 is refused before anything is sent.
bool ReadPage(TWinComms &comms, int unit, int page, uint16_t words[8]);
bool WritePage(TWinComms &comms, int unit, int page, const uint16_t words[8]);

// Command 16 to C000324, then up to 100 reads 50 ms apart until the unit shows 0.
// 0 done, 1 the write failed, 2 no 0 within the polls (or cancelled).
int ClearEeprom(TWinComms &comms, int unit);

} // namespace EepromMap
