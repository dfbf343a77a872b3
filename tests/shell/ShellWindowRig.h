/*
 * Sets up process-wide state before each test and takes it down afterwards: the program folder
 * name, the globals Msge and SystemData, the window registry and the shared password backoff.
 * SetUp builds no window; a test prepares its files and then calls Start. TearDown destroys the
 * window before the objects it may reach through the globals. Message boxes never wait for a user,
 * and Messages turns their recorded texts back into table numbers.
 */
#pragma once
// The main window on a fake host over a temporary program folder, with the settings object, the
// message table answered through a recording box and the shell's windows registered.
#include "FakeClock.h"
#include "OperationAuthority.h"
#include "FakeMainHost.h"
#include "Msge.h"
#include "ProgramFolder.h"
#include "ShellWindows.h"
#include "SystemData.h"
#include "TempFolder.h"
#include "VMKMasterMain.h"
#include "WindowRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>

struct TRecordingBox : IMessageBox {
    QStringList texts;
    int Show(const QString &, const QString &text, int flags) override
    {
        texts << text;
        return MessageBoxSeam::DefaultAnswer(flags);
    }
};

struct ShellWindowRig : ::testing::Test {
    TempProgramFolder folder;
    FakeMainHost host;
    FakeClock clock;
    TRecordingBox box;
    std::unique_ptr<TMsge> msge;
    std::unique_ptr<TSystemData> sd;
    std::unique_ptr<TMain> main;

    void SetUp() override
    {
        ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VAROMEK_SOURCE_DIR "/data/Message.dls"), folder.File("Message.dls")));
        msge = std::make_unique<TMsge>(&box);
        // The global only borrows the pointer. The rig keeps ownership, so TearDown sets it to
        // null and no later test meets a dead object.
        Msge = msge.get();
        sd = std::make_unique<TSystemData>();
        SystemData = sd.get();
        WindowRegistry().Clear();
        RegisterShellWindows(WindowRegistry());
        host.dataFolder = folder.File("Data/");
        // Wrong passwords wait on the rig's clock.
        TPasswordBackoff::Shared().SetClock(clock);
        TPasswordBackoff::Shared().Reset();
    }
    void TearDown() override
    {
        // The shared object outlives the fixture, so it goes back to the system clock before the
        // rig's own clock is destroyed.
        TPasswordBackoff::Shared().SetClock(SystemClock());
        TPasswordBackoff::Shared().Reset();
        main.reset();
        DeleteClosed();
        WindowRegistry().Clear();
        SystemData = nullptr;
        sd.reset();
        Msge = nullptr;
        ProgramFolder::SetProgramBaseName(QString());
    }
    void Start()
    {
        main = std::make_unique<TMain>(host, clock);
        main->show();
    }
    void Restart()
    {
        // The old window is gone before the new one is built. Folder, host and settings object
        // stay, so the new window starts from what the old one left there.
        main.reset();
        DeleteClosed();
        Start();
    }
    // Objects released with deleteLater wait for an event loop, which the rig does not run; a null
    // receiver flushes them for all objects.
    static void DeleteClosed() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // The shipped icons and their list, as a fresh installation has them.
    void InstallShippedIcons()
    {
        // QFile::copy refuses an existing target, so this works once per folder. A failed ASSERT
        // leaves this helper, not the calling test.
        ASSERT_TRUE(QFile::copy(QStringLiteral(VAROMEK_SOURCE_DIR "/data/IconList.din"), folder.File("IconList.din")));
        ASSERT_TRUE(QDir().mkpath(folder.File("Icons")));
        const QDir shipped(QStringLiteral(VAROMEK_SOURCE_DIR "/data/Icons"));
        for (const QString &f : shipped.entryList({QStringLiteral("*.png")}, QDir::Files))
            ASSERT_TRUE(QFile::copy(shipped.filePath(f), folder.File("Icons/" + f)));
    }
    void WriteFile(const char *name, const QByteArray &bytes)
    {
        QFile f(folder.File(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // The numbers of the message boxes shown so far, in order.
    QList<int> Messages() const
    {
        QList<int> numbers;
        for (const QString &t : box.texts) {
            // A text not found stays -1, as does one with a value filled in. The search starts at
            // 1, so message 0 is not recognised by its number, and of two equal texts the lower
            // number wins.
            int n = -1;
            for (int i = 1; i < msge->Count() && n < 0; ++i)
                if (msge->Text(i) == t && !t.isEmpty())
                    n = i;
            numbers << n;
        }
        return numbers;
    }
};
