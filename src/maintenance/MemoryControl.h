#pragma once
// Memory control: any rectangle of a unit's 16-bit words read into an image of 2,000 rows of 100
// words, single words written and read back, the range filled, a value marked, the grid saved as
// CSV. The window shows the image; everything that decides what goes to the unit lives here.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

class TWinComms;

namespace MemoryControl {

constexpr int kMaxColumns = 100;
constexpr int kMaxRows = 2000;
constexpr int kLastWordNumber = 999999;   // the highest word number an address text can hold

// Word accesses as the link makes them (index from 1: the address plus count x (index - 1)).
class IWordAccess {
public:
    virtual ~IWordAccess() = default;
    virtual bool Read(int unit, int index, int count, const char *address, uint16_t *words) = 0;
    virtual bool Write(int unit, int index, int count, const char *address, const uint16_t *words) = 0;
};

// The link; a unit outside 1..32 (the list offers 00..99) is refused before anything is sent.
class TCommsWordAccess : public IWordAccess {
public:
    explicit TCommsWordAccess(TWinComms &comms) : comms_(comms) {}
    bool Read(int unit, int index, int count, const char *address, uint16_t *words) override;
    bool Write(int unit, int index, int count, const char *address, const uint16_t *words) override;

private:
    TWinComms &comms_;
};

struct TAddress {
    QChar letter;
    int number = 0;
};
// First character the device letter, the rest a decimal word number 0..999999.
bool ParseAddress(const QString &text, TAddress *address);
QString FormatAddress(QChar letter, int number);   // "D001000"

// A count field when it is left: the trimmed integer (not a number 0), brought into 1..limit;
// the typed text is kept when it is already inside.
QString LimitCountText(const QString &text, int limit);
int CountOf(const QString &text, int limit);

// True when every word of rows x columns from number is a word number the address can name.
bool RangeFits(int number, int columns, int rows);

struct TMemoryImage {
    std::vector<int16_t> words = std::vector<int16_t>(kMaxRows * kMaxColumns, 0);   // row-major, 100 per row
    QStringList rowHeaders;   // one per row read
    int unit = 0;
    int columns = 0;          // 0 before the first Receive, -1 after a failed one
    int rows = 0;
    bool searchActive = false;
    int32_t searchValue = 0;
    int16_t At(int row, int column) const { return words[static_cast<size_t>(row) * kMaxColumns + column]; }
    int16_t &At(int row, int column) { return words[static_cast<size_t>(row) * kMaxColumns + column]; }
    bool Marked(int row, int column) const { return searchActive && At(row, column) == searchValue; }
};

struct TReceiveOutcome {
    bool refused = false;     // nothing was sent (bad address, range beyond the last word, unit)
    bool failed = false;      // a row read failed: the image shows nothing
    int rowsRead = 0;
    QString status;           // status panel 0: the range read or "Error"
};

// Reads rows x columns words into image (rows from 0); cancelled is asked before each row,
// rowDone after each row read. The image's counts and headers are set from the outcome; the
// search mark is cleared.
TReceiveOutcome Receive(IWordAccess &access, TMemoryImage &image, int unit, const QString &address,
                        int columns, int rows, const std::function<bool()> &cancelled = {},
                        const std::function<void()> &rowDone = {});

// Writes one word and reads it back into the image cell. Status panel 2: "" both done,
// "Write error" (nothing read back), "Read error" (the cell keeps the value typed).
QString EditWord(IWordAccess &access, TMemoryImage &image, int row, int column, int16_t value);
// The same for one address: *shown is what the cell shows afterwards.
QString WriteWord(IWordAccess &access, int unit, const QString &address, int16_t value, int16_t *shown);
// The address of a data cell from its row header: letter, number + column.
QString CellAddress(const TMemoryImage &image, int row, int column);

// Writes value into every row of the last Receive's rectangle (failed rows are passed over);
// returns the rows written.
int Fill(IWordAccess &access, int unit, int columns, int rows, const QString &address, int16_t value,
         const std::function<bool()> &cancelled = {}, const std::function<void()> &rowDone = {});

// A data cell's text: signed decimal or four upper-case hexadecimal digits.
QString CellText(int16_t word, bool hex);

// The value dialog's text: in HEX mode "0x" goes in front; leading blanks, a sign, then "$", "x"
// or "0x" make the digits hexadecimal; not a number gives 0; the low 16 bits are kept.
int16_t ParseWordValue(const QString &text, bool hex);
QString WordValueText(int16_t value, bool hex);

// The CSV text of columns x rows of the image (limits applied), lines joined by lineBreak.
QString CsvText(const TMemoryImage &image, int columns, int rows, bool hex, const QString &lineBreak);

// The address history as saved: the oldest entries go while more than keep remain.
QStringList TrimHistory(QStringList history, int keep);

// One view line of the items file: name, address, columns, rows, radix. Fields a short line
// lacks are left unset (has* false).
struct TView {
    QString name, address;
    bool hasAddress = false, hasColumns = false, hasRows = false, hasRadix = false;
    QString columns, rows;   // the trimmed integer as text ("0" when not a number)
    int radix = 0;
};
TView ParseView(const QString &line);
QStringList ViewNames(const QStringList &lines);

// The lines of the items file or the address history (a text file of at most kTextFileLimit);
// none for a missing file, and none for one that cannot be taken, whose reason is logged.
QStringList ReadListLines(const QString &path);

} // namespace MemoryControl
