// The vocabulary lookups of TProgCode.
#include "ProgramCode.h"

#include <QLocale>
#include <QStringList>

#include <cmath>
#include <limits>

// Code 0 is refused before the file is asked, so it gives false with an empty name, whatever name
// held before.
bool TProgCode::CodeToName(const QString &section, int32_t code, const TVocabularyFile &file, QString &name)
{
    name.clear();
    return code != 0 && file.KeyOfCode(section, code, &name);
}

// A key that is missing and a text that does not parse as an integer both end in NoCode, so a
// caller cannot tell the two apart.
int32_t TProgCode::NameToCode(const QString &section, const QString &name, const TVocabularyFile &file)
{
    QString text;
    int32_t v = 0;
    if (!file.Find(section, name, &text) || !ParseVocabularyInt(text, &v))
        return ProgramCodes::NoCode;
    return v;
}

// The first character is dropped unread, so the text must still carry its '#': "#2.5" gives 2.5,
// while a bare "12" would be read as 2. Bad input gives 0, the same as a real zero.
float TProgCode::ParseImmediate(const QString &text)
{
    bool ok = false;
    const double v = ReadNumberText(text.mid(1), &ok);
    // A value no single can hold is no number either: it would reach the unit as infinity.
    if (!ok || std::fabs(v) > double(std::numeric_limits<float>::max()))
        return 0.0f;
    return float(v);
}

bool TProgCode::HasOperandList(const QString &opcodeName, const TVocabularyFile &operandFile)
{
    return !operandFile.Keys(opcodeName).isEmpty();
}

// The result is 0 for allowed and -1 for refused, so it must not be tested like a bool. For an
// operand starting with '#' just the opcode's immediate flag counts; the number behind it is not
// looked at.
int TProgCode::IsOperandAllowed(const QString &opcodeName, const QString &operand, const TVocabularyFile &operandFile)
{
    const TVocabularyFile::TAllowed &allowed = operandFile.Allowed(opcodeName);
    if (operand.startsWith(QLatin1Char('#')))
        return allowed.immediate ? 0 : -1;
    return allowed.names.contains(operand) ? 0 : -1;
}

// Type 0 stands for "no rule matched"; GetOperandInput refuses the cell on the same value.
uint8_t TProgCode::GetImmediateType(int column, const QString *cells, const TVocabularyFile &codeFile)
{
    const TVocabularyFile::TTypeRule *rule = ImmediateRule(column, cells, codeFile);
    return rule ? uint8_t(rule->type) : 0;
}

// The first rule with a matching prefix wins, so the order of the rules in the file matters. A
// prefix may match the opcode or the first operand, even when the column asked for is the second
// one.
const TVocabularyFile::TTypeRule *TProgCode::ImmediateRule(int column, const QString *cells,
                                                           const TVocabularyFile &codeFile)
{
    const QString section = column == ProgramGrid::Operand1 ? QStringLiteral("code_opld1") : QStringLiteral("code_opld2");
    const QString &opcode = cells[ProgramGrid::Opcode];
    const QString &operand = cells[ProgramGrid::Operand1];
    for (const TVocabularyFile::TTypeRule &rule : codeFile.TypeRules(section))
        for (const QString &prefix : rule.prefixes)
            if (opcode.startsWith(prefix) || operand.startsWith(prefix))
                return &rule;
    return nullptr;
}

// False means that no range could be found, and range is then left untouched, because it is
// assigned only at the very end.
bool TProgCode::GetOperandInput(int column, const QString *cells, STKEYRANGE &range)
{
    const TVocabularyFile code(VocabularyFiles::Code);
    const TVocabularyFile::TTypeRule *rule = ImmediateRule(column, cells, code);
    const uint8_t type = rule ? uint8_t(rule->type) : 0;
    if (type == 0)
        return false;
    const TOperandTypeInfo *info = FindOperandType(type);
    const QString section = info ? QString::fromLatin1(info->section) : QString();
    const TVocabularyFile input(VocabularyFiles::Input);
    // A section named like the type rule (a bit number, a timer of its own unit) refines the
    // type's section key by key.
    const auto key = [&](const QString &name) {
        // The choice is made for each key on its own: if the rule's section holds just "max", then
        // "max" comes from there and "min", "dp" and the texts from the type's section.
        for (const auto &kv : input.Keys(rule->key))
            if (kv.first.compare(name, Qt::CaseInsensitive) == 0)
                return rule->key;
        return section;
    };
    const QString dp = QStringLiteral("dp"), min_ = QStringLiteral("min"), max_ = QStringLiteral("max");
    const int decimals = input.ReadInteger(key(dp), dp, 0);
    double min = 0, max = 0;
    // Hexadecimal fields have their bounds read as integers, all others as floating-point numbers,
    // so decimals must be known before min and max are read.
    if (decimals == KEYRANGE_HEX) {
        min = input.ReadInteger(key(min_), min_, 0);
        max = input.ReadInteger(key(max_), max_, 0);
    } else {
        min = input.ReadFloat(key(min_), min_, 0);
        max = input.ReadFloat(key(max_), max_, 0);
    }
    const QString title = QStringLiteral("title"), unit = QStringLiteral("unit");
    STKEYRANGE r = MakeKeyRange(min, max, decimals, input.ReadString(key(title), title, QString()),
                                input.ReadString(key(unit), unit, QString()));
    // A port's width bounds an I/O value, not a bit number whose rule has its own range.
    if (type == OperandType::Pio && key(max_) == section) {
        const QString &operand = cells[ProgramGrid::Operand1];
        const int dot = operand.indexOf(QLatin1Char('.'));
        if (dot >= 0) {
            // The number of characters after the first dot picks the width: one, as in ".1", takes
            // max16, two, as in ".12", take max8, and any other count gives no range. Without a
            // dot the section's own max stays.
            const int after = int(operand.size()) - dot - 1;
            if (after == 1)
                r.Max = input.ReadInteger(section, QStringLiteral("max16"), 65535);
            else if (after == 2)
                r.Max = input.ReadInteger(section, QStringLiteral("max8"), 255);
            else
                return false;
        }
    }
    range = r;
    return true;
}
