// check, encode, decode: program files and images without a unit.
#include "AtomicFile.h"
#include "ProgCtlVerbs.h"

#include <QFileInfo>

#include <cstdio>
#include <cstring>

namespace {
// A path with its extension replaced.
QString WithExtension(const QString &path, const char *extension)
{
    // Only the last extension is replaced: "a/press.v2.dpg" becomes "a/press.v2.img". A bare
    // "p.dpg" becomes "./p.img", since path() gives "." for it.
    const QFileInfo info(path);
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QLatin1String(extension);
}

// "--out PATH" after the first arguments; false for anything else.
bool OutOption(const QStringList &args, int first, QString *out)
{
    // Without the option, out stays empty, which tells Encode and Decode to derive the name from
    // the input path.
    if (args.size() == first)
        return true;
    if (args.size() == first + 2 && args[first] == QLatin1String("--out")) {
        *out = args[first + 1];
        return true;
    }
    return false;
}

// A warning still ends with kDone; only a translation error gives kProgramError. ReadProgram and
// Translate have printed their own messages by the time they fail.
int Check(const QString &path)
{
    TProgramRows rows;
    TProgramFileHeader header;
    if (!ProgCtl::ReadProgram(path, rows, header))
        return ProgCtl::kFailed;
    STPROGRAM image {};
    const int error = ProgCtl::Translate(rows, header, image);
    if (error != 0)
        return ProgCtl::kProgramError;
    // Translate's own TProgCode is gone when it returns, so a new one over the same rows looks for
    // warnings. It is given the finished image and therefore runs only after a translation without
    // error.
    TProgCode code(&rows);
    const int warning = code.FindWarning(image);
    if (warning != 0) {
        // Warning texts are numbered 100 above the warnings: warning 3 prints message 103.
        std::printf("warning %d: %s\n", warning, qUtf8Printable(ProgCtl::MessageText(warning + 100)));
        if (code.ErrorCell() != 0)
            std::printf("  at row %u, column %u\n", code.ErrorCell() & 0xFFFF, code.ErrorCell() >> 16);
        return ProgCtl::kDone;
    }
    std::printf("%s\n", qUtf8Printable(ProgCtl::MessageText(0)));
    return ProgCtl::kDone;
}

// The file is written only after an error-free translation, so a faulty program leaves an earlier
// image as it was.
int Encode(const QString &path, QString out)
{
    TProgramRows rows;
    TProgramFileHeader header;
    if (!ProgCtl::ReadProgram(path, rows, header))
        return ProgCtl::kFailed;
    STPROGRAM image {};
    if (ProgCtl::Translate(rows, header, image) != 0)
        return ProgCtl::kProgramError;
    if (out.isEmpty())
        out = WithExtension(path, ".img");
    // The image is the struct's memory as it stands, and Decode copies it back the same way. A
    // change to the layout of STPROGRAM would make existing image files unreadable.
    if (!WriteFileAtomically(out, QByteArray(reinterpret_cast<const char *>(&image), sizeof image))) {
        std::fprintf(stderr, "cannot write %s\n", qUtf8Printable(out));
        return ProgCtl::kFailed;
    }
    std::printf("%s\n", qUtf8Printable(out));
    return ProgCtl::kDone;
}

int Decode(const QString &path, QString out)
{
    QByteArray bytes;
    STPROGRAM image {};
    // The size must match exactly. A shorter file would make the memcpy below read past the end of
    // the bytes.
    if (!ReadFileBytes(path, &bytes, qint64(sizeof image)) || bytes.size() != int(sizeof image)) {
        std::fprintf(stderr, "%s is no program image of %d bytes\n", qUtf8Printable(path), int(sizeof image));
        return ProgCtl::kFailed;
    }
    std::memcpy(&image, bytes.constData(), sizeof image);
    if (out.isEmpty())
        out = WithExtension(path, ".dpg");
    TProgramFileHeader header;
    // The tool type is stored in the image itself, so the header of the new program file can be
    // filled from it.
    header.toolTypeName = ProgramToolName(image);
    if (!ProgCtl::WriteProgram(out, image, header))
        return ProgCtl::kFailed;
    std::printf("%s\n", qUtf8Printable(out));
    return ProgCtl::kDone;
}
}

