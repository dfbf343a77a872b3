#include "WavesWindows.h"

#include "LiveViewHooks.h"
#include "VMKMasterCWave.h"
#include "VMKMasterCWPSetting.h"
#include "VMKMasterCWaveO.h"
#include "VMKMasterCWaveV.h"
#include "VMKMasterCWork.h"
#include "VMKMasterMain.h"
#include "ResultWindowHooks.h"
#include "WaveMonitorFeed.h"
#include "WaveViewerService.h"
#include "WindowRegistry.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

namespace {
// The viewer as the numerical file, multi-wave and work windows hand it waves: an open viewer is
// closed (its settings written) before the new one reads them.
class TWaveViewerServiceImpl : public IWaveViewerService {
public:
    QWidget *ShowWaves(QWidget *owner, const VMKWAVE *waves30, const STZONEPAIR *zone, const QString &sourceFile,
                       int recNo) override
    {
        TCWave *w = NewViewer(owner);
        if (!w)
            return nullptr;
        w->LoadWaves(waves30, WAVE_LOAD_REPLACE, zone);
        w->SetSourceFile(sourceFile, recNo);
        return w;
    }
    QWidget *ShowSingleWave(QWidget *owner, const VMKWAVE &wave, const STZONEPAIR &zone,
                            const int32_t *postJudgeDisplay) override
    {
        TCWave *w = NewViewer(owner);
        if (!w)
            return nullptr;
        w->ShowSingleWave(wave, zone, postJudgeDisplay);
        return w;
    }

    QWidget *LoadWaves(QWidget *owner, const VMKWAVE *waves30, int mode, const STZONEPAIR *zone) override
    {
        TCWave *w = CWave[1];
        if (!w) {
            w = TCWave::CreateWithMode(Main ? static_cast<QWidget *>(Main.data()) : owner, 1);
            if (Main)
                Main->ShowChild(w);
            else
                w->show();
        }
        const int how = mode == 1 ? WAVE_LOAD_ADD : mode == 2 ? WAVE_LOAD_REFERENCE : WAVE_LOAD_REPLACE;
        w->LoadWaves(waves30, how, zone);
        return w;
    }

private:
    static TCWave *NewViewer(QWidget *owner)
    {
        if (CWave[1]) {
            QPointer<TCWave> old = CWave[1];
            old->close();
            if (old && old->WorkRunning())
                return nullptr;     // it cannot close now; the caller's waves are not shown
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            delete old.data();
        }
        QWidget *parent = Main ? static_cast<QWidget *>(Main.data()) : owner;
        TCWave *w = TCWave::CreateWithMode(parent, 1);
        // Shown first, as the menu shows it: its Forms.din settings are read before the waves
        // arrive, and the row it shows is not reset by the first show.
        if (Main)
            Main->ShowChild(w);
        else
            w->show();
        return w;
    }
};

TWaveViewerServiceImpl viewerService;

// The collection timer reports every collected wave; the monitor refills and redraws once after
// the tick, for the last unit reported, so the tick's time goes to storing.
TWaveMonitorFeed monitorFeed;
}

void RegisterWavesWindows(TWindowRegistry &registry)
{
    // Monitor > Wave and Viewer > Wave.
    registry.Register(
        2020, [](QWidget *owner) { return TCWave::CreateWithMode(owner, 0); },
        [] { return static_cast<QWidget *>(CWave[0].data()); });
    registry.Register(
        10020, [](QWidget *owner) { return TCWave::CreateWithMode(owner, 1); },
        [] { return static_cast<QWidget *>(CWave[1].data()); });
    // Debug > Voltage wave.
    registry.Register(
        8090, [](QWidget *owner) { return new TCWaveV(owner); },
        [] { return static_cast<QWidget *>(CWaveV.data()); });
    WaveViewerService::Set(&viewerService);
    LiveViewHooks().WaveMonitor = [](int unit) {
        if (!CWave[0])
            return;
        if (monitorFeed.Record(unit))
            QTimer::singleShot(0, QCoreApplication::instance(), [] {
                const int last = monitorFeed.Take();
                if (CWave[0] && last > 0)
                    CWave[0]->LoadCollectedWaves(last);
            });
    };

    // Monitor > Wave(Multi): the collection hands it every wave; it fills its slots at once and
    // draws once after the tick. Its work-position names also serve the live numerical view.
    registry.Register(
        2090, [](QWidget *owner) { return static_cast<QWidget *>(new TCWaveO(owner)); },
        [] { return static_cast<QWidget *>(CWaveO.data()); });
    LiveViewHooks().MultiWave = [](int unit) {
        if (CWaveO)
            CWaveO->UpdateSlots(unit);
    };
    ResultWindowHooks().workPositionSetting = [](QWidget *owner) { return TCWPSetting::Run(owner); };

    // Monitor > Work: the collection hands it every result; it only marks the markers that
    // change for the next paint, so the tick's time goes to storing.
    registry.Register(
        2100, [](QWidget *owner) { return static_cast<QWidget *>(new TCWork(owner)); },
        [] { return static_cast<QWidget *>(CWork.data()); });
    LiveViewHooks().WorkMonitor = [](const VMKWAVE &wave) {
        if (CWork)
            CWork->UpdateMarkers(wave.Nume);
    };
}
