/*
 * Converts between QString and fixed character fields, and loads or saves the printer settings in
 * the main settings file. The two text helpers work as a pair: the writer leaves a terminated
 * UTF-8 field and the reader stops at the first zero or at the field's end. The printer routine
 * opens the file afresh on each call, and reading bounds the numeric values while writing stores
 * them as they are.
 */
#include "SettingsRecords.h"

#include "AtomicFile.h"
#include "IniFile.h"
#include "ProgramFolder.h"

#include <cstring>

QString MainSettingsFile()
{
    // It holds the user level and the initial password's digest: written for its owner only.
    const QString path = ProgramFolder::File(ProgramFolder::ProgramBaseName() + QStringLiteral(".din"));
    MarkFilePrivate(path);
    return path;
}

void SetFieldText(char *field, size_t size, const QString &text)
{
    if (!field || size == 0)
        return;
    // Clearing the whole field supplies the terminating zero and leaves no bytes of a longer
    // earlier text behind.
    std::memset(field, 0, size);
    const QByteArray bytes = text.toUtf8();
    size_t n = static_cast<size_t>(bytes.size());
    // One byte stays reserved for the zero. With size 4, "abé" takes 4 bytes, so n becomes 3; byte
    // 3 continues the é, so n drops to 2 and the field holds "ab".
    if (n > size - 1) {
        n = size - 1;
        // Back off over continuation bytes so the field holds whole characters only.
        while (n > 0 && (static_cast<unsigned char>(bytes[static_cast<qsizetype>(n)]) & 0xC0) == 0x80)
            --n;
    }
    std::memcpy(field, bytes.constData(), n);
}

QString FieldText(const char *field, size_t size)
{
    if (!field)
        return QString();
    size_t n = 0;
    // The size is tested before the byte is read, so a field filled to its last byte without a
    // zero is still read within its bounds.
    while (n < size && field[n] != '\0')
        ++n;
    return QString::fromUtf8(field, static_cast<qsizetype>(n));
}

QString DefaultSampleCsvFileName()
{
    return ProgramFolder::File(QStringLiteral("sample.csv"));
}

namespace {
const QString kPrinter = QStringLiteral("Printer");

struct StyleKey {
    const char *key;
    uint8_t bit;
};
const StyleKey kStyleKeys[] = {
    {"FontStyle_Bold", kFontBold},
    {"FontStyle_Italic", kFontItalic},
    {"FontStyle_Underline", kFontUnderline},
    {"FontStyle_StrikeOut", kFontStrikeOut},
};
} // namespace

bool ReadWritePrinter(FPRNT &printer, int mode)
{
    TMemIniFile ini(MainSettingsFile());
    if (mode == 0) {
        const FPRNT def;
        // Margins and point sizes a page can hold.
        printer.LeftMargin = ini.ReadIntegerIn(kPrinter, QStringLiteral("LeftMargin"), def.LeftMargin, 0, 1000);
        printer.TopMargin = ini.ReadIntegerIn(kPrinter, QStringLiteral("TopMargin"), def.TopMargin, 0, 1000);
        printer.FontName = ini.ReadString(kPrinter, QStringLiteral("FontName"), def.FontName);
        printer.FontSize = ini.ReadIntegerIn(kPrinter, QStringLiteral("FontSize"), def.FontSize, 1, 500);
        // The loop only adds bits, so the style has to start from zero or flags from the caller's
        // old value would survive.
        printer.FontStyle = 0;
        for (const StyleKey &s : kStyleKeys)
            if (ini.ReadBool(kPrinter, QLatin1String(s.key), false))
                printer.FontStyle |= s.bit;
        return true;
    }
    if (mode != 1)
        return false;
    ini.WriteInteger(kPrinter, QStringLiteral("LeftMargin"), printer.LeftMargin);
    ini.WriteInteger(kPrinter, QStringLiteral("TopMargin"), printer.TopMargin);
    ini.WriteString(kPrinter, QStringLiteral("FontName"), printer.FontName);
    ini.WriteInteger(kPrinter, QStringLiteral("FontSize"), printer.FontSize);
    // Cleared flags are written as well, otherwise a style switched off would come back from its
    // old key at the next read.
    for (const StyleKey &s : kStyleKeys)
        ini.WriteBool(kPrinter, QLatin1String(s.key), (printer.FontStyle & s.bit) != 0);
    return ini.UpdateFile();
}
