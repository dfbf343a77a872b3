#pragma once
// What the simulation windows ask a person or another window for: the keypad, the file dialogs,
// the reference-wave selection and the tool type; tests replace them.
#include "Keypad.h"

#include <QString>

#include <functional>

class QWidget;
struct STREFERENCEWAVELIST;
struct STTOOLDATA;

enum class TSimFile {
    OpenWave,       // .dsi, must exist
    SaveWave,       // .dsi, asks before overwriting
    SaveData,       // .dsd, asks before overwriting
    OpenProgram,    // .dpg
    OpenTable,      // .dpt
    OpenData,       // .dsd
};

struct TSimulationSeams {
    // The typed text, empty after a cancel.
    std::function<QString(QWidget *owner, const STKEYRANGE &range, const QString &initial)> keypad;
    // The chosen path, empty after a cancel; folder is where the dialog opens.
    std::function<QString(QWidget *owner, TSimFile kind, const QString &folder)> file;
    // "Data select" over the list; true after OK (the list then rewritten).
    std::function<bool(QWidget *owner, STREFERENCEWAVELIST &list)> dataSelect;
    // The tool table picker: 0 when a table was chosen and read.
    std::function<int(QString *name, STTOOLDATA *tool)> selectTool;
};

TSimulationSeams &SimulationSeams();
void ResetSimulationSeams();
