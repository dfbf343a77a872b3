/*
 * Sends one assembled program to one unit or to the ticked ones, compares a program with a unit's
 * slot, and lists the programs a unit or a backup image holds. An order runs through Prepare, then
 * NextUnit, TransmitToUnit and UnitDone in turn until NextUnit gives 0, then Finish.
 * TransmitToUnit uses no state of the order object, which lets it run on a worker, while the
 * prompter is called only from Prepare, UnitDone and Finish. The directory functions turn raw
 * records into rows of text and send nothing.
 */
#include "ProgramTransmit.h"

#include "BackupImage.h"
#include "CommaText.h"
#include "ProgramCode.h"
#include "DateText.h"
#include "ProgramFolder.h"
#include "ProgramLanguage.h"
#include "Progress.h"
#include "SystemData.h"
#include "ToolRecords.h"
#include "TransferHost.h"
#include "TransferScope.h"
#include "WinComms.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>

int CheckUnitToolType(TWinComms &comms, int unit, const QString &toolTypeName)
{
    STTOOLDATA tool {};
    const int r = comms.TransferToolParameters(unit, 1, 0, &tool);
    if (r == 1)
        return 7;
    if (r != 0)
        return 105;
    const char *name = tool.Tool_type_name;
    const auto *end = static_cast<const char *>(std::memchr(name, 0, sizeof tool.Tool_type_name));
    // A name that fills the whole field has no terminator, so the length then falls back to the
    // field size.
    const QByteArray unitName(name, end ? int(end - name) : int(sizeof tool.Tool_type_name));
    return unitName == toolTypeName.toUtf8() ? 0 : 38;
}

TUnitTransmit TransmitToUnit(TWinComms &comms, int unit, int programNumber, const STPROGRAM &image,
                             const QString &toolTypeName, const QString &caption)
{
    TUnitTransmit result;
    result.unit = unit;
    result.message = CheckUnitToolType(comms, unit, toolTypeName);
    if (result.message != 0)
        return result;
    result.tried = true;
    {
        // The slot's words, stamp and used flag go out whatever is cancelled meanwhile.
        TTransferScope whole([] { return false; });
        // TransferProgram takes a writable record. Each unit gets its own copy, so the image stays
        // as assembled for the next one.
        STPROGRAM copy = image;
        result.message = comms.TransferProgram(unit, programNumber, 1, &copy) == 0 ? 0 : 6;
    }
    // Logged whether the write succeeded or not; a unit turned away by the tool check has already
    // returned and leaves no line.
    comms.Host().LogOperation(caption, unit, QStringLiteral("WOH_TRANSMIT"));
    return result;
}

// Both numbers are padded to two digits: unit 3, program 12 gives "Program/03-12.dpc".
QString TransmitCommentPath(int unit, int programNumber)
{
    return ProgramFolder::File(QStringLiteral("Program/%1-%2.dpc")
                                   .arg(unit, 2, 10, QLatin1Char('0'))
                                   .arg(programNumber, 2, 10, QLatin1Char('0')));
}

TProgramTransmit::TProgramTransmit(const TTransmitOrder &order, ITransmitPrompter &prompter)
    : order_(order), prompter_(prompter)
{
}

// Must return true before NextUnit is called, since only the last lines set the image's final name
// and reset the counters. The cheap checks come before any question to the user, and each refusal
// ends the order at once.
bool TProgramTransmit::Prepare()
{
    if (order_.toolTypeName.isEmpty()) {
        prompter_.Message(26, 0);
        return false;
    }
    // A program file whose number is no number leaves Prg No. empty: there is no slot to write.
    if (order_.programNumber < 1 || order_.programNumber > PROGRAM_SLOT_COUNT || order_.unitIndex < 0
        || order_.unitIndex > 32) {
        prompter_.Message(25, 0);
        return false;
    }
    if (!prompter_.Confirm(order_.unitText, order_.programText, order_.preTick))
        return false;
    std::memset(&image_, 0, sizeof image_);
    SetProgramToolName(image_, order_.toolTypeName);
    if (prompter_.Assemble(image_) != 0)
        return false;
    if (!prompter_.ConfirmWarnings(image_))
        return false;
    // Assembling clears the image, the name with it.
    SetProgramToolName(image_, order_.toolTypeName);
    next_ = 1;
    failures_ = written_ = 0;
    oneDone_ = false;
    return true;
}

