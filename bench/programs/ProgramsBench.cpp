// Translator figures on a full 128-row program with the shipped vocabulary and the demo tool:
// encode + FindWarning, and decode (target < 5 ms per program), each beside two plain reads of
// the vocabulary and tool files it opens: their bytes alone (fread), and the files read as
// vocabulary files and tool table without translating anything (target: at most 3 x the reads).
#include "ProgramCode.h"
#include "ProgramFolder.h"
#include "ProgramRows.h"
#include "ToolTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// The order matters: PlainReads takes the first count names, so a count of 1 reads code.din alone
// for decoding, while encoding reads all five.
const char *const kFiles[] = {"code.din", "oplnd1.din", "oplnd2.din", "ToolTable/TOOL-A.tlst", "ToolTable/M3000.mot"};

// The shipped vocabulary and demo tool in a folder of the run's own.
struct Folder {
    // Each run gets its own unique folder, which QTemporaryDir removes when the object is
    // destroyed.
    QTemporaryDir dir {QDir::tempPath() + QStringLiteral("/varomek-bench-XXXXXX")};
    Folder()
    {
        // Two of the names lie in a subfolder, and QFile::copy creates no folders, so the path is
        // made first.
        for (const char *name : kFiles) {
            const QString target = dir.filePath(QLatin1String(name));
            QDir().mkpath(QFileInfo(target).path());
            QFile::copy(QStringLiteral(VAROMEK_SOURCE_DIR "/data/") + QLatin1String(name), target);
        }
        // From here on ProgramFolder points at the copies, and PlainReads finds its files through
        // it too.
        ProgramFolder::SetPath(dir.path());
    }
};

// The static local is built on the first call and lives until the program exits, so both
// benchmarks use one set of copies. Each must call this before it opens a vocabulary or tool file.
Folder &Shared()
{
    static Folder folder;
    return folder;
}

// 128 rows in use: every kind of operand, tags and jumps, a collection with judging.
void FullProgram(TProgramRows &rows)
{
    // Columns are tag, opcode, two operands and jump tag. The first column is a placeholder: the
    // loop below computes the tag itself and takes only columns 1 to 4 from here.
    const char *const body[][5] = {
        {"", "mov_abs", "#10.00", "#120.00", ""}, {"", "move", "load_reg1", "#12.50", ""},
        {"", "add", "strk_reg1", "strk", ""},     {"", "jmp_lt", "load", "#100.00", "1"},
        {"", "out_set", "io.b0", "#7", ""},      {"", "tmr_start", "tmr_ms", "", ""},
        {"", "jmp_ge", "ptbl_pos3", "#5.00", "1"}, {"", "spd_run", "#20.00", "down", ""},
    };
    const auto set = [&](int r, const char *tag, const char *op, const char *a, const char *b, const char *j) {
        const char *cells[] = {tag, op, a, b, j};
        // Relies on the five grid columns following each other from Tag in the order of the cells
        // array.
        for (int c = 0; c < 5; ++c)
            rows.SetCell(r, ProgramGrid::Tag + c, QString::fromUtf8(cells[c]));
    };
    set(1, "1", "home", "#50.00", "", "");
    set(2, "", "clct", "begin", "", "");
    // Rows 3..124 repeat the eight bodies, starting with body[3] because the row number picks the
    // body. Every row with r % 8 == 5 is tagged with its own number: 5, 13 and so on up to 117.
    // The jumps all go to tag 1, set on row 1.
    for (int r = 3; r <= 124; ++r) {
        const auto &b = body[r % 8];
        set(r, r % 8 == 5 ? QByteArray::number(r).constData() : "", b[1], b[2], b[3], b[4]);
    }
    set(125, "", "clct", "end", "", "");
    set(126, "", "judge", "judge1", "", "");
    set(127, "", "home", "#50.00", "", "");
    set(128, "", "end", "", "", "");
}

// Whole-file reads of the files an operation opens.
size_t PlainReads(int count, std::vector<char> &buffer)
{
    size_t got = 0;
    for (int k = 0; k < count; ++k) {
        // fopen takes a byte path, hence encodeName. A file that can't be opened is skipped and
        // adds nothing to the total.
        const QByteArray path = QFile::encodeName(ProgramFolder::File(QLatin1String(kFiles[k])));
        if (FILE *f = std::fopen(path.constData(), "rb")) {
            // Reads at most the buffer's size from each file, and each read overwrites the last.
            // The callers pass 1 MiB, so a longer file would be counted only up to that.
            got += std::fread(buffer.data(), 1, buffer.size(), f);
            std::fclose(f);
        }
    }
    return got;
}

