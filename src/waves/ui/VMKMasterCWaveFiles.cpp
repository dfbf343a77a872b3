// The viewer's file buttons: Open and reopen through the data-select dialog, Skip through the
// record navigator.
#include "VMKMasterCWave.h"
#include "VMKMasterCWaveF.h"
#include "VMKMasterCWaveS.h"
#include "VMKMasterMain.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <memory>

bool TCWave::OpenWaveFile(const QString &path)
{
    auto waves = std::make_unique<VMKWAVE[]>(WAVE_SHOWN_SLOTS);
    STZONEPAIR zone {};
    // The navigator steps through one file: it goes before another is opened.
    if (CWaveS) {
        CWaveS->close();
        delete CWaveS.data();
    }
    QString file = path;
    int option = 0;
    int recNo = sourceRecNo_;
    TCWaveF *dialog = TCWaveF::CreateWithBuffers(file, this, option, recNo, zone, waves.get());
    const QPointer<TCWaveF> guard(dialog);
    const QPointer<TCWave> self(this);
    // A close of the viewer (or of the program) meanwhile ends the dialog first, after its listing.
    const int work = BeginWork([guard] {
        if (guard)
            guard->Abandon();
    });
    const int result = dialog->exec();
    EndWork(work);
    if (!self)
        return false;
    if (result == 1) {
        LoadWaves(waves.get(), option, &zone);
        SetSourceFile(file, recNo);
        return true;
    }
    if (result == 6) {
        // A zone file's two lines, as they are, become the references.
        slots_->Slot[WAVE_SHOWN_SLOTS] = waves[0];
        slots_->Slot[WAVE_SHOWN_SLOTS + 1] = waves[1];
        DrawCharts(0);
    }
    return false;
}

void TCWave::SkipCommand()
{
    if (form_.OpenFileName.isEmpty() || !QFileInfo::exists(form_.OpenFileName))
        return;
    if (!CWaveS) {
        CWaveS = TCWaveS::CreateForFile(form_.OpenFileName, this, sourceRecNo_);
        if (Main)
            Main->ShowChild(CWaveS);
        else
            CWaveS->show();
    }
    CWaveS->showNormal();
}
