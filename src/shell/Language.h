#pragma once
// The language table (Language.dls beside the program): captions, control texts and fonts of
// every window, and texts the windows look up by key. Read once at start-up.
#include <QString>
#include <QStringList>

#include <cstdint>

class QWidget;

// A font as a language line gives it: an empty name, size 0 or charset -1 leave that part.
struct TLanguageFont {
    QString name;
    int size = 0;
    int charset = -1;
};

// What a value does to a component of a given class.
struct TComponentText {
    enum Kind {
        None,          // class without text rules, or a value with too few items
        Caption,       // text
        RadioGroup,    // text = the group's caption, items = the radio items
        GridCell,      // column, index = row, text
        GridRow,       // items fill row 0 from column 0 on
        ListItem,      // index = item number, text
        ListColumns,   // items = column captions
        Pages,         // items = page captions
        Tabs,          // items = tab texts
        ComboItems,    // items replace the list
        MemoLines,     // items replace the lines
        StatusPanel,   // index = panel number, text
    };
    Kind kind = None;
    QString text;
    QStringList items;
    int column = 0;
    int index = 0;
};

// A window as the language table sees it: its components, by name and by the class they
// stand for. The widget adapter lives with the windows (LanguageApply.h).
class ILanguageForm {
public:
    virtual ~ILanguageForm() = default;
    virtual QString FormName() const = 0;
    virtual int ComponentCount() const = 0;
    virtual QString ComponentName(int i) const = 0;
    virtual QString ComponentClass(int i) const = 0;
    virtual bool IsVisualControl(int i) const = 0;
    virtual void SetFormCaption(const QString &caption) = 0;
    virtual void SetComponentFont(int i, const TLanguageFont &font) = 0;
    virtual void SetComponentText(int i, const TComponentText &text) = 0;
};

class TLanguage {
public:
    TLanguage();                                     // reads Language.dls beside the program
    explicit TLanguage(const QStringList &lines);    // a table from lines already read

    QString GetText(const QString &section, const QString &key, const QString &defaultText) const;
    static QString SectionOf(const QString &componentName);
    int ReadSection(const QString &section, QStringList &lines) const;
    static bool SplitKeyValue(const QString &line, QString &key, QString &value);
    // The text rules by component class (class names without regard to letter case).
    static TComponentText TextFor(const QString &componentClass, const QString &value);

    // The four font keys' values turned into fonts, missing items taken from the defaults.
    TLanguageFont FontFromItems(const QStringList &items, int first) const;   // name, size, charset
    TLanguageFont SizeFromItem(const QStringList &items, int at) const;       // size only

    void Apply(ILanguageForm &form) const;
    // Applies the window's section to a widget and its children (defined with the windows,
    // LanguageApply.cpp, in the shell's UI library).
    void Apply(QWidget *form) const;

    const QString &DefaultFontName() const { return defaultFontName_; }
    int DefaultFontSize() const { return defaultFontSize_; }
    uint8_t DefaultCharset() const { return defaultCharset_; }
    int LineCount() const { return lines_.size(); }

private:
    void LoadDefaultFont();
    int FindSection(const QString &section) const;   // index of the header line, -1 when absent
    void ApplyClassFont(ILanguageForm &form, const QString &value) const;
    void ApplyClassFontSize(ILanguageForm &form, const QString &value) const;
    void ApplyControlFont(ILanguageForm &form, const QString &value) const;
    void ApplyDefaultFont(ILanguageForm &form, const QString &value) const;

    QStringList lines_;
    QString defaultFontName_ = QStringLiteral("Arial");
    int defaultFontSize_ = 12;
    uint8_t defaultCharset_ = 0;
};

// Splits text into lines at CR LF, CR or LF, as the text tables are read (a last line end adds
// no empty line).
QStringList SplitTextLines(const QString &text);

extern TLanguage *Language;