// The files read as the operation reads them, without the translation.
bool ProfileReads(bool encode)
{
    const TVocabularyFile code(VocabularyFiles::Code);
    // Decoding stops here, after code.din alone, to match PlainReads with a count of 1. Asking for
    // the keys also turns a vocabulary without any into a false result, which the caller counts as
    // wrong.
    if (!encode)
        return !code.Keys(QStringLiteral("opcd")).isEmpty();
    const TVocabularyFile ops1(VocabularyFiles::Operands1);
    const TVocabularyFile ops2(VocabularyFiles::Operands2);
    STTOOLDATA tool;
    return LoadToolTable(QStringLiteral("TOOL-A"), tool) && !ops1.Sections().isEmpty() && !ops2.Sections().isEmpty();
}

// Each iteration runs the translation, the plain reads and the file reads back to back, split by
// four clock readings. The benchmark's own time covers all three together, so the figures to
// compare are the counters.
void BM_EncodeAndWarnBesidePlainReads(benchmark::State &state)
{
    Shared();
    TProgramRows rows;
    FullProgram(rows);
    TProgCode code(&rows);
    std::vector<char> buffer(1 << 20);
    double ours = 0, plain = 0, profile = 0;
    int wrong = 0;
    for (auto _ : state) {
        // A fresh zeroed image per iteration, made before the clock starts, so no encoding sees
        // the steps of the one before.
        STPROGRAM image {};
        const auto t0 = Clock::now();
        // The tool name goes in first, so EncodeGrid and FindWarning both receive an image that
        // names its tool.
        SetProgramToolName(image, QStringLiteral("TOOL-A"));
        const int error = code.EncodeGrid(image);
        const int warning = code.FindWarning(image);
        const auto t1 = Clock::now();
        const size_t got = PlainReads(int(std::size(kFiles)), buffer);
        const auto t2 = Clock::now();
        const bool read = ProfileReads(true);
        const auto t3 = Clock::now();
        // A bad iteration is counted and not stopped, so its times stay in the sums; trust the
        // figures only when wrong is 0.
        if (error != 0 || warning != 0 || got == 0 || !read)
            ++wrong;
        ours += Seconds(t0, t1);
        plain += Seconds(t1, t2);
        profile += Seconds(t2, t3);
    }
    const double n = double(state.iterations());
    state.counters["encode_warn_ms"] = 1e3 * ours / n;
    state.counters["plain_reads_ms"] = 1e3 * plain / n;
    // Ratios come from the summed times, so the iteration count cancels out: 6 s of translation
    // over 2 s of reads gives 3.
    state.counters["ratio_to_plain"] = ours / plain;
    state.counters["file_reads_ms"] = 1e3 * profile / n;
    state.counters["ratio_to_file_reads"] = ours / profile;
    state.counters["target_ms"] = 5;
    state.counters["wrong"] = wrong;
}
BENCHMARK(BM_EncodeAndWarnBesidePlainReads)->Unit(benchmark::kMicrosecond);

void BM_DecodeBesidePlainReads(benchmark::State &state)
{
    Shared();
    TProgramRows rows;
    FullProgram(rows);
    TProgCode code(&rows);
    STPROGRAM image {};
    SetProgramToolName(image, QStringLiteral("TOOL-A"));
    // Encoded once, outside the timed loop, so only decoding is measured. An error here starts the
    // wrong count at 1.
    const int error = code.EncodeGrid(image);
    std::vector<char> buffer(1 << 20);
    double ours = 0, plain = 0, profile = 0;
    int wrong = error != 0 ? 1 : 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        code.DecodeToGrid(image);
        const auto t1 = Clock::now();
        // One file only, code.din, the same one that ProfileReads(false) opens.
        const size_t got = PlainReads(1, buffer);
        const auto t2 = Clock::now();
        const bool read = ProfileReads(false);
        const auto t3 = Clock::now();
        if (rows.Cell(128, ProgramGrid::Opcode) != QLatin1String("end") || got == 0 || !read)
            ++wrong;
        ours += Seconds(t0, t1);
        plain += Seconds(t1, t2);
        profile += Seconds(t2, t3);
    }
    const double n = double(state.iterations());
    state.counters["decode_ms"] = 1e3 * ours / n;
    state.counters["plain_reads_ms"] = 1e3 * plain / n;
    state.counters["ratio_to_plain"] = ours / plain;
    state.counters["file_reads_ms"] = 1e3 * profile / n;
    state.counters["ratio_to_file_reads"] = ours / profile;
    state.counters["target_ms"] = 5;
    state.counters["wrong"] = wrong;
}
BENCHMARK(BM_DecodeBesidePlainReads)->Unit(benchmark::kMicrosecond);
}
