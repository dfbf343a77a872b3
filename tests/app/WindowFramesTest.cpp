// Every window the menu opens, in the whole program: its frame's border and title-bar buttons as
// its design says, its size on a fresh Forms.din, and All close writing the settings its own
// close writes.
#include "DemoFolder.h"
#include "FormsIni.h"
#include "IniFile.h"
#include "LoopbackNet.h"
#include "MainMenuModel.h"
#include "Program.h"
#include "ProgramFolder.h"
#include "ProgramHost.h"
#include "TempFolder.h"
#include "VMKMasterCNumeF.h"
#include "VMKMasterCWave.h"
#include "VMKMasterCWaveN.h"
#include "VMKMasterMain.h"
#include "VmkForm.h"
#include "WindowRegistry.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSet>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Title-bar buttons and border of a window's design.
struct TFrameDesign {
    const char *name;       // component name
    bool fixed;             // single (fixed) border; else sizeable
    bool maximise;          // a maximise button besides minimise and close
    int width, height;      // design size of a sizeable window (0: it has none of its own)
};

const TFrameDesign kDesigns[] = {
    {"CJoin", false, true, 482, 280},
    {"CRevi", false, true, 0, 0},
    {"CNume", false, true, 775, 306},
    {"CNumeF", false, true, 775, 306},
    {"CWaveN", false, true, 760, 420},
    {"CWave", false, false, 0, 0},
    {"CComm", true, false, 0, 0},
    {"CDebugThread", true, false, 0, 0},
    {"CRese", true, false, 0, 0},
    {"CFold", true, false, 0, 0},
    {"CCsvs", true, false, 0, 0},
    {"CPass", true, false, 0, 0},
    {"CCust", true, false, 0, 0},
    {"CStartDisp", true, false, 0, 0},
    {"CStatistics", true, false, 0, 0},
    {"CNumeFs", true, false, 0, 0},
    {"CTool", true, false, 0, 0},
    {"CJudg", true, false, 0, 0},
};

const TFrameDesign *DesignOf(const QString &name)
{
    for (const TFrameDesign &d : kDesigns)
        if (name == QLatin1String(d.name))
            return &d;
    return nullptr;
}

void Pump()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

QString FormsText()
{
    QFile f(FormsIni::Path());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QWidget *FrameOf(QWidget *w)
{
    auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
    return sub ? static_cast<QWidget *>(sub) : w;
}

// The whole program on a demo folder that collects nothing, with a Forms.din holding only the
// main window's Debug menu, so every window starts from its defaults.
struct WholeProgram : ::testing::Test {
    LoopbackNet net;
    TempProgramFolder folder;
    std::unique_ptr<TProgramHost> host;
    std::unique_ptr<TMain> main;

    void SetUp() override
    {
        ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
        TDemoFolderOptions o;
        o.net = QString::fromStdString(net.Net());
        o.units = {1};
        o.collectAtStart = false;
        ASSERT_TRUE(WriteDemoFolder(folder.Path(), o));
        FreshForms();
        WindowRegistry().Clear();
        RegisterWindows(WindowRegistry());
        host = std::make_unique<TProgramHost>();
        main = std::make_unique<TMain>(*host);
        main->show();
        main->FormIdle();
    }
    void TearDown() override
    {
        main.reset();
        Pump();
        host.reset();
        WindowRegistry().Clear();
        ProgramFolder::SetProgramBaseName(QString());
    }
    void FreshForms()
    {
        QFile::remove(FormsIni::Path());
        TIniFile(FormsIni::Path()).WriteBool(QStringLiteral("Main"), QStringLiteral("MainMenu_Debug"), true);
    }
    // The registered windows (the two waveform windows once each: the viewer shares the section
    // rules), then the two windows only other windows open.
    QList<std::function<QWidget *()>> Openers()
    {
        QList<std::function<QWidget *()>> openers;
        for (int tag : WindowRegistry().Tags())
            openers << [this, tag]() -> QWidget * {
                if (!main->ClickMenuItem(tag))
                    return nullptr;
                return WindowRegistry().Window(tag);
            };
        openers << [this]() -> QWidget * {
            if (!main->ClickMenuItem(10010) || !CNumeF)
                return nullptr;
            CNumeF->BitBtnClick(2);             // Search
            for (QWidget *w : QApplication::allWidgets())
                if (w->objectName() == QLatin1String("CNumeFs"))
                    return w;
            return nullptr;
        };
        openers << [this]() -> QWidget * {
            if (!main->ClickMenuItem(2020) || !CWave[0])
                return nullptr;
            CWave[0]->BitBtnClick(5);           // Data
            return CWaveN.data();
        };
        return openers;
    }
    // Top-level forms the main window opens besides its MDI children (modal dialogs such as the
    // amplifier calibration); a window's own progress box goes with its window.
    QList<QWidget *> OwnWindows() const
    {
        QList<QWidget *> out;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != main.get() && w->isVisible() && IVmkForm::Of(w)
                && (!w->parentWidget() || w->parentWidget() == main.get()))
                out << w;
        return out;
    }
    void CloseAll()
    {
        main->ClickMenuItem(MainMenuModel::TAG_ALL_CLOSE);
        Pump();
        // All close reaches the MDI children; a dialog of its own (modal, so the menu is out of the
        // operator's reach while it is open) is closed as the operator closes it.
        for (QWidget *w : OwnWindows()) {
            // One All close leaves open keeps the main window's menu out of reach.
            EXPECT_NE(w->windowModality(), Qt::NonModal) << qPrintable(w->objectName());
            w->close();
        }
        // A window whose transfer runs (one that receives when shown, one that releases its unit)
        // closes when it has ended.
        QElapsedTimer waited;
        waited.start();
        while ((!main->MdiArea()->subWindowList().isEmpty() || !OwnWindows().isEmpty()) && waited.elapsed() < 30000) {
            QThread::msleep(5);
            Pump();
        }
        ASSERT_TRUE(main->MdiArea()->subWindowList().isEmpty());
        ASSERT_TRUE(OwnWindows().isEmpty()) << qPrintable(OwnWindows().front()->objectName());
    }
};