// With one unit chosen, the first call returns it and the second returns 0, without looking at
// progress. With "Select", the search resumes at next_.
int TProgramTransmit::NextUnit(IProgress &progress)
{
    if (!Select()) {
        if (oneDone_)
            return 0;
        oneDone_ = true;
        return order_.unitIndex;
    }
    while (next_ <= 32) {
        if (progress.Cancelled())
            return 0;
        // Advanced before the unit is handed out, so a unit that fails is not offered again.
        const int unit = next_++;
        if (order_.unitFlags[unit - 1])
            return unit;
        // Only unticked units are stepped here; a ticked one is stepped in UnitDone once its write
        // was tried.
        progress.StepProgress();
    }
    return 0;
}

void TProgramTransmit::UnitDone(const TUnitTransmit &result, IProgress &progress)
{
    switch (result.message) {
    case 7: prompter_.Message(7, 0); break;
    case 105:
    case 38: prompter_.Message(result.message, result.unit); break;
    default: break;
    }
    // A unit stopped by the tool check has had its message above and counts neither as written nor
    // as failed.
    if (!result.tried)
        return;
    if (result.message == 0)
        ++written_;
    if (Select()) {
        if (result.message != 0)
            ++failures_;
        progress.StepProgress();
        return;
    }
    // A single unit reports its failed write at once, whereas "Select" only counts failures and
    // leaves one message to Finish.
    if (result.message != 0) {
        prompter_.Message(6, 0);
        return;
    }
    // The program went out; a comment file that cannot be written is said, not hidden.
    if (!prompter_.SaveComments(TransmitCommentPath(result.unit, order_.programNumber)))
        prompter_.Message(9, 0);
}

void TProgramTransmit::Finish()
{
    if (Select() && failures_ > 0)
        prompter_.Message(83, 0);
}

void RunTransmit(TProgramTransmit &transmit, TWinComms &comms, IProgress &progress)
{
    if (transmit.Select())
        progress.StartProgress(32);
    for (int unit = transmit.NextUnit(progress); unit != 0; unit = transmit.NextUnit(progress))
        transmit.UnitDone(TransmitToUnit(comms, unit, transmit.ProgramNumber(), transmit.Image(),
                                         transmit.Order().toolTypeName, transmit.Order().caption),
                          progress);
    transmit.Finish();
}

int CheckReadMessage(int transferResult)
{
    return transferResult == 0 ? 0 : transferResult == 1 ? 7 : 6;
}

QString ProgramCheckDefinition() { return ProgramFolder::File(QStringLiteral("ProgramCheck.dls")); }

bool CollateProgram(const STPROGRAM &pc, const STPROGRAM &unit, QStringList &results)
{
    // The verdict is settled on the raw images before the operand lines are reworded, so the
    // wording cannot change it.
    const bool same = TSystemData::CollateImages(ProgramCheckDefinition(), &pc, results, &unit, int(sizeof(STPROGRAM)));
    ShowCollatedOperands(pc, unit, results);
    return same;
}

void ShowCollatedOperands(const STPROGRAM &pc, const STPROGRAM &unit, QStringList &results)
{
    // The definition compares an operand as its 32 bits, so that no change is missed; a person
    // reads it as the editor shows it: a number of its type or the operand's name.
    static const QRegularExpression operandLine(QStringLiteral("^Step (\\d+) Operand ([12])$"));
    const TVocabularyFile code(VocabularyFiles::Code);
    const auto text = [&code](const STPROGSTEP &step, int operand, const QString &bits) {
        const STPROGOPERAND &op = operand == 1 ? step.Operand1 : step.Operand2;
        const uint8_t type = operand == 1 ? step.Operand1Type : step.Operand2Type;
        QString shown;
        if (type != OperandType::Symbolic)
            shown = ImmediateText(type, op.Value);
        else
            TProgCode::CodeToName(QStringLiteral("oplnd"), op.Code, code, shown);
        // Falling back to the raw bits keeps the line meaningful when no name or number text was
        // found.
        return shown.isEmpty() ? bits : shown;
    };
    for (QString &line : results) {
        const QStringList items = CommaTextSplit(line);
        if (items.size() != 3)
            continue;
        const QRegularExpressionMatch m = operandLine.match(items[0]);
        const int step = m.hasMatch() ? m.captured(1).toInt() : 0;
        // Lines that are not operand lines arrive here as step 0 and stay unchanged. The range
        // check also protects the index below: "Step 12 Operand 2" reads Operand2 of Steps[11].
        if (step < 1 || step > PROGRAM_STEP_COUNT)
            continue;
        const int operand = m.captured(2).toInt();
        // The name stays quoted as the collation writes it.
        line = QLatin1Char('"') + items[0] + QLatin1String("\",") +
               CommaTextQuote(text(pc.Steps[step - 1], operand, items[1])) + QLatin1Char(',') +
               CommaTextQuote(text(unit.Steps[step - 1], operand, items[2]));
    }
}

