/*
 * Saves a block of a unit's words to a file, or compares such a file with the words the unit holds
 * now. ParseImageVerb does the checks that need no line and fills a TImageVerb; RunImageVerb takes
 * that record as checked and needs the link open. Both verbs read the unit through ReadUnit and
 * turn the words into bytes through Bytes, so a saved file and a fresh read have the same layout
 * and can be compared byte for byte.
 */
#include "LinkCliImage.h"

#include "CommaText.h"
#include "SystemData.h"
#include "WinComms.h"

#include <QFileInfo>
#include <QtEndian>

#include <cstdio>
#include <vector>

namespace {
// The same limit as for the read verb. It also keeps the byte count, at most 200,000, well inside
// an int.
constexpr int kMaxWords = 100000;

int Bad(const QString &text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
    return 2;
}

// The unit's words as the bytes of a PC record: little-endian, word by word.
std::vector<uint8_t> Bytes(const std::vector<uint16_t> &words)
{
    std::vector<uint8_t> bytes(words.size() * 2);
    // Word i goes to bytes 2i and 2i+1, low byte first on whatever machine this runs: 0x1234
    // becomes 34 12.
    for (size_t i = 0; i < words.size(); ++i)
        qToLittleEndian<uint16_t>(words[i], bytes.data() + 2 * i);
    return bytes;
}

bool ReadUnit(TWinComms &comms, const TImageVerb &v, std::vector<uint16_t> *words)
{
    // Sized before the read because ReadWords fills the memory in place and cannot grow the
    // vector.
    words->assign(size_t(v.count), 0);
    if (comms.ReadWords(v.unit, 1, v.count, v.address.constData(), words->data()))
        return true;
    const int code = TWinComms::LastCode();
    if (code < 0)
        std::fprintf(stderr, "read failed: the line stayed busy\n");
    else
        std::fprintf(stderr, "read failed: code %d\n", code);
    return false;
}
}

// Works on a local record and copies it to *verb at the very end, so a refused call leaves the
// caller's record untouched.
int ParseImageVerb(const QStringList &args, TImageVerb *verb)
{
    const QString command = args.value(0);
    TImageVerb v;
    if (command == QLatin1String("save") && args.size() == 5) {
        v.kind = TImageVerb::Save;
        v.file = args[4];
    } else if (command == QLatin1String("collate") && args.size() == 6) {
        v.kind = TImageVerb::Collate;
        v.definition = args[4];
        v.file = args[5];
    } else if (command == QLatin1String("save") || command == QLatin1String("collate")) {
        // A wrong argument count is answered here with the two forms. Giving -1 instead would make
        // main open the line first and then print the whole usage.
        return Bad(QStringLiteral("usage: save UNIT ADDRESS COUNT FILE | collate UNIT ADDRESS COUNT DEFFILE FILE"));
    } else {
        return -1;
    }
    bool ok = false;
    v.unit = args[1].toInt(&ok);
    if (!ok || v.unit < 1 || v.unit > 32)
        return Bad(QStringLiteral("unit must be 1..32: %1").arg(args[1]));
    v.address = args[2].toUpper().toLatin1();
    char letter = 0;
    uint32_t number = 0;
    // Only the verdict counts; letter and number are dropped, and the address goes to the link as
    // text.
    if (!TWinSocket::ParseWordAddress(v.address.constData(), &letter, &number))
        return Bad(QStringLiteral("not a word address: %1").arg(args[2]));
    v.count = args[3].toInt(&ok);
    if (!ok || v.count < 1 || v.count > kMaxWords)
        return Bad(QStringLiteral("COUNT must be 1..100000: %1").arg(args[3]));
    if (v.kind == TImageVerb::Collate) {
        if (!QFileInfo(v.definition).isFile() || !QFileInfo(v.definition).isReadable())
            return Bad(QStringLiteral("cannot read the definition file %1").arg(v.definition));
        // The file may be longer than the block, but not shorter: COUNT 140 needs 280 bytes. A
        // missing file has size 0 and is refused here as well.
        if (QFileInfo(v.file).size() < qint64(v.count) * 2)
            return Bad(QStringLiteral("%1 does not hold COUNT words").arg(v.file));
    }
    *verb = v;
    return 0;
}

int RunImageVerb(TWinComms &comms, const TImageVerb &v)
{
    std::vector<uint16_t> words;
    if (v.kind == TImageVerb::Save) {
        if (!ReadUnit(comms, v, &words))
            return 1;
        const std::vector<uint8_t> bytes = Bytes(words);
        if (!TSystemData::WriteWholeFile(v.file, bytes.data(), int(bytes.size()))) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(v.file));
            return 1;
        }
        std::printf("saved %d word(s) from %s of unit %d to %s\n", v.count, v.address.constData(), v.unit,
                    qPrintable(v.file));
        return 0;
    }

    // The file is read before the unit, so an unusable one ends the verb without traffic.
    std::vector<uint8_t> pc(size_t(v.count) * 2);
    if (!TSystemData::ReadWholeFile(v.file, pc.data(), int(pc.size())))
        return Bad(QStringLiteral("%1 does not hold COUNT words").arg(v.file));
    if (!ReadUnit(comms, v, &words))
        return 1;
    const std::vector<uint8_t> unit = Bytes(words);
    QStringList results;
    int compared = 0;
    // True means that the items agree. compared tells how many items were looked at, which
    // separates a real difference from a definition that compared nothing.
    if (TSystemData::CollateImages(v.definition, pc.data(), results, unit.data(), int(unit.size()), &compared)) {
        std::printf("All items agree.\n");
        return 0;
    }
    // A definition that cannot be read or compares nothing is a wrong call, not a difference.
    if (compared == 0)
        return Bad(CommaTextSplit(results.value(0)).value(0));
    // Each result is comma text of item, Display value and SRAM value. A line with both values
    // empty is a plain remark and is printed without them.
    for (const QString &line : results) {
        const QStringList f = CommaTextSplit(line);
        if (f.value(1).isEmpty() && f.value(2).isEmpty())
            std::printf("%s\n", qPrintable(f.value(0)));
        else
            std::printf("%s: Display %s, SRAM %s\n", qPrintable(f.value(0)), qPrintable(f.value(1)),
                        qPrintable(f.value(2)));
    }
    // Differs from 1 so that a script can tell differing items from a failed transfer.
    return 3;
}
