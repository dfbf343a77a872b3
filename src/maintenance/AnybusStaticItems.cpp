/*
 * Keeps the table of item values that fill a unit's fieldbus data words, and the item names those
 * values stand for. LoadItemLists parses the two list files into items, groups and a lookup by
 * item value, and GetItemText uses that lookup to name a slot. The slot tables are independent of
 * the lists: they are filled from a unit image, a backup image, an item file or single SetSlot
 * calls, and go out through ToImage or WriteItemFile. Names are fixed at load time, so lists must
 * be loaded before GetItemText can find anything, and loaded again after the load unit changes.
 */
#include "AnybusStaticItems.h"

#include "AtomicFile.h"
#include "BackupImage.h"
#include "CommaText.h"
#include "IniFile.h"
#include "ProgramFolder.h"
#include "SystemData.h"
#include "UnitSettingRecords.h"

#include <algorithm>

namespace {
const char *const kListNames[kAnybusDirections] = {"AnybusMonitorList_Inp", "AnybusMonitorList_Out"};
const char *const kFileSections[kAnybusDirections] = {"Input", "Output"};
constexpr int kFieldbusKindCount = 6;       // None .. PROFINET I/O
constexpr int kStaticModes = 2;         // Static normal, Static quadruple

// Item 10 with the line "1,Load %s,load" gives the value 010A hexadecimal (266) and, with the load
// unit kN, the text "Load kN". A code that is not a number counts as 0. Since a valid value is
// never negative, callers can take -1 as a refusal.
int ParseItem(int itemNumber, const QString &line, const QString &loadUnit, QString *text)
{
    if (itemNumber < 0 || itemNumber > 255)
        return -1;
    const QStringList fields = CommaTextSplit(line.left(kAnybusLineMax));
    int code = 0;
    if (!IniParseInt(fields.value(0).trimmed(), &code))
        code = 0;
    const QString format = fields.value(1).left(kAnybusFormatMax);
    const QString unit = fields.value(2);
    QString unitText;
    if (unit.compare(QLatin1String("load"), Qt::CaseInsensitive) == 0)
        unitText = loadUnit;
    else if (unit.compare(QLatin1String("loadrate"), Qt::CaseInsensitive) == 0)
        unitText = loadUnit + QStringLiteral("/mm");
    else
        unitText = unit;
    // Without a unit field the format is not filled at all, so a "%s" in it stays visible.
    if (text)
        *text = unit.isEmpty() ? format.left(kAnybusTextMax) : FillAnybusFormat(format, unitText.left(kAnybusUnitMax));
    return (code & 0xFF) << 8 | itemNumber;
}

bool InTable(int direction, int bank, int slot)
{
    return direction >= 0 && direction < kAnybusDirections && bank >= 0 && bank < kAnybusBanks && slot >= 0 &&
           slot < kAnybusSlots;
}
} // namespace

int AnybusDataWords(int fieldbusKind, int staticMode)
{
    const bool wide = fieldbusKind == FIELDBUS_PROFIBUS_DP || fieldbusKind == FIELDBUS_PROFINET_IO;
    const bool quadruple = staticMode != 0;
    if (wide)
        return quadruple ? 14 : 3;
    return quadruple ? 8 : 2;
}

// Each row carries its own bank and slot, so an edit in the window can be traced to its table
// place without knowing the mode. PROFIBUS DP gives 8 x 3 = 24 rows in Static normal and 14 rows
// in Static quadruple.
std::vector<TAnybusBankRow> AnybusBankRows(int fieldbusKind, int staticMode, int chosenBank)
{
    const int n = AnybusDataWords(fieldbusKind, staticMode);
    std::vector<TAnybusBankRow> rows;
    if (AnybusBankChosen(staticMode)) {
        const int bank = chosenBank >= 0 && chosenBank < kAnybusBanks ? chosenBank : 0;
        for (int d = 0; d < n; ++d)
            rows.push_back({bank, d});
    } else {
        for (int b = 0; b < kAnybusBanks; ++b)
            for (int d = 0; d < n; ++d)
                rows.push_back({b, d});
    }
    return rows;
}

// Item 150 with judge table 3 becomes 0396 hexadecimal (918). A cell that is not a number returns
// before the table is added, because an empty slot is recognised only by the whole value 254.
int32_t AnybusAddValue(const QString &itemCell, bool judgeTableShown, int judgeTable)
{
    int value = 0;
    if (!IniParseInt(itemCell.trimmed(), &value))
        return kAnybusEmptySlot;
    if (judgeTableShown)
        value |= (judgeTable & 0xFF) << 8;
    return value;
}

QString AnybusCodeText(int32_t value)
{
    return value == kAnybusEmptySlot ? QString() : QString::asprintf("%04X", unsigned(value));
}

