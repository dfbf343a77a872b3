/*
 * Edits a caller's filter record in a modal dialog and turns that record into a search condition.
 * FormShow fills the controls from the record; until Search is pressed, edits live in the controls
 * alone. Search then builds the condition through a temporary record, writes the controls into the
 * caller's record and accepts, while Close rejects and changes neither. SyncFilter does the
 * copying both ways. The record and condition handed in are held by address, so they must outlive
 * the dialog.
 */
#include "VMKMasterCNumeFilter.h"

#include "WindowPlace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstring>

QPointer<TCNumeFilter> CNumeFilter;

namespace {
const struct {
    const char *name;
    int code;
} kJudges[] = {{"OK", NUMEFILTER_JUDGE_OK}, {"NG", NUMEFILTER_JUDGE_NG},
               {"ALARM", NUMEFILTER_JUDGE_ALARM}, {"STOP", NUMEFILTER_JUDGE_STOP}};

// The list entry whose text is the number as "%2.2d"; the first entry when there is none.
int EntryOf(const QComboBox *list, int number)
{
    // The number is matched as text: 7 becomes "07", at index 6 in a list that starts with "01". A
    // 0 or a number past the end finds nothing, and the list then shows "01".
    const int i = list->findText(QString::asprintf("%2.2d", number));
    return i >= 0 ? i : 0;
}
}