namespace ProgCtl {
// The extension is tested before the file is opened, in either case of letters. On false a message
// has already been printed, so callers just return their exit code.
bool ReadProgram(const QString &path, TProgramRows &rows, TProgramFileHeader &header)
{
    if (QFileInfo(path).suffix().compare(QLatin1String("dpg"), Qt::CaseInsensitive) != 0) {
        std::fprintf(stderr, "%s is no program file (.dpg)\n", qUtf8Printable(path));
        return false;
    }
    // Clearing first ensures that a fault text found after the failure belongs to this load and
    // not to an earlier read.
    ClearLastFileFault();
    if (!LoadProgramFile(path, rows, &header)) {
        const QString why = LastFileFaultText();       // too large, not a regular file
        if (!why.isEmpty())
            std::fprintf(stderr, "%s\n", qUtf8Printable(why));
        else
            std::fprintf(stderr, "cannot read %s whole\n", qUtf8Printable(path));
        return false;
    }
    return true;
}

// The image receives the tool type name before EncodeGrid and again after it, so it carries the
// header's name whatever the encoder left there, on an error too. The result is the encoder's
// error number, 0 for none.
int Translate(TProgramRows &rows, const TProgramFileHeader &header, STPROGRAM &image)
{
    TProgCode code(&rows);
    SetProgramToolName(image, header.toolTypeName);
    const int error = code.EncodeGrid(image);
    SetProgramToolName(image, header.toolTypeName);
    if (error == 0)
        return 0;
    // The cell is packed into one number, the row in the low 16 bits and the column above them:
    // 0x00020005 is row 5, column 2. Zero means that the error belongs to no cell.
    const uint32_t cell = code.ErrorCell();
    if (cell != 0)
        std::fprintf(stderr, "row %u, column %u: %d %s\n", cell & 0xFFFF, cell >> 16, error,
                     qUtf8Printable(MessageText(error)));
    else
        std::fprintf(stderr, "%d %s\n", error, qUtf8Printable(MessageText(error)));
    return error;
}

bool WriteProgram(const QString &path, const STPROGRAM &image, const TProgramFileHeader &header)
{
    TProgramRows rows;
    TProgCode code(&rows);
    code.DecodeToGrid(image);
    // The step column is filled here after decoding, each data row getting its own row index as
    // the step number.
    for (int r = ProgramGrid::FirstDataRow; r <= ProgramGrid::LastDataRow; ++r)
        rows.SetCell(r, ProgramGrid::Step, QString::number(r));
    if (!SaveProgramFile(path, rows, header)) {
        std::fprintf(stderr, "cannot write %s\n", qUtf8Printable(path));
        return false;
    }
    return true;
}

// One numbering serves all results: 0 is the text of a correct program, error numbers are used
// directly and warnings come with 100 added.
QString MessageText(int n) { return TProgCode::ProgramMessageText(n, QStringLiteral("title")); }
}

// A known verb with the wrong number of arguments gives kBadUse, not -1, so that main stops asking
// the other functions. args must not be empty.
int RunFileVerbs(const QStringList &args)
{
    const QString &verb = args[0];
    QString out;
    if (verb == QLatin1String("check"))
        return args.size() == 2 ? Check(args[1]) : ProgCtl::kBadUse;
    if (verb == QLatin1String("encode"))
        return args.size() >= 2 && OutOption(args, 2, &out) ? Encode(args[1], out) : ProgCtl::kBadUse;
    if (verb == QLatin1String("decode"))
        return args.size() >= 2 && OutOption(args, 2, &out) ? Decode(args[1], out) : ProgCtl::kBadUse;
    return -1;
}
