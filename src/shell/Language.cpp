/*
 * Keeps a text table of [section] headers and Key=value lines and turns it into captions, control
 * texts and fonts for windows. The constructors fill lines_ and then read the fallback font from
 * it, so the lines must be in place first; afterwards the table stays as it is. Apply walks a
 * window's section in line order: font keys go to the four font methods, and a key that names a
 * component has its value read by TextFor. Changes reach the window through ILanguageForm, so this
 * code handles no widget itself.
 */
#include "Language.h"

#include "AtomicFile.h"
#include "CommaText.h"
#include "IniFile.h"
#include "ProgramFolder.h"

// Null until a table is assigned, so users must set it before the first lookup.
TLanguage *Language = nullptr;

namespace {

// A number inside a value: what does not parse counts as 0.
int NumberOrZero(const QString &text)
{
    int v = 0;
    return IniParseInt(text, &v) ? v : 0;
}

// An empty class name matches nothing, so a font line without a class cannot hit components that
// have no class either.
bool SameClass(const QString &a, const QString &b)
{
    return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

// For these classes TextFor takes the value whole, without splitting it at commas, so a caption
// such as "Load, max" needs no quoting.
bool IsCaptionClass(const QString &cls)
{
    static const char *const kClasses[] = {"TPanel",       "TLabel",    "TButton",   "TBitBtn",
                                           "TSpeedButton", "TGroupBox", "TCheckBox", "TRadioButton",
                                           "TMenuItem"};
    for (const char *c : kClasses)
        if (cls.compare(QLatin1String(c), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool IsClass(const QString &cls, const char *name)
{
    return cls.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

} // namespace

QStringList SplitTextLines(const QString &text)
{
    QStringList lines;
    const int n = text.size();
    int start = 0;
    for (int i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines << text.mid(start, i - start);
            // CR LF is one line end: skipping the LF here keeps it from adding an empty line.
            // Blank lines in the text itself are kept.
            if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    // Text after the last line end still counts as a line: "a\r\nb" gives "a" and "b", and
    // "a\r\nb\r\n" gives the same two.
    if (start < n)
        lines << text.mid(start);
    return lines;
}

TLanguage::TLanguage()
{
    QByteArray bytes;
    // When the file cannot be read, lines_ stays empty, each lookup returns its default text and
    // the font becomes Arial, 12, charset 0.
    if (ReadFileBytes(ProgramFolder::File(QStringLiteral("Language.dls")), &bytes, kTextFileLimit)) {
        // The UTF-8 mark is dropped so that it cannot become part of the first line, which
        // FindSection compares as a whole.
        if (bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        lines_ = SplitTextLines(QString::fromUtf8(bytes));
    }
    LoadDefaultFont();
}

TLanguage::TLanguage(const QStringList &lines) : lines_(lines)
{
    LoadDefaultFont();
}

void TLanguage::LoadDefaultFont()
{
    defaultFontName_ = GetText(QStringLiteral("Font"), QStringLiteral("Name"), QStringLiteral("Arial"));
    int v = 0;
    defaultFontSize_ = IniParseInt(GetText(QStringLiteral("Font"), QStringLiteral("Size"), QStringLiteral("12")), &v) ? v : 12;
    v = 0;
    if (!IniParseInt(GetText(QStringLiteral("Font"), QStringLiteral("Charset"), QStringLiteral("0")), &v))
        v = 0;
    // Only the low byte is kept, as the field holds 0..255: 256 becomes 0 and -1 becomes 255.
    defaultCharset_ = static_cast<uint8_t>(v & 0xFF);
}

// The whole line must equal the header apart from letter case, so a blank after the bracket
// prevents a match. Of two sections with the same name only the first is found.
int TLanguage::FindSection(const QString &section) const
{
    const QString header = QLatin1Char('[') + section + QLatin1Char(']');
    for (int i = 0; i < lines_.size(); ++i)
        if (lines_[i].compare(header, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString TLanguage::GetText(const QString &section, const QString &key, const QString &defaultText) const
{
    const int header = FindSection(section);
    if (header < 0)
        return defaultText;
    // Only the whole key counts: "Key=" and not the start of a longer key's name.
    const QString wanted = key + QLatin1Char('=');
    for (int i = header + 1; i < lines_.size(); ++i) {
        const QString &line = lines_[i];
        if (line.startsWith(QLatin1Char('[')))
            break;
        // Unlike section names, keys are compared with regard to letter case. The first match
        // decides: when its value is empty the default is returned, and a later line with the same
        // key is not looked at.
        if (line.startsWith(wanted)) {
            const QString value = line.mid(wanted.size());
            return value.isEmpty() ? defaultText : value;
        }
    }
    return defaultText;
}

// Cuts at the first underscore, so windows named "Name_1" and "Name_2" share the section "Name".
QString TLanguage::SectionOf(const QString &componentName)
{
    const int bar = componentName.indexOf(QLatin1Char('_'));
    return bar < 0 ? componentName : componentName.left(bar);
}

// Returns the number of lines copied, blank ones included. 0 means an absent section or one with
// no line before the next header; the caller's list is emptied in both cases.
int TLanguage::ReadSection(const QString &section, QStringList &lines) const
{
    lines.clear();
    const int header = FindSection(section);
    if (header < 0)
        return 0;
    for (int i = header + 1; i < lines_.size() && !lines_[i].startsWith(QLatin1Char('[')); ++i)
        lines << lines_[i];
    return lines.size();
}

// Splits at the first "=", so "A=b=c" gives the key "A" and the value "b=c". On false, key and
// value keep what they held before.
bool TLanguage::SplitKeyValue(const QString &line, QString &key, QString &value)
{
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    key = line.left(eq);
    value = line.mid(eq + 1);
    return true;
}

// The result starts as None and stays so for an unlisted class or too few items, which tells Apply
// to leave the component alone.
TComponentText TLanguage::TextFor(const QString &componentClass, const QString &value)
{
    TComponentText t;
    const QString &cls = componentClass;
    if (IsCaptionClass(cls)) {
        t.kind = TComponentText::Caption;
        t.text = value;
    } else if (IsClass(cls, "TRadioGroup")) {
        const QStringList items = CommaTextSplit(value);
        t.kind = TComponentText::RadioGroup;
        // QStringList::value gives an empty string past the end, so an empty value yields an empty
        // caption and no radio items.
        t.text = items.value(0);
        t.items = items.mid(1);
    } else if (IsClass(cls, "TStringGrid")) {
        const QStringList items = CommaTextSplit(value);
        // The prefix selects a single cell: "CellString,2,5,Load" puts "Load" in column 2, row 5.
        // It is tested on the raw value, with regard to letter case; other values fill the first
        // row.
        if (value.startsWith(QLatin1String("CellString"))) {
            if (items.size() >= 4) {
                t.kind = TComponentText::GridCell;
                t.column = NumberOrZero(items[1]);
                t.index = NumberOrZero(items[2]);
                t.text = items[3];
            }
        } else {
            t.kind = TComponentText::GridRow;
            t.items = items;
        }
    } else if (IsClass(cls, "TListView")) {
        const QStringList items = CommaTextSplit(value);
        // "CaptionString,3,Pump" sets the text of item 3; a value without the prefix is a list of
        // column captions.
        if (value.startsWith(QLatin1String("CaptionString"))) {
            if (items.size() >= 3) {
                t.kind = TComponentText::ListItem;
                t.index = NumberOrZero(items[1]);
                t.text = items[2];
            }
        } else {
            t.kind = TComponentText::ListColumns;
            t.items = items;
        }
    } else if (IsClass(cls, "TPageControl")) {
        t.kind = TComponentText::Pages;
        t.items = CommaTextSplit(value);
    } else if (IsClass(cls, "TTabControl")) {
        t.kind = TComponentText::Tabs;
        t.items = CommaTextSplit(value);
    } else if (IsClass(cls, "TComboBox")) {
        t.kind = TComponentText::ComboItems;
        t.items = CommaTextSplit(value);
    } else if (IsClass(cls, "TMemo")) {
        t.kind = TComponentText::MemoLines;
        t.items = CommaTextSplit(value);
    } else if (IsClass(cls, "TStatusBar")) {
        const QStringList items = CommaTextSplit(value);
        if (items.size() >= 2) {
            t.kind = TComponentText::StatusPanel;
            t.index = NumberOrZero(items[0]);
            t.text = items[1];
        }
    }
    return t;
}

// Reads name, size and charset from position first on: 1 when a class or control name stands in
// front, 0 for DefaultFont. Items past the end read as empty and take the table's default.
TLanguageFont TLanguage::FontFromItems(const QStringList &items, int first) const
{
    TLanguageFont f;
    const QString name = items.value(first);
    f.name = name.isEmpty() ? defaultFontName_ : name;
    const QString size = items.value(first + 1);
    int v = 0;
    f.size = size.isEmpty() || !IniParseInt(size, &v) ? defaultFontSize_ : v;
    const QString charset = items.value(first + 2);
    if (charset.isEmpty())
        f.charset = defaultCharset_;
    else
        f.charset = IniParseInt(charset, &v) ? v : 0;
    return f;
}

// Name stays empty and charset -1, so the component keeps both and only its size changes.
TLanguageFont TLanguage::SizeFromItem(const QStringList &items, int at) const
{
    TLanguageFont f;
    const QString size = items.value(at);
    int v = 0;
    f.size = size.isEmpty() || !IniParseInt(size, &v) ? defaultFontSize_ : v;
    return f;
}

void TLanguage::ApplyClassFont(ILanguageForm &form, const QString &value) const
{
    const QStringList items = CommaTextSplit(value);
    const TLanguageFont font = FontFromItems(items, 1);
    for (int i = 0; i < form.ComponentCount(); ++i)
        if (form.IsVisualControl(i) && SameClass(items.value(0), form.ComponentClass(i)))
            form.SetComponentFont(i, font);
}

void TLanguage::ApplyClassFontSize(ILanguageForm &form, const QString &value) const
{
    const QStringList items = CommaTextSplit(value);
    const TLanguageFont font = SizeFromItem(items, 1);
    for (int i = 0; i < form.ComponentCount(); ++i)
        if (form.IsVisualControl(i) && SameClass(items.value(0), form.ComponentClass(i)))
            form.SetComponentFont(i, font);
}

void TLanguage::ApplyControlFont(ILanguageForm &form, const QString &value) const
{
    const QStringList items = CommaTextSplit(value);
    const QString name = items.value(0);
    // Without this check an empty name would match the first unnamed component.
    if (name.isEmpty())
        return;
    for (int i = 0; i < form.ComponentCount(); ++i) {
        if (form.ComponentName(i) == name) {
            if (form.IsVisualControl(i))
                form.SetComponentFont(i, FontFromItems(items, 1));
            // Only the first component of that name counts; the search ends there even if it is
            // not a visual control and gets no font.
            return;
        }
    }
}

// Sets every visual control, so it overrides fonts from earlier ClassFont or ControlFont lines; in
// a section it belongs before them.
void TLanguage::ApplyDefaultFont(ILanguageForm &form, const QString &value) const
{
    const TLanguageFont font = FontFromItems(CommaTextSplit(value), 0);
    for (int i = 0; i < form.ComponentCount(); ++i)
        if (form.IsVisualControl(i))
            form.SetComponentFont(i, font);
}

void TLanguage::Apply(ILanguageForm &form) const
{
    QStringList body;
    if (ReadSection(SectionOf(form.FormName()), body) == 0)
        return;

    // As soon as a window has a section, its controls take the table's default font.
    TLanguageFont defaultFont;
    defaultFont.name = defaultFontName_;
    defaultFont.size = defaultFontSize_;
    defaultFont.charset = defaultCharset_;
    for (int i = 0; i < form.ComponentCount(); ++i)
        if (form.IsVisualControl(i))
            form.SetComponentFont(i, defaultFont);

    QString key;
    QString value;
    // Line order matters, since a later line overrides an earlier one for the same control. Lines
    // without "=" are skipped.
    for (const QString &line : body) {
        if (!SplitKeyValue(line, key, value))
            continue;
        if (key == QLatin1String("Caption")) {
            form.SetFormCaption(value);
        } else if (key == QLatin1String("Instruction")) {
            // Ends the whole loop, so lines below it in the section have no effect; other
            // Instruction values are ignored.
            if (value == QLatin1String("EndSection"))
                break;
        } else if (key == QLatin1String("ClassFont")) {
            ApplyClassFont(form, value);
        } else if (key == QLatin1String("ClassFontSize")) {
            ApplyClassFontSize(form, value);
        } else if (key == QLatin1String("DefaultFont")) {
            ApplyDefaultFont(form, value);
        } else if (key == QLatin1String("ControlFont")) {
            ApplyControlFont(form, value);
        } else {
            // The reserved keys were tested first, so a component named "Caption", for example,
            // cannot be given a text this way.
            for (int i = 0; i < form.ComponentCount(); ++i) {
                if (form.ComponentName(i) == key) {
                    const TComponentText text = TextFor(form.ComponentClass(i), value);
                    if (text.kind != TComponentText::None)
                        form.SetComponentText(i, text);
                    break;
                }
            }
        }
    }
}
