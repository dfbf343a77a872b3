/*
 * Describes how a unit's words lie in the backup image and which ranges of it need special care.
 * The block list is built once and handed out by reference. BackupImageWord translates an R number
 * to an image word, and the exception parser relies on it to keep each range inside one region.
 * Loading only fetches the lines of the file and leaves the rules about them to the parser.
 */
#include "BackupImage.h"
#include "SafeOpen.h"

#include "CommaText.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {
std::vector<TBackupBlock> MakeBlocks()
{
    std::vector<TBackupBlock> blocks;
    blocks.reserve(kBackupBlockCount);
    blocks.push_back({1, 0, 1, 200, 0});
    for (int k = 0; k < kBackupStep2Blocks; ++k) {
        // The last block, k = 99, starts at 200 + 469 * 99 = 46631 and ends just before 47100,
        // where step 3 begins.
        const int first = 200 + kBackupStep2Words * k;
        blocks.push_back({2, uint32_t(first), 1, kBackupStep2Words, first});
    }
    blocks.push_back({3, 47100, 1, 900, 47100});
    // The address stays the same for each table and the index k selects it, while the image word
    // moves on: table 2 lies at 48000 + 518 = 48518. Table 31 ends before word 64058, so the
    // image's last 518 words are in no block.
    for (int k = 1; k <= kBackupZoneTablesMoved; ++k)
        blocks.push_back({4, kZoneTables.Number(), k, kZoneTableWords,
                          kBackupLowWords + kZoneTableWords * (k - 1)});
    return blocks;
}
}

const std::vector<TBackupBlock> &BackupBlocks()
{
    static const std::vector<TBackupBlock> blocks = MakeBlocks();
    return blocks;
}

QString BackupImageProblem(const STBACKUPIMAGE &image)
{
    constexpr int kUsedFlags = 47068, kPrograms = 31, kToolName = 218, kToolNameWords = 8;
    const uint16_t first = image.Words[0];
    bool same = true;
    for (int w = 1; w < STBACKUPIMAGE::kWords && same; ++w)
        same = image.Words[w] == first;
    if (same)
        return QStringLiteral("every word is 0x%1: no unit's settings").arg(first, 4, 16, QLatin1Char('0'));
    for (int n = 0; n < kPrograms; ++n)
        if (image.Words[kUsedFlags + n] > 1)
            return QStringLiteral("the used flag of program %1 is %2, not 0 or 1").arg(n + 1).arg(image.Words[kUsedFlags + n]);
    for (int w = 0; w < kToolNameWords; ++w) {
        const uint16_t word = image.Words[kToolName + w];
        // Each word carries two characters. A zero byte passes in any position, so a short or
        // empty name is accepted.
        for (const int c : {word >> 8, word & 0xFF})
            if (c != 0 && (c < 0x20 || c > 0x7E))
                return QStringLiteral("the tool type name (R000218) is not text");
    }
    return QString();
}

int BackupImageWord(uint32_t number, int *wordsToRegionEnd)
{
    int word = -1, end = 0;
    if (number < uint32_t(kBackupLowWords)) {
        word = int(number);
        end = kBackupLowWords;
    } else if (number >= kBackupHighFirst && number <= kBackupHighLast) {
        // R503000 becomes word 48000 with 16576 words left. A number in the gap, such as R048000,
        // keeps word -1 and reports 0 words.
        word = int(number - kBackupZoneOffset);
        end = STBACKUPIMAGE::kWords;
    }
    if (wordsToRegionEnd)
        *wordsToRegionEnd = word < 0 ? 0 : end - word;
    return word;
}

std::vector<TBackupException> ParseBackupExceptions(const QStringList &lines)
{
    std::vector<TBackupException> list;
    for (const QString &line : lines) {
        if (!line.startsWith(QLatin1Char('R')) || line.size() < 11)
            continue;
        const QStringList fields = CommaTextSplit(line);
        bool ok = false;
        const QString digits = fields.value(0).mid(1, 6);
        const uint32_t number = digits.size() == 6 ? digits.toUInt(&ok, 10) : 0;
        if (!ok)
            continue;
        int left = 0;
        const int word = BackupImageWord(number, &left);
        if (word < 0)
            continue;
        bool countOk = false;
        // Read as 64 bits so that a count too large for an int is still cut at the region's end
        // instead of dropping the line.
        long long count = fields.value(1).toLongLong(&countOk, 10);
        if (!countOk || count <= 0)
            continue;
        // The save area is only as large as the image: a line is cut at its region's end.
        if (count > left)
            count = left;
        list.push_back({number, word, int(count)});
    }
    return list;
}

bool LoadBackupExceptions(const QString &fileName, std::vector<TBackupException> *list)
{
    // Cleared first, so a failed load leaves an empty list and not the previous one.
    list->clear();
    if (fileName.isEmpty() || !QFileInfo::exists(fileName))
        return true;
    QFile file;
    if (!OpenForReading(file, fileName, kTextFileLimit))
        return false;
    QStringList lines;
    QTextStream in(&file);
    while (!in.atEnd())
        lines << in.readLine();
    // The loop also ends when reading fails, and a partly read file would silently leave
    // exceptions out.
    if (file.error() != QFileDevice::NoError)
        return false;
    *list = ParseBackupExceptions(lines);
    return true;
}
