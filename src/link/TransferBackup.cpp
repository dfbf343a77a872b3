// Backup image transfers: a unit's whole setting memory read block by block into an image, and
// an image written to chosen units while each keeps its exception words (BackupException.dls).
#include "BackupImage.h"
#include "Progress.h"
#include "TransferHost.h"
#include "TransferSteps.h"
#include "WinComms.h"

#include <cstring>
#include <memory>

using TransferSteps::RefusedForCancel;
using TransferSteps::TUnitHold;

namespace {

const QString kTransmitKeyword = QStringLiteral("WOH_TRANSMIT");

bool MoveBlock(TWinComms &comms, bool write, int unit, const TBackupBlock &b, uint16_t *imageWords)
{
    const TWordAddress at('R', b.Number);
    uint16_t *words = imageWords + b.ImageWord;
    return write ? comms.WriteWords(unit, b.Index, b.Words, at, words)
                 : comms.ReadWords(unit, b.Index, b.Words, at, words);
}

int ReadImage(TWinComms &comms, IProgress &progress, int unit, STBACKUPIMAGE &image)
{
    std::memset(&image, 0, sizeof image);
    progress.StartProgress(kBackupProgressSteps);
    int status = 0;
    bool cancelled = false;
    for (const TBackupBlock &b : BackupBlocks()) {
        cancelled = cancelled || progress.Cancelled();
        // Step 3 is read even after a failed block; the other steps stop at a failure or Cancel.
        if (b.Step != 3 && (cancelled || status != 0))
            continue;
        if (!MoveBlock(comms, false, unit, b, image.Words) && !RefusedForCancel())
            status = 2;
        if (b.Step == 2 || b.Step == 4)
            progress.StepProgress();
    }
    // Ring and history pointers mean nothing in another unit (or in this one later).
    for (const TWordRange &r : kBackupClearedWords)
        std::memset(image.Words + r.First, 0, sizeof(uint16_t) * size_t(r.Count));
    return cancelled || progress.Cancelled() ? 1 : status;
}

// The receive thread's read pointers of a unit level with its write pointers, so nothing it
// held before a restore rewrote its rings is collected as new.
bool LevelReadPointers(TWinComms &comms, int unit)
{
    if (comms.Is60Word(unit)) {
        uint16_t w[kPointerWords60] = {};   // numerical: write, read, wrapped; waves the same
        if (!comms.ReadWords(unit, 1, kPointerWords60, kNumeRingPointers, w))
            return false;
        bool ok = true;
        if (w[1] != w[0])
            ok = comms.WriteWords(unit, 1, 1, kNumeReadPointer60, &w[0]) && ok;
        if (w[4] != w[3])
            ok = comms.WriteWords(unit, 1, 1, kWaveReadPointer60, &w[3]) && ok;
        return ok;
    }
    const TWordAddress &area = AreaStatusBlock(comms.Host().AreaNumber());
    uint16_t w[kAreaWaveWrite + 1] = {};
    if (!comms.ReadWords(unit, 1, kAreaWaveWrite + 1, area, w))
        return false;
    if (w[kAreaNumeRead] == w[kAreaNumeWrite] && w[kAreaWaveRead] == w[kAreaWaveWrite])
        return true;
    w[kAreaNumeRead] = w[kAreaNumeWrite];
    w[kAreaWaveRead] = w[kAreaWaveWrite];
    w[kAreaAck] = 1;
    return comms.WriteWords(unit, 1, kAreaAckWords, area, w);
}

// One unit of a restore: 0, or 2 when a word access failed. Its history line is written whatever
// happened.
int RestoreUnit(TWinComms &comms, IProgress &progress, int unit, const QString &caption,
                STBACKUPIMAGE &image, STBACKUPIMAGE &save)
{
    progress.StartSubProgress(kBackupProgressSteps);
    // Its receive thread keeps off the unit while the memory holds half of each image, and no
    // command or mailbox exchange runs on a half-written setting.
    TUnitHold hold(comms, unit);
    THandshakeClaim command = comms.Claim(unit, THandshake::Command);
    THandshakeClaim mailbox = comms.Claim(unit, THandshake::Mailbox);
    int status = 0;
    if (!command || !mailbox) {
        status = 2;
    } else if (!comms.TransferBackupExceptions(unit, save, 0)) {
        // Without the unit's own exception words, writing the image would put the file's (or
        // zeros) into the very words it protects: nothing of the image goes to this unit.
        status = 2;
    } else {
        for (const TBackupBlock &b : BackupBlocks()) {
            if (b.Step == 3) {
                // Written in any case, as the exception words and the pointers below.
                TCancelShield shield;
                if (!MoveBlock(comms, true, unit, b, image.Words))
                    status = 2;
                continue;
            }
            if (status != 0 || progress.Cancelled())
                continue;
            if (!MoveBlock(comms, true, unit, b, image.Words) && !RefusedForCancel())
                status = 2;
            if (b.Step == 2 || b.Step == 4)
                progress.StepSubProgress();
        }
        TCancelShield shield;
        if (!comms.TransferBackupExceptions(unit, save, 1))
            status = 2;
        const uint16_t one = 1;
        if (!comms.WriteWords(unit, 1, 1, kRestoreDone, &one))
            status = 2;
        ITransferHost &host = comms.Host();
        if (host.Collecting() && IsReceiveEnabled(host.ReceiveRecord(unit)) && !LevelReadPointers(comms, unit))
            status = 2;
    }
    comms.Host().LogOperation(caption, unit, kTransmitKeyword);
    return status;
}

} // namespace

int TWinComms::TransferBackupImage(IProgress &progress, int unit, const int32_t unitFlags[kUnitCount],
                                   const QString &caption, int mode, STBACKUPIMAGE &image)
{
    if (mode == 0)
        return ReadImage(*this, progress, unit, image);
    if (mode != 1)
        return 0;
    progress.StartProgress(kUnitCount);
    auto save = std::make_unique<STBACKUPIMAGE>();
    int status = 0;
    bool cancelled = false;
    for (int u = 1; u <= kUnitCount && status == 0; ++u) {
        if (progress.Cancelled()) {
            cancelled = true;
            break;
        }
        if (unitFlags[u - 1] != 0)
            status = RestoreUnit(*this, progress, u, caption, image, *save);
        progress.StepProgress();
    }
    return cancelled || progress.Cancelled() ? 1 : status;
}

bool TWinComms::TransferBackupExceptions(int unit, STBACKUPIMAGE &save, int mode)
{
    std::vector<TBackupException> list;
    if (!LoadBackupExceptions(settings_.BackupExceptionFile, &list))
        return false;
    if (mode == 0)
        std::memset(&save, 0, sizeof save);
    else if (mode != 1)
        return true;
    for (const TBackupException &e : list) {
        const TWordAddress at('R', e.Number);
        uint16_t *words = save.Words + e.ImageWord;
        const bool ok = mode == 0 ? ReadWords(unit, 1, e.Count, at, words) : WriteWords(unit, 1, e.Count, at, words);
        if (!ok)
            return false;
    }
    return true;
}
