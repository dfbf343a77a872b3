/*
 * Runs the comma-text splitter over a table of inputs and expected items, then checks the joiner's
 * exact output and splits it again, so the two must stay inverse even for empty items and items
 * holding blanks, commas, quotes or tabs.
 */
#include "CommaText.h"

#include <gtest/gtest.h>

TEST(CommaText, SplitsEveryKindOfItem)
{
    struct Case { QString text; QStringList expect; };
    const Case cases[] = {
        {"a,b,c", {"a", "b", "c"}},
        {"\"x y\",\"say \"\"hi\"\"\"", {"x y", "say \"hi\""}},
        {"  a ,\t b\t,c  ", {"a", "b", "c"}},
        {QString("\x01\x02" "a\x03,b"), {"a", "b"}},
        {"ab cd,ef", {"ab", "cd", "ef"}},            // an unquoted item ends at a blank
        {"a,,b", {"a", "", "b"}},
        {",a", {"", "a"}},
        {"a,", {"a"}},                               // a trailing comma adds nothing
        {"a,,", {"a", ""}},
        {"", {}},
        {"   ", {}},
        {"\"unterminated", {"unterminated"}},
        {"\"\",x", {"", "x"}},
        {"1,\"MS Sans Serif\",8", {"1", "MS Sans Serif", "8"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CommaTextSplit(c.text), c.expect) << c.text.toStdString();
}

TEST(CommaText, JoinQuotesOnlyWhatNeedsItAndReadsBack)
{
    const QStringList items{"plain", "with blank", "a,b", "q\"uote", "", "tab\there"};
    const QString text = CommaTextJoin(items);
    // Only the first item goes out bare. A quote inside an item is doubled, and the empty item is
    // written as a quoted pair so that it keeps its place in the list.
    EXPECT_EQ(text, QString("plain,\"with blank\",\"a,b\",\"q\"\"uote\",\"\",\"tab\there\""));
    EXPECT_EQ(CommaTextSplit(text), items);
}
