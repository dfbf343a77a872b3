// The tool subsystem's files as anything on disk may hold them, read from memory: the tool file
// (.dtl), the tool table (.tlst) and its motor type file (.mot), the proofread records (.dtm,
// .dti) and the correction coefficient file. The first byte chooses the kind, the rest is the
// file. Whatever it holds, every field reads back as a tool file's text, the windows'
// fields come out of a record and go back without harm, and the fit runs on what the file gave.
#include "FuzzCheck.h"
#include "LoadCorrectionFit.h"
#include "ToolFields.h"
#include "ToolFile.h"
#include "ToolProofread.h"
#include "ToolTable.h"

#include <cstring>

namespace {

// Every field of what was read, as the tool file would write it (texts need no terminator).
void CheckTexts(const STTOOLDATA &tool)
{
    for (const TToolField *f = ToolFieldsBegin(); f != ToolFieldsEnd(); ++f)
        (void)ToolFileText(tool, *f);
}

void ToolFile(const QByteArray &bytes)
{
    STTOOLDATA tool;
    std::memset(&tool, 0x5A, sizeof tool);
    QStringList bad;
    FUZZ_CHECK(ReadToolFileBytes(bytes, tool, &bad));
    CheckTexts(tool);
    // A second read of the same bytes gives the same record: nothing of the earlier one shows.
    STTOOLDATA again;
    std::memset(&again, 0, sizeof again);
    ReadToolFileBytes(bytes, again, nullptr);
    FUZZ_CHECK(std::memcmp(&tool, &again, sizeof tool) == 0);
}

void ToolTable(const QByteArray &bytes, bool motorOnly)
{
    const QStringList lines = ToolTextLines(bytes);
    STTOOLDATA tool;
    std::memset(&tool, 0x5A, sizeof tool);
    if (motorOnly) {
        ReadMotorTypeLines(lines, tool);
    } else {
        QString motor;
        QStringList bad;
        ReadToolTableLines(lines, tool, &motor, &bad);
        ReadMotorTypeLines(lines, tool);
        tool.Encoder_Pulse = int32_t(uint32_t(tool.enc_base_reso) * uint32_t(tool.enc_magnify));
    }
    CheckTexts(tool);
}

void McuRecord(const QByteArray &bytes)
{
    STTOOLMCUDATA r {};
    if (!ToolMcuRecordFromBytes(bytes, &r)) {
        FUZZ_CHECK(bytes.size() < qsizetype(sizeof r));
        return;
    }
    TToolMcuFields fields;
    McuRecordToFields(r, fields, QStringLiteral("%1.2f"));
    STTOOLMCUDATA back {};
    QString bad;
    McuFieldsToRecord(fields, back, true, &bad);
    TMcuMonitorInput in;
    in.Adf = fields.Adf;
    in.Fsc = fields.Fsc;
    in.Tco = fields.Tco;
    in.Gain = fields.Gain;
    in.Offset = fields.Offset;
    in.gainOn = true;
    in.offsetOn = true;
    McuMonitorTexts(int(r.FullScaleVoltage), in);
}

void ProofRecord(const QByteArray &bytes)
{
    STTOOLPROOFREAD r {};
    if (!ToolProofRecordFromBytes(bytes, &r)) {
        FUZZ_CHECK(bytes.size() != qsizetype(sizeof r));
        return;
    }
    TToolProofFields fields;
    ProofRecordToFields(r, fields);
    STTOOLPROOFREAD back {};
    QString bad;
    if (ProofFieldsToRecord(fields, back, &bad))
        (void)CanTransmitProof(fields, true);
    (void)CanTransmitProof(fields, false);
}

void Coefficients(const QByteArray &bytes, bool useC)
{
    TFitSheet sheet;
    int missing = -1;
    const TFitFileOutcome r = ReadCoefficientText(bytes, sheet, &missing);
    FUZZ_CHECK(r == FIT_FILE_READ || r == FIT_FILE_NOT_OURS || r == FIT_FILE_SHORT);
    FUZZ_CHECK(r == FIT_FILE_SHORT ? missing > 1 : missing == 0);
    if (r == FIT_FILE_NOT_OURS)
        return;
    int error = 0;
    const TFitOutcome fit = CalculateFit(sheet, useC, &error);
    FUZZ_CHECK(fit >= FIT_DONE && fit <= FIT_NO_MAX_LOAD);
    (void)CoefficientFileLines(sheet);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t kind = data[0];
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    switch (kind % 6) {
    case 0: ToolFile(bytes); break;
    case 1: ToolTable(bytes, false); break;
    case 2: ToolTable(bytes, true); break;
    case 3: McuRecord(bytes); break;
    case 4: ProofRecord(bytes); break;
    default: Coefficients(bytes, kind & 0x80); break;
    }
    return 0;
}
