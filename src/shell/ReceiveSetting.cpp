/*
 * Loads and saves the block of unit records and turns a record's codes into decisions: whether the
 * unit is enabled, what a poll fetches and which parts of a result are kept. The decision
 * functions only read the record passed in and hold no state. The enabled test looks at ReceiveSum
 * alone, while poll kind and classification look at the receive fields, so code that changes those
 * fields has to keep the sum in step.
 */
#include "ReceiveSetting.h"

#include "AtomicFile.h"
#include "ProgramFolder.h"
#include "SafeOpen.h"

#include <QByteArray>
#include <QFileInfo>
#include <cstring>

QString TReceiveSettingTable::FileName()
{
    return ProgramFolder::File(QStringLiteral("ReceiveSetting.ddt"));
}

bool TReceiveSettingTable::Load(const QString &path, bool *unreadable)
{
    std::memset(Records, 0, sizeof(Records));
    if (unreadable)
        *unreadable = false;
    static_assert(sizeof(Records) == kReceiveSettingFileSize);
    // Anything but the image is kept beside as .bad: the defaults written later must not take its intact part away.
    STRECEIVESETTING read[kReceiveUnitCount];
    // The image goes into a local array first, so a failed read leaves Records at the zeros set
    // above, never half filled.
    const TImageRead r = ReadSettingsImage(path, read, qint64(sizeof read));
    if (r != TImageRead::Read) {
        if (unreadable)
            *unreadable = r == TImageRead::Unreadable;
        return false;
    }
    std::memcpy(Records, read, sizeof(Records));
    return true;
}

bool TReceiveSettingTable::Save(const QString &path) const
{
    return WriteFileAtomically(
        path, QByteArray(reinterpret_cast<const char *>(Records), int(sizeof(Records))));
}

const STRECEIVESETTING *TReceiveSettingTable::OfUnit(int unit) const
{
    if (unit < 1 || unit > kReceiveUnitCount)
        return nullptr;
    return &Records[unit - 1];
}

bool TReceiveSettingTable::IsEnabled(int unit) const
{
    const STRECEIVESETTING *r = OfUnit(unit);
    return r && IsReceiveEnabled(*r);
}

bool IsReceiveEnabled(const STRECEIVESETTING &record)
{
    return record.ReceiveSum != 0;
}

int ReceivePollKind(const STRECEIVESETTING &record)
{
    if (record.WaveReceive == 1)
        return POLL_WAVE2;
    if (record.WaveReceive == 2)
        return POLL_WAVE4;
    return record.NumeReceive != 0 ? POLL_NUMERIC : POLL_NONE;
}

static bool ConditionHolds(int condition, int judgeClass)
{
    switch (condition) {
    case 0: return true;                 // ALL
    case 1: return judgeClass == 0;      // OK only
    case 2: return judgeClass != 0;      // anything but OK
    default: return false;               // unknown code keeps nothing
    }
}

int ClassifyByReceiveSetting(const STRECEIVESETTING &record, int program, int judgeClass)
{
    int c = 0;
    // Codes outside the listed ones (a foreign file) keep nothing.
    if (record.NumeReceive == 1 && ConditionHolds(record.NumeJudge, judgeClass))
        c |= 1;
    if ((record.WaveReceive == 1 || record.WaveReceive == 2)
        && ConditionHolds(record.WaveJudge, judgeClass))
        c |= 2;
    // The filter takes away only the wave bit. With both wanted (c is 3) and PrgFlag[4] zero,
    // program 5 gives 1; a program outside 1..31 counts as not flagged.
    if (record.PrgFilter != 0) {
        const bool flagged = program >= 1 && program <= 31 && record.PrgFlag[program - 1] != 0;
        if (!flagged)
            c &= ~2;
    }
    return c;
}
