#include "CommaText.h"

namespace {
bool IsBlank(QChar c) { return c.unicode() <= 32; }
}

QStringList CommaTextSplit(const QString &text)
{
    QStringList items;
    const int n = text.size();
    int i = 0;
    while (i < n && IsBlank(text[i]))
        ++i;
    while (i < n) {
        QString item;
        if (text[i] == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (text[i] == QLatin1Char('"')) {
                    if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            while (i < n && text[i] != QLatin1Char(',') && !IsBlank(text[i]))
                item += text[i++];
        }
        items << item;
        // Skip what follows the item up to and including its comma.
        while (i < n && IsBlank(text[i]))
            ++i;
        if (i < n && text[i] == QLatin1Char(',')) {
            ++i;
            while (i < n && IsBlank(text[i]))
                ++i;
            // Two commas in a row give an empty item; a comma at the very end gives none.
            while (i < n && text[i] == QLatin1Char(',')) {
                items << QString();
                ++i;
                while (i < n && IsBlank(text[i]))
                    ++i;
            }
        }
    }
    return items;
}

QString CommaTextQuote(const QString &item)
{
    bool quote = item.isEmpty();
    for (QChar c : item)
        if (IsBlank(c) || c == QLatin1Char(',') || c == QLatin1Char('"'))
            quote = true;
    if (!quote)
        return item;
    QString q = item;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString CommaTextJoin(const QStringList &items)
{
    QStringList out;
    out.reserve(items.size());
    for (const QString &s : items)
        out << CommaTextQuote(s);
    return out.join(QLatin1Char(','));
}
