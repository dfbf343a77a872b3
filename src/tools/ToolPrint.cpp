/*
 * Prints one tool record as a single job on a grid of eight columns. After the head block the
 * field table is walked twice, first for the fields outside the motor group, then for the motor
 * group. Both passes start on the same line, so the second depends on the line number taken before
 * the first.
 */
#include "ToolPrint.h"

#include "PrintLayout.h"
#include "ToolFields.h"

#include <cstring>

namespace {
constexpr uint8_t kBold = 1;
}

bool PrintToolRecord(TPrintLayout &print, const STTOOLDATA &tool, const TToolPrintTexts &texts)
{
    if (!print.BeginDoc(QStringLiteral("Tool"), 0))
        return false;
    print.PrintHeading(QStringLiteral("Tool"), 14, kBold, true);
    print.AdvanceLines(1);
    print.PrintLine(QStringLiteral("The printing date : ") + texts.dateText);
    print.AdvanceLines(2);
    print.SetColumns(8);
    const auto headLine = [&](const QString &caption, const QString &text) {
        print.PrintColumn(0, caption, 0);
        print.PrintColumn(1, text, 0);
        print.PrintColumn(0, QString(), 3);
    };
    headLine(texts.unitCaption, texts.unitText);
    print.DrawRule(0, 7, true);
    headLine(texts.toolCaption, texts.toolText);
    headLine(texts.motorCaption, texts.motorText);
    print.DrawRule(0, 7, true);

    // An empty std::function throws when called, so it is tested first.
    const auto captionOf = [&](const TToolField &f) {
        const QString def = QLatin1String(f.printCaption);
        return texts.caption ? texts.caption(QLatin1String(f.printKey), def) : def;
    };
    // Taken after the head block, so that the first motor field stands beside the first field on
    // the left.
    const int top = print.GetLine();
    for (const TToolField *f = ToolFieldsBegin(); f != ToolFieldsEnd(); ++f) {
        if (!f->printKey || f->group == TOOL_GROUP_MOTOR)
            continue;
        print.PrintColumn(0, captionOf(*f), 0);
        print.PrintColumn(3, ToolFieldShown(tool, *f, texts.loadFormat, texts.strokeFormat), 0);
        print.PrintColumn(0, QString(), 3);
        // Extra space follows these two fields in the left half only; they are found by name, so
        // renaming them in the table removes it.
        if (std::strcmp(f->name, "acc_time_pls") == 0 || std::strcmp(f->name, "target") == 0)
            print.AdvanceLines(1);
    }
    // The motor half from the remembered line of the page now current.
    print.SetLine(top);
    for (const TToolField *f = ToolFieldsBegin(); f != ToolFieldsEnd(); ++f) {
        if (!f->printKey || f->group != TOOL_GROUP_MOTOR)
            continue;
        print.PrintColumn(4, captionOf(*f), 0);
        print.PrintColumn(7, ToolFieldShown(tool, *f, texts.loadFormat, texts.strokeFormat), 0);
        print.PrintColumn(0, QString(), 3);
    }
    print.EndDoc();
    return true;
}
