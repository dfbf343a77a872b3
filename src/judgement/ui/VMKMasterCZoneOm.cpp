/*
 * Lets the user type four chart limits into a float array owned by the caller, which must outlive
 * the dialog. Showing the dialog copies the array into read-only edits, the keypad changes only
 * their text, and OK parses the texts back into the array. Cancel leaves the array as it was.
 */
#include "VMKMasterCZoneOm.h"

#include "Keypad.h"
#include "SystemData.h"
#include "VMKMasterCZone.h"
#include "VMKMasterCZoneO.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include <cstring>

QPointer<TCZoneOm> CZoneOm;

TCZoneOm::TCZoneOm(float *scale, QWidget *owner) : TVmkDialog(owner, QStringLiteral("CZoneOm")), scale_(scale)
{
    // The object survives closing, so its creator or its parent has to destroy it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setModal(true);
    setWindowTitle(QStringLiteral("Manual"));
    const QString loadUnit = SystemData ? SystemData->LoadUnit(1) : QStringLiteral("kN");
    // Each row points at the member that receives its edit, so one loop can build all four. Rows
    // follow the screen, load maximum first, whereas scale_ starts with the load minimum; a row
    // number is therefore no index into scale_.
    struct Row {
        QLineEdit **edit;
        const char *name, *caption;
        QString unit;
    } rows[4] = {
        {&LMax_, "LMax", "Load max", loadUnit},
        {&LMin_, "LMin", "Load min", loadUnit},
        {&SMin_, "SMin", "Stroke min", QStringLiteral("mm")},
        {&SMax_, "SMax", "Stroke max", QStringLiteral("mm")},
    };
    for (int i = 0; i < 4; ++i) {
        const QByteArray label = "Label" + QByteArray::number(i + 1);
        MakeControl<QLabel>(this, label.constData(), "TLabel", QString::fromLatin1(rows[i].caption))
            ->setGeometry(10, 10 + 32 * i, 80, 24);
        QLineEdit *e = MakeControl<QLineEdit>(this, rows[i].name, "TEdit");
        e->setReadOnly(true);
        e->setAlignment(Qt::AlignRight);
        e->setGeometry(94, 10 + 32 * i, 100, 24);
        e->installEventFilter(this);
        *rows[i].edit = e;
        // Captions take Label1 to Label4 and units Label5 to Label8: row 2 gets Label3 and Label7.
        const QByteArray unit = "Label" + QByteArray::number(i + 5);
        MakeControl<QLabel>(this, unit.constData(), "TLabel", rows[i].unit)->setGeometry(200, 10 + 32 * i, 40, 24);
    }
    static const char *const captions[2] = {"OK", "Cancel"};
    for (int tag = 0; tag < 2; ++tag) {
        const QByteArray name = "BitBtn" + QByteArray::number(tag + 1);
        auto *b = MakeControl<QPushButton>(this, name.constData(), "TBitBtn", QString::fromLatin1(captions[tag]));
        b->setGeometry(40 + 100 * tag, 142, 90, 28);
        connect(b, &QPushButton::clicked, this, [this, tag] { BitBtnClick(tag); });
    }
    setFixedSize(250, 180);
    FormCreated();
}

TCZoneOm::~TCZoneOm()
{
    if (CZoneOm == this)
        CZoneOm = nullptr;
}

// The texts are refilled at each show, which discards edits left from an earlier cancel. They
// carry two decimals and OK reads them back, so an untouched 0.126 returns as 0.13.
void TCZoneOm::FormShow()
{
    LMax_->setText(QString::asprintf("%1.2f", double(scale_[1])));
    LMin_->setText(QString::asprintf("%1.2f", double(scale_[0])));
    SMin_->setText(QString::asprintf("%1.2f", double(scale_[2])));
    SMax_->setText(QString::asprintf("%1.2f", double(scale_[3])));
}

void TCZoneOm::EditClick(QLineEdit *edit)
{
    if (!edit || !ZoneKeypadSeam())
        return;
    STKEYRANGE r;
    // Zeroing guarantees the terminating null after the bounded copies of title and unit.
    std::memset(&r, 0, sizeof r);
    r.decimals = 2;
    const bool load = edit == LMax_ || edit == LMin_;
    r.Min = load ? -32000 : -150;
    r.Max = load ? 32000 : 600;
    std::strncpy(r.title, load ? "Load" : "Stroke", sizeof r.title - 1);
    const QByteArray unit = (load ? (SystemData ? SystemData->LoadUnit(1) : QStringLiteral("kN")) : QStringLiteral("mm")).toUtf8();
    std::strncpy(r.unit, unit.constData(), sizeof r.unit - 1);
    const QString typed = ZoneKeypadSeam()(this, r, edit->text());
    // Empty means cancelled, and the previous text remains. A new text is not written to the array
    // before OK.
    if (!typed.isEmpty())
        edit->setText(typed);
}

void TCZoneOm::BitBtnClick(int tag)
{
    // Any tag but 0 cancels without touching the array.
    if (tag != 0) {
        reject();
        return;
    }
    // No order between minimum and maximum is asked for: the editor draws what is given.
    scale_[1] = ZoneEditNumber(LMax_->text());
    // A text that holds no number is stored as 0, because ZoneEditNumber reports no failure.
    scale_[0] = ZoneEditNumber(LMin_->text());
    scale_[3] = ZoneEditNumber(SMax_->text());
    scale_[2] = ZoneEditNumber(SMin_->text());
    // Accepting comes last, so all four values are in place once the caller sees the result.
    accept();
}

bool TCZoneOm::eventFilter(QObject *watched, QEvent *event)
{
    auto *edit = qobject_cast<QLineEdit *>(watched);
    // No comparison with the four members is needed, as the constructor installs this filter on
    // those edits alone.
    if (edit) {
        if (event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            EditClick(edit);
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Consuming Enter keeps it from also pressing a default button such as OK.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                EditClick(edit);
                return true;
            }
        }
    }
    return TVmkDialog::eventFilter(watched, event);
}
