/*
 * Reads scattered words of a backup image into display texts and list choices, then gives them out
 * as labelled lines or as a print-out. OthersValues does the reading and scaling once; OthersLines
 * and PrintOthers take its result together with the image, because the static item codes are not
 * part of the values and are fetched through StaticCode while the output is built. Both arguments
 * must therefore come from the same image. Nothing is kept between calls.
 */
#include "BackupOthers.h"

#include "DisplayFormat.h"
#include "PrintLayout.h"
#include "UnitSettingForms.h"

namespace Backup {

namespace {
constexpr uint8_t kBold = 1;
constexpr int kStaticInputAt = 400;
constexpr int kStaticOutputAt = 530;
constexpr int kStaticBankWords = 16;

int16_t Signed(const STBACKUPIMAGE &image, int w)
{
    // Word 0xFFFF becomes -1, which ItemText later shows as an empty text when the word is a list
    // choice.
    return int16_t(image.Words[w]);
}

// Two words, high word first.
int32_t Long(const STBACKUPIMAGE &image, int w)
{
    // The high word is widened to unsigned before the shift, so a set top bit is not shifted
    // within a signed int. Words 0x0001, 0xC200 give 115200.
    return int32_t((uint32_t(image.Words[w]) << 16) | image.Words[w + 1]);
}

QString YesNo(bool yes)
{
    return yes ? QStringLiteral("Yes") : QStringLiteral("No");
}

QString Octets(const int o[4])
{
    return QStringLiteral("%1.%2.%3.%4").arg(o[0]).arg(o[1]).arg(o[2]).arg(o[3]);
}

void OctetsOf(const STBACKUPIMAGE &image, int w, int out[4])
{
    // The high byte of each word comes first: 0xFFFF, 0xFF00 gives 255, 255, 255, 0.
    out[0] = image.Words[w] >> 8;
    out[1] = image.Words[w] & 0xFF;
    out[2] = image.Words[w + 1] >> 8;
    out[3] = image.Words[w + 1] & 0xFF;
}

// Indexed like baud and device, in the order of the image words. The outputs walk the indexes 0,
// 2, 1, which puts the two RS-232C channels together ahead of RS-485.
const char *const kChannelGroups[3] = {"RS-232C CH1", "RS-485", "RS-232C CH2"};
} // namespace

// In these choice lists the position is the meaning: a number taken from the image picks the item,
// so inserting or moving an item changes what existing backups show.
QStringList PrinterTriggerItems() { return {QStringLiteral("Program end"), QStringLiteral("Communication")}; }
QStringList AnybusUseItems() { return {QStringLiteral("Wire"), QStringLiteral("AnyBus")}; }
QStringList StopSignalItems() { return {QStringLiteral("Wire"), QStringLiteral("AnyBus"), QStringLiteral("Both")}; }
QStringList ExtensionItems()
{
    return {QStringLiteral("Normal"), QStringLiteral("Quadruple"), QStringLiteral("Static normal"),
            QStringLiteral("Static quadruple")};
}
QStringList FLdrtItems() { return {QStringLiteral("F.LDRT"), QStringLiteral("B.LDRT"), QStringLiteral("Register")}; }
QStringList PLdrtItems() { return {QStringLiteral("P.LDRT"), QStringLiteral("Register")}; }
QStringList UserHomeItems() { return UnitSetting::UnitListTexts(); }
QStringList AreaRowNames()
{
    return {QStringLiteral("Area 1"), QStringLiteral("Area 2"), QStringLiteral("Area 3"), QStringLiteral("Area 4")};
}

QString ItemText(const QStringList &items, int index)
{
    // The index can come straight from an image word and have any value, so both ends are checked
    // here and the callers need not do it.
    return index >= 0 && index < items.size() ? items[index] : QString();
}

TOthersValues OthersValues(const STBACKUPIMAGE &image, const TOthersFormats &formats)
{
    TOthersValues v;
    // Turns a count of hundredths into text in the given format: 12345 with "%1.2f" gives 123.45,
    // written with the decimal separator of formats. It serves one-word and two-word values alike,
    // since both arrive widened to 32 bits.
    const auto hundredths = [&](const QString &format, int32_t raw) {
        return FormatDisplayValue(format, double(raw) / 100.0, formats.decimalSeparator);
    };
    // A channel has four words, two for the baud rate and two for the device number: channel 1 has
    // them at 104 and 106.
    for (int c = 0; c < 3; ++c) {
        v.baud[c] = QString::number(Long(image, 100 + 4 * c));
        v.device[c] = UnitSetting::SerialDeviceName(Long(image, 102 + 4 * c));
    }
    // The word counts from 1 and the list from 0: 1 picks "Program end", 2 "Communication". A 0
    // gives -1, nothing chosen.
    v.printerTrigger = Signed(image, 685) - 1;

    // These three stay raw numbers, even outside their lists; the range check comes when ItemText
    // looks them up.
    v.anybusUse = Signed(image, 15);
    v.stopSignal = Signed(image, 14);
    v.extension = Signed(image, 22);
    static const char *const kDeviceTypes[] = {"None", "CC-Link", "DeviceNet", "Profibus DP"};
    const int type = Signed(image, 13);
    // The number is checked before it indexes the array; an unknown type leaves the text empty.
    v.deviceType = type >= 0 && type < 4 ? QLatin1String(kDeviceTypes[type]) : QString();
    OctetsOf(image, 16, v.ip);
    OctetsOf(image, 18, v.mask);
    OctetsOf(image, 20, v.gateway);
    // This flag is inverted: 0 in the word means Yes. The ZERO,CAL word below works the same way,
    // while the history and station name flags take nonzero as Yes.
    v.comCheck = YesNo(image.Words[23] == 0);
    v.useStationName = image.Words[29] != 0;
    QByteArray name;
    // Eight words hold up to 16 characters, two in each word with the high byte first, so 0x4142
    // adds "AB".
    for (int i = 0; i < 8; ++i) {
        name.append(char(image.Words[30 + i] >> 8));
        name.append(char(image.Words[30 + i] & 0xFF));
    }
    // The name ends at its first NUL, and bytes after that are dropped. A name that fills all 16
    // bytes has no NUL and is taken whole.
    const int nul = name.indexOf('\0');
    v.stationName = QString::fromLatin1(nul < 0 ? name : name.left(nul));

    // JOG speeds are single words, 47128 to 47131, unlike the strokes below, which take two words
    // each.
    for (int j = 0; j < 4; ++j)
        v.jog[j] = hundredths(formats.speed, Signed(image, 47128 + j));
    v.jogThrust = QString::number(Signed(image, 690));

    v.sysHome = hundredths(formats.stroke, Long(image, 47100));
    // The same words as the Home section that ProgramTablePart reads in BackupFile.cpp; here each
    // becomes a text in the stroke format.
    for (int n = 0; n < 32; ++n)
        v.userHome[n] = hundredths(formats.stroke, Long(image, 46630 + 2 * n));

    // Each area has four words, the upper limit before the lower: the second area has them at
    // 47220 and 47222.
    for (int a = 0; a < 4; ++a) {
        v.areaUpper[a] = hundredths(formats.stroke, Long(image, 47216 + 4 * a));
        v.areaLower[a] = hundredths(formats.stroke, Long(image, 47218 + 4 * a));
    }

    // These counts are shown as stored, without the division by 100.
    v.samplingInterval = QString::number(Signed(image, 47246));
    v.meanTimes = QString::number(Signed(image, 47244));
    v.loadStrokeInterval = QString::number(Signed(image, 47147));
    v.zeroCal = YesNo(image.Words[47296] == 0);
    // Held in milliseconds, shown in whole seconds (the remainder dropped, towards zero).
    v.pjWait = QString::number(Signed(image, 691) / 1000);
    v.operationHistory = YesNo(image.Words[694] != 0);
    // One word packs two choices: bits 0 and 1 for F.LDRT, bit 2 for P.LDRT. A value of 5 gives
    // "B.LDRT" and "Register". The two low bits can also make 3, which has no item and shows as
    // empty.
    v.useFLdrt = image.Words[692] & 3;
    v.usePLdrt = (image.Words[692] & 4) != 0 ? 1 : 0;
    v.judgingMethod = image.Words[699] == 0 ? QStringLiteral("Default") : QStringLiteral("Program");

    // Bit 0 is the numerical flag and bit 1 the wave flag, so 3 turns both on.
    v.pcNumerical = YesNo((image.Words[190] & 1) != 0);
    v.pcWave = YesNo((image.Words[190] & 2) != 0);
    return v;
}

int StaticCode(const STBACKUPIMAGE &image, int direction, int row, int rowsPerBank)
{
    // The tests on rowsPerBank prevent a division by zero and keep data within the 16 words of its
    // own bank. They come before the row limit, which is worked out from rowsPerBank.
    if ((direction != 0 && direction != 1) || rowsPerBank < 1 || rowsPerBank > kStaticBankWords || row < 1
        || row > kStaticBanks * rowsPerBank)
        return -1;
    // Banks lie 16 words apart even when the grid shows 14 rows of each, so the last two words of
    // a bank are skipped. Row 15 is bank 1, data 0: Input word 400 + 16 = 416, not 414.
    const int bank = (row - 1) / rowsPerBank;
    const int data = (row - 1) % rowsPerBank;
    return image.Words[(direction == 0 ? kStaticInputAt : kStaticOutputAt) + kStaticBankWords * bank + data];
}

QString StaticCodeText(int code)
{
    // Negative codes, which StaticCode returns for a place outside the grid, are sorted out before
    // the cast to unsigned. A code of 26 gives "001A".
    return code < 0 || code == kStaticCodeNotSet ? QString() : QString::asprintf("%04X", unsigned(code));
}

QStringList OthersLines(const TOthersValues &v, const STBACKUPIMAGE &image, const TStaticItemText &itemText)
{
    QStringList out;
    const auto add = [&out](const QString &label, const QString &value) { out << label + QStringLiteral(": ") + value; };
    for (int c : {0, 2, 1}) {
        add(QLatin1String(kChannelGroups[c]) + QStringLiteral(" baudrate"), v.baud[c]);
        add(QLatin1String(kChannelGroups[c]) + QStringLiteral(" device"), v.device[c]);
    }
    add(QStringLiteral("Printer output trigger"), ItemText(PrinterTriggerItems(), v.printerTrigger));
    add(QStringLiteral("Type selection"), ItemText(AnybusUseItems(), v.anybusUse));
    add(QStringLiteral("Extension"), ItemText(ExtensionItems(), v.extension));
    add(QStringLiteral("Device type"), v.deviceType);
    add(QStringLiteral("IP Address"), Octets(v.ip));
    add(QStringLiteral("Sub net mask"), Octets(v.mask));
    add(QStringLiteral("Gateway"), Octets(v.gateway));
    add(QStringLiteral("Check communication"), v.comCheck);
    add(QStringLiteral("Station name use"), YesNo(v.useStationName));
    add(QStringLiteral("Station name"), v.stationName);
    for (int j = 0; j < 4; ++j)
        add(QStringLiteral("JOG speed %1 (mm/s)").arg(j), v.jog[j]);
    add(QStringLiteral("JOG Thrust control (%)"), v.jogThrust);
    add(QStringLiteral("Sys home"), v.sysHome);
    // User homes are numbered from 01 in two digits, while the JOG speeds above are numbered from
    // 0.
    for (int n = 0; n < 32; ++n)
        add(QStringLiteral("User home %1").arg(n + 1, 2, 10, QLatin1Char('0')), v.userHome[n]);
    for (int a = 0; a < 4; ++a) {
        add(AreaRowNames()[a] + QStringLiteral(" Upper stroke(mm)"), v.areaUpper[a]);
        add(AreaRowNames()[a] + QStringLiteral(" Lower stroke(mm)"), v.areaLower[a]);
    }
    add(QStringLiteral("Loadrate sampling interval (mS)"), v.samplingInterval);
    add(QStringLiteral("Loadrate mean times"), v.meanTimes);
    add(QStringLiteral("Load/Stroke interval (mS)"), v.loadStrokeInterval);
    add(QStringLiteral("ZERO,CAL execution"), v.zeroCal);
    add(QStringLiteral("PJ response waiting time"), v.pjWait);
    add(QStringLiteral("Update of operation history"), v.operationHistory);
    add(QStringLiteral("Use F.LDRT"), ItemText(FLdrtItems(), v.useFLdrt));
    add(QStringLiteral("Use P.LDRT"), ItemText(PLdrtItems(), v.usePLdrt));
    add(QStringLiteral("Judging method"), v.judgingMethod);
    add(QStringLiteral("PC watch numerical"), v.pcNumerical);
    add(QStringLiteral("PC watch wave"), v.pcWave);
    // Grid rows count from 1, but bank and data are printed from 0: row 15 becomes bank 1 data 0.
    // A place that is not set keeps its line, with nothing after the colon.
    for (int d = 0; d < 2; ++d)
        for (int r = 1; r <= kStaticRows; ++r) {
            const int code = StaticCode(image, d, r);
            QString line = QStringLiteral("%1 bank %2 data %3: %4")
                               .arg(d == 0 ? QStringLiteral("Input") : QStringLiteral("Output"))
                               .arg((r - 1) / kStaticRowsPerBank)
                               .arg((r - 1) % kStaticRowsPerBank)
                               .arg(StaticCodeText(code));
            // An empty itemText must not be called, as std::function throws then; the line simply
            // goes without the item name.
            const QString text = code == kStaticCodeNotSet || !itemText ? QString() : itemText(d, code);
            if (!text.isEmpty())
                line += QLatin1Char(' ') + text;
            out << line;
        }
    return out;
}

bool PrintOthers(TPrintLayout &print, const TOthersValues &v, const STBACKUPIMAGE &image,
                 const TStaticItemText &itemText, const QString &date)
{
    const QString title = QStringLiteral("Backup others");
    // Cancelling leaves here before anything is printed, and EndDoc is not called for a document
    // that was not begun.
    if (!print.BeginDoc(title, 0))
        return false;
    // Shared by the first page and both static code pages, so that each starts with the same title
    // and date.
    const auto heading = [&] {
        print.PrintHeading(title, 14, kBold, true);
        print.AdvanceLines(1);
        print.PrintLine(QStringLiteral("The printing date : ") + date);
    };
    // Labels run whole from the left margin (a column would cut the long ones); the values from
    // column 3 on.
    constexpr int kValue = 3;
    // Places the cells first and the label last, so the PrintLine call that writes the label is
    // the final step of a row.
    const auto row = [&](const QString &label, std::initializer_list<std::pair<int, QString>> cells) {
        for (const auto &[column, text] : cells)
            print.PrintColumn(column, text, 0);
        print.PrintLine(label);
    };
    // The rules run over columns 0 to 7, the full width of the 8 columns set below; a different
    // column count there needs a different end here.
    const auto section = [&](const QString &caption) {
        print.DrawRule(0, 7, true);
        print.PrintLine(caption);
        print.DrawRule(0, 7, true);
    };
    heading();
    print.AdvanceLines(2);
    print.SetColumns(8);

    section(QStringLiteral("Port setting"));
    for (int c : {0, 2, 1}) {
        // Captions and values alternate in columns 2 to 5, so both settings of a channel share one
        // row, with the channel name in column 0.
        for (const auto &[column, text] : {std::pair<int, QString> {2, QStringLiteral("Baudrate:")}, {3, v.baud[c]},
                                           {4, QStringLiteral("Device:")}, {5, v.device[c]}})
            print.PrintColumn(column, text, 0);
        print.PrintColumn(0, QLatin1String(kChannelGroups[c]), 0);
        print.PrintColumn(0, QString(), 3);
    }
    row(QStringLiteral("Printer output trigger"), {{kValue, ItemText(PrinterTriggerItems(), v.printerTrigger)}});
    print.AdvanceLines(3);

    section(QStringLiteral("Anybus"));
    row(QStringLiteral("Type selection"),
        {{kValue, ItemText(AnybusUseItems(), v.anybusUse)}, {kValue + 1, ItemText(ExtensionItems(), v.extension)}});
    row(QStringLiteral("Device type:"), {{kValue, v.deviceType}});
    row(QStringLiteral("IP Address:"), {{kValue, Octets(v.ip)}});
    row(QStringLiteral("Sub net mask:"), {{kValue, Octets(v.mask)}});
    row(QStringLiteral("Gateway:"), {{kValue, Octets(v.gateway)}});
    row(QStringLiteral("Check communication:"), {{kValue, v.comCheck}});
    row(QStringLiteral("Station name"),
        {{kValue, QStringLiteral("Use")}, {kValue + 1, YesNo(v.useStationName)}, {kValue + 2, v.stationName}});
    print.AdvanceLines(3);

    section(QStringLiteral("JOG speed"));
    for (int j = 0; j < 4; ++j)
        row(QStringLiteral("JOG speed %1 (mm/s):").arg(j), {{kValue, v.jog[j]}});
    row(QStringLiteral("JOG Thrust control (%):"), {{kValue, v.jogThrust}});
    print.AdvanceLines(3);

    section(QStringLiteral("Home position"));
    row(QStringLiteral("Sys home"), {{kValue, v.sysHome}});
    print.AdvanceLines(3);

    section(QStringLiteral("Area signal"));
    for (int a = 0; a < 4; ++a) {
        row(AreaRowNames()[a] + QStringLiteral(" Upper stroke(mm)"), {{kValue, v.areaUpper[a]}});
        row(AreaRowNames()[a] + QStringLiteral(" Lower stroke(mm)"), {{kValue, v.areaLower[a]}});
    }
    print.AdvanceLines(3);

    section(QStringLiteral("Others"));
    row(QStringLiteral("Loadrate sampling interval (mS):"), {{kValue, v.samplingInterval}});
    row(QStringLiteral("Loadrate mean times:"), {{kValue, v.meanTimes}});
    row(QStringLiteral("Load/Stroke interval (mS):"), {{kValue, v.loadStrokeInterval}});
    row(QStringLiteral("ZERO,CAL execution:"), {{kValue, v.zeroCal}});
    row(QStringLiteral("PJ response waiting time:"), {{kValue, v.pjWait}});
    row(QStringLiteral("Update of operation history:"), {{kValue, v.operationHistory}});
    row(QStringLiteral("Use F.LDRT:"), {{kValue, ItemText(FLdrtItems(), v.useFLdrt)}});
    row(QStringLiteral("Use P.LDRT:"), {{kValue, ItemText(PLdrtItems(), v.usePLdrt)}});
    row(QStringLiteral("Judging method:"), {{kValue, v.judgingMethod}});
    print.AdvanceLines(3);

    section(QStringLiteral("PC watch"));
    row(QStringLiteral("Numerical:"), {{kValue, v.pcNumerical}});
    row(QStringLiteral("Wave:"), {{kValue, v.pcWave}});

    // The static item codes: Input, then Output on a page of its own (a page the last line
    // already began is not left blank).
    const auto newPage = [&print] {
        if (print.GetLine() != 0)
            print.NewPage();
    };
    newPage();
    // Set once for both directions. The 16 columns hold two tables of seven side by side, and the
    // rules from 0 to 15 below depend on this count.
    print.SetFontSize(8);
    print.SetColumns(16);
    for (int d = 0; d < 2; ++d) {
        heading();
        print.AdvanceLines(3);
        print.DrawRule(0, 15, true);
        // In column 0, as the rules are placed: in lines of the table's font (a printed line
        // keeps the document's first line height and would land below both rules).
        print.PrintColumn(0, QStringLiteral("Anybus static"), 0);
        print.AdvanceLines(1);
        print.DrawRule(0, 15, true);
        print.AdvanceLines(1);
        print.PrintColumn(0, d == 0 ? QStringLiteral("Input") : QStringLiteral("Output"), 0);
        print.AdvanceLines(2);
        // One rule for each table, over columns 0 to 6 and 8 to 14; column 7 stays free as the gap
        // between them.
        const auto rules = [&print] {
            print.DrawRule(0, 6, false);
            print.DrawRule(8, 14, true);
        };
        rules();
        // half is the first column of a table, so the same offsets place the headings and the
        // cells of both.
        for (int half : {0, 8}) {
            print.PrintColumn(half + 0, QStringLiteral("Bank"), 1);
            print.PrintColumn(half + 1, QStringLiteral("Data"), 1);
            print.PrintColumn(half + 2, QStringLiteral("Code"), 1);
            print.PrintColumns(half + 3, half + 6, QStringLiteral("Contents"));
        }
        print.PrintColumn(0, QString(), 3);
        rules();
        // Banks 0 to 3 run down the left table and 4 to 7 down the right, so b = 1 prints banks 1
        // and 5 next to each other.
        for (int b = 0; b < 4; ++b) {
            for (int data = 0; data < kStaticRowsPerBank; ++data) {
                for (int half : {0, 8}) {
                    const int bank = b + (half ? 4 : 0);
                    // Builds the 1-based row that StaticCode takes apart again: bank 5, data 3 is
                    // row 5 * 14 + 3 + 1 = 74, for Input word 400 + 80 + 3 = 483.
                    const int code = StaticCode(image, d, bank * kStaticRowsPerBank + data + 1);
                    print.PrintColumn(half + 0, QString::number(bank), 1);
                    print.PrintColumn(half + 1, QString::number(data), 1);
                    // A place that is not set still gets its bank and data numbers, so the rows of
                    // the two tables stay level; only code and contents are left blank.
                    if (code != kStaticCodeNotSet) {
                        print.PrintColumn(half + 2, QString::asprintf("%4.4X", unsigned(code)), 1);
                        // The item text has the columns up to the rule's end: one column
                        // holds only a few characters of it.
                        if (itemText)
                            print.PrintColumns(half + 3, half + 6, itemText(d, code));
                    }
                }
                print.PrintColumn(0, QString(), 3);
            }
            rules();
        }
        // Only Input is followed by a page change; after Output it would begin a page with nothing
        // on it.
        if (d == 0)
            newPage();
    }
    print.EndDoc();
    return true;
}

} // namespace Backup