TEST_F(WholeProgram, EveryWindowHasTheBorderButtonsAndSizeOfItsDesign)
{
    QSet<QString> seen;
    const auto openers = Openers();
    for (const auto &open : openers) {
        QWidget *w = open();
        if (!w)
            continue;
        Pump();
        const QString name = w->objectName();
        seen << name;
        SCOPED_TRACE(qPrintable(name));
        QWidget *frame = FrameOf(w);
        const Qt::WindowFlags f = frame->windowFlags();
        const bool fixed = w->minimumSize() == w->maximumSize();
        EXPECT_TRUE(f.testFlag(Qt::WindowCloseButtonHint) || !f.testFlag(Qt::CustomizeWindowHint));
        EXPECT_TRUE(f.testFlag(Qt::WindowMinimizeButtonHint) || !f.testFlag(Qt::CustomizeWindowHint));
        const bool maximise = f.testFlag(Qt::WindowMaximizeButtonHint) || !f.testFlag(Qt::CustomizeWindowHint);
        if (const TFrameDesign *d = DesignOf(name)) {
            EXPECT_EQ(fixed, d->fixed);
            EXPECT_EQ(maximise, d->maximise);
            if (d->width > 0) {
                EXPECT_EQ(frame->width(), d->width);
                EXPECT_EQ(frame->height(), d->height);
            }
        } else {
            // A window the table does not know yet: a fixed one never offers maximise.
            EXPECT_FALSE(fixed && maximise);
        }
        CloseAll();
    }
    for (const char *name : {"CNume", "CNumeF", "CStatistics", "CComm", "CDebugThread", "CWave", "CNumeFs", "CWaveN"})
        EXPECT_TRUE(seen.contains(QLatin1String(name))) << name;

    // The design size is what the first close keeps.
    FreshForms();
    ASSERT_TRUE(main->ClickMenuItem(2010));
    Pump();
    WindowRegistry().Window(2010)->close();
    Pump();
    TIniFile forms(FormsIni::Path());
    EXPECT_EQ(forms.ReadInteger(QStringLiteral("CNume"), QStringLiteral("FormWidth"), 0), 775);
    EXPECT_EQ(forms.ReadInteger(QStringLiteral("CNume"), QStringLiteral("FormHeight"), 0), 306);
}

// The program's own icon is the application's, so the main window and every child show it.
TEST(ProgramIcon, EveryWindowShowsTheProgramsIcon)
{
    const QIcon icon = ProgramIcon();
    for (int size : {16, 32, 64, 256}) {
        const QImage image = icon.pixmap(size, size).toImage();
        ASSERT_EQ(image.width(), size);
        // Drawn, not blank: the corner is see-through, the middle is not.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << size;
        EXPECT_EQ(qAlpha(image.pixel(size / 2, size / 2)), 255) << size;
    }
    const QIcon before = QApplication::windowIcon();
    ApplyProgramIcon(*qApp);
    QWidget window;
    EXPECT_EQ(window.windowIcon().availableSizes(), icon.availableSizes());
    EXPECT_EQ(window.windowIcon().pixmap(32, 32).toImage(), icon.pixmap(32, 32).toImage());
    QApplication::setWindowIcon(before);
}

// Whatever a window writes when it is closed by itself, it writes when All close closes it.
TEST_F(WholeProgram, AllCloseWritesWhatEachWindowsOwnCloseWrites)
{
    QStringList writers;
    const auto openers = Openers();
    for (int k = 0; k < openers.size(); ++k) {
        FreshForms();
        QWidget *w = openers[k]();
        if (!w)
            continue;
        Pump();
        const QString name = w->objectName();
        w->close();
        Pump();
        CloseAll();                                 // a window opened from it
        const QString own = FormsText();

        FreshForms();
        const QString fresh = FormsText();
        if (own == fresh)
            continue;                               // writes nothing on close
        writers << name;
        w = openers[k]();
        ASSERT_NE(w, nullptr);
        Pump();
        CloseAll();
        EXPECT_EQ(FormsText().toStdString(), own.toStdString()) << qPrintable(name);
    }
    // Among them the column choice of "Numerical" and the limits of "Statistics".
    EXPECT_TRUE(writers.contains(QStringLiteral("CNume"))) << qPrintable(writers.join(' '));
    EXPECT_TRUE(writers.contains(QStringLiteral("CStatistics"))) << qPrintable(writers.join(' '));
}

} // namespace
