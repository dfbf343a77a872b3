// The fixed-size settings images beside the program (waveform settings, the post-judge setting)
// and the post-judge registration list. Whatever a file holds, a reader takes it only when it is
// whole, falls back to its defaults otherwise, keeps an image too short to read (set aside, never
// lost), and a registered path is only ever one of the list's zero-terminated entries.
#include "FuzzCheck.h"
#include "PostJudge.h"
#include "PostJudgeFiles.h"
#include "ProgramFolder.h"
#include "SafeOpen.h"
#include "WaveSetting.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstring>
#include <memory>
#include <unistd.h>

namespace {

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
    if (size > 2 * sizeof(STPOSTJUDGEREGIST))
        return 0;
    static const QString folder = [] {
        const QString f = QDir::tempPath() + QStringLiteral("/varomek-fuzz-settings-%1").arg(::getpid());
        QDir().mkpath(f);
        ProgramFolder::SetPath(f);
        return f;
    }();
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));

    // Waveform settings: whole (or longer) files are taken as they are, others give the
    // defaults, and a file too short to read is kept beside the name, byte for byte.
    const QString wave = TWaveSettingFile::Path(0);
    FUZZ_CHECK(WriteFile(wave, data, size));
    STWAVESETTING s;
    STWAVESETTING defaults;
    TWaveSettingFile::SetDefaults(defaults);
    const bool read = TWaveSettingFile::Read(wave, s);
    FUZZ_CHECK(read == (size >= sizeof s));
    if (read)
        FUZZ_CHECK(std::memcmp(&s, data, sizeof s) == 0);
    else
        FUZZ_CHECK(std::memcmp(&s, &defaults, sizeof s) == 0);
    if (!read) {
        FUZZ_CHECK(!QFile::exists(wave));
        FUZZ_CHECK(ReadFile(wave + QStringLiteral(".bad")) == input);
        QFile::remove(wave + QStringLiteral(".bad"));
        FUZZ_CHECK(TakeSetAsideFiles().size() == 1);
    }
    const QString zonePath = TWaveSettingFile::ZoneFilePath(s);
    FUZZ_CHECK(zonePath.size() <= int(sizeof s.ZoneFile) && !zonePath.contains(QChar(0)));

    // The post-judge setting: exactly one record's size or nothing.
    const QString setting = TPostJudgeFiles::SettingPath();
    FUZZ_CHECK(WriteFile(setting, data, size));
    auto record = std::make_unique<STPOSTJUDGEFILE>();
    FUZZ_CHECK(TPostJudgeFiles::ReadFile(setting, *record) == (size == sizeof(STPOSTJUDGEFILE)));

    // The registration list: taken only at its exact size; every number gives an entry's own
    // zero-terminated text or nothing, and numbers outside 1..255 nothing at all.
    const QString registration = ProgramFolder::File(QStringLiteral("PostJudgeRegistration.ddt"));
    FUZZ_CHECK(WriteFile(registration, data, size));
    auto list = std::make_unique<STPOSTJUDGEREGIST>();
    const TPostJudge engine;
    const bool listed = engine.LoadSaveRegistration(*list, 0);
    FUZZ_CHECK(listed == (size == sizeof(STPOSTJUDGEREGIST)));
    for (int number = PJ_NUMBER_MIN - 1; number <= PJ_NUMBER_MAX + 1; ++number) {
        const QString path = TPostJudge::RegisteredPath(*list, number);
        if (number < PJ_NUMBER_MIN || number > PJ_NUMBER_MAX || !listed) {
            FUZZ_CHECK(path.isEmpty());
            continue;
        }
        FUZZ_CHECK(path.size() < PJ_ENTRY_SIZE && !path.contains(QChar(0)));
        // The loader of a registered file never reads past what the list names.
        (void)engine.LoadRegistered(number, *record);
    }
    return 0;
}
