// Program files, comment files and clipboard text: any text reads without harm, a program file
// read whole writes back to the same rows, and the translator takes any rows with the installed
// vocabulary (read once at start: nothing touches a file per input, so the runs stay fast).
#include "FuzzCheck.h"
#include "ProgramCode.h"
#include "ProgramFiles.h"

#include <QFile>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>

namespace {
TVocabularyFile Installed(const char *name)
{
    QFile f(QStringLiteral(VAROMEK_SOURCE_DIR "/data/") + QLatin1String(name));
    return TVocabularyFile::FromBytes(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
}
const TVocabularyFile *gCode = nullptr;
const TVocabularyFile *gOperands1 = nullptr;
const TVocabularyFile *gOperands2 = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    gCode = new TVocabularyFile(Installed("code.din"));
    gOperands1 = new TVocabularyFile(Installed("oplnd1.din"));
    gOperands2 = new TVocabularyFile(Installed("oplnd2.din"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const bool comment = in.ConsumeBool();
    const int row = in.ConsumeIntegralInRange<int>(-1, 130);
    const bool insert = in.ConsumeBool();
    const std::string text = in.ConsumeRemainingBytesAsString();
    const QByteArray bytes(text.data(), qsizetype(text.size()));

    TProgramRows rows;
    TProgramFileHeader header;
    const bool whole = ReadProgramFileBytes(bytes, comment, rows, &header);
    if (whole && !comment) {
        TProgramRows back;
        TProgramFileHeader backHeader;
        FUZZ_CHECK(ReadProgramFileBytes(ProgramFileBytes(rows, header), false, back, &backHeader));
        FUZZ_CHECK(backHeader.toolTypeName == header.toolTypeName);
        for (int r = ProgramGrid::FirstDataRow; r <= ProgramGrid::LastDataRow; ++r)
            for (int c = 0; c < ProgramGrid::Comment; ++c)
                FUZZ_CHECK(back.Cell(r, c) == rows.Cell(r, c));
    }
    PasteProgramRows(rows, QString::fromUtf8(bytes), row, insert);

    TProgCode code(&rows);
    code.SetVocabulary({gCode, gOperands1, gOperands2});
    code.SetToolLoader([](const QString &, STTOOLDATA &tool) {
        std::memset(&tool, 0, sizeof tool);
        tool.TrqInpMax = 100.0f;
        return true;
    });
    STPROGRAM image {};
    const int error = code.EncodeGrid(image);
    FUZZ_CHECK(error >= 0 && error <= 33);
    FUZZ_CHECK((code.ErrorCell() & 0xFFFF) <= uint32_t(ProgramGrid::LastDataRow));
    code.FindWarning(image);
    code.DecodeToGrid(image);
    return 0;
}
