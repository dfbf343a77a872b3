#pragma once
// What the verb families of varomek-linkcli share: the link on the program folder's settings, a
// progress on one stderr line, Ctrl-C as Cancel, and the small parsers. Each family lives in a
// source file of its own and answers the verbs it knows.
#include "Progress.h"
#include "TransferHost.h"
#include "WinComms.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <vector>

struct TCliLink {
    TWinComms &Comms;
    TTransferHostValues &Host;      // the receive records the transfers look at, filled per unit
};

// A family runs the verb when it knows it: the tool's exit code (0 done, 1 failed, 2 bad use,
// 130 cancelled); -1 when the verb is not one of its own.
using TCliFamily = int (*)(TCliLink &link, const QStringList &args);
int RunUploadVerbs(TCliLink &link, const QStringList &args);
int RunBackupVerbs(TCliLink &link, const QStringList &args);
// Unit state, run control, motor, monitors, unit and fieldbus settings (LinkCliUnit.cpp).
int RunUnitVerbs(TCliLink &link, const QStringList &args);
const char *UnitVerbsUsage();

constexpr int kCliCancelled = 130;

// Ctrl-C asks the running transfer to stop (a second one ends the tool at once).
void CliCatchInterrupt();
bool CliInterrupted();

// The transfer's progress on one stderr line; Cancelled() is Ctrl-C.
class TCliProgress : public IProgress {
public:
    explicit TCliProgress(const QString &what);
    ~TCliProgress() override;
    void StartProgress(int maximum) override;
    void StepProgress() override;
    void StartSubProgress(int maximum) override;
    void StepSubProgress() override;
    void SetMessage(const QString &text) override;
    bool Cancelled() override { return CliInterrupted(); }

private:
    void Show(bool now);
    QString what_;
    TProgressCounter counter_;
    QElapsedTimer shown_;
    bool printed_ = false;
};

// Opens the line sockets; false (and a message) when they cannot be had.
bool CliOpen(TCliLink &link);
// A unit number 1..32.
bool CliParseUnit(const QString &text, int *unit);
// "3", "3,7", "1-4,9": units 1..32.
bool CliParseUnits(const QString &text, std::vector<int> *units);
// Reads the unit's type word and takes its result layout into the host's receive record (the
// unit then counts as enabled). False with a message when the unit does not answer.
bool CliReadLayout(TCliLink &link, int unit);
// The reason of the last failed access, on stderr; returns 1.
int CliFailed(const char *what);
// A result record's date as "yyyy/mm/dd hh:nn:ss".
QString CliDate(double value);
// Writes the history line as the program does (OperationHistory.txt beside it), unless the
// program's settings switch the history off.
void CliLogOperation(const QString &caption, int unit, const QString &keyword);
