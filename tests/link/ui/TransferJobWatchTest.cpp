// A transfer started from a window: its wait dialog with Cancel, and the window's close.
#include "FakeClock.h"
#include "LoopbackNet.h"
#include "PumpUntil.h"
#include "TransferJobWatch.h"
#include "UnitEmulator.h"
#include "VMKMasterAWait.h"
#include "VmkForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {
// Deletes itself once closed, which lets the test watch a closed window disappear through a
// QPointer.
class TCReader : public TVmkForm {
public:
    TCReader() : TVmkForm(nullptr, QStringLiteral("CReader")) { setAttribute(Qt::WA_DeleteOnClose); }
};

// Only a visible dialog counts: one that still exists but is hidden gives null, just as if there
// were none.
TAWait *OpenProgress()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<TAWait *>(w))
            if (d->isVisible())
                return d;
    return nullptr;
}
}

TEST(TransferJobWatch, CancelInTheDialogOrAWindowCloseEndsTheTransfer)
{
    LoopbackNet net;
    FakeClock clock;
    unitemu::EmulatorConfig cfg;
    cfg.net = net.Net();
    cfg.units = {4};
    cfg.clock = &clock;
    unitemu::UnitEmulator emu;
    ASSERT_TRUE(emu.Start(cfg));
    emu.Unit(4).EditFaults([](unitemu::UnitFaults &f) { f.commandBusyForever = true; });
    TLinkSettings s;
    s.Timeout = 500;
    s.LanAddress = net.LanAddress();
    s.LocalAddress = net.LocalAddress();
    TWinComms comms(s);     // the real clock: the command's wait lasts until Cancel ends it
    ASSERT_TRUE(comms.OpenSockets());

    for (bool byClose : {false, true}) {
        SCOPED_TRACE(byClose ? "window closed" : "Cancel pressed");
        auto *window = new TCReader;
        QPointer<TCReader> alive(window);
        window->show();
        // Zero stands for "not finished yet", so the wait below relies on the job ending with a
        // non-zero code.
        int code = 0;
        // A command the unit never finishes: the job runs until it is stopped.
        TTransferJob *job = StartTransferJob(window, nullptr, [](TTransferContext &cx) {
            cx.StartProgress(1);
            return cx.Comms().RunCommand(4, 3);
        }, &comms);
        ASSERT_NE(job, nullptr);
        // The lambda writes to a local of this loop pass, so the job has to finish before the pass
        // ends.
        QObject::connect(job, &TWorkerJob::Finished, [&code](int c) { code = c; });
        ASSERT_TRUE(PumpUntil([] { return OpenProgress() != nullptr; }));
        if (byClose) {
            window->close();
            // The window still exists right after close(); its deletion is awaited only at the
            // end, once the job has reported its code and the dialog is gone.
            EXPECT_FALSE(alive.isNull());
        } else {
            TAWait *wait = OpenProgress();
            EXPECT_EQ(wait, AWait.data());
            EXPECT_TRUE(wait->BitBtn1_->isVisible());       // message, bar and Cancel
            EXPECT_TRUE(wait->Pb1_->isVisible());
            // The job called StartProgress(1), and only the first bar is expected.
            EXPECT_FALSE(wait->Pb2_->isVisible());
            wait->BitBtn1_->click();
        }
        ASSERT_TRUE(PumpUntil([&] { return code != 0; }));
        EXPECT_EQ(code, TWorkerJob::CancelledCode);
        ASSERT_TRUE(PumpUntil([] { return OpenProgress() == nullptr; }));
        // A closed window deletes itself, so deleting it here too would free it twice. After
        // Cancel it was never closed and the test must delete it.
        if (byClose)
            EXPECT_TRUE(PumpUntil([&] { return alive.isNull(); }));
        else
            delete window;
    }
}
