#pragma once
// The fieldbus static items: which data item a unit puts into each data word of its fieldbus
// input and output areas in the two static extension modes. The item names come from two list
// files beside the program; the item tables travel to a unit, into item files (.dai) and out of
// backup images.
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

struct STANYBUSSTATICITEM;
struct STBACKUPIMAGE;

constexpr int kAnybusDirections = 2;     // 0 input, 1 output
constexpr int kAnybusBanks = 8;
constexpr int kAnybusSlots = 16;         // words per bank in the unit
constexpr int kAnybusDirectionWords = kAnybusBanks * kAnybusSlots;
constexpr int32_t kAnybusEmptySlot = 254;
// Items whose text names a judge table: the slot's high byte holds the table number 1..32.
constexpr int kAnybusJudgeItemFirst = 146;
constexpr int kAnybusJudgeItemLast = 191;
constexpr int kAnybusJudgeTables = 32;
// Where a backup image holds the item tables: image word n is unit word R(n).
constexpr int kAnybusBackupInputWord = 400;
constexpr int kAnybusBackupOutputWord = 530;
// Text limits of a list-file line: the whole value, the format, the unit text, the item text.
constexpr int kAnybusLineMax = 255;
constexpr int kAnybusFormatMax = 163;
constexpr int kAnybusUnitMax = 15;
constexpr int kAnybusTextMax = 127;

inline bool IsAnybusJudgeItem(int itemNumber)
{
    return itemNumber >= kAnybusJudgeItemFirst && itemNumber <= kAnybusJudgeItemLast;
}

// The data words in use per bank: fieldbus kind (0 None .. 5 PROFINET I/O) and static mode
// (0 Static normal, 1 Static quadruple; no choice lays out as quadruple).
int AnybusDataWords(int fieldbusKind, int staticMode);

// The rows of a bank table: Static normal shows every bank's first n slots one bank after the
// other; Static quadruple (or no choice) the n slots of the chosen bank only.
struct TAnybusBankRow {
    int Bank = 0;
    int Data = 0;
};
std::vector<TAnybusBankRow> AnybusBankRows(int fieldbusKind, int staticMode, int chosenBank);
inline bool AnybusBankChosen(int staticMode) { return staticMode != 0; }
// The value "<< Add" stores: the item grid's cell as a number (254 when not one), with the judge
// table number in the high byte while the judge-table list is shown.
int32_t AnybusAddValue(const QString &itemCell, bool judgeTableShown, int judgeTable);
// "%04X", empty for an empty slot.
QString AnybusCodeText(int32_t value);

// The item text from a list line's format: the unit text replaces the first "%s" as it is; any
// other "%" stays as written (the format never reaches a printf). Cut to the text limit.
QString FillAnybusFormat(const QString &format, const QString &unitText);

// One item of a list file: its text and its item value (code << 8 | item number).
struct TAnybusItem {
    QString Text;
    int32_t Value = 0;
};

// One section of a list file: a group of the window's group list.
struct TAnybusItemGroup {
    QString Name;
    std::vector<TAnybusItem> Items;     // the keys that parse, in file order
    int FirstKey = -1;                  // the first key read as a number; -1 for an empty section
};

// What an item file holds besides the tables: the two lists' item indexes (-1: none chosen).
struct TAnybusItemFileHead {
    int DeviceType = 0;
    int Extension = 0;
};

class TAnybusStaticItems {
public:
    // folder: where the list files lie; empty = the program's folder.
    explicit TAnybusStaticItems(const QString &folder = QString());

    // The load unit that "load" and "loadrate" items show; empty (the default) asks the settings
    // ("kN" without them). Takes effect on the next LoadItemLists.
    void SetLoadUnit(const QString &unit) { loadUnit_ = unit; }

    // Reads both list files (a missing one gives no items and no groups); the group lists, when
    // given, become the files' section names.
    void LoadItemLists(QStringList *inputGroups = nullptr, QStringList *outputGroups = nullptr);
    // The text of an item value for a direction; tableNo 0 = none (then a per-judge-table
    // item's table is the value's high byte). False when no item matches.
    bool GetItemText(int direction, int32_t value, int tableNo, QString *text) const;
    // The item value of a list line (code << 8 | item number) and its text, or -1 for an item
    // number outside 0..255.
    int ParseAnybusItem(int itemNumber, const QString &line, QString *text) const;

    const QString &ListPath(int direction) const { return listPaths_[direction == 1 ? 1 : 0]; }
    const std::vector<TAnybusItem> &Items(int direction) const { return items_[direction == 1 ? 1 : 0]; }
    const std::vector<TAnybusItemGroup> &Groups(int direction) const { return groups_[direction == 1 ? 1 : 0]; }

    // The item tables: one item value per slot, 254 when empty. Out-of-range places read 254
    // and are not written.
    int32_t Slot(int direction, int bank, int slot) const;
    void SetSlot(int direction, int bank, int slot, int32_t value);
    void ClearSlots();

    // The unit's word image: input banks 0..7 then output banks 0..7, 16 words each. To the
    // image goes each slot's low 16 bits; from it each word as 0..65535.
    void ToImage(STANYBUSSTATICITEM &image) const;
    void FromImage(const STANYBUSSTATICITEM &image);
    // The tables a backup image holds (R000400 and R000530, 128 words each).
    void FromBackupImage(const STBACKUPIMAGE &image);

    // Item files: read gives the defaults for a missing file or key and 254 for a field that is
    // not a number 0..65535; write replaces the file whole. False when the file cannot be read
    // (it is there but unreadable) or written.
    bool ReadItemFile(const QString &path, TAnybusItemFileHead *head);
    bool WriteItemFile(const QString &path, const TAnybusItemFileHead &head) const;

private:
    QString EffectiveLoadUnit() const;
    void LoadList(int direction, const QString &loadUnit, QStringList *groups);

    QString loadUnit_;
    QString listPaths_[kAnybusDirections];
    std::vector<TAnybusItem> items_[kAnybusDirections];
    std::vector<TAnybusItemGroup> groups_[kAnybusDirections];
    QHash<int32_t, int> firstOfValue_[kAnybusDirections];   // item value -> its first item
    int32_t tables_[kAnybusDirections][kAnybusBanks][kAnybusSlots];
};