// The search runs once, before the replacement, so a "%s" inside the unit text is not filled in
// turn. The cut comes last because the unit can lengthen the text.
QString FillAnybusFormat(const QString &format, const QString &unitText)
{
    QString text = format;
    const int at = text.indexOf(QLatin1String("%s"));
    if (at >= 0)
        text.replace(at, 2, unitText);
    return text.left(kAnybusTextMax);
}

TAnybusStaticItems::TAnybusStaticItems(const QString &folder)
{
    const QString base = folder.isEmpty() ? ProgramFolder::Path() : folder;
    for (int d = 0; d < kAnybusDirections; ++d)
        listPaths_[d] = QStringLiteral("%1/%2.%3").arg(base, QLatin1String(kListNames[d]), QLatin1String("din"));
    // The tables have no initial value of their own; without this they would hold random numbers
    // until the first read.
    ClearSlots();
}

// A unit set by SetLoadUnit wins over the settings. SystemData may be null, and then kN is used.
QString TAnybusStaticItems::EffectiveLoadUnit() const
{
    if (!loadUnit_.isEmpty())
        return loadUnit_;
    return SystemData ? SystemData->LoadUnit(1) : QStringLiteral("kN");
}

void TAnybusStaticItems::LoadItemLists(QStringList *inputGroups, QStringList *outputGroups)
{
    const QString loadUnit = EffectiveLoadUnit();
    LoadList(0, loadUnit, inputGroups);
    LoadList(1, loadUnit, outputGroups);
}

// Everything of the direction is cleared before the file is read, so a missing or unreadable file
// leaves empty lists and not the old ones.
void TAnybusStaticItems::LoadList(int direction, const QString &loadUnit, QStringList *groups)
{
    auto &items = items_[direction];
    auto &groupList = groups_[direction];
    auto &first = firstOfValue_[direction];
    items.clear();
    groupList.clear();
    first.clear();
    QByteArray bytes;
    IniDocument doc;
    if (ReadFileBytes(listPaths_[direction], &bytes, kTextFileLimit))
        doc.Parse(bytes);
    QStringList names;
    for (const QString &section : doc.Sections()) {
        TAnybusItemGroup group;
        group.Name = section;
        const auto values = doc.SectionValues(section);
        for (int k = 0; k < values.size(); ++k) {
            int itemNumber = 0;
            if (!IniParseInt(values[k].first.trimmed(), &itemNumber))
                itemNumber = 0;
            // Taken before the item is checked, so a first key outside 0..255 still becomes
            // FirstKey although it gives no item.
            if (k == 0)
                group.FirstKey = itemNumber;
            TAnybusItem item;
            item.Value = ParseItem(itemNumber, values[k].second, loadUnit, &item.Text);
            if (item.Value < 0)
                continue;
            // The index is the place the item is about to take in the list, so this must come
            // before the push. When two lines give the same value both stay in the list, but
            // lookups find the first.
            if (!first.contains(item.Value))
                first.insert(item.Value, int(items.size()));
            items.push_back(item);
            group.Items.push_back(std::move(item));
        }
        names << section;
        groupList.push_back(std::move(group));
    }
    if (groups)
        *groups = names;
}

int TAnybusStaticItems::ParseAnybusItem(int itemNumber, const QString &line, QString *text) const
{
    return ParseItem(itemNumber, line, EffectiveLoadUnit(), text);
}

// The text is written only on success, so a caller keeps its old text when no item matches.
bool TAnybusStaticItems::GetItemText(int direction, int32_t value, int tableNo, QString *text) const
{
    if (direction < 0 || direction >= kAnybusDirections)
        return false;
    const int key = value & 0xFF;
    const auto &first = firstOfValue_[direction];
    const auto &items = items_[direction];
    QString found;
    // The high byte has two meanings. For ordinary items, and for judge items with a table number
    // given, it is the code and the whole value is looked up. For a judge item with table number 0
    // it is the table: 0396 hexadecimal is looked up as item 150 and shown as "[03] " and its
    // name.
    if (!IsAnybusJudgeItem(key) || tableNo != 0) {
        const auto at = first.constFind(value);
        if (at == first.cend())
            return false;
        found = items[size_t(*at)].Text;
        if (IsAnybusJudgeItem(key))
            found = QStringLiteral("[%1] %2").arg(tableNo, 2, 10, QLatin1Char('0')).arg(found);
    } else {
        // A placed per-judge-table item: the table is in the high byte, the name under code 0.
        const auto at = first.constFind(key);
        if (at == first.cend())
            return false;
        found = QStringLiteral("[%1] %2").arg((value >> 8) & 0xFF, 2, 10, QLatin1Char('0')).arg(items[size_t(*at)].Text);
    }
    if (text)
        *text = found;
    return true;
}

int32_t TAnybusStaticItems::Slot(int direction, int bank, int slot) const
{
    return InTable(direction, bank, slot) ? tables_[direction][bank][slot] : kAnybusEmptySlot;
}

void TAnybusStaticItems::SetSlot(int direction, int bank, int slot, int32_t value)
{
    if (InTable(direction, bank, slot))
        tables_[direction][bank][slot] = value;
}