TCNumeFilter::TCNumeFilter(QWidget *owner) : TVmkDialog(owner, QStringLiteral("CNumeFilter"))
{
    SetKeepsPosition(false);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Filter"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    setFont(f);

    const struct {
        const char *name;
        const char *caption;
    } checks[NUMEFILTER_PARTS] = {
        {"CheckBox1", "SP No.:"},      {"CheckBox2", "Prg No.:"},    {"CheckBox3", "Judge:"},
        {"CheckBox4", "Model Type:"},  {"CheckBox5", "Serial No.:"}, {"CheckBox6", "Utility1:"},
        {"CheckBox7", "Work Position:"}, {"CheckBox8", "Start Time:"}, {"CheckBox9", "End Time:"},
    };
    for (int i = 0; i < NUMEFILTER_PARTS; ++i) {
        Check_[i] = MakeControl<QCheckBox>(this, checks[i].name, "TCheckBox", QString::fromLatin1(checks[i].caption));
        // The fields use the same 32 pixel step: the fourth box (Model Type) is at y 14 + 96 =
        // 110, beside the first text edit at 108.
        Check_[i]->setGeometry(16, 14 + i * 32, 120, 22);
    }
    SNo_ = MakeControl<QComboBox>(this, "SNo", "TComboBox");
    for (int n = 1; n <= 32; ++n)
        SNo_->addItem(QString::asprintf("%2.2d", n));
    PNo_ = MakeControl<QComboBox>(this, "PNo", "TComboBox");
    for (int n = 1; n <= 31; ++n)
        PNo_->addItem(QString::asprintf("%2.2d", n));
    Jud_ = MakeControl<QComboBox>(this, "Jud", "TComboBox");
    // Each entry carries its code as item data, so the record holds the code and does not depend
    // on the order of the entries.
    for (const auto &j : kJudges)
        Jud_->addItem(QString::fromLatin1(j.name), j.code);
    SNo_->setGeometry(140, 12, 70, 24);
    PNo_->setGeometry(140, 44, 70, 24);
    Jud_->setGeometry(140, 76, 90, 24);
    const char *const edits[4] = {"Edit_Mod", "Edit_Ser", "Edit_Sti", "Edit_Wor"};
    for (int i = 0; i < 4; ++i) {
        Text_[i] = MakeControl<QLineEdit>(this, edits[i], "TEdit");
        Text_[i]->setMaxLength(NUMEFILTER_TEXT_TYPED);
        Text_[i]->setGeometry(140, 108 + i * 32, 190, 24);
    }
    const auto timeEdit = [this](const char *name, int x, int y) {
        auto *e = MakeControl<QLineEdit>(this, name, "TEdit");
        e->setMaxLength(2);
        e->setGeometry(x, y, 36, 24);
        return e;
    };
    StaHou_ = timeEdit("Edit_StaHou", 140, 236);
    StaMin_ = timeEdit("Edit_StaMin", 196, 236);
    EndHou_ = timeEdit("Edit_EndHou", 140, 268);
    EndMin_ = timeEdit("Edit_EndMin", 196, 268);
    for (int y : {236, 268}) {
        auto *colon = MakeControl<QLabel>(this, y == 236 ? "Label1" : "Label2", "TLabel", QStringLiteral(" :"));
        colon->setGeometry(178, y + 2, 16, 20);
    }

    BitBtn1_ = MakeControl<QPushButton>(this, "BitBtn1", "TBitBtn", QStringLiteral("Search"));
    BitBtn2_ = MakeControl<QPushButton>(this, "BitBtn2", "TBitBtn", QStringLiteral("Close"));
    BitBtn1_->setProperty("Tag", 1);
    BitBtn2_->setProperty("Tag", 2);
    BitBtn1_->setGeometry(70, 310, 96, 28);
    BitBtn2_->setGeometry(176, 310, 96, 28);
    // Without this, Enter in one of the edits would press a button of the dialog.
    BitBtn1_->setAutoDefault(false);
    BitBtn2_->setAutoDefault(false);
    connect(BitBtn1_, &QPushButton::clicked, this, [this] { BitBtnClick(1); });
    connect(BitBtn2_, &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(346, 352);
}

TCNumeFilter::~TCNumeFilter()
{
    if (CNumeFilter == this)
        CNumeFilter = nullptr;
}

TCNumeFilter *TCNumeFilter::CreateWithFilter(FNUMEFILTER &filter, SearchCondition &condition, QWidget *owner)
{
    auto *d = new TCNumeFilter(owner);
    d->filter_ = &filter;
    d->condition_ = &condition;
    d->FormCreated();
    return d;
}

void TCNumeFilter::FormShow()
{
    CentreOverMainWindow(this);
    SyncFilter(0);
}

void TCNumeFilter::SyncFilter(int mode)
{
    if (!filter_)
        return;
    FNUMEFILTER &f = *filter_;
    // Pointers to whole arrays keep the field size in the type, so both directions can pass the
    // field itself. The order has to be that of Text_: model type, serial number, station, work
    // position.
    char (*const texts[4])[NUMEFILTER_TEXT_SIZE] = {&f.ModelType, &f.SerialNo, &f.Station, &f.WorkPos};
    if (mode == 0) {
        for (int i = 0; i < NUMEFILTER_PARTS; ++i)
            Check_[i]->setChecked(f.Check[i] != 0);
        SNo_->setCurrentIndex(EntryOf(SNo_, f.Unit));
        PNo_->setCurrentIndex(EntryOf(PNo_, f.Program));
        const int judge = Jud_->findData(f.Judge);
        // A code with no entry shows the first judge, OK, and Search would then store that code.
        Jud_->setCurrentIndex(judge >= 0 ? judge : 0);
        for (int i = 0; i < 4; ++i)
            Text_[i]->setText(NumeFilterText(*texts[i]));
        StaHou_->setText(QString::number(f.StartHour));
        StaMin_->setText(QString::number(f.StartMinute));
        EndHou_->setText(QString::number(f.EndHour));
        EndMin_->setText(QString::number(f.EndMinute));
        return;
    }
    // Clears every byte first, so nothing of a longer earlier text stays behind a shorter one.
    std::memset(&f, 0, sizeof f);
    for (int i = 0; i < NUMEFILTER_PARTS; ++i)
        f.Check[i] = Check_[i]->isChecked() ? 1 : 0;
    f.Unit = NumeFilterNumber(SNo_->currentText());
    f.Program = NumeFilterNumber(PNo_->currentText());
    f.Judge = Jud_->currentData().toInt();
    for (int i = 0; i < 4; ++i)
        SetNumeFilterText(*texts[i], Text_[i]->text());
    f.StartHour = NumeFilterNumber(StaHou_->text());
    f.StartMinute = NumeFilterNumber(StaMin_->text());
    f.EndHour = NumeFilterNumber(EndHou_->text());
    f.EndMinute = NumeFilterNumber(EndMin_->text());
}

SearchCondition TCNumeFilter::BuildWhereClause()
{
    // The condition is the record's: the dialog's texts pass through the record first, so the
    // rows after a restart are the rows of the same record.
    FNUMEFILTER shown;
    FNUMEFILTER *kept = filter_;
    // SyncFilter works on whatever filter_ points to, so it is aimed at the local record for one
    // call and then put back. The caller's record stays untouched, and the local one needs no
    // initial value because mode 1 zeroes it.
    filter_ = &shown;
    SyncFilter(1);
    filter_ = kept;
    return NumeFilterCondition(shown);
}

void TCNumeFilter::BitBtnClick(int tag)
{
    if (tag != 1)
        return;
    // Both stores come before accept(), which ends the dialog. The condition is optional; the
    // record is written either way.
    if (condition_)
        *condition_ = BuildWhereClause();
    SyncFilter(1);
    accept();
}
