// Loaders of files beside the program: the receive settings (32 fixed-size records), whole
// setting images and the wave-channel list. Whatever a file holds, a loaded table only ever
// yields poll kinds and classifications in range, and is written back byte for byte as read.
#include "FuzzCheck.h"
#include "ReceiveSetting.h"
#include "SafeOpen.h"
#include "SystemData.h"
#include "WinComms.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstring>
#include <unistd.h>

namespace {

QString TempFile(const char *name)
{
    return QDir::tempPath() + QStringLiteral("/varomek-fuzz-%1-%2").arg(::getpid()).arg(QLatin1String(name));
}

bool WriteFile(const QString &path, const uint8_t *data, size_t size)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && f.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size);
}

QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 3 * size_t(kReceiveSettingFileSize))
        return 0;
    static const QString file = TempFile("record");
    static const QString copy = TempFile("copy");
    if (!WriteFile(file, data, size))
        return 0;

    TReceiveSettingTable table;
    bool unreadable = true;
    const bool loaded = table.Load(file, &unreadable);
    FUZZ_CHECK(!unreadable);
    FUZZ_CHECK(loaded == (size == size_t(kReceiveSettingFileSize)));
    if (!loaded) {
        // A file of the wrong size is kept beside, byte for byte; the rest reads it again.
        FUZZ_CHECK(!QFile::exists(file));
        FUZZ_CHECK(ReadFile(file + QStringLiteral(".bad")) == QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
        QFile::remove(file + QStringLiteral(".bad"));
        TakeSetAsideFiles();
        if (!WriteFile(file, data, size))
            return 0;
    }
    for (int unit = 0; unit <= kReceiveUnitCount + 1; ++unit) {
        const STRECEIVESETTING *r = table.OfUnit(unit);
        FUZZ_CHECK((r != nullptr) == (unit >= 1 && unit <= kReceiveUnitCount));
        if (!r)
            continue;
        const int kind = ReceivePollKind(*r);
        FUZZ_CHECK(kind >= POLL_NONE && kind <= POLL_WAVE4);
        for (int program = 0; program <= 32; ++program)
            for (int judgeClass = 0; judgeClass <= 5; ++judgeClass) {
                const int c = ClassifyByReceiveSetting(*r, program, judgeClass);
                FUZZ_CHECK(c >= 0 && c <= 3);
            }
    }
    if (loaded) {
        // Reserved bytes and unknown codes are written back as read.
        FUZZ_CHECK(table.Save(copy));
        FUZZ_CHECK(ReadFile(copy) == QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    }

    // A whole image of any size the settings use.
    static char image[9216];
    const int n = size > 0 ? int(data[0]) * 36 : 0;
    const bool whole = TSystemData::ReadWholeFile(file, image, n);
    FUZZ_CHECK(whole == (size >= size_t(n)));

    // The same bytes as a wave-channel list.
    const std::vector<TWaveChannel> channels = LoadWaveChannels(file);
    for (const TWaveChannel &c : channels)
        FUZZ_CHECK(c.Code >= 0);
    return 0;
}
