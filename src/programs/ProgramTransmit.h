#pragma once
// A program towards the units: the transmit order (tool type, confirmation, assembly, warnings,
// the unit's tool type, the slot write, comment file and history line) and the Check against a
// unit's slot. The editor and varomek-progctl run the same flow; what it asks of the user and
// the frames it sends come in through seams, so the order is tested without a screen.
#include "ProgramRecords.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class IProgress;
class TWinComms;

// What the transmit order asks of its caller (GUI thread in the editor).
class ITransmitPrompter {
public:
    virtual ~ITransmitPrompter() = default;
    // The "Confirmation" dialog; true only for "Yes".
    virtual bool Confirm(const QString &unitText, const QString &programText, bool preTick) = 0;
    // Assembles the rows into image (tool type name already in it): 0, or the translator's error,
    // which the caller has shown (and scrolled to).
    virtual int Assemble(STPROGRAM &image) = 0;
    // The program's warning asked as a question; false when answered No.
    virtual bool ConfirmWarnings(const STPROGRAM &image) = 0;
    // Message n of the message table; unit > 0: its text filled with the unit number.
    virtual void Message(int n, int unit) = 0;
    // The comments of the rows into a comment file; false when it could not be written.
    virtual bool SaveComments(const QString &path) = 0;
};

// What the user chose in the editor.
struct TTransmitOrder {
    QString toolTypeName;
    int unitIndex = -1;             // SP No. item: 0 "Select", 1..32 one unit, -1 none
    int32_t unitFlags[32] = {};     // "Select": the units ticked in the picker
    int programNumber = 0;          // 1..31, 0 none chosen
    QString unitText;               // the combo texts the confirmation shows
    QString programText;
    bool preTick = false;           // "Default transmit check"
    QString caption;                // the editor's caption, for the history line
};

// One unit's outcome, worked out on the thread of the transfer.
struct TUnitTransmit {
    int unit = 0;
    int message = 0;    // 0 written; 7 no tool in the unit, 105 tool record unreadable, 38 other
                        // tool type (the unit was not written); 6 the slot write failed
    bool tried = false; // the write was attempted (a history line was written)
};

// The unit's tool record against the program's tool type: 0 same (exactly, case included),
// 7 no tool set, 105 the record could not be read, 38 another tool type.
int CheckUnitToolType(TWinComms &comms, int unit, const QString &toolTypeName);
// Tool check, then the slot write (a begun write is never cancelled: a slot half written under
// a set used flag would run), then the history line through the link's host.
TUnitTransmit TransmitToUnit(TWinComms &comms, int unit, int programNumber, const STPROGRAM &image,
                             const QString &toolTypeName, const QString &caption);

// "Program/UU-PP.dpc" beside the program.
QString TransmitCommentPath(int unit, int programNumber);

// The transmit order: Prepare on the GUI thread, then one TransmitToUnit per unit NextUnit
// names (on a worker in the editor), each outcome handed to UnitDone, then Finish.
class TProgramTransmit {
public:
    TProgramTransmit(const TTransmitOrder &order, ITransmitPrompter &prompter);

    // Everything before the first frame: 26 without a tool type, 25 without a program number,
    // the confirmation, assembly and warnings. False: nothing is sent.
    bool Prepare();
    const STPROGRAM &Image() const { return image_; }
    bool Select() const { return order_.unitIndex == 0; }
    int ProgramNumber() const { return order_.programNumber; }
    const TTransmitOrder &Order() const { return order_; }

    // The next unit to try, 0 when none is left. "Select" steps progress past units not ticked
    // and stops once progress is cancelled (seen between units only).
    int NextUnit(IProgress &progress);
    // The messages of one unit, its comment file (one unit) or failure count ("Select").
    void UnitDone(const TUnitTransmit &result, IProgress &progress);
    // 83 when a "Select" write failed.
    void Finish();
    int Failures() const { return failures_; }
    int Written() const { return written_; }

private:
    TTransmitOrder order_;
    ITransmitPrompter &prompter_;
    STPROGRAM image_ {};
    int next_ = 1;
    int failures_ = 0;
    int written_ = 0;
    bool oneDone_ = false;
};

// Runs a prepared order to its end on this thread (the command-line tool).
void RunTransmit(TProgramTransmit &transmit, TWinComms &comms, IProgress &progress);

// Check: the message for reading the unit's slot (TransferProgram's result): 0, 7 or 6.
int CheckReadMessage(int transferResult);
// The program image items as ProgramCheck.dls names them; lines "name",PC,unit. True when all agree.
bool CollateProgram(const STPROGRAM &pc, const STPROGRAM &unit, QStringList &results);
// The operand lines of those results ("Step n Operand k") rewritten with the operands as the
// editor shows them (an immediate as its typed number, a symbolic operand by its name from
// code.din); a value the vocabulary cannot name keeps its hexadecimal text.
void ShowCollatedOperands(const STPROGRAM &pc, const STPROGRAM &unit, QStringList &results);
// The collation definition beside the program.
QString ProgramCheckDefinition();

// ---- the unit's program directory ----
struct STBACKUPIMAGE;
struct DateTextFormat;

// One row of the "Receive/Del" list: "%2.2d", tool type, date ("ddddd hh:nn", empty for none).
struct TProgramDirectoryRow {
    int program = 0;
    QString texts[3];
};
std::vector<TProgramDirectoryRow> ProgramDirectoryRows(const STPROGDIRECTORY &directory, const DateTextFormat &format);
// The used slots of a backup image: tool type from the slot's words 1,024..1,031 in the unit's
// byte order, date from the slot's stamp (empty when it is no valid date).
std::vector<TProgramDirectoryRow> BackupDirectoryRows(const STBACKUPIMAGE &image, const DateTextFormat &format);
// A slot's date stamp (word 0 low) as a date-time; false when it is no valid date.
bool ProgramStampDateTime(uint32_t stamp, class QDateTime *dateTime);
