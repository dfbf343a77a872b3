/*
 * Lets a program test run on its own vocabulary files and fill a grid from short texts. A
 * TVocabularyFolder writes the files when it is built, so it has to exist before a translator
 * looks an opcode up. FillRows then sets the rows, FixtureToolLoader answers the translator's
 * request for the tool, and TRecordingRows keeps what is signalled about the error cell. The
 * vocabulary texts depend on each other by name: an operand listed for an opcode also needs its
 * code under [oplnd], and tests count on ghost and ghost2 having none.
 */
#pragma once
// A small vocabulary in a temporary program folder, rows written as "tag|opcode|op1|op2|jump"
// and a tool record with round limits, shared by the program-language tests.
#include "ProgramCode.h"
#include "ProgramLanguage.h"
#include "ProgramRows.h"
#include "TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <initializer_list>

// Parent folders are created first, because opening a file for writing does not create them.
// Success means that the whole byte count was accepted, so an empty array passes as 0 == 0.
inline bool WriteTextFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A file that cannot be opened reads like an empty one.
inline QByteArray ReadTextFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The fixture vocabulary: every rule of the translator has an opcode or operand that meets it.
inline const char *kFixtureCode =
    "[opcd]\n"
    "nop=0x100\nend=0x101\nclct=0x120\njudge=0x131\nspeed=0x201\npos=0x203\nhome=$204\n"
    "limit=0x300\nzero_cal=0x306\njmp=0x400\njmp_ge=0x403\ncopy=0x500\nidle=256\n"
    "[oplnd]\n"
    "begin=0xF000\nend=0xF100\nload=0x1020\nreg1=0x1012\nptbl1=0x0100E000\ndown=0xF400\n"
    "table1=0x01E10000\nbadcode=oops\n"
    "[code_opld1]\n"
    "a=0x30,speed,home\nb=0x20,pos\nc=$10,limit\n"
    "[code_opld2]\n"
    "a=0x10,load\nb=0x30,pos\n";
// Registers and More name each other, so a lookup that follows the * lines has to remember the
// sections it has visited or it would not end.
inline const char *kFixtureOperands1 =
    "[clct]\nbegin=\nend=\n"
    "[judge]\ntable1=\n"
    "[speed]\n#speed=keypad\n"
    "[pos]\n#stroke=\n"
    "[home]\n#speed=\n"
    "[limit]\n#load=\n"
    "[jmp_ge]\nload=\nreg1=\n"
    "[copy]\n*registers=Registers\n#value=\n"
    "[Registers]\nreg1=\nghost=\n*more=More\n"
    "[More]\nptbl1=\n*back=Registers\n";
inline const char *kFixtureOperands2 =
    "[speed]\ndown=\n"
    "[pos]\n#speed=\n"
    "[jmp_ge]\n#value=\n"
    "[copy]\nreg1=\nghost2=\n#v=\n";
inline const char *kFixtureMessages =
    "[Message]\ntitle=Program check\nWarningTitle=Program warning\n0=The program is correct.\n"
    "5=Unknown opcode: choose one from the menu.\n100=Jump at or above the load limit. Send anyway?\n"
    "200=Jump at or above the load limit.\n999=Message without text.\n";

class TVocabularyFolder {
public:
    TVocabularyFolder()
    {
        Write(VocabularyFiles::Code, kFixtureCode);
        Write(VocabularyFiles::Operands1, kFixtureOperands1);
        Write(VocabularyFiles::Operands2, kFixtureOperands2);
        Write(VocabularyFiles::Messages, kFixtureMessages);
    }
    void Write(const QString &name, const QByteArray &text) { WriteTextFile(folder_.File(name), text); }
    QString File(const QString &name) const { return folder_.File(name); }
    QString Path() const { return folder_.Path(); }

private:
    TempProgramFolder folder_;
};

// Limits: load 500, stroke 150, speed 100.
inline STTOOLDATA FixtureTool()
{
    // Fields not set below stay 0. The limits are inclusive in the translator: #500 passes as a
    // load, #500.01 is error 24.
    STTOOLDATA t {};
    t.TrqInpMax = 500.0f;
    t.Maxmum_stroke = 150.0f;
    t.SpdInpMax = 100;
    return t;
}

// Tool type "T1" has the fixture tool, any other none.
inline TToolLoader FixtureToolLoader()
{
    return [](const QString &name, STTOOLDATA &tool) {
        if (name != QLatin1String("T1"))
            return false;
        // Written only on a match; for another name the caller's record stays as it was, and the
        // translator ends with error 33.
        tool = FixtureTool();
        return true;
    };
}

// Rows 1.. from "tag|opcode|op1|op2|jump" texts ("" an empty row).
inline void FillRows(IProgramRows &rows, std::initializer_list<const char *> lines)
{
    int r = ProgramGrid::FirstDataRow;
    for (const char *line : lines) {
        const QStringList cells = QString::fromUtf8(line).split(QLatin1Char('|'));
        // value(c) gives an empty text for a cell the line leaves out, so "" clears all five
        // cells. The comment column and the rows after the last text keep what they held.
        for (int c = 0; c < 5; ++c)
            rows.SetCell(r, ProgramGrid::Tag + c, cells.value(c));
        ++r;
    }
}

// Records the error-cell changes a grid would repaint.
class TRecordingRows : public TProgramRows {
public:
    void ErrorCellChanged(uint32_t oldCell, uint32_t newCell) override { changes.push_back({oldCell, newCell}); }
    std::vector<std::pair<uint32_t, uint32_t>> changes;
};
