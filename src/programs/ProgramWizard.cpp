/*
 * Turns the choices and values entered on the wizard's pages into a press program and its table
 * entries. Pages are plain numbers, and controls live in a map keyed by name, where a name is
 * mostly the page's prefix plus a suffix; the page lists, the checks and the template placeholders
 * meet only through these names. WizardDefaultControls builds the map, WizardNextPage and
 * WizardBackPage steer between pages, and WizardValueCheck tests the entries. GenerateWizardRows
 * then loads a template and replaces its '@' cells, while FillJudgeTable and FillProgramTable
 * derive table values from the same map. The functions keep no changing state between calls.
 */
#include "ProgramWizard.h"

#include "DisplayFormat.h"
#include "ProgramFiles.h"

#include <cmath>
#include <cstring>

namespace {

struct TPageInfo {
    const char *hint;
    const char *prefix;
    const char *templateName;
};
// The index is the page number, so rows must stay in page order. A changed prefix renames the
// page's controls and has to be matched by the '@' names in the templates.
const TPageInfo kPages[kWizardPages] = {
    {"Auto : Initialization", "", ""},
    {"Auto: Course select", "", ""},
    {"Auto : Simple menu", "", ""},
    {"Auto : General menu", "", ""},
    {"Auto : Proofreading menu", "", ""},
    {"Auto : Simple - Load target", "SimpleLoad_", "Simple_LoadTarget"},
    {"Automatic : Simple - Stroke target", "SimpleStrk_", "Simple_StrokeTarget"},
    {"Auto : General - Load target", "GeneralLoad_", "General_LoadTarget"},
    {"Auto : General - Load target (A)", "GeneralLoadA_", "General_LoadTargetSync"},
    {"Auto : General - Stroke target", "GeneralStrk_", "General_StrokeTarget"},
    {"Auto : General - Stroke target (A)", "GeneralStrkA_", "General_StrokeTargetSync"},
    {"Auto : General - Positional keeping after press", "GeneralPosi_", "General_StrokeKeep"},
    {"Auto : General - Positional keeping after press (A)", "GeneralPosiA_", "General_StrokeKeepSync"},
    {"Auto : General - Constant load keep", "GeneralCons_", "General_LoadKeep"},
    {"Auto : Proofreading Load target", "ProofreadingLoad_", "Proofreading_LoadTarget"},
    {"Auto : Proofreading Stroke target", "ProofreadingStrk_", "Proofreading_StrokeTarget"},
    {"Auto : Proofreading - backlash", "ProofreadingBacklash_", "Proofreading_Backlash"},
};

bool ValidPage(int page) { return page >= 0 && page < kWizardPages; }
bool GeneralValuePage(int page) { return page >= WizardPage::GeneralLoad && page <= WizardPage::GeneralConstancy; }

// This is item 0 of both table lists, so an index of 0 there means that no table entry is chosen.
const QString kNoEntry = QStringLiteral("----");

using E = std::vector<std::pair<const char *, int>>;
// The number beside each name comes out as the edit's tag in WizardPageEdits: speeds carry 0,
// positions and strokes 1, loads 2 and times 3. The tag decides the default text, the zero check
// for speeds and the key range.
const E kPage7 = {{"ApproachSpeed", 0},   {"ForeignBodyLoad", 2}, {"InitialPosition", 1}, {"InitialLoadSpeed", 0},
                  {"ContactPosition", 1}, {"SpeedChangeLoad", 2}, {"FinalPressSpeed", 0}, {"StrokeLimit", 1},
                  {"TargetLoad", 2},      {"DwellTime", 3},       {"ConfContactPosition", 1}, {"LoadLower", 2},
                  {"LoadUpper", 2}};
const E kPage9 = {{"ApproachSpeed", 0},   {"ForeignBodyLoad", 2},  {"InitialPosition", 1}, {"ContactPosition", 1},
                  {"ConfContactPosition", 1}, {"LoadLower", 2},    {"LoadUpper", 2},       {"InitialLoadSpeed", 0},
                  {"LoadLimit", 2},       {"FinalPressSpeed", 0},  {"TargetStrk", 1},      {"DwellTime", 3},
                  {"SpeedChangePosition", 1}};

// Names are given without the page prefix. The variants of pages 7 and 9 extend a copy, so the
// shared lists stay as they are; a page without values gives an empty list.
E PageValues(int page)
{
    E e;
    switch (page) {
    case 5: return {{"InitialPos", 1}, {"ContactPos", 1}, {"TargetLoad", 2}, {"DwellTime", 3}, {"StrkLimit", 1}};
    case 6: return {{"InitialPos", 1}, {"ContactPos", 1}, {"TargetPos", 1}, {"DwellTime", 3}, {"LoadLimit", 2}};
    case 7: return kPage7;
    case 8: e = kPage7; e.push_back({"SyncContactPosition", 1}); return e;
    case 9: return kPage9;
    case 10: e = kPage9; e.push_back({"SyncContactPosition", 1}); return e;
    case 11: e = kPage9; e.push_back({"KeepTargetLoad", 2}); return e;
    case 12: e = kPage9; e.push_back({"KeepTargetLoad", 2}); e.push_back({"SyncContactPosition", 1}); return e;
    case 13:
        return {{"ApproachSpeed", 0},   {"ForeignBodyLoad", 2}, {"InitialPosition", 1}, {"ContactPosition", 1},
                {"ConfContactPosition", 1}, {"LoadLower", 2},   {"InitialLoadSpeed", 0}, {"SpeedChangeLoad", 2},
                {"FinalPressSpeed", 0}, {"TargetLoadUpper", 2}, {"TargetLoadLower", 2}};
    case 14: return {{"ContactPos", 1}, {"TargetLoad", 2}, {"DwellTime", 3}};
    case 15: return {{"ContactPos", 1}, {"LoadLimit", 2}, {"DwellTime", 3}};
    case 16: return {{"DwellTime", 3}};
    default: return e;
    }
}

// The edit a table box carries, by page and group (boxes 1..3).
const char *BoxHint(int page, int group, int box)
{
    // The first index is the group, 0 for positions and 1 for loads, and the second is box - 1.
    // Page 9, group 1, box 2 therefore gives "LoadLower". Page 13 has two boxes, hence its null
    // third column.
    static const char *const load7[2][3] = {{"InitialPosition", "ContactPosition", "StrokeLimit"},
                                            {"TargetLoad", "LoadLower", "LoadUpper"}};
    static const char *const strk9[2][3] = {{"InitialPosition", "ContactPosition", "TargetStrk"},
                                            {"LoadLimit", "LoadLower", "LoadUpper"}};
    static const char *const cons13[2][3] = {{"InitialPosition", "ContactPosition", nullptr},
                                             {"TargetLoadLower", "LoadLower", nullptr}};
    if (box < 1 || box > 3 || group < 0 || group > 1)
        return nullptr;
    if (page == 7 || page == 8)
        return load7[group][box - 1];
    if (page >= 9 && page <= 12)
        return strk9[group][box - 1];
    if (page == 13)
        return cons13[group][box - 1];
    return nullptr;
}

// Counts the digits behind the point so that a computed value can be shown like the typed one:
// "12.50" gives 2. No point, nothing behind it or more than three characters gives 0. If the
// user's separator is absent, '.' is tried.
int DecimalsOf(const QString &text, QChar decimal)
{
    const QString t = text.trimmed();
    int at = int(t.lastIndexOf(decimal));
    if (at < 0 && decimal != QLatin1Char('.'))
        at = int(t.lastIndexOf(QLatin1Char('.')));
    if (at < 0)
        return 0;
    const int after = int(t.size()) - at - 1;
    return after >= 1 && after <= 3 ? after : 0;
}

// The value is written only on success, so a caller's starting value survives a failure. With ','
// as separator both "1,5" and "1.5" are accepted.
bool ParseNumber(const QString &text, QChar decimal, double *value)
{
    QString t = text.trimmed();
    if (decimal != QLatin1Char('.'))
        t.replace(decimal, QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

// A name that is not in the map reads as an empty text, which Value in turn reads as 0.
QString Text(const TWizardControls &c, const QString &name)
{
    const auto it = c.constFind(name);
    return it == c.constEnd() ? QString() : it->text;
}

double Value(const TWizardControls &c, const QString &name, QChar decimal)
{
    return WizardNumber(Text(c, name), decimal);
}

// The field is zeroed first and at most size - 1 bytes are copied, so the text is cut if too long
// and always ends in a zero byte. A size of 0 is not allowed, as size - 1 would wrap round.
void CopyText(char *to, size_t size, const QByteArray &text)
{
    std::memset(to, 0, size);
    std::memcpy(to, text.constData(), std::min(size - 1, size_t(text.size())));
}

} // namespace

QString WizardPageHint(int page)
{
    return ValidPage(page) ? QLatin1String(kPages[page].hint) : QString();
}

QString WizardPagePrefix(int page)
{
    return ValidPage(page) ? QLatin1String(kPages[page].prefix) : QString();
}

// Gives -1 for a name that starts with no page's prefix, such as "Initial_MaxLoad". The exact-name
// test after the loop has to override the prefix match, which would put those two controls on page
// 12.
int WizardPageOfControl(const QString &name)
{
    // Longest prefix first: "GeneralLoadA_" is not "GeneralLoad_".
    int best = -1, length = 0;
    for (int p = WizardPage::SimpleLoad; p < kWizardPages; ++p) {
        const QString prefix = WizardPagePrefix(p);
        if (name.startsWith(prefix) && prefix.size() > length) {
            best = p;
            length = int(prefix.size());
        }
    }
    // The two odd names of page 13 carry page 12's prefix.
    if (name == QLatin1String("GeneralPosiA_TimeOfKeep") || name == QLatin1String("GeneralPosiA_CancelInput"))
        return WizardPage::GeneralConstancy;
    return best;
}

// On page 7 "PosTbl3" gives "General_LoadTarget_table", while "----" or an empty text gives
// "General_LoadTarget". Just the first position box decides; the load boxes are not asked.
QString TemplateName(int page, const QString &positionTable1)
{
    if (!ValidPage(page))
        return QString();
    QString name = QLatin1String(kPages[page].templateName);
    if (GeneralValuePage(page) && positionTable1 != kNoEntry && !positionTable1.isEmpty())
        name += QStringLiteral("_table");
    return name;
}

// A page with no way back, such as 0, returns itself, so the caller stays where it is.
int WizardBackPage(int page)
{
    if (page == 1)
        return 0;
    if (page >= 2 && page <= 4)
        return 1;
    if (page == 5 || page == 6)
        return 2;
    if (GeneralValuePage(page))
        return 3;
    if (page >= 14 && page <= 16)
        return 4;
    return page;
}

// Returns -1 where no page follows, as on the value pages. Choices are clamped, so a list with
// nothing selected (-1) acts like its first item: course -1 leads to page 2, course 2 to page 4.
int WizardNextPage(int page, const TWizardChoices &c)
{
    switch (page) {
    case 0: return 1;
    case 1: return 2 + std::clamp(c.course, 0, 2);
    case 2: return c.simpleMenu == 1 ? 6 : 5;
    case 3:
        switch (c.generalMenu) {
        // The approach choice moves from an odd page to the even one after it, which has the same
        // values plus the sync contact position.
        case 1: return c.approach ? 10 : 9;
        case 2: return c.approach ? 12 : 11;
        case 3: return 13;      // the check box is disabled there, whatever it shows
        default: return c.approach ? 8 : 7;
        }
    case 4: return 14 + std::clamp(c.proofreadingMenu, 0, 2);
    default: return -1;
    }
}

// Page 16 and the menu pages keep the default size and get no judge table, in line with
// FillJudgeTable, which has no case for them.
TWizardPageLayout WizardPageLayout(int page)
{
    TWizardPageLayout l;
    l.back = page != 0;
    if (page == 5 || page == 6 || page == 14 || page == 15) {
        l.width = 418;
        l.judgeTable = true;
    } else if (GeneralValuePage(page)) {
        l.width = 783;
        l.height = 578 - 14;
        l.judgeTable = l.programTable = true;
    }
    return l;
}

std::vector<TWizardEdit> WizardPageEdits(int page)
{
    std::vector<TWizardEdit> edits;
    const QString prefix = WizardPagePrefix(page);
    for (const auto &[name, tag] : PageValues(page))
        edits.push_back({prefix + QLatin1String(name), tag});
    // This name is complete already and must not get the page's own prefix; WizardPageOfControl
    // maps it back to page 13.
    if (page == WizardPage::GeneralConstancy)
        edits.push_back({QStringLiteral("GeneralPosiA_TimeOfKeep"), WizardTag::Time});
    return edits;
}

QStringList WizardPageCheckBoxes(int page)
{
    const QString p = WizardPagePrefix(page);
    if (page >= 7 && page <= 12)
        return {p + QStringLiteral("WorkConf"), p + QStringLiteral("LoadUpperCheck")};
    // This check box is "GeneralCons_CancelInput"; the list of inputs that belongs to it is the
    // separate control "GeneralPosiA_CancelInput" from WizardPageIoLists.
    if (page == 13)
        return {p + QStringLiteral("WorkConf"), p + QStringLiteral("CancelInput")};
    return {};
}

// Page 12 passes both of the first two tests and so gets four lists, the stroke pair before the
// sync pair.
QStringList WizardPageIoLists(int page)
{
    const QString p = WizardPagePrefix(page);
    QStringList lists;
    if (page == 11 || page == 12)
        lists << p + QStringLiteral("StrkOutput") << p + QStringLiteral("StrkInput");
    if (page == 8 || page == 10 || page == 12)
        lists << p + QStringLiteral("SyncOutput") << p + QStringLiteral("SyncInput");
    if (page == 13)
        lists << QStringLiteral("GeneralPosiA_CancelInput");
    return lists;
}

QStringList WizardIoItems(const QString &listName)
{
    QStringList items;
    const bool output = listName.endsWith(QLatin1String("Output"));
    // Outputs run from 0 to 6 and inputs from 0 to 4. The numbers must stay single digits, because
    // IoPlaceholderValue takes just the last character of the item.
    for (int i = 0; i <= (output ? 6 : 4); ++i)
        items << (output ? QStringLiteral("U_OUT%1") : QStringLiteral("U_IN%1")).arg(i);
    return items;
}

int WizardTableBoxCount(int page)
{
    if (page >= 7 && page <= 12)
        return 3;
    return page == 13 ? 2 : 0;
}

// Boxes count from 1 and groups from 0: page 9, group 1, box 2 is "GeneralStrk_LoadTable2".
// Arguments out of range give an empty name.
QString WizardTableBoxName(int page, int group, int box)
{
    if (box < 1 || box > WizardTableBoxCount(page) || group < 0 || group > 1)
        return QString();
    return WizardPagePrefix(page) + (group == 0 ? QStringLiteral("PositionTable%1") : QStringLiteral("LoadTable%1")).arg(box);
}

QString WizardTableBoxHint(int page, int group, int box)
{
    const char *hint = BoxHint(page, group, box);
    return hint ? WizardPagePrefix(page) + QLatin1String(hint) : QString();
}

// As "----" takes index 0, the index of an item equals its table number. FillProgramTable and
// SetTableGroup rely on this, so nothing may be inserted in between.
QStringList WizardTableItems(int group)
{
    QStringList items {kNoEntry};
    const int count = group == 0 ? 25 : 23;
    for (int n = 1; n <= count; ++n)
        items << (group == 0 ? QStringLiteral("PosTbl%1") : QStringLiteral("LoadTbl%1")).arg(n);
    return items;
}

// Works in both directions and keeps page prefix and box number: "GeneralStrk_PositionTable2" and
// "GeneralStrk_LoadTable2" name each other. A name with neither word comes back unchanged.
QString PartnerTableBox(const QString &boxName)
{
    QString s = boxName;
    if (s.contains(QLatin1String("PositionTable")))
        return s.replace(QLatin1String("PositionTable"), QLatin1String("LoadTable"));
    return s.replace(QLatin1String("LoadTable"), QLatin1String("PositionTable"));
}

namespace {
// Boxes take consecutive items from k on, and -1 marks a box that is past the end of the list or
// not on the page. With 23 load tables, k = 23 gives 23, -1, -1; k = 0 sets each existing box to
// "----".
void SetGroup(TWizardTableBoxes &boxes, int page, int group, int k)
{
    const int count = WizardTableBoxCount(page);
    const int last = int(WizardTableItems(group).size()) - 1;
    for (int b = 0; b < 3; ++b) {
        int item = k == 0 ? 0 : k + b;
        if (item > last)
            item = -1;
        boxes.item[size_t(group)][size_t(b)] = b < count ? item : -1;
    }
}
}

// Keeps the two groups in step: clearing one clears the other, and choosing an item while the
// other is empty starts the other at item 1. A partner that already has an item keeps it. The
// result tells whether tables are in use, and is false on pages without boxes.
bool SetTableGroup(TWizardTableBoxes &boxes, int page, int group, int k)
{
    if (WizardTableBoxCount(page) == 0 || group < 0 || group > 1)
        return false;
    SetGroup(boxes, page, group, std::max(0, k));
    const int partner = 1 - group;
    const int partnerItem = boxes.item[size_t(partner)][0];
    if (k <= 0 && partnerItem > 0)
        SetGroup(boxes, page, partner, 0);
    else if (k > 0 && partnerItem <= 0)
        SetGroup(boxes, page, partner, 1);
    return k > 0;
}

TWizardControls WizardDefaultControls()
{
    TWizardControls c;
    for (int page = WizardPage::SimpleLoad; page < kWizardPages; ++page) {
        // The two decimals of "0.00" matter beyond display, since PlaceholderValue formats its
        // results with as many decimals as the edit's text has.
        for (const TWizardEdit &e : WizardPageEdits(page))
            c.insert(e.name, {TWizardControl::Edit, e.tag == WizardTag::Time ? QStringLiteral("0") : QStringLiteral("0.00"), false});
        for (const QString &name : WizardPageCheckBoxes(page))
            c.insert(name, {TWizardControl::CheckBox, QString(), false});
        for (const QString &name : WizardPageIoLists(page))
            c.insert(name, {TWizardControl::IoList, WizardIoItems(name).first(), false});
        for (int group = 0; group < 2; ++group)
            for (int box = 1; box <= WizardTableBoxCount(page); ++box)
                c.insert(WizardTableBoxName(page, group, box), {TWizardControl::List, kNoEntry, false});
    }
    // Page 0's maxima: templates press toward the tool's maximum stroke where a page has no limit.
    for (const char *name : {"Initial_MaxLoad", "Initial_MaxStroke", "Initial_MaxSpeed"})
        c.insert(QLatin1String(name), {TWizardControl::Edit, QStringLiteral("0.00"), false});
    // WizardListOperand passes "01" through as it is but turns "JT1" into "judge1".
    c.insert(QStringLiteral("Initial_ProgramNo"), {TWizardControl::List, QStringLiteral("01"), false});
    c.insert(QStringLiteral("Initial_JudgeTable"), {TWizardControl::List, QStringLiteral("JT1"), false});
    return c;
}

// An unreadable text counts as 0, so the zero tests in WizardValueCheck catch it as well.
double WizardNumber(const QString &text, QChar decimal)
{
    double v = 0.0;
    return ParseNumber(text, decimal, &v) ? v : 0.0;
}

// An entry in the first box of either group is enough. An empty text, as from a control that is
// not in the map, counts as no entry.
bool WizardAsksProgramTable(int page, const TWizardControls &controls)
{
    if (!GeneralValuePage(page))
        return false;
    const QString pos = Text(controls, WizardTableBoxName(page, 0, 1));
    const QString load = Text(controls, WizardTableBoxName(page, 1, 1));
    return (!pos.isEmpty() && pos != kNoEntry) || (!load.isEmpty() && load != kNoEntry);
}

// Returns the number of the first check that fails, or 0 if all pass, so the order decides what is
// reported. With the defaults on page 7, the stroke limit 0 is not below the contact position 0,
// but the zero target load then gives 162.
int WizardValueCheck(int page, const TWizardControls &controls, QChar decimal)
{
    const QString p = WizardPagePrefix(page);
    if (page == 7 || page == 8) {
        if (Value(controls, p + QStringLiteral("StrokeLimit"), decimal)
            < Value(controls, p + QStringLiteral("ContactPosition"), decimal))
            return 161;
        if (Value(controls, p + QStringLiteral("TargetLoad"), decimal) == 0.0)
            return 162;
    }
    if (page >= 9 && page <= 12 && Value(controls, p + QStringLiteral("LoadLimit"), decimal) == 0.0)
        return 163;
    // Speeds are found by their tag, so a speed added to PageValues is checked without any change
    // here.
    for (const TWizardEdit &e : WizardPageEdits(page))
        if (e.tag == WizardTag::Speed && Value(controls, e.name, decimal) == 0.0)
            return 141;
    return 0;
}

// "GeneralLoad_TargetLoad*1.5" gives "GeneralLoad_TargetLoad". The operators are tried in the
// listed order and not by position, so a placeholder should hold just one, and control names must
// not contain any of them.
QString PlaceholderName(const QString &p)
{
    for (const QChar op : {QLatin1Char('-'), QLatin1Char('+'), QLatin1Char('*'), QLatin1Char('/')}) {
        const int at = int(p.indexOf(op));
        if (at >= 0)
            return p.left(at);
    }
    return p;
}

// Applies the placeholder's sum to the edit's value: "*1.5" on "10.00" gives "15.00", with the
// decimals taken from the edit. A null string reports a sum that cannot be done, such as a
// division by 0.
QString PlaceholderValue(const QString &p, const QString &editText, QChar decimal)
{
    const QString name = PlaceholderName(p);
    if (name.size() == p.size())
        return editText;
    const QChar op = p.at(name.size());
    double w = 0.0;
    // The constant comes from the template, so it is read with '.' whatever separator the user
    // has.
    if (!ParseNumber(p.mid(name.size() + 1).trimmed(), QLatin1Char('.'), &w))
        return QString();
    const double v = WizardNumber(editText, decimal);
    double r = 0.0;
    switch (op.unicode()) {
    case '-': r = v - w; break;
    case '+': r = v + w; break;
    case '*': r = v * w; break;
    // PlaceholderName splits at four operators only, so what is left here is '/'.
    default:
        if (w == 0.0)
            return QString();
        r = v / w;
        break;
    }
    if (!std::isfinite(r))
        return QString();
    // Program cells always take '.' as their point, whatever the user's separator.
    return QString::asprintf("%1.*f", DecimalsOf(editText, decimal), r);
}

// Takes the last character as the number: "U_OUT3" becomes "#3".
QString IoPlaceholderValue(const QString &listText)
{
    return listText.isEmpty() ? QStringLiteral("#") : QStringLiteral("#") + listText.right(1);
}

// "PosTbl3" becomes "ptbl_pos3". An item whose rest is not a number above 0, and one with no known
// prefix such as "----", goes into the cell as it stands.
QString WizardListOperand(const QString &item)
{
    static const std::pair<const char *, const char *> kNames[] = {
        {"PosTbl", "ptbl_pos"}, {"LoadTbl", "ptbl_load"}, {"JT", "judge"}};
    for (const auto &[shown, operand] : kNames) {
        const QLatin1String prefix(shown);
        bool ok = false;
        const int n = item.startsWith(prefix) ? item.mid(prefix.size()).toInt(&ok) : 0;
        if (ok && n > 0)
            return QLatin1String(operand) + QString::number(n);
    }
    return item;
}

// A filled placeholder replaces the whole cell, including text before the '@'. Blanks and tabs are
// removed first, so "@ Name * 2" still finds its control. A name not in the map leaves the cell as
// it was.
QString FillPlaceholderCell(const QString &cell, const TWizardControls &controls, QChar decimal)
{
    const int at = int(cell.indexOf(QLatin1Char('@')));
    if (at < 0)
        return cell;
    QString p = cell.mid(at + 1);
    p.remove(QLatin1Char(' '));
    p.remove(QLatin1Char('\t'));
    const auto it = controls.constFind(PlaceholderName(p));
    if (it == controls.constEnd())
        return cell;
    switch (it->kind) {
    case TWizardControl::Edit: {
        const QString v = PlaceholderValue(p, it->text, decimal);
        // A null value marks a sum that failed; the cell then keeps its '@' text instead of
        // getting a wrong number.
        return v.isNull() ? cell : QStringLiteral("#") + v;
    }
    case TWizardControl::IoList: return IoPlaceholderValue(it->text);
    case TWizardControl::List: return WizardListOperand(it->text);
    case TWizardControl::CheckBox: return it->ticked ? QString() : QStringLiteral("-32768");
    }
    return cell;
}

int FillPlaceholders(IProgramRows &rows, const TWizardControls &controls, QChar decimal)
{
    int changed = 0;
    for (int r = ProgramGrid::FirstDataRow; r <= ProgramGrid::LastDataRow; ++r)
        for (int c = ProgramGrid::Tag; c <= ProgramGrid::Operand2; ++c) {
            const QString cell = rows.Cell(r, c);
            if (!cell.contains(QLatin1Char('@')))
                continue;
            const QString filled = FillPlaceholderCell(cell, controls, decimal);
            // A cell that could not be filled comes back unchanged, so it is neither written nor
            // counted.
            if (filled != cell) {
                rows.SetCell(r, c, filled);
                ++changed;
            }
        }
    return changed;
}

// Limits come from the page's target. A target load of 100 gives 100 to 105, and a target stroke
// of 50 gives 49.9 to 50.1, that is 0.2 % either way. Pages without a case return the empty fill,
// with no formatted limits.
TWizardJudgeFill FillJudgeTable(int page, const TWizardControls &controls, const QString &loadFormat, QChar decimal)
{
    TWizardJudgeFill f;
    const QString p = WizardPagePrefix(page);
    double lower = 0.0, upper = 0.0;
    auto load = [&](const QString &name) {
        const double l = Value(controls, name, decimal);
        lower = l;
        upper = l * 1.05;
        f.item = 2;
    };
    auto stroke = [&](const QString &name) {
        const double s = Value(controls, name, decimal);
        lower = s - s * 0.002;
        upper = s + s * 0.002;
        f.item = 5;
    };
    switch (page) {
    case 5: load(QStringLiteral("SimpleLoad_TargetLoad")); break;
    case 6: stroke(QStringLiteral("SimpleStrk_TargetPos")); break;
    case 7: case 8: load(p + QStringLiteral("TargetLoad")); break;
    case 9: case 10: case 11: case 12: stroke(p + QStringLiteral("TargetStrk")); break;
    case 13: {
        double lo = 0.0, up = 0.0;
        // Both limits must be readable; if either is not, both become 0, so that a typed limit is
        // never paired with a made-up one.
        const bool both = ParseNumber(Text(controls, QStringLiteral("GeneralCons_TargetLoadLower")), decimal, &lo)
                          && ParseNumber(Text(controls, QStringLiteral("GeneralCons_TargetLoadUpper")), decimal, &up);
        lower = both ? lo : 0.0;
        upper = both ? up : 0.0;
        f.item = 2;
        break;
    }
    case 14: load(QStringLiteral("ProofreadingLoad_TargetLoad")); break;
    case 15:
        lower = 0.0;
        upper = Value(controls, QStringLiteral("ProofreadingStrk_LoadLimit"), decimal);
        f.item = 2;
        break;
    default: return f;
    }
    f.lower = FormatDisplayValue(loadFormat, lower, decimal);
    f.upper = FormatDisplayValue(loadFormat, upper, decimal);
    return f;
}

// Each box with an entry stores the value of the edit that WizardTableBoxHint names for it: on
// page 9, "PosTbl4" in position box 3 puts TargetStrk into entry 4.
std::vector<TWizardTableFill> FillProgramTable(int page, const TWizardControls &controls, const QString &strokeFormat,
                                               const QString &loadFormat, QChar decimal)
{
    std::vector<TWizardTableFill> fills;
    if (!GeneralValuePage(page))
        return fills;
    const QStringList items[2] = {WizardTableItems(0), WizardTableItems(1)};
    const int firstEntry = int(items[0].indexOf(Text(controls, WizardTableBoxName(page, 0, 1))));
    // Index 0 is "----" and -1 an unknown text. Without an entry in the first position box nothing
    // is filled, not even for load boxes that have one.
    if (firstEntry <= 0)
        return fills;
    for (int group = 0; group < 2; ++group)
        for (int box = 1; box <= WizardTableBoxCount(page); ++box) {
            const int entry = int(items[group].indexOf(Text(controls, WizardTableBoxName(page, group, box))));
            if (entry <= 0)
                continue;
            const double v = Value(controls, WizardTableBoxHint(page, group, box), decimal);
            fills.push_back({group == 0 ? 0 : 2, entry,
                             FormatDisplayValue(group == 0 ? strokeFormat : loadFormat, v, decimal)});
        }
    return fills;
}

// Speed and load ranges reach equally far below and above zero, while stroke and time start at 0.
// The built-in maxima step in only when the given text is not a number.
STKEYRANGE WizardKeyRange(int tag, int page, const QString &maxLoad, const QString &maxStroke, const QString &maxSpeed,
                          const QString &loadUnit, QChar decimal)
{
    STKEYRANGE k;
    // Zeroing the whole structure gives an unknown tag a defined result: a range of 0 to 0 with
    // two decimals and empty texts.
    std::memset(&k, 0, sizeof k);
    double m = 0.0;
    k.decimals = 2;
    switch (tag) {
    case WizardTag::Speed:
        m = ParseNumber(maxSpeed, decimal, &m) ? m : 500.0;
        k.Min = -m;
        k.Max = m;
        CopyText(k.title, sizeof k.title, "Speed");
        CopyText(k.unit, sizeof k.unit, "mm/s");
        break;
    case WizardTag::Stroke:
        k.Min = 0.0;
        k.Max = ParseNumber(maxStroke, decimal, &m) ? m : 999.99;
        CopyText(k.title, sizeof k.title, "Stroke");
        CopyText(k.unit, sizeof k.unit, "mm");
        break;
    case WizardTag::Load:
        m = ParseNumber(maxLoad, decimal, &m) ? m : 2000.0;
        k.Min = -m;
        k.Max = m;
        CopyText(k.title, sizeof k.title, "Load");
        CopyText(k.unit, sizeof k.unit, loadUnit.toUtf8());
        break;
    case WizardTag::Time:
        k.Min = 0.0;
        k.Max = 30000.0;
        k.decimals = 0;
        CopyText(k.title, sizeof k.title, "Time");
        // The time unit depends on the page, but the limits of 0 to 30000 do not.
        CopyText(k.unit, sizeof k.unit, page == WizardPage::ProofreadingBacklash ? "s" : "ms");
        break;
    default: break;
    }
    return k;
}

// Names are excluded one by one, so a newly added control is stored unless it is listed here.
bool WizardStoresControl(const QString &name)
{
    static const QStringList kNot = {QStringLiteral("Initial_MaxLoad"), QStringLiteral("Initial_MaxStroke"),
                                     QStringLiteral("Initial_MaxSpeed"), QStringLiteral("GeneralMenu_Approach")};
    return !name.isEmpty() && !kNot.contains(name);
}

// The template must be loaded first, since the placeholders are replaced in the rows it fills.
// True means that the template was loaded, not that every placeholder found its control; the count
// from FillPlaceholders is dropped.
bool GenerateWizardRows(const QString &templatePath, const TWizardControls &controls, IProgramRows &rows,
                        QChar decimal)
{
    TProgramFileHeader header;
    if (!LoadProgramFile(templatePath, rows, &header))
        return false;
    FillPlaceholders(rows, controls, decimal);
    return true;
}
