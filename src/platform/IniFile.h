#pragma once
// INI files as the system has always read them: case-insensitive names, blanks dropped,
// one pair of quotes removed, the caller's default for anything missing or unparsable.
// A rewrite keeps every section, key and comment it does not touch, in file order.

#include <QString>
#include <QStringList>
#include <QVector>
#include <QPair>

// A line the writer does not change keeps its bytes exactly, line end included: comments and
// values in another encoding (Latin-1, CP932) survive a rewrite. A line is read as UTF-8 when
// it is valid UTF-8 and as Latin-1 otherwise; written lines are UTF-8.
class IniDocument {
public:
    struct Line {
        QString raw;        // the text as read, for parsing
        QByteArray bytes;   // the bytes as read, without the line end (written back unchanged)
        QByteArray eol;     // its line end as read ("\r\n", "\n" or none at the very end)
        QString section;    // section header name when isSection
        QString key;        // key name when isKey
        QString value;      // unquoted value when isKey
        bool isSection = false;
        bool isKey = false;
    };

    void Parse(const QByteArray &bytes);
    QByteArray Bytes() const;

    bool Find(const QString &section, const QString &key, QString *value) const;
    // False when the key already held that value (nothing changes then).
    bool Set(const QString &section, const QString &key, const QString &value);
    bool DeleteKey(const QString &section, const QString &key);
    bool EraseSection(const QString &section);
    QStringList Sections() const;
    QVector<QPair<QString, QString>> SectionValues(const QString &section) const;
    bool HasSection(const QString &section) const;

private:
    int SectionStart(const QString &section) const;   // index of the header line, -1 when absent
    int SectionEnd(int header) const;                   // one past its last line
    void Insert(int index, const Line &line);           // ends the line before it when needed
    QVector<Line> lines_;
    bool crlf_ = false;
};

// Unquote and trim a value the INI way.
QString IniUnquote(const QString &value);
// Whole-text integer parse: decimal, "$1F" or "0x1F"; false when it does not parse.
bool IniParseInt(const QString &text, int *out);

// Every call is one pass: the file is opened, read or rewritten and released at once.
class TIniFile {
public:
    explicit TIniFile(const QString &fileName) : fileName_(fileName) {}
    const QString &FileName() const { return fileName_; }

    QString ReadString(const QString &section, const QString &key, const QString &def) const;
    int ReadInteger(const QString &section, const QString &key, int def) const;
    // The value clamped to min..max (a count, time-out or size its user can take); the default
    // when missing or unparsable.
    int ReadIntegerIn(const QString &section, const QString &key, int def, int min, int max) const;
    bool ReadBool(const QString &section, const QString &key, bool def) const;
    double ReadFloat(const QString &section, const QString &key, double def) const;
    bool WriteString(const QString &section, const QString &key, const QString &value);
    bool WriteInteger(const QString &section, const QString &key, int value);
    bool WriteBool(const QString &section, const QString &key, bool value);
    bool WriteFloat(const QString &section, const QString &key, double value);

    QStringList ReadSections() const;
    QStringList ReadSection(const QString &section) const;   // keys in file order, repeats kept
    QVector<QPair<QString, QString>> ReadSectionValues(const QString &section) const;
    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    bool EraseSection(const QString &section);
    bool DeleteKey(const QString &section, const QString &key);

private:
    IniDocument Load(bool *readable = nullptr) const;   // readable: false when the file is there but unreadable
    bool Store(const IniDocument &doc) const;
    QString fileName_;
};

// Reads the file once, serves and collects changes in memory, writes once on UpdateFile.
// For objects that read or write dozens of keys in one go.
class TMemIniFile {
public:
    explicit TMemIniFile(const QString &fileName);
    QString ReadString(const QString &section, const QString &key, const QString &def) const;
    int ReadInteger(const QString &section, const QString &key, int def) const;
    int ReadIntegerIn(const QString &section, const QString &key, int def, int min, int max) const;
    bool ReadBool(const QString &section, const QString &key, bool def) const;
    double ReadFloat(const QString &section, const QString &key, double def) const;
    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);
    void WriteBool(const QString &section, const QString &key, bool value);
    void WriteFloat(const QString &section, const QString &key, double value);
    QStringList ReadSections() const;
    QStringList ReadSection(const QString &section) const;
    QVector<QPair<QString, QString>> ReadSectionValues(const QString &section) const;
    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    void EraseSection(const QString &section);
    void DeleteKey(const QString &section, const QString &key);
    // False when the file could not be written, or is there but could not be read (it is then
    // left alone).
    bool UpdateFile();
    bool Modified() const { return modified_; }
    // False when the file is there but could not be read (not a regular file, no permission):
    // its keys read as their defaults and UpdateFile refuses to replace it.
    bool Readable() const { return readable_; }

private:
    QString fileName_;
    IniDocument doc_;
    bool modified_ = false;
    bool readable_ = true;
};

// value clamped into min..max.
int IniClamp(int value, int min, int max);

// Numbers in files always use "." whatever the locale.
QString IniFormatFloat(double value);
