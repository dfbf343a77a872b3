// Comma text: any line splits without harm, and a list written as comma text reads back as
// the same list.
#include "CommaText.h"
#include "FuzzCheck.h"

#include <fuzzer/FuzzedDataProvider.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const std::string line = in.ConsumeRandomLengthString(2048);
    const QStringList items = CommaTextSplit(QString::fromUtf8(line.data(), qsizetype(line.size())));
    // What was read, written again, reads as the same items.
    FUZZ_CHECK(CommaTextSplit(CommaTextJoin(items)) == items);

    // A list of any items survives the round trip.
    QStringList list;
    const size_t n = in.ConsumeIntegralInRange<size_t>(0, 8);
    for (size_t i = 0; i < n; ++i) {
        const std::string item = in.ConsumeRandomLengthString(64);
        list << QString::fromUtf8(item.data(), qsizetype(item.size()));
    }
    FUZZ_CHECK(CommaTextSplit(CommaTextJoin(list)) == list);
    for (const QString &item : list)
        FUZZ_CHECK(CommaTextSplit(CommaTextQuote(item)) == QStringList{item});
    return 0;
}
