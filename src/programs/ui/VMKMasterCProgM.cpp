/*
 * Turns a macro file into program rows for the editor. The constructor builds one read-only field
 * per MacroField and reads the file into macro_; EnableUsedInputs then opens the fields whose
 * placeholders occur in it. A click or Enter in an open field passes through the event filter to
 * EditClick, which takes the text from the keypad seam. OK fills a copy of the rows with the field
 * texts and inserts it into the editor's model at row_. The model is only borrowed, so it must
 * outlive the dialog.
 */
#include "VMKMasterCProgM.h"

#include "ProgramEditor.h"
#include "SystemData.h"
#include "VMKMasterCProg.h"

#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

QPointer<TCProgM> CProgM;

TCProgM *TCProgM::CreateForEditor(int row, QWidget *editor, const QString &path, TProgramEditorModel *rows)
{
    // CProgM names the dialog made last; as a QPointer it turns null when that dialog is
    // destroyed.
    CProgM = new TCProgM(row, editor, path, rows);
    return CProgM;
}

TCProgM::TCProgM(int row, QWidget *editor, const QString &path, TProgramEditorModel *rows)
    : TVmkDialog(editor, QStringLiteral("CProgM")), row_(row), rows_(rows)
{
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    setFont(f);
    SetKeepsPosition(false);
    setWindowTitle(QFileInfo(path).completeBaseName());
    static const char *const captions[MacroField::Count] = {"Speed:", "Stroke:", "Load:", "Time:",
                                                           "PIO:",   "Start tag:", "Error tag:"};
    loadUnit_ = SystemData ? SystemData->LoadUnit(1) : QStringLiteral("kN");
    const QString unitTexts[4] = {QStringLiteral("mm/s"), QStringLiteral("mm"), loadUnit_, QStringLiteral("ms")};
    for (int i = 0; i < MacroField::Count; ++i) {
        const QByteArray name = MacroFieldName(i).toLatin1();
        // Fields sit 30 pixels apart: field 0 starts at 12 and field 6 at 192, ending at 216, just
        // above the bevel at 222.
        const int y = 12 + i * 30;
        labels_[i] = MakeControl<QLabel>(this, ("L" + name).constData(), "TLabel", QString::fromLatin1(captions[i]));
        labels_[i]->setGeometry(12, y + 2, 80, 20);
        edits_[i] = MakeControl<QLineEdit>(this, name.constData(), "TEdit");
        edits_[i]->setReadOnly(true);
        // The Tag does not identify a field, because Err carries the Tag of Sta.
        edits_[i]->setProperty("Tag", i == MacroField::Err ? MacroField::Sta : i);
        edits_[i]->setGeometry(96, y, 110, 24);
        edits_[i]->installEventFilter(this);
        edits_[i]->setEnabled(false);
        labels_[i]->setEnabled(false);
        // Only the first four fields have a unit label; units_ has four entries, so the same limit
        // applies in EnableUsedInputs.
        if (i < 4) {
            units_[i] = MakeControl<QLabel>(this, ("U" + name).constData(), "TLabel", unitTexts[i]);
            units_[i]->setGeometry(212, y + 2, 50, 20);
            units_[i]->setEnabled(false);
        }
    }
    auto *bevel = MakeControl<QFrame>(this, "Bevel1", "TBevel");
    bevel->setFrameShape(QFrame::HLine);
    bevel->setGeometry(8, 222, 256, 4);
    auto *ok = MakeControl<QPushButton>(this, "BitBtn1", "TBitBtn", QStringLiteral("OK"));
    ok->setGeometry(40, 232, 90, 28);
    connect(ok, &QPushButton::clicked, this, [this] { BitBtnClick(1); });
    auto *cancel = MakeControl<QPushButton>(this, "BitBtn2", "TBitBtn", QStringLiteral("Cancel"));
    cancel->setGeometry(140, 232, 90, 28);
    connect(cancel, &QPushButton::clicked, this, [this] { BitBtnClick(2); });
    setFixedSize(272, 270);
    FormCreated();
    // Must come before EnableUsedInputs, which looks for placeholders in macro_; until then every
    // field is disabled.
    macro_ = ReadMacroFile(path);
    // Shown at once, so a caller that runs it without a show still sees the fields it uses.
    EnableUsedInputs();
}

void TCProgM::FormShow() { EnableUsedInputs(); }

void TCProgM::EnableUsedInputs()
{
    // Fields are only switched on here, never off, so the second call from FormShow gives the same
    // result as the one in the constructor.
    const auto used = UsedMacroFields(macro_);
    for (int i = 0; i < MacroField::Count; ++i) {
        if (!used[size_t(i)])
            continue;
        edits_[i]->setEnabled(true);
        labels_[i]->setEnabled(true);
        if (i < 4)
            units_[i]->setEnabled(true);
    }
}

void TCProgM::EditClick(QLineEdit *edit)
{
    if (!edit || !edit->isEnabled())
        return;
    // The position in edits_ is the field number, so the edit must be one of this dialog's own. It
    // selects the keypad range together with the load unit.
    const int field = int(std::find(std::begin(edits_), std::end(edits_), edit) - std::begin(edits_));
    const STKEYRANGE range = MacroKeyRange(field, loadUnit_);
    const TEditorSeams &seams = EditorSeams();
    const QString text = seams.keypad ? seams.keypad(this, range, edit->text()) : QString();
    // An empty text means the keypad was cancelled, so the field keeps its former value.
    if (!text.isEmpty())
        edit->setText(text);
}

void TCProgM::EditKeyPress(QLineEdit *edit, int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        EditClick(edit);
}

bool TCProgM::eventFilter(QObject *watched, QEvent *event)
{
    auto *edit = qobject_cast<QLineEdit *>(watched);
    if (edit && event->type() == QEvent::MouseButtonRelease) {
        EditClick(edit);
        // Returning true ends the event here, so the line edit itself never handles the release.
        return true;
    }
    if (edit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            EditKeyPress(edit, key);
            return true;
        }
    }
    return TVmkDialog::eventFilter(watched, event);
}

void TCProgM::BitBtnClick(int tag)
{
    if (tag != 1) {
        done(2);
        return;
    }
    std::array<QString, MacroField::Count> values;
    for (int i = 0; i < MacroField::Count; ++i)
        values[size_t(i)] = edits_[i]->text();
    // The copy is filled, which leaves the placeholders in macro_ intact.
    TMacroRows rows = macro_;
    FillMacroRows(rows, values);
    if (rows_)
        InsertMacroRows(*rows_, row_, rows);
    done(1);
}
