/*
 * Holds the dialogs of the simulation as replaceable functions, so that a caller can put its own
 * in place of a keypad, file, data or tool dialog. SimulationSeams hands out one shared set and
 * fills it with the real dialogs on first use. ResetSimulationSeams puts those back after a
 * replacement.
 */
#include "SimulationSeams.h"

#include "ToolTable.h"
#include "VMKMasterAKeyN.h"
#include "VMKMasterCZoneF.h"

#include <QFileDialog>
#include <QFileInfo>

namespace {
struct TFileKind {
    const char *ext;
    const char *filter;     // filled with the extension
    bool save;
};

// The "%1" in a filter is filled with the extension by the file function below, which also appends
// that extension to names saved without one.
TFileKind KindOf(TSimFile kind)
{
    switch (kind) {
    case TSimFile::OpenWave: return {"dsi", "Simulation wave file(*.%1)", false};
    case TSimFile::SaveWave: return {"dsi", "Simulation wave file(*.%1)", true};
    case TSimFile::SaveData: return {"dsd", "Simulation data file(*.%1)", true};
    case TSimFile::OpenProgram: return {"dpg", "Program data file (*.%1)", false};
    case TSimFile::OpenTable: return {"dpt", "Program tables (*.%1)", false};
    case TSimFile::OpenData: return {"dsd", "Simulation data file(*.%1)", false};
    }
    return {"", "(*)", false};
}
}

TSimulationSeams &SimulationSeams()
{
    static TSimulationSeams seams;
    static bool initialised = false;
    if (!initialised) {
        // Set before the call, because ResetSimulationSeams calls this function again; otherwise
        // the two would recurse without end.
        initialised = true;
        ResetSimulationSeams();
    }
    return seams;
}

void ResetSimulationSeams()
{
    TSimulationSeams &s = SimulationSeams();
    s.keypad = [](QWidget *owner, const STKEYRANGE &range, const QString &initial) {
        return TAKeyN::Ask(owner, range, initial);
    };
    s.file = [](QWidget *owner, TSimFile kind, const QString &folder) {
        const TFileKind k = KindOf(kind);
        const QString ext = QString::fromLatin1(k.ext);
        const QString filter = QString::fromLatin1(k.filter).arg(ext);
        // The save dialogs ask before replacing a file (QFileDialog's own question).
        QString path = k.save ? QFileDialog::getSaveFileName(owner, QString(), folder, filter)
                              : QFileDialog::getOpenFileName(owner, QString(), folder, filter);
        // "run1" becomes "run1.dsi" for a wave, while "run1.old" keeps its suffix. A cancelled
        // dialog gives an empty path, which must stay empty.
        if (k.save && !path.isEmpty() && QFileInfo(path).suffix().isEmpty())
            path += QLatin1Char('.') + ext;
        return path;
    };
    s.dataSelect = [](QWidget *owner, STREFERENCEWAVELIST &list) {
        TCZoneF *d = TCZoneF::CreateWithList(owner, list);
        return d->exec() == QDialog::Accepted;
    };
    s.selectTool = [](QString *name, STTOOLDATA *tool) { return SelectToolTable(name, tool); };
}