namespace {
QString SlotText(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }
}

std::vector<TProgramDirectoryRow> ProgramDirectoryRows(const STPROGDIRECTORY &directory, const DateTextFormat &format)
{
    std::vector<TProgramDirectoryRow> rows;
    // The count comes from the record, so it is clamped before it bounds the loop over Entry.
    const int count = std::clamp(int(directory.Count), 0, PROGRAM_SLOT_COUNT);
    for (int i = 0; i < count; ++i) {
        const STPROGDIRECTORYENTRY &e = directory.Entry[i];
        TProgramDirectoryRow row;
        row.program = e.ProgramNo;
        row.texts[0] = SlotText(e.ProgramNo);
        const auto *end = static_cast<const char *>(std::memchr(e.ToolTypeName, 0, sizeof e.ToolTypeName));
        row.texts[1] = QString::fromUtf8(e.ToolTypeName, end ? int(end - e.ToolTypeName) : int(sizeof e.ToolTypeName));
        row.texts[2] = e.Date == 0 ? QString() : DateText::Format(QStringLiteral("ddddd hh:nn"), e.Date, format);
        rows.push_back(row);
    }
    return rows;
}

// From the lowest bit up: 6 bits of year since 2000, 4 of month, 5 of day, 5 of hour, 6 of minute,
// 6 of second. 2024-03-15 10:30:00 is 24 + 3 * 64 + 15 * 1024 + 10 * 32768 + 30 * 1048576 =
// 31800536. A zero stamp has month 0 and gives false, leaving dateTime untouched.
bool ProgramStampDateTime(uint32_t stamp, QDateTime *dateTime)
{
    const QDate date(2000 + int(stamp & 0x3F), int(stamp >> 6 & 0xF), int(stamp >> 10 & 0x1F));
    const QTime time(int(stamp >> 15 & 0x1F), int(stamp >> 20 & 0x3F), int(stamp >> 26 & 0x3F));
    if (!date.isValid() || !time.isValid())
        return false;
    *dateTime = QDateTime(date, time);
    return true;
}

std::vector<TProgramDirectoryRow> BackupDirectoryRows(const STBACKUPIMAGE &image, const DateTextFormat &format)
{
    std::vector<TProgramDirectoryRow> rows;
    // All are word indexes into the image. Slot 2 starts at 700 + 1056 = 1756 and has its name at
    // 2780, its used flag at 47069 and its stamp in words 47002 and 47003.
    constexpr int kSlots = 700, kSlotWords = 1056, kUsed = 47068, kStamps = 47000, kNameWord = 1024;
    for (int n = 1; n <= PROGRAM_SLOT_COUNT; ++n) {
        // Unused slots give no row, so callers must take the slot number from row.program and not
        // from the row's position.
        if (image.Words[kUsed + n - 1] == 0)
            continue;
        TProgramDirectoryRow row;
        row.program = n;
        row.texts[0] = SlotText(n);
        QByteArray name;
        const uint16_t *words = image.Words + kSlots + kSlotWords * (n - 1) + kNameWord;
        // Text in the unit's order: the first character of each word in its high byte.
        for (int w = 0; w < PROGRAM_TOOL_NAME_SIZE / 2; ++w)
            name.append(char(words[w] >> 8)).append(char(words[w] & 0xFF));
        // Cut only after all words are joined, because the terminator can sit in either half of a
        // word.
        const int zero = name.indexOf('\0');
        row.texts[1] = QString::fromUtf8(zero < 0 ? name : name.left(zero));
        const uint32_t stamp = uint32_t(image.Words[kStamps + 2 * (n - 1)]) | uint32_t(image.Words[kStamps + 2 * (n - 1) + 1]) << 16;
        // A used slot with an invalid stamp still gets its row, with the date text left empty.
        QDateTime at;
        if (ProgramStampDateTime(stamp, &at))
            row.texts[2] = DateText::Format(QStringLiteral("ddddd hh:nn"), at, format);
        rows.push_back(row);
    }
    return rows;
}
