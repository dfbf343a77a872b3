// The numerical file window in unit mode against an emulated unit: the live view's Receive lists
// the unit's newest stored results, and a unit that does not answer gives warning 6 and "-1".
#include "CollectionRig.h"
#include "Msge.h"
#include "ProgramFolder.h"
#include "SystemData.h"
#include "TempFolder.h"
#include "TransferHost.h"
#include "VMKMasterCNumeF.h"
#include "WinComms.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Fills an emulated unit's result ring by hand and lets the window read it over the rig's link.
// The first read must list the newest results; the unit is then put offline and a second request
// must replace the window and show the failure. ReplaceForUnit returns before the reading is
// finished, so each step pumps events until the new window is idle and its count panel is filled.
struct TRecordingBox : IMessageBox {
    QStringList texts;
    int Show(const QString &, const QString &text, int flags) override
    {
        texts << text;
        return MessageBoxSeam::DefaultAnswer(flags);
    }
};

// A stored 80-word block: the unit, program 1, the index, 15 March 2024 10:30:00.
std::vector<uint16_t> Block(int unit, int index)
{
    std::vector<uint16_t> w(size_t(kNumeWords80), 0);
    // Unit 3 gives 0x0301. The three time words below hold BCD pairs: 24 03, 15 10 and 30 00.
    w[0] = uint16_t((unit << 8) | 1);
    w[1] = uint16_t(index);
    w[2] = 0x2403;
    w[3] = 0x1510;
    w[4] = 0x3000;
    w[5] = 3;
    return w;
}

// Gives the link a transfer host that carries the base rig's own receive settings.
struct UploadRig : CollectionRig {
    explicit UploadRig(const TRigOptions &o) : CollectionRig(o)
    {
        host.Receive = receive;
        comms->SetTransferHost(&host);
    }
    TTransferHostValues host;
};

bool PumpUntil(const std::function<bool()> &done, int limitMs = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs)
            return false;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace

TEST(NumericalFileUnitMode, ReceiveListsTheNewestResultsAndAFailedUnitWarns)
{
    TempProgramFolder folder;
    ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VAROMEK_SOURCE_DIR "/data/Message.dls"), folder.File("Message.dls")));
    TRecordingBox box;
    TMsge msge(&box);
    Msge = &msge;
    auto sd = std::make_unique<TSystemData>();
    SystemData = sd.get();
    {
        UploadRig rig(TRigOptions().Patient().Units({3}));
        ASSERT_TRUE(rig.started);
        // Writes 80 results one block apart, with indexes 10000 to 10079.
        for (int e = 0; e < 80; ++e)
            ASSERT_TRUE(rig.emu.Unit(3).WriteWords('R', kNumeRing.Number() + uint32_t(kNumeWords80 * e), Block(3, 10000 + e)));
        ASSERT_TRUE(rig.emu.Unit(3).WriteWords(kNumeRingPointers.Device(), kNumeRingPointers.Number(), {80, 0, 0}));
        WinComms = rig.comms.get();

        TCNumeF::ReplaceForUnit(nullptr, 3, 50);
        ASSERT_TRUE(PumpUntil([] { return CNumeF && !CNumeF->Busy() && !CNumeF->PanelText(1).isEmpty(); }));
        // This guarded pointer turns null when the window is deleted, which the second wait uses
        // to notice the replacement.
        QPointer<TCNumeF> w = CNumeF.data();
        EXPECT_EQ(w->PanelText(0), QStringLiteral("SP No.:03"));
        EXPECT_EQ(w->PanelText(1), QStringLiteral("50"));
        ASSERT_EQ(w->List().Size(), 50);
        // With 80 results stored and 50 asked for, the list starts at entry 80 - 50 = 30, index
        // 10030, and ends at 10079.
        for (int i = 0; i < 50; ++i)
            EXPECT_EQ(w->List().Result(i).Index, 10030 + i) << i;
        EXPECT_TRUE(box.texts.isEmpty());

        // The unit stops answering: the next Receive replaces the window and warns.
        rig.emu.Unit(3).EditFaults([](unitemu::UnitFaults &f) { f.offline = true; });
        rig.SetLineTimeout(0, 20);      // only the silent unit is asked from here on
        TCNumeF::ReplaceForUnit(nullptr, 3, 50);
        // The old window is idle with a filled panel too, so the wait first requires that it is
        // gone.
        ASSERT_TRUE(PumpUntil([&] { return !w && CNumeF && !CNumeF->Busy() && !CNumeF->PanelText(1).isEmpty(); }));
        EXPECT_EQ(CNumeF->PanelText(1), QStringLiteral("-1"));
        EXPECT_TRUE(CNumeF->List().IsEmpty());
        ASSERT_EQ(box.texts.size(), 1);
        EXPECT_EQ(box.texts[0], msge.Text(6));
        // Closed while the rig still exists; the link pointer is cleared next, and the end of the
        // block then destroys the rig.
        CNumeF->close();
        PumpUntil([] { return CNumeF.isNull(); }, 2000);
        WinComms = nullptr;
    }
    SystemData = nullptr;
    sd.reset();
    Msge = nullptr;
    ProgramFolder::SetProgramBaseName(QString());
}