void TAnybusStaticItems::ClearSlots()
{
    // Fills the three-dimensional table as one run of 2 x 128 values.
    std::fill(&tables_[0][0][0], &tables_[0][0][0] + kAnybusDirections * kAnybusDirectionWords, kAnybusEmptySlot);
}

// The table's memory order, direction then bank then slot, is the unit's word order, so one flat
// index serves both. Output bank 2, slot 3 is word 128 + 32 + 3 = 163. Changing the order of the
// array's dimensions would scramble what a unit receives.
void TAnybusStaticItems::ToImage(STANYBUSSTATICITEM &image) const
{
    static_assert(sizeof image.Words / sizeof image.Words[0] == kAnybusDirections * kAnybusDirectionWords,
                  "the unit image holds both directions' banks");
    const int32_t *cells = &tables_[0][0][0];
    for (int i = 0; i < kAnybusDirections * kAnybusDirectionWords; ++i)
        image.Words[i] = static_cast<int16_t>(static_cast<uint16_t>(cells[i] & 0xFFFF));
}

void TAnybusStaticItems::FromImage(const STANYBUSSTATICITEM &image)
{
    int32_t *cells = &tables_[0][0][0];
    // Going through the unsigned type keeps a high byte of 80 hexadecimal or more from turning the
    // value negative: the stored word -1 reads as 65535.
    for (int i = 0; i < kAnybusDirections * kAnybusDirectionWords; ++i)
        cells[i] = static_cast<uint16_t>(image.Words[i]);
}

void TAnybusStaticItems::FromBackupImage(const STBACKUPIMAGE &image)
{
    static_assert(kAnybusBackupOutputWord + kAnybusDirectionWords <= STBACKUPIMAGE::kWords);
    const int base[kAnybusDirections] = {kAnybusBackupInputWord, kAnybusBackupOutputWord};
    // The two directions do not adjoin here, so each has its own base: output bank 2, slot 3 is
    // image word 530 + 32 + 3 = 565.
    for (int d = 0; d < kAnybusDirections; ++d)
        for (int b = 0; b < kAnybusBanks; ++b)
            for (int s = 0; s < kAnybusSlots; ++s)
                tables_[d][b][s] = image.Words[base[d] + b * kAnybusSlots + s];
}

// The readability check comes before the first table write, so a false return leaves the tables
// and the head untouched. After it, every slot is overwritten.
bool TAnybusStaticItems::ReadItemFile(const QString &path, TAnybusItemFileHead *head)
{
    TMemIniFile ini(path);
    if (!ini.Readable())
        return false;   // the window keeps what it shows
    TAnybusItemFileHead h;
    // -1 is a list without a choice; anything else outside the lists reads as the default.
    h.DeviceType = ini.ReadInteger(QStringLiteral("Device"), QStringLiteral("Type"), 0);
    if (h.DeviceType < -1 || h.DeviceType >= kFieldbusKindCount)
        h.DeviceType = 0;
    h.Extension = ini.ReadInteger(QStringLiteral("Device"), QStringLiteral("Extension"), 0);
    if (h.Extension < -1 || h.Extension >= kStaticModes)
        h.Extension = 0;
    for (int d = 0; d < kAnybusDirections; ++d)
        for (int b = 0; b < kAnybusBanks; ++b) {
            const QStringList fields =
                CommaTextSplit(ini.ReadString(QLatin1String(kFileSections[d]), QString::number(b), QString()));
            // The loop runs over the slots and not over the fields: a short line leaves its
            // remaining slots empty, and fields past the sixteenth are dropped.
            for (int s = 0; s < kAnybusSlots; ++s) {
                int value = 0;
                const bool ok = IniParseInt(fields.value(s).trimmed(), &value) && value >= 0 && value <= 0xFFFF;
                tables_[d][b][s] = ok ? value : kAnybusEmptySlot;
            }
        }
    if (head)
        *head = h;
    return true;
}

// Uses the same section names, bank keys and field order as ReadItemFile, so the two must change
// together. Empty slots are written as the number 254.
bool TAnybusStaticItems::WriteItemFile(const QString &path, const TAnybusItemFileHead &head) const
{
    QString text;
    text += QStringLiteral("[Device]\r\nType=%1\r\nExtension=%2\r\n").arg(head.DeviceType).arg(head.Extension);
    for (int d = 0; d < kAnybusDirections; ++d) {
        text += QStringLiteral("[%1]\r\n").arg(QLatin1String(kFileSections[d]));
        for (int b = 0; b < kAnybusBanks; ++b) {
            text += QStringLiteral("%1=").arg(b);
            for (int s = 0; s < kAnybusSlots; ++s) {
                if (s)
                    text += QLatin1Char(',');
                text += QString::number(tables_[d][b][s]);
            }
            text += QStringLiteral("\r\n");
        }
    }
    return WriteFileAtomically(path, text.toUtf8());
}
