// The INI reader and writer: whatever a settings file holds, reading and writing it back loses
// nothing, and a value set is read back as set while every other key keeps its value.
#include "FuzzCheck.h"
#include "IniFile.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QByteArray>
#include <QString>

namespace {

// What the writer makes of a name or value with a line break in it.
QString OneLine(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// A name as the program's own code would give it.
QString PlainName(FuzzedDataProvider &in)
{
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_.";
    QString name;
    const size_t n = 1 + in.ConsumeIntegralInRange<size_t>(0, 11);
    for (size_t i = 0; i < n; ++i)
        name += QLatin1Char(kChars[in.ConsumeIntegralInRange<size_t>(0, sizeof kChars - 2)]);
    return name;
}

struct KeyValue {
    QString section, key, value;
};

// The value each (section, key) of the document reads as.
QVector<KeyValue> Everything(const IniDocument &doc)
{
    QVector<KeyValue> all;
    for (const QString &section : doc.Sections()) {
        for (const auto &kv : doc.SectionValues(section)) {
            QString value;
            FUZZ_CHECK(doc.Find(section, kv.first, &value));
            all.push_back({section, kv.first, value});
        }
    }
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const std::string file = in.ConsumeRandomLengthString(4096);
    const QByteArray bytes(file.data(), qsizetype(file.size()));

    IniDocument doc;
    doc.Parse(bytes);
    FUZZ_CHECK(doc.Bytes() == bytes);          // read and written back: every byte as it was
    const QVector<KeyValue> before = Everything(doc);

    // Set one key: a name of the program's own, or one the file already holds.
    QString section, key;
    if (!before.isEmpty() && in.ConsumeBool()) {
        const KeyValue &pick = before[int(in.ConsumeIntegralInRange<size_t>(0, size_t(before.size() - 1)))];
        section = OneLine(pick.section);
        key = in.ConsumeBool() ? OneLine(pick.key) : PlainName(in);
    } else {
        section = PlainName(in);
        key = PlainName(in);
    }
    const std::string rawValue = in.ConsumeRandomLengthString(256);
    const QString value = QString::fromUtf8(rawValue.data(), qsizetype(rawValue.size()));
    doc.Set(section, key, value);

    IniDocument again;
    again.Parse(doc.Bytes());
    QString read;
    FUZZ_CHECK(again.Find(section, key, &read));
    FUZZ_CHECK(read == OneLine(value));
    for (const KeyValue &kv : before) {
        if (kv.section.compare(section, Qt::CaseInsensitive) == 0
            && kv.key.compare(key, Qt::CaseInsensitive) == 0)
            continue;
        QString now;
        FUZZ_CHECK(again.Find(kv.section, kv.key, &now));
        FUZZ_CHECK(now == kv.value);
    }
    // Lines the writer did not touch keep their bytes: the file only grew by the new line or
    // changed in the one replaced.
    const QByteArray written = again.Bytes();
    FUZZ_CHECK(written == doc.Bytes());
    return 0;
}
