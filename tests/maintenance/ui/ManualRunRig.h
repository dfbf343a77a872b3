#pragma once
// What the manual-run window tests share: a program folder with numbered messages, the user level
// that shows every writing control, the keypad answered by the test, and units emulated
// in-process on a loopback network of their own, on the rig's fake clock.
#include "Clock.h"
#include "IniFile.h"
#include "MonitorPoll.h"
#include "MonitorSeams.h"
#include "Msge.h"
#include "OperationAuthorityUi.h"
#include "SystemData.h"
#include "TransferRig.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <functional>

class TManualBoxes : public IMessageBox {
public:
    int Show(const QString &title, const QString &text, int flags) override
    {
        numbers.push_back(title.startsWith(QLatin1Char('m')) ? title.mid(1).toInt() : -1);
        texts.push_back(text);
        return MessageBoxSeam::DefaultAnswer(flags);
    }
    std::vector<int> numbers;
    QStringList texts;
};

class ManualRunWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile f(folder_.File(QStringLiteral("Message.dls")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (int n = 0; n < 200; ++n)
            f.write(QStringLiteral("\"m%1\",\"text %1\"\n").arg(n).toLatin1());
        f.close();
        SystemData = new TSystemData;
        SystemData->UserLevel_ = LEVEL_ALL_OPERATIONS;
        Msge = new TMsge(&boxes_);
        MessageBoxSeam::Set(&boxes_);
        InstallOperationAuthority();
        MonitorSeams::KeypadDialog() = [this](QWidget *, const STKEYRANGE &, const QString &) { return keypadAnswer_; };
    }
    void TearDown() override
    {
        if (closeWindows)
            closeWindows();
        MonitorSeams::KeypadDialog() = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The commands a closed window left in its line reach the unit before the link goes.
        PumpUntil([] { return false; }, 300);
        EndDetachedJobs();
        MessageBoxSeam::Set(nullptr);
        delete Msge;
        Msge = nullptr;
        delete SystemData;
        SystemData = nullptr;
        WinComms = nullptr;
        if (resetClocks)
            resetClocks();
        rig_.reset();
    }
    // quick: a unit that does not answer costs little (the tests that ask one).
    void Start(const std::vector<int> &units, bool quick = false)
    {
        rig_ = std::make_unique<CollectionRig>(quick ? TRigOptions().RetryCount(1).TimeoutMs(150).Units(units)
                                                     : TRigOptions().Patient().Units(units));
        ASSERT_TRUE(rig_->started);
        WinComms = rig_->comms.get();
    }
    void Forms(const char *section, const char *key, int value)
    {
        TIniFile(folder_.File(QStringLiteral("Forms.din"))).WriteInteger(QLatin1String(section), QLatin1String(key), value);
    }
    std::vector<TSentFrame> Frames(int unit, const std::string &text)
    {
        std::vector<TSentFrame> out;
        for (const TSentFrame &f : SentFrames(rig_->emu, unit))
            if (f.text == text)
                out.push_back(f);
        return out;
    }

    TempProgramFolder folder_;
    TManualBoxes boxes_;
    QString keypadAnswer_;
    std::unique_ptr<CollectionRig> rig_;
    std::function<void()> closeWindows, resetClocks;
};
