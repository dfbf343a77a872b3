#pragma once
// Emulated units 1..4 on a loopback network of the test's own, and varomek-linkcli run against them
// from a folder whose settings name that network (VAROMEK_LINKCLI is the tool's path).
#include "LoopbackNet.h"
#include "UnitEmulator.h"

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <string>

struct CliRig {
    // adjust: changes to the units' configuration before they start (profiles, ...).
    explicit CliRig(const std::function<void(unitemu::EmulatorConfig &)> &adjust = {})
    {
        cfg.net = net.Net();
        cfg.units = {1, 2, 3, 4};
        if (adjust)
            adjust(cfg);
        started = emu.Start(cfg, &error);
        // The units always answer here: an answer window far above their time on a busy machine.
        QFile settings(folder.filePath("varomek.din"));
        if (settings.open(QIODevice::WriteOnly))
            settings.write(QStringLiteral("[Communication]\nLAN_IPAddress=%1\nLocalAddress=%2\n"
                                          "[TWinComms]\nTimeout=3000\n")
                               .arg(net.LanAddress(), net.LocalAddress())
                               .toLatin1());
    }
    ~CliRig() { emu.Stop(); }
    // The tool's exit code (-1 when it did not end within a minute); out and err hold what it printed.
    int Run(const QStringList &args)
    {
        QProcess p;
        p.start(VAROMEK_LINKCLI, QStringList{"--folder", folder.path()} + args);
        if (!p.waitForFinished(60000))
            return -1;
        out = QString::fromUtf8(p.readAllStandardOutput());
        err = QString::fromUtf8(p.readAllStandardError());
        return p.exitCode();
    }
    LoopbackNet net;
    unitemu::EmulatorConfig cfg;
    unitemu::UnitEmulator emu;
    std::string error;
    bool started = false;
    QTemporaryDir folder;
    QString out, err;
};

inline QStringList Lines(const QString &text) { return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
