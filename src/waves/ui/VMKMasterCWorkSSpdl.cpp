/*
 * Asks for the unit and program, or the work position, of one marker through pointers to the
 * caller's variables. CreateForMarker stores the pointers, FormShow fills the boxes from them, and
 * BitBtnClick writes the choice back, so the variables must live until the dialog has ended. The
 * index in the unit and program boxes is itself the number, with 0 for "---" or "ALL".
 */
#include "VMKMasterCWorkSSpdl.h"

#include "SystemData.h"
#include "WindowPlace.h"
#include "WorkLayout.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <cstring>

QPointer<TCWorkSSpdl> CWorkSSpdl;

TCWorkSSpdl::TCWorkSSpdl(QWidget *owner) : TVmkDialog(owner, QStringLiteral("CWorkSSpdl"))
{
    SetKeepsPosition(false);
    setWindowTitle(QStringLiteral("Add"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    setFont(f);
    setFixedSize(227, 100);

    auto *l1 = MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("SNo - PrgNo:"));
    l1->setGeometry(8, 8, 90, 21);
    ComboBox_SNo_ = MakeControl<QComboBox>(this, "ComboBox_SNo", "TComboBox");
    ComboBox_SNo_->setGeometry(100, 8, 58, 21);
    // This entry takes index 0, so that index 7 is unit 7, shown as "07"; the program box is built
    // the same way.
    ComboBox_SNo_->addItem(QStringLiteral("---"));
    for (int i = 1; i <= 32; ++i)
        ComboBox_SNo_->addItem(QString::asprintf("%2.2d", i));
    ComboBox_PNo_ = MakeControl<QComboBox>(this, "ComboBox_PNo", "TComboBox");
    ComboBox_PNo_->setGeometry(162, 8, 58, 21);
    ComboBox_PNo_->addItem(QStringLiteral("ALL"));
    for (int i = 1; i <= 31; ++i)
        ComboBox_PNo_->addItem(QString::asprintf("%2.2d", i));
    auto *l2 = MakeControl<QLabel>(this, "Label2", "TLabel", QStringLiteral("Work position:"));
    l2->setGeometry(8, 36, 90, 21);
    ComboBox_Name_ = MakeControl<QComboBox>(this, "ComboBox_Name", "TComboBox");
    ComboBox_Name_->setGeometry(100, 36, 120, 21);
    ComboBox_Name_->addItem(QStringLiteral("---"));
    if (SystemData)
        for (const auto &name : SystemData->WorkPositionName_) {
            // Unused names are skipped, so an index in this box is not an index into
            // WorkPositionName_; the name's text is what gets handed back.
            const QString text = QString::fromUtf8(name, int(strnlen(name, sizeof name)));
            if (!text.isEmpty())
                ComboBox_Name_->addItem(text);
        }
    for (QComboBox *box : {ComboBox_SNo_, ComboBox_PNo_, ComboBox_Name_})
        box->setMaxVisibleItems(12);

    const auto button = [this](const char *name, const QString &text, int tag, int left) {
        auto *b = MakeControl<QPushButton>(this, name, "TBitBtn", text);
        b->setProperty("tag", tag);
        b->setGeometry(left, 68, 68, 25);
        connect(b, &QPushButton::clicked, this, [this, tag] { BitBtnClick(tag); });
        b->setAutoDefault(false);
        return b;
    };
    BitBtn_Del_ = button("BitBtn_Del", QStringLiteral("DEL"), 1, 6);
    BitBtn_Ok_ = button("BitBtn_Ok", QStringLiteral("OK"), 2, 80);
    BitBtn_Cancel_ = button("BitBtn_Cancel", QStringLiteral("Cancel"), 3, 154);
    BitBtn_Ok_->setDefault(true);
    FormCreated();
}

TCWorkSSpdl::~TCWorkSSpdl()
{
    if (CWorkSSpdl == this)
        CWorkSSpdl = nullptr;
}

TCWorkSSpdl *TCWorkSSpdl::CreateForMarker(bool withDelete, QWidget *owner, char *name16, int *prgNo, int *sno,
                                          int displayType)
{
    // The three pointers are used without a null check, and name16 must point to 16 bytes, since
    // OK writes all of them.
    auto *d = new TCWorkSSpdl(owner);
    d->name_ = name16;
    d->prgNo_ = prgNo;
    d->sno_ = sno;
    d->displayType_ = displayType;
    d->BitBtn_Del_->setVisible(withDelete);
    return d;
}

std::function<int(TCWorkSSpdl &)> &TCWorkSSpdl::RunSeam()
{
    // Empty until a test assigns to it through the returned reference.
    static std::function<int(TCWorkSSpdl &)> seam;
    return seam;
}

int TCWorkSSpdl::Run()
{
    if (RunSeam()) {
        // The substitute run never shows the dialog, so the boxes are filled by hand first.
        FormShow();
        return RunSeam()(*this);
    }
    return exec();
}

void TCWorkSSpdl::FormShow()
{
    CentreOverMainWindow(this);
    const int s = *sno_, p = *prgNo_;
    // A number outside the list falls back to entry 0: program 40 shows as "ALL".
    ComboBox_SNo_->setCurrentIndex(s >= 0 && s <= 32 ? s : 0);
    ComboBox_PNo_->setCurrentIndex(p >= 0 && p <= 31 ? p : 0);
    const QString name = QString::fromUtf8(name_, int(strnlen(name_, 16)));
    // This match ignores case. A name that is not found gives -1 and shows as "---".
    const int at = name.isEmpty() ? -1 : ComboBox_Name_->findText(name, Qt::MatchFixedString);
    ComboBox_Name_->setCurrentIndex(at > 0 ? at : 0);
}

void TCWorkSSpdl::BitBtnClick(int tag)
{
    switch (tag) {
    case 1:
        done(3);
        break;
    case 2: {
        // Type 0 needs a unit, any other type a name. With unit 03 and no name, type 0 closes and
        // type 1 stays open. "ALL" is a valid program in both.
        const bool complete = displayType_ == 0 ? ComboBox_SNo_->currentIndex() > 0 : ComboBox_Name_->currentIndex() > 0;
        if (!complete)
            return;     // the dialog stays open
        *sno_ = ComboBox_SNo_->currentIndex();
        *prgNo_ = ComboBox_PNo_->currentIndex();
        // A scratch key serves only to turn the text into its 16-byte form; its two zero numbers
        // are dropped.
        TWorkMarkerKey k;
        SetMarkerKey(k, 0, 0, ComboBox_Name_->currentText());
        std::memcpy(name_, k.PosName, 16);
        done(1);
        break;
    }
    case 3:
        done(2);
        break;
    default:
        break;
    }
}
