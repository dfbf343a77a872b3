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
        const int first = 200 + kBackupStep2Words * k;
        blocks.push_back({2, uint32_t(first), 1, kBackupStep2Words, first});
    }
    blocks.push_back({3, 47100, 1, 900, 47100});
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

int BackupImageWord(uint32_t number, int *wordsToRegionEnd)
{
    int word = -1, end = 0;
    if (number < uint32_t(kBackupLowWords)) {
        word = int(number);
        end = kBackupLowWords;
    } else if (number >= kBackupHighFirst && number <= kBackupHighLast) {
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
    if (file.error() != QFileDevice::NoError)
        return false;
    *list = ParseBackupExceptions(lines);
    return true;
}
