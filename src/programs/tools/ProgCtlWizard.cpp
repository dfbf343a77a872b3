// generate: the wizard's generation without its window — a template filled with the values given.
#include "Msge.h"
#include "ProgCtlVerbs.h"
#include "ProgramFolder.h"
#include "ProgramWizard.h"
#include "ToolTable.h"

#include <cstdio>
#include <utility>

namespace {

// Values are laid over the wizard's defaults in order: arguments first, then the tool type's
// maxima where none were given. The checks and the generation work on the result.
int Generate(const QStringList &args)
{
    bool ok = false;
    // A missing page converts to no number and is refused together with pages that have no
    // template.
    const int page = args.value(1).toInt(&ok);
    if (!ok || TemplateName(page, QString()).isEmpty())
        return ProgCtl::kBadUse;
    TWizardControls controls = WizardDefaultControls();
    // Added here so that Initial_ToolType=VALUE passes the name lookup below like other controls.
    controls.insert(QStringLiteral("Initial_ToolType"), {TWizardControl::Edit, QString(), false});
    QString out;
    QStringList given;
    for (int i = 2; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--out")) {
            // With --out as the last argument, value() gives an empty string, which the test after
            // the loop refuses.
            out = args.value(++i);
            continue;
        }
        const int eq = int(args[i].indexOf(QLatin1Char('=')));
        // Refuses an argument without "=" or with nothing before it. The split is at the first
        // "=", so a value may contain more of them.
        if (eq <= 0)
            return ProgCtl::kBadUse;
        const QString name = args[i].left(eq), value = args[i].mid(eq + 1);
        given << name;
        auto it = controls.find(name);
        if (it == controls.end()) {
            std::fprintf(stderr, "%s: no control of the wizard\n", qUtf8Printable(name));
            return ProgCtl::kBadUse;
        }
        // Only "1" ticks a box; other values, even "true", untick it.
        if (it->kind == TWizardControl::CheckBox)
            it->ticked = value == QLatin1String("1");
        else
            it->text = value;
    }
    if (out.isEmpty())
        return ProgCtl::kBadUse;
    // Page 0's maxima come from the tool type's table, as the window shows them, unless given.
    STTOOLDATA tool {};
    const QString toolType = controls.value(QStringLiteral("Initial_ToolType")).text;
    // If no tool type is set or its table cannot be loaded, the maxima stay as the controls hold
    // them.
    if (!toolType.isEmpty() && LoadToolTable(toolType, tool)) {
        const std::pair<const char *, float> maxima[] = {{"Initial_MaxLoad", tool.TrqInpMax},
                                                         {"Initial_MaxStroke", tool.Maxmum_stroke},
                                                         {"Initial_MaxSpeed", float(tool.SpdInpMax)}};
        // A maximum named on the command line is kept even if its value is empty. The others get
        // two decimals: 12.5 becomes "12.50".
        for (const auto &[name, value] : maxima)
            if (!given.contains(QLatin1String(name)))
                controls[QLatin1String(name)].text = QString::number(double(value), 'f', 2);
    }
    // The checks the window makes before it generates; the table question is the window's own.
    if (const int n = WizardValueCheck(page, controls)) {
        const TMsge messages;
        std::fprintf(stderr, "%d %s\n", n, qUtf8Printable(messages.Text(n)));
        return ProgCtl::kProgramError;
    }
    // The template depends on the page and on the text of one table box, so it is chosen after the
    // arguments have been applied.
    const QString templ = ProgramFolder::File(QStringLiteral("Template/%1.dpg").arg(
        TemplateName(page, controls.value(WizardTableBoxName(page, 0, 1)).text)));
    TProgramRows rows;
    if (!GenerateWizardRows(templ, controls, rows)) {
        std::fprintf(stderr, "%s: template missing or unreadable\n", qUtf8Printable(templ));
        return ProgCtl::kFailed;
    }
    TProgramFileHeader header;
    header.unitIndex = -1;
    // Program 5 is stored as index 4; an empty or non-numeric text converts to 0 and gives -1.
    header.programIndex = controls.value(QStringLiteral("Initial_ProgramNo")).text.toInt() - 1;
    header.toolTypeName = controls.value(QStringLiteral("Initial_ToolType")).text;
    // The step column is filled with the row numbers over the whole data range, replacing what the
    // template had there.
    for (int r = ProgramGrid::FirstDataRow; r <= ProgramGrid::LastDataRow; ++r)
        rows.SetCell(r, ProgramGrid::Step, QString::number(r));
    if (!SaveProgramFile(out, rows, header)) {
        std::fprintf(stderr, "cannot write %s\n", qUtf8Printable(out));
        return ProgCtl::kFailed;
    }
    std::printf("%s\n", qUtf8Printable(out));
    return ProgCtl::kDone;
}

} // namespace

int RunWizardVerbs(const QStringList &args)
{
    return args.value(0) == QLatin1String("generate") ? Generate(args) : -1;
}
