/*
 * Keeps the waveform window's display settings as one fixed binary record, moved between memory
 * and file as a raw image. Reading always leaves a usable record, either the stored one or the
 * defaults, and the return value tells which. The zone file path is a fixed byte field inside that
 * record, so it goes through the two path functions, which handle its UTF-8 form and its
 * terminating zero.
 */
#include "WaveSetting.h"
#include "SafeOpen.h"

#include "AtomicFile.h"
#include "ProgramFolder.h"

#include <QFile>

#include <cstring>

namespace {
// Slot colours 1..32 and post-judge item colours, as red, green, blue.
const uint8_t kSlotColours[WAVE_SLOT_COUNT][3] = {
    {255, 128, 128}, {255, 255, 128}, {128, 255, 128}, {0, 255, 128},   {128, 255, 255}, {0, 128, 255},
    {255, 128, 192}, {255, 128, 255}, {255, 0, 0},     {255, 255, 0},   {128, 255, 0},   {0, 255, 64},
    {0, 255, 255},   {0, 128, 192},   {128, 128, 192}, {255, 0, 255},   {128, 64, 64},   {255, 128, 64},
    {0, 255, 0},     {0, 128, 128},   {0, 64, 128},    {128, 128, 255}, {128, 0, 64},    {255, 0, 128},
    {128, 0, 0},     {255, 128, 0},   {0, 128, 0},     {0, 128, 64},    {0, 0, 255},     {0, 0, 160},
    {128, 0, 128},   {128, 0, 255},
};
const uint8_t kPostJudgeColours[PJI_COUNT][3] = {
    {0, 255, 0},     {0, 255, 255},   {0, 255, 0},     {255, 255, 0},   {255, 0, 255},   {0, 255, 255},
    {255, 128, 128}, {255, 255, 128}, {128, 255, 128}, {128, 255, 255}, {0, 128, 255},
};
}

void TWaveSettingFile::SetDefaults(STWAVESETTING &s)
{
    // Zeroing first makes every field not set below 0, including the widths and Shown flags of all
    // slots and the Spare bytes.
    std::memset(&s, 0, sizeof s);
    // Red goes into the lowest byte: slot 0 with 255, 128, 128 becomes 0x008080FF.
    for (int i = 0; i < WAVE_SLOT_COUNT; ++i)
        s.Line[i].Colour = WaveColour(kSlotColours[i][0], kSlotColours[i][1], kSlotColours[i][2]);
    s.ZoneTableNo = 1;
    for (int k = 0; k < PJI_COUNT; ++k) {
        s.PostJudgeColour[k] = WaveColour(kPostJudgeColours[k][0], kPostJudgeColours[k][1], kPostJudgeColours[k][2]);
        s.PostJudgeShown[k] = 1;
    }
}

QString TWaveSettingFile::Path(int mode)
{
    // Any mode other than 1 gives the monitor's file.
    return ProgramFolder::File(mode == 1 ? QStringLiteral("WaveSettingView.ddt") : QStringLiteral("WaveSetting.ddt"));
}

bool TWaveSettingFile::Read(const QString &path, STWAVESETTING &s)
{
    // A longer file is read by its head; anything else there is kept as .bad, not overwritten at exit.
    STWAVESETTING read;
    // The image goes into a local record, so s changes only as a whole, to the stored settings or
    // to the defaults.
    if (ReadSettingsImage(path, &read, qint64(sizeof read), true) == TImageRead::Read) {
        s = read;
        return true;
    }
    SetDefaults(s);
    return false;
}

bool TWaveSettingFile::Write(const QString &path, const STWAVESETTING &s)
{
    return WriteFileAtomically(path, QByteArray(reinterpret_cast<const char *>(&s), int(sizeof s)));
}

QString TWaveSettingFile::ZoneFilePath(const STWAVESETTING &s)
{
    // The search is bounded by the field, since a record from a file may hold no zero byte; all
    // 256 bytes are then taken as the path.
    const void *zero = std::memchr(s.ZoneFile, 0, sizeof s.ZoneFile);
    const int n = zero ? int(static_cast<const char *>(zero) - s.ZoneFile) : int(sizeof s.ZoneFile);
    return QString::fromUtf8(s.ZoneFile, n);
}

bool TWaveSettingFile::SetZoneFilePath(STWAVESETTING &s, const QString &path)
{
    const QByteArray bytes = path.toUtf8();
    // One byte is kept for the terminating zero: 255 bytes fit, 256 are refused.
    if (bytes.size() >= WAVE_ZONE_PATH_SIZE)
        return false;
    // Clearing the whole field ends the new path with a zero and keeps the tail of a longer old
    // path out of the saved file.
    std::memset(s.ZoneFile, 0, sizeof s.ZoneFile);
    std::memcpy(s.ZoneFile, bytes.constData(), size_t(bytes.size()));
    return true;
}
