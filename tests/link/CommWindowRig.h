#pragma once
// What the communication window tests share: a program folder with its settings object and a
// message table whose numbered boxes and plain refusals a test reads back (the transfer tests'
// pump and frame helpers come with it).
#include "IniFile.h"
#include "TransferRig.h"
#include "Msge.h"
#include "ProgramFolder.h"
#include "SystemData.h"
#include "TempFolder.h"
#include "WinComms.h"

#include <QApplication>
#include <QFile>

#include <functional>
#include <memory>
#include <vector>

// Every box: numbered ones (titles "m<n>") by number, the others by text.
class TSeenBoxes : public IMessageBox {
public:
    int Show(const QString &title, const QString &text, int flags) override
    {
        bool ok = false;
        const int n = title.startsWith(QLatin1Char('m')) ? title.mid(1).toInt(&ok) : 0;
        if (ok)
            numbers.push_back(n);
        else
            refusals << text;
        if (n == 138)
            texts138 << text;
        return MessageBoxSeam::DefaultAnswer(flags);
    }
    std::vector<int> numbers;
    QStringList refusals;
    QStringList texts138;
};

class TCommWindowRig {
public:
    TCommWindowRig()
    {
        ProgramFolder::SetProgramBaseName(QStringLiteral("Varomek"));
        QFile f(folder.File(QStringLiteral("Message.dls")));
        if (f.open(QIODevice::WriteOnly))
            for (int n = 0; n < 200; ++n)
                f.write(QStringLiteral("\"m%1\",\"text %1 %d\"\n").arg(n).toLatin1());
        f.close();
        msge = std::make_unique<TMsge>(&boxes);
        Msge = msge.get();
        MessageBoxSeam::Set(&boxes);
    }
    ~TCommWindowRig()
    {
        delete SystemData;
        SystemData = nullptr;
        WinComms = nullptr;
        Msge = nullptr;
        MessageBoxSeam::Set(nullptr);
        ProgramFolder::SetProgramBaseName(QString());
    }
    // The settings object reads the main settings file as it stands now.
    // The windows are used as an engineer with "All operations" uses them.
    void CreateSystemData()
    {
        SystemData = new TSystemData;
        SystemData->UserLevel_ = 1;
    }
    QString SettingsFile() const { return MainSettingsFile(); }
    QString Setting(const QString &section, const QString &key) const
    {
        return TIniFile(SettingsFile()).ReadString(section, key, QStringLiteral("<none>"));
    }

    TempProgramFolder folder;
    TSeenBoxes boxes;
    std::unique_ptr<TMsge> msge;
};
