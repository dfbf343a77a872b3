/*
 * Reads and writes post-judge records as raw memory images, so the struct layout is the file
 * layout. Files are accepted by exact size and reach the caller's record only once complete. The
 * settings file holds a whole record as well, but loading it merges just three blocks into the
 * record being edited, with built-in defaults standing in when it can't be read.
 */
#include "PostJudgeFiles.h"
#include "SafeOpen.h"

#include "ProgramFolder.h"
#include "SystemData.h"

#include <QDir>
#include <QFile>

#include <cstring>
#include <memory>

QString TPostJudgeFiles::FileFilter()
{
    // Both placeholders take the extension, giving "Post judge file(*.dpj)|*.dpj".
    return QString::asprintf(kFilterFormat, kExtension, kExtension);
}

QString TPostJudgeFiles::Folder()
{
    return ProgramFolder::File(QStringLiteral("PostJudge"));
}

bool TPostJudgeFiles::CreateFolder()
{
    return QDir().mkpath(Folder());
}

QString TPostJudgeFiles::SettingPath()
{
    return ProgramFolder::File(QStringLiteral("PostJudgeSetting.ddt"));
}

bool TPostJudgeFiles::ReadFile(const QString &path, STPOSTJUDGEFILE &record)
{
    QFile file;
    if (!OpenForReading(file, TSystemData::SlashPath(path), qint64(sizeof(STPOSTJUDGEFILE))) || file.size() != qint64(sizeof(STPOSTJUDGEFILE)))
        return false;
    // Read aside first: a read that fails half way must not leave a partial record.
    auto buffer = std::make_unique<STPOSTJUDGEFILE>();
    char *bytes = reinterpret_cast<char *>(buffer.get());
    qint64 got = 0;
    // QFile::read may deliver fewer bytes than asked for, so the loop goes on from the bytes
    // already received. A result of 0 or below ends it, or a file cut short after the size check
    // would keep it looping.
    while (got < qint64(sizeof(STPOSTJUDGEFILE))) {
        const qint64 r = file.read(bytes + got, qint64(sizeof(STPOSTJUDGEFILE)) - got);
        if (r <= 0)
            return false;
        got += r;
    }
    std::memcpy(static_cast<void *>(&record), buffer.get(), sizeof(STPOSTJUDGEFILE));
    return true;
}

bool TPostJudgeFiles::WriteFile(const QString &path, const STPOSTJUDGEFILE &record)
{
    return TSystemData::WriteWholeFile(path, &record, int(sizeof(STPOSTJUDGEFILE)));
}

void TPostJudgeFiles::SetDefaults(STPOSTJUDGEFILE &record)
{
    // Clearing first leaves every use flag 0 and every frame undefined, so a default record judges
    // nothing until items are switched on.
    std::memset(static_cast<void *>(&record), 0, sizeof(STPOSTJUDGEFILE));
    STBLOCKINGPOINT &b = record.BlockingPoint;
    b.SampleCount = 8;
    b.MarkerP = {1, 0x8080FF};
    b.MarkerBr = {1, 0x80FFFF};
    b.MarkerBu = {1, 0x80FF80};
    b.MarkerBl = {1, 0xFFFF80};
    b.MarkerA = {1, 0xFF8000};
    b.CursorColour = 0xFFFFFF;

    static const int32_t kReferenceColours[REFERENCE_WAVE_MAX] = {
        0x8080FF, 0x80FFFF, 0x80FF80, 0x80FF00, 0xFFFF80, 0xFF8000, 0xC080FF, 0xFF80FF, 0x0000FF, 0x00FFFF,
    };
    static const int32_t kFrameColours[PJ_FRAME_COUNT] = {0x00FF00, 0x00FFFF, 0xFF00FF, 0xFFFF00};
    STSHOWCOLOUR *d = record.Display.Pair;
    // Pairs are {Show, Colour}, with colours as 0x00BBGGRR: 0x0000FF is red and 0xFFFF00 is cyan.
    d[PJD_REFERENCE] = {1, 0};
    for (int k = 0; k < REFERENCE_WAVE_MAX; ++k)
        d[PJD_REFERENCE_COLOUR1 + k] = {0, kReferenceColours[k]};
    d[PJD_JUDGED_WAVE] = {0, 0x00FF00};
    for (int k = 0; k < PJ_FRAME_COUNT; ++k)
        d[PJD_FRAME1 + k] = {1, kFrameColours[k]};
    d[PJD_ZONE] = {1, 0x00FFFF};
    d[PJD_ZONE_STROKE_LOWER] = {0, 0x0000FF};
    d[PJD_ZONE_STROKE_UPPER] = {0, 0x0000FF};
}

void TPostJudgeFiles::LoadSaveDefaults(STPOSTJUDGEFILE &record, int save)
{
    // Any value other than 1 takes the loading path.
    if (save == 1) {
        WriteFile(SettingPath(), record);
        return;
    }
    // On the heap because a whole record is large for a stack frame.
    auto local = std::make_unique<STPOSTJUDGEFILE>();
    // Rewritten on save: anything but the image is kept as .bad, not replaced.
    if (ReadSettingsImage(SettingPath(), local.get(), qint64(sizeof(STPOSTJUDGEFILE))) != TImageRead::Read)
        SetDefaults(*local);
    // Defaults went into the local copy, not the caller's record, so its frames, zone and
    // reference waves survive even when the settings can't be read.
    record.BlockingPoint = local->BlockingPoint;
    record.Display = local->Display;
    record.Use = local->Use;
}
