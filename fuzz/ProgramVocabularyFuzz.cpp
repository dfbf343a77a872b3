// The program language's vocabulary files: any file text answers every lookup without harm, a
// "*" chain that turns back on itself ends, and a name found by its code has that code.
#include "FuzzCheck.h"
#include "ProgramCode.h"

#include <fuzzer/FuzzedDataProvider.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const std::string probe = in.ConsumeRandomLengthString(32);
    const std::string text = in.ConsumeRemainingBytesAsString();
    const TVocabularyFile file = TVocabularyFile::FromBytes(QByteArray(text.data(), qsizetype(text.size())));
    const QString other = QString::fromUtf8(probe.data(), qsizetype(probe.size()));
    for (const QString &section : file.Sections()) {
        for (const auto &kv : file.Keys(section)) {
            const int32_t code = TProgCode::NameToCode(section, kv.first, file);
            QString name;
            // The name found for a code is a key written with that code (another key of the same
            // name in other case may come first for NameToCode).
            if (code != 0 && code != ProgramCodes::NoCode && TProgCode::CodeToName(section, code, file, name)) {
                bool written = false;
                for (const auto &other : file.Keys(section)) {
                    int32_t v = 0;
                    written = written || (other.first == name && ParseVocabularyInt(other.second, &v) && v == code);
                }
                FUZZ_CHECK(written);
            }
            for (const QString &operand : {kv.first, other, QStringLiteral("#1")}) {
                const int allowed = TProgCode::IsOperandAllowed(section, operand, file);
                FUZZ_CHECK(allowed == 0 || allowed == -1);
            }
            TProgCode::HasOperandList(section, file);
            QString cells[7] = {QString(), QString(), kv.first, other, kv.second};
            TProgCode::GetImmediateType(3, cells, file);
            TProgCode::GetImmediateType(4, cells, file);
        }
    }
    TProgCode::ParseImmediate(other);
    return 0;
}
