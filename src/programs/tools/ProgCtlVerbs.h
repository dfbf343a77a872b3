#pragma once
// What the verb families of varomek-progctl share: the exit codes, reading a program file and
// translating it as the editor's Check does.
#include "LinkCliVerbs.h"
#include "ProgramCode.h"
#include "ProgramFiles.h"
#include "ProgramTables.h"

#include <QString>
#include <QStringList>

namespace ProgCtl {
constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kBadUse = 2;
constexpr int kProgramError = 3;

// A program file's rows and header; false (and a message) when it cannot be read whole.
bool ReadProgram(const QString &path, TProgramRows &rows, TProgramFileHeader &header);
// Translates the rows for the header's tool type; prints the error as "row R, column C: N text"
// (or "N text" for an error of the whole program) on stderr and returns its number, else 0.
int Translate(TProgramRows &rows, const TProgramFileHeader &header, STPROGRAM &image);
// Writes the image's rows into a program file and its comment file, with the step numbers.
bool WriteProgram(const QString &path, const STPROGRAM &image, const TProgramFileHeader &header);
// A program table file (.dpt); false with "no such file" or "not a program table" on stderr.
bool ReadTable(const QString &path, STPROGTABLE &table);
// The text of message n of ProgramErrorMessage.din.
QString MessageText(int n);
}

// check, encode, decode (ProgCtlFiles.cpp).
int RunFileVerbs(const QStringList &args);
// put, get (ProgCtlUnit.cpp).
int RunProgramUnitVerbs(TCliLink &link, const QStringList &args);
// table get/put/check/show (ProgCtlTables.cpp): show needs no link.
int RunTableFileVerbs(const QStringList &args);
int RunTableUnitVerbs(TCliLink &link, const QStringList &args);
// generate (ProgCtlWizard.cpp): the wizard's generation into a program file.
int RunWizardVerbs(const QStringList &args);
// transmit, collate, monitor, tagtrace (ProgCtlTransmit.cpp).
int RunTransmitVerbs(TCliLink &link, const QStringList &args);
// simulate (ProgCtlSimulate.cpp): a run of the simulation engine, from files or a unit's program.
int RunSimulateFileVerbs(const QStringList &args);
int RunSimulateUnitVerbs(TCliLink &link, const QStringList &args);
// curve (ProgCtlCurve.cpp): "Make Wave"'s curve from a day file's rows, no link.
int RunCurveVerbs(const QStringList &args);
