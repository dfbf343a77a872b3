/*
 * Gives each window test its own program folder, global objects and scripted answers in place of
 * modal dialogs. SetUp puts the files and globals in place before a test opens a window, and
 * TearDown removes the windows before the objects they use. Message boxes go to a recorder that
 * answers at once, and the dialog seams return the strings a test has stored beforehand. Nothing
 * blocks on input: a test triggers an action, runs the event loop through Wait and then looks at
 * the boxes, ranges and files left behind.
 */
#pragma once
// The tool window's test rig: a program folder of its own with a numbered message table (each box
// read back by its number and flags), ToolCheck.dls, the settings object and the window's seams.
#include "FormsIni.h"
#include "IniFile.h"
#include "Msge.h"
#include "OperationAuthority.h"
#include "OperationAuthorityUi.h"
#include "SystemData.h"
#include "TempFolder.h"
#include "ToolTestSupport.h"
#include "VMKMasterCCollationList.h"
#include "VMKMasterCTool.h"
#include "VMKMasterCToolM.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <vector>

struct TShownBox {
    int number;         // -1: a text of the window's own wording
    QString text;
    int flags;
};

// Records each box in order and answers at once. A yes/no box gets Yes unless a test clears
// answerYes, and other boxes get the default answer for their flags.
class TToolBoxes : public IMessageBox {
public:
    int Show(const QString &title, const QString &text, int flags) override
    {
        // The message table written by SetUp uses its keys as titles, so the title "m24" gives
        // number 24. Any title without the leading m is recorded as -1.
        const bool numbered = title.startsWith(QLatin1Char('m'));
        shown.push_back({numbered ? title.mid(1).toInt() : -1, text, flags});
        if ((flags & MessageBoxFlags::ButtonMask) == MessageBoxFlags::YesNo && answerYes)
            return MessageBoxResult::Yes;
        return MessageBoxSeam::DefaultAnswer(flags);
    }
    std::vector<int> Numbers() const
    {
        std::vector<int> n;
        for (const TShownBox &b : shown)
            n.push_back(b.number);
        return n;
    }
    std::vector<TShownBox> shown;
    bool answerYes = true;
};

class ToolWindowRig : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile f(folder_.File(QStringLiteral("Message.dls")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // For n = 24 the line is "m24","text 24 %d": both %1 are filled here, while %d stays in
        // the text as a placeholder.
        for (int n = 0; n < 200; ++n)
            f.write(QStringLiteral("\"m%1\",\"text %1 %d\"\n").arg(n).toLatin1());
        f.close();
        ASSERT_TRUE(QFile::copy(QStringLiteral(VAROMEK_SOURCE_DIR "/data/ToolCheck.dls"),
                                folder_.File(QStringLiteral("ToolCheck.dls"))));
        SystemData = new TSystemData;
        SystemData->UserLevel_ = LEVEL_ALL_OPERATIONS;
        Msge = new TMsge(&boxes_);
        MessageBoxSeam::Set(&boxes_);
        InstallOperationAuthority();
        ToolWindowSeams::KeypadDialog() = [this](QWidget *, const STKEYRANGE &r, const QString &) {
            // The offered range is kept so that tests can check limits, decimals and title, and
            // its count tells whether the keypad was opened at all.
            ranges_.push_back(r);
            return keypadAnswer_;
        };
        ToolWindowSeams::OpenDialog() = [this](QWidget *, const QString &) { return openAnswer_; };
        ToolWindowSeams::SaveDialog() = [this](QWidget *, const QString &) {
            ++saveAsked_;
            return saveAnswer_;
        };
    }
    void TearDown() override
    {
        // Windows go first, while the message object and the system data still exist; those are
        // deleted last.
        delete CToolM.data();
        delete CTool.data();
        delete CCollationList.data();
        // Objects handed to deleteLater would otherwise wait for an event loop and outlive the
        // globals cleared below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ToolWindowSeams::KeypadDialog() = nullptr;
        ToolWindowSeams::OpenDialog() = nullptr;
        ToolWindowSeams::SaveDialog() = nullptr;
        ToolWindowSeams::ProofreadFactory() = nullptr;
        MessageBoxSeam::Set(nullptr);
        delete Msge;
        Msge = nullptr;
        delete SystemData;
        SystemData = nullptr;
    }
    // A window shown with the record.
    TCTool *Open(const STTOOLDATA &tool)
    {
        auto *w = new TCTool(nullptr);
        w->SetRecord(tool);
        w->show();
        return w;
    }
    // Runs the event loop until the condition holds, since jobs and window updates need it to
    // progress. The condition is tested before the time limit, and false means that the limit
    // passed.
    static bool Wait(const std::function<bool()> &done, int limitMs = 60000)
    {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > limitMs)
                return false;
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return true;
    }
    static bool JobDone(TCTool *w)
    {
        return Wait([w] { return w->RunningJob() == nullptr; });
    }
    // No history file gives an empty list, just like a file without entries.
    QStringList HistoryLines() const
    {
        QFile f(folder_.File(QStringLiteral("OperationHistory.txt")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Declared first and so destroyed last, after the other members.
    TempProgramFolder folder_;
    TToolBoxes boxes_;
    std::vector<STKEYRANGE> ranges_;
    QString keypadAnswer_;
    QString openAnswer_;
    QString saveAnswer_;
    int saveAsked_ = 0;
};
