// The program editor offscreen with a full 128-row program: a new editor shown with the file
// opened and drawn (target < 100 ms), a full repaint of its grid (target < 16 ms) beside a plain
// QTableWidget of the same size and texts, pasting 128 rows from the clipboard text, and one undo
// copy (target < 1 ms). Prints the median milliseconds of each; a repaint is the grid drawn into
// a picture, as the screen would get it.
#include "ProgramEditor.h"
#include "ProgramFiles.h"
#include "ProgramFolder.h"
#include "TempFolder.h"
#include "VMKMasterCProg.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QPixmap>
#include <QTableView>
#include <QTableWidget>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <vector>

using namespace ProgramGrid;

namespace {
constexpr int kRounds = 40;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

double Ms(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

// Every row in use: tags, jumps, immediates, comments, remark rows.
void FillProgram(IProgramRows &rows)
{
    for (int r = FirstDataRow; r <= LastDataRow; ++r) {
        rows.SetCell(r, Tag, r % 5 == 0 ? QString::number(r % 7 == 0 ? 32768 + r : r) : QString());
        rows.SetCell(r, Opcode, r % 3 == 0 ? QStringLiteral("jmp_lt") : QStringLiteral("mov_abs"));
        rows.SetCell(r, Operand1, r % 3 == 0 ? QStringLiteral("load") : QStringLiteral("#10.00"));
        rows.SetCell(r, Operand2, QStringLiteral("#120.00"));
        rows.SetCell(r, JumpTag, r % 3 == 0 ? QStringLiteral("5") : QString());
        rows.SetCell(r, Comment, QStringLiteral("Step %1 of the bench program").arg(r));
    }
}
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    TempProgramFolder folder;
    for (const char *name : {"code.din", "opcd.din", "oplnd1.din", "oplnd2.din", "input.din"})
        QFile::copy(QStringLiteral(VAROMEK_SOURCE_DIR "/data/") + QLatin1String(name), folder.File(QLatin1String(name)));
    TProgramRows program;
    FillProgram(program);
    const QString path = folder.File(QStringLiteral("Bench.dpg"));
    TProgramFileHeader header;
    header.programIndex = 3;
    header.toolTypeName = QStringLiteral("TOOL-A");
    if (!SaveProgramFile(path, program, header)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }

    std::vector<double> open, repaint, plain, paste, undo;
    for (int i = 0; i < kRounds; ++i) {
        QElapsedTimer t;
        t.start();
        TCProg *w = TCProg::CreateEditor(nullptr, 1);
        w->show();
        w->LoadProgramFile(path);
        (void)w->StringGrid_->viewport()->grab();
        open.push_back(Ms(t));

        t.restart();
        (void)w->StringGrid_->viewport()->grab();
        repaint.push_back(Ms(t));

        const QString text = ProgramClipboardText(w->Rows(), FirstDataRow, LastDataRow);
        t.restart();
        w->Rows().Paste(text, FirstDataRow, false);
        paste.push_back(Ms(t));

        t.restart();
        w->Rows().TakeUndoCopy();
        undo.push_back(Ms(t));

        // The same cells in a plain table of the same size.
        QTableWidget table(LastDataRow, Columns - 1);
        table.setGeometry(w->StringGrid_->geometry());
        table.verticalHeader()->setDefaultSectionSize(19);
        for (int r = 0; r < LastDataRow; ++r)
            for (int c = 0; c < Columns - 1; ++c)
                table.setItem(r, c, new QTableWidgetItem(w->Rows().Cell(r + 1, c + 1)));
        for (int c = 0; c < Columns - 1; ++c)
            table.setColumnWidth(c, w->StringGrid_->columnWidth(c));
        table.show();
        (void)table.viewport()->grab();
        t.restart();
        (void)table.viewport()->grab();
        plain.push_back(Ms(t));

        w->Rows().SetModified(false);
        delete w;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::printf("editor, 128-row program, median of %d rounds:\n", kRounds);
    std::printf("  new editor shown with the file opened and drawn: %8.3f ms (target < 100)\n", Median(open));
    std::printf("  full grid repaint:                              %8.3f ms (target < 16)\n", Median(repaint));
    std::printf("  plain QTableWidget repaint, same cells:         %8.3f ms  ratio %.2f\n", Median(plain),
                Median(plain) > 0 ? Median(repaint) / Median(plain) : 0.0);
    std::printf("  paste 128 rows:                                 %8.3f ms\n", Median(paste));
    std::printf("  one undo copy:                                  %8.3f ms (target < 1)\n", Median(undo));
    return 0;
}
