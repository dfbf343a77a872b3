#pragma once
// The press-program language on the PC side: the operand types of a program image, the codes and
// names the translator and the checks rely on, and the vocabulary files that give every other
// name its code. The vocabulary files lie in the program folder and are read afresh by each
// operation, so an edited file takes effect at the next one.
#include "Keypad.h"
#include "ProgramRecords.h"

#include <QHash>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>

// ---- operand types (byte 14 or 15 of a step) ----
namespace OperandType {
constexpr uint8_t Symbolic = 0x00;
constexpr uint8_t Load = 0x10;
constexpr uint8_t Stroke = 0x20;
constexpr uint8_t Speed = 0x30;
constexpr uint8_t Time = 0x40;
constexpr uint8_t Pio = 0x50;
constexpr uint8_t LoadRate = 0x60;
constexpr uint8_t ExStroke = 0x70;
constexpr uint8_t Acc = 0xB0;
}

// What the tool record bounds an immediate of a type by.
enum class TRangeLimit { None, Load, Stroke, Speed };

struct TOperandTypeInfo {
    uint8_t code;
    const char *section;        // section of input.din
    int decimals;               // of the display text "#%1.<decimals>f"
    int unitFactor;             // applied when the image goes to a unit
    TRangeLimit limit;
};

// The immediate types 0x10..0xB0 in code order; nullptr for a code outside the table (type 0
// included: a symbolic operand is no immediate).
const TOperandTypeInfo *FindOperandType(uint8_t code);
const TOperandTypeInfo *OperandTypesBegin();
const TOperandTypeInfo *OperandTypesEnd();
// "#" and the value in the type's display format; empty for a type outside the table.
QString ImmediateText(uint8_t type, float value);

// ---- codes and names with fixed roles ----
namespace ProgramCodes {
constexpr uint16_t Judge = 0x131;
constexpr uint16_t LoadLimit = 0x300;
constexpr uint16_t Jump = 0x400;
constexpr uint16_t CompareJumpFirst = 0x401;
constexpr uint16_t CompareJumpLast = 0x405;
constexpr uint16_t Move = 0x500;
// Watched for a motion inside a loop, in the order they are examined.
constexpr uint16_t Motions[] = {0x200, 0x201, 0x202, 0x203, 0x205, 0x208};
constexpr uint16_t CurrentLoad = 0x1020;    // low 16 bits of the current load operand
constexpr int NoCode = 0xFFFF;              // a name without a code
}
namespace ProgramNames {
inline const QString End = QStringLiteral("end");
inline const QString Home = QStringLiteral("home");
inline const QString ZeroCal = QStringLiteral("zero_cal");
inline const QString Collect = QStringLiteral("clct");
inline const QString CollectBegin = QStringLiteral("begin");
inline const QString CollectEnd = QStringLiteral("end");
inline const QString JumpPrefix = QStringLiteral("jmp");
}

// ---- the vocabulary files ----
namespace VocabularyFiles {
inline const QString Code = QStringLiteral("code.din");
inline const QString Opcodes = QStringLiteral("opcd.din");
inline const QString Operands1 = QStringLiteral("oplnd1.din");
inline const QString Operands2 = QStringLiteral("oplnd2.din");
inline const QString Input = QStringLiteral("input.din");
inline const QString Messages = QStringLiteral("ProgramErrorMessage.din");
// The file's path in the program folder, its name matched without regard to case (an exact
// name wins); the exact name's path when there is none.
QString Path(const QString &name);
}

// One vocabulary file read whole: section and key names without regard to case, keys in file
// order (a section written twice continues where it stopped). A missing or unreadable file is
// an empty one. Lookups build their indexes on first use, so one object serves a whole
// operation cheaply; an object is used by one thread at a time.
class TVocabularyFile {
public:
    TVocabularyFile() = default;
    // name: a vocabulary file name, found in the program folder.
    explicit TVocabularyFile(const QString &name);
    static TVocabularyFile FromPath(const QString &path);
    static TVocabularyFile FromBytes(const QByteArray &bytes);

    using TKeys = QVector<QPair<QString, QString>>;
    // The keys of a section in file order; an empty list for a missing section.
    const TKeys &Keys(const QString &section) const;
    bool Find(const QString &section, const QString &key, QString *value) const;
    QString ReadString(const QString &section, const QString &key, const QString &def) const;
    // Decimal, 0x or $; the default when missing or no integer.
    int ReadInteger(const QString &section, const QString &key, int def) const;
    double ReadFloat(const QString &section, const QString &key, double def) const;
    QStringList Sections() const;

    // The first key, in file order, whose value is the integer code; false when none.
    bool KeyOfCode(const QString &section, int32_t code, QString *key) const;
    // A section's values as "type,prefix,prefix..." rules, in file order.
    struct TTypeRule {
        int32_t type;           // 0 when the first field is no integer
        QStringList prefixes;
        QString key;            // the rule's own key: input.din may hold a section of that name
    };
    const QVector<TTypeRule> &TypeRules(const QString &section) const;
    // What a section allows with its "*" references followed: the plain names, and whether a
    // "#" key allows immediates.
    struct TAllowed {
        QSet<QString> names;
        bool immediate = false;
    };
    const TAllowed &Allowed(const QString &section) const;

private:
    struct TSection {
        QString name;
        TKeys keys;
        mutable bool keyIndex = false;
        mutable QHash<QString, int> byLowerKey;     // first occurrence of each key
        mutable bool codeIndex = false;
        mutable QHash<int32_t, int> byCode;         // first key of each code
        mutable bool typed = false;
        mutable QVector<TTypeRule> rules;
        mutable bool resolved = false;
        mutable TAllowed allowed;
    };
    const TSection *Section(const QString &name) const;
    void Parse(const QByteArray &bytes);
    QVector<TSection> sections_;
    QHash<QString, int> byName_;        // as written
    QHash<QString, int> byLowerName_;
};
// An integer of a vocabulary file: decimal, or hexadecimal with 0x or $ (a 32-bit pattern).
bool ParseVocabularyInt(const QString &text, int32_t *value);

// The tool type name of an image (up to 16 bytes, ended by NUL or the field's end).
QString ProgramToolName(const STPROGRAM &program);
// Writes a name into ToolTypeName, cut at a whole UTF-8 character, NUL-padded.
void SetProgramToolName(STPROGRAM &program, const QString &name);
