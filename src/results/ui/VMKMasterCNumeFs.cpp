/*
 * Collects search conditions in a window that stays open while searches are started from it.
 * FormShow loads the controls and two flag tables from the window's section of Forms.din, and
 * FormCloseQuery writes them back. In between, Search takes a snapshot of the controls with
 * Criteria(), turns it into a condition and hands that to the callback given at construction.
 * Choosing "Select" in the unit or program list opens a picker on the matching flag table.
 */
#include "VMKMasterCNumeFs.h"

#include "FormsIni.h"
#include "IniFile.h"
#include "VMKMasterASele.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

QPointer<TCNumeFs> CNumeFs;

namespace {
// An edit's text read as an integer, 0 when it is not one.
int EditNumber(const QLineEdit *edit)
{
    bool ok = false;
    const int n = edit->text().trimmed().toInt(&ok);
    return ok ? n : 0;
}
}

TCNumeFs::TCNumeFs(QWidget *owner, SearchFn search)
    : TVmkForm(owner, QStringLiteral("CNumeFs")), search_(std::move(search))
{
    setWindowTitle(QStringLiteral("Search setting"));
    setAttribute(Qt::WA_DeleteOnClose);
    // A fixed frame with minimize and the system menu only.
    setWindowFlags((windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    setFont(f);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    // The helpers below capture row by reference and place their control on the row it holds at
    // the time of the call. A ++row therefore belongs after a finished line, not between its check
    // box and its field.
    int row = 0;
    auto check = [&](const char *name, const char *caption) {
        auto *box = MakeControl<QCheckBox>(this, name, "TCheckBox", QString::fromLatin1(caption));
        grid->addWidget(box, row, 0);
        return box;
    };
    auto list = [&](const char *name) {
        auto *c = MakeControl<QComboBox>(this, name, "TComboBox");
        c->setFixedWidth(90);
        grid->addWidget(c, row, 1, Qt::AlignLeft);
        return c;
    };
    auto edit = [&](const char *name) {
        auto *e = MakeControl<QLineEdit>(this, name, "TEdit");
        e->setMaxLength(24);
        e->setFixedWidth(170);
        grid->addWidget(e, row, 1, Qt::AlignLeft);
        return e;
    };
    auto time = [&](const char *hour, const char *minute, QLineEdit **h, QLineEdit **m) {
        auto *box = new QWidget(this);
        auto *line = new QHBoxLayout(box);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(2);
        *h = MakeControl<QLineEdit>(box, hour, "TEdit");
        *m = MakeControl<QLineEdit>(box, minute, "TEdit");
        for (QLineEdit *e : {*h, *m}) {
            e->setMaxLength(2);
            e->setFixedWidth(32);
        }
        line->addWidget(*h);
        line->addWidget(MakeControl<QLabel>(box, hour[0] == 'S' ? "Label1" : "Label2", "TLabel", QStringLiteral(" :")));
        line->addWidget(*m);
        line->addStretch(1);
        grid->addWidget(box, row, 1, Qt::AlignLeft);
    };

    ChkSno_ = check("ChkSno", "SP No.:");
    SNo_ = list("SNo");
    // With "Select" at index 0, index and number are equal from there on: "07" is at index 7.
    // ReadWriteSettings stores the index and ComboBoxClick tests for 0, so an entry put before
    // this one would break both.
    SNo_->addItem(QStringLiteral("Select"));
    for (int n = 1; n <= 32; ++n)
        SNo_->addItem(QString::asprintf("%2.2d", n));
    ++row;
    ChkPno_ = check("ChkPno", "Prg No.:");
    PNo_ = list("PNo");
    PNo_->addItem(QStringLiteral("Select"));
    for (int n = 1; n <= 31; ++n)
        PNo_->addItem(QString::asprintf("%2.2d", n));
    ++row;
    ChkJud_ = check("ChkJud", "Judge:");
    Jud_ = list("Jud");
    const char *const judges[4] = {"OK", "NG", "ALARM", "STOP"};
    // The judge list has no "Select"; its index 0 is already OK. The search value travels as item
    // data, so kSearchJudgeValues must keep the order of these names.
    for (int i = 0; i < 4; ++i)
        Jud_->addItem(QString::fromLatin1(judges[i]), kSearchJudgeValues[i]);
    ++row;
    ChkMod_ = check("ChkMod", "Model Type:");
    ModelType_ = edit("ModelType");
    ++row;
    ChkSer_ = check("ChkSer", "Serial No.:");
    SerialNo_ = edit("SerialNo");
    ++row;
    ChkSti_ = check("ChkSti", "Utility1:");
    StationNo_ = edit("StationNo");
    ++row;
    ChkWor_ = check("ChkWor", "Work Position:");
    WorkPosName_ = edit("WorkPosName");
    ++row;
    ChkSta_ = check("ChkSta", "Start Time:");
    time("StaHou", "StaMin", &StaHou_, &StaMin_);
    ++row;
    ChkEnd_ = check("ChkEnd", "End Time:");
    time("EndHou", "EndMin", &EndHou_, &EndMin_);
    ++row;
    Use_ = MakeControl<QCheckBox>(this, "Use", "TCheckBox", QStringLiteral("Use"));
    Use_->hide();

    // The activated signal comes only on a user's choice, and also when the same entry is chosen
    // again. So "Select" can reopen the picker, and ReadWriteSettings can set index 0 without a
    // picker popping up.
    connect(SNo_, QOverload<int>::of(&QComboBox::activated), this, [this] { ComboBoxClick(SNo_); });
    connect(PNo_, QOverload<int>::of(&QComboBox::activated), this, [this] { ComboBoxClick(PNo_); });

    BitBtn1_ = MakeControl<QPushButton>(this, "BitBtn1", "TBitBtn", QStringLiteral("Search"));
    BitBtn2_ = MakeControl<QPushButton>(this, "BitBtn2", "TBitBtn", QStringLiteral("Close"));
    BitBtn1_->setProperty("Tag", 0);
    BitBtn2_->setProperty("Tag", 1);
    for (QPushButton *b : {BitBtn1_, BitBtn2_}) {
        b->setFixedSize(90, 28);
        b->setAutoDefault(false);
    }
    connect(BitBtn1_, &QPushButton::clicked, this, [this] { BitBtnClick(0); });
    connect(BitBtn2_, &QPushButton::clicked, this, [this] { BitBtnClick(1); });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1_);
    buttons->addWidget(BitBtn2_);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    // Has to come after the layouts are filled, as the size hint is taken from them. Only the
    // width has a minimum: a hint of 280 x 350 becomes 300 x 350.
    setFixedSize(sizeHint().expandedTo(QSize(300, 0)));

    CNumeFs = this;
    FormCreated();
}

TCNumeFs::~TCNumeFs()
{
    // A newer window may have taken the global over; then it is left alone.
    if (CNumeFs == this)
        CNumeFs = nullptr;
}

// Mode 0 reads, any other value writes. Both directions run over the same tables of key and
// control, so a new field needs one table entry and the two sides cannot drift apart in their
// keys.
void TCNumeFs::ReadWriteSettings(int mode)
{
    const QString s = FormSection();
    TMemIniFile ini(FormsIni::Path());
    const struct {
        const char *key;
        QCheckBox *box;
    } checks[] = {{"ChkSno", ChkSno_}, {"ChkPno", ChkPno_}, {"ChkJud", ChkJud_}, {"ChkMod", ChkMod_}, {"ChkSer", ChkSer_},
                  {"ChkSti", ChkSti_}, {"ChkWor", ChkWor_}, {"ChkSta", ChkSta_}, {"ChkEnd", ChkEnd_}};
    const struct {
        const char *key;
        QComboBox *list;
    } lists[] = {{"SpindleNo", SNo_}, {"ProgramNo", PNo_}, {"Judge", Jud_}};
    const struct {
        const char *key;
        QLineEdit *edit;
    } texts[] = {{"ModelType", ModelType_}, {"SerialNo", SerialNo_}, {"StationNo", StationNo_},
                 {"WorkPosName", WorkPosName_}};
    const struct {
        const char *key;
        QLineEdit *edit;
        // With nothing stored the times span the whole day, 0:00 to 23:59.
        int def;
    } times[] = {{"StaHou", StaHou_, 0}, {"StaMin", StaMin_, 0}, {"EndHou", EndHou_, 23}, {"EndMin", EndMin_, 59}};

    if (mode == 0) {
        for (const auto &c : checks)
            c.box->setChecked(ini.ReadBool(s, QLatin1String(c.key), false));
        for (const auto &l : lists) {
            // An index that names no item leaves the list without a choice.
            const int index = ini.ReadInteger(s, QLatin1String(l.key), 0);
            // A stored 40 gives -1, for example. Saving then writes -1, which the next read again
            // turns into no choice.
            l.list->setCurrentIndex(index >= 0 && index < l.list->count() ? index : -1);
        }
        for (const auto &t : texts)
            t.edit->setText(ini.ReadString(s, QLatin1String(t.key), QString()));
        // Written as typed, read back as a number: "07" comes back as 7.
        for (const auto &t : times)
            t.edit->setText(QString::number(ini.ReadInteger(s, QLatin1String(t.key), t.def)));
        // Keys count from 1, the table from 0: SNoTbl01 is SpFlags_[0] and SNoTbl32 is
        // SpFlags_[31].
        for (int n = 1; n <= 32; ++n)
            SpFlags_[n - 1] = ini.ReadInteger(s, QString::asprintf("SNoTbl%2.2d", n), 0);
        for (int n = 1; n <= 31; ++n)
            PrFlags_[n - 1] = ini.ReadInteger(s, QString::asprintf("PNoTbl%2.2d", n), 0);
        return;
    }
    for (const auto &c : checks)
        ini.WriteBool(s, QLatin1String(c.key), c.box->isChecked());
    for (const auto &l : lists)
        ini.WriteInteger(s, QLatin1String(l.key), l.list->currentIndex());
    for (const auto &t : texts)
        ini.WriteString(s, QLatin1String(t.key), t.edit->text());
    for (const auto &t : times)
        ini.WriteString(s, QLatin1String(t.key), t.edit->text());
    for (int n = 1; n <= 32; ++n)
        ini.WriteInteger(s, QString::asprintf("SNoTbl%2.2d", n), SpFlags_[n - 1]);
    for (int n = 1; n <= 31; ++n)
        ini.WriteInteger(s, QString::asprintf("PNoTbl%2.2d", n), PrFlags_[n - 1]);
    ini.UpdateFile();
}

void TCNumeFs::FormShow()
{
    ReadWriteSettings(0);
}

bool TCNumeFs::FormCloseQuery()
{
    // Saved whether or not a search was started, and before the close, since WA_DeleteOnClose then
    // frees the controls. The query never refuses.
    ReadWriteSettings(1);
    return true;
}

void TCNumeFs::ComboBoxClick(QComboBox *list)
{
    if (!list || list->currentIndex() != 0)
        return;
    const bool units = list == SNo_;
    // The picker writes the flags on its OK only.
    ASele = TASele::CreateMulti(units ? SpFlags_ : PrFlags_, this, true, units ? 32 : 31, 1, units ? 32 : 31);
    const QPointer<TASele> picker = ASele;
    // The callback can end the picker from outside: reject() makes exec() below return. It holds a
    // QPointer because the picker may be gone by the time it is called. BeginWork and EndWork must
    // stay paired around exec().
    const int work = BeginWork([picker] {
        if (picker)
            picker->reject();
    });
    ASele->exec();
    EndWork(work);
}

TSearchCriteria TCNumeFs::Criteria() const
{
    TSearchCriteria c;
    bool ok = false;
    c.unit = ChkSno_->isChecked();
    const int unit = SNo_->currentText().toInt(&ok);
    // "07" gives 7. "Select" and a list without a choice are not numbers and give 0; the flags
    // copied next go along in every case.
    c.unitNumber = ok ? unit : 0;
    std::copy(std::begin(SpFlags_), std::end(SpFlags_), c.unitFlags);
    c.program = ChkPno_->isChecked();
    const int program = PNo_->currentText().toInt(&ok);
    c.programNumber = ok ? program : 0;
    std::copy(std::begin(PrFlags_), std::end(PrFlags_), c.programFlags);
    c.judge = ChkJud_->isChecked();
    // Without a choice currentData() is empty and would read as 0, so -1 marks this case.
    c.judgeValue = Jud_->currentIndex() >= 0 ? Jud_->currentData().toInt() : -1;
    c.modelType = ChkMod_->isChecked();
    c.modelTypeText = ModelType_->text();
    c.serialNo = ChkSer_->isChecked();
    c.serialNoText = SerialNo_->text();
    c.station = ChkSti_->isChecked();
    c.stationText = StationNo_->text();
    c.workPos = ChkWor_->isChecked();
    c.workPosText = WorkPosName_->text();
    c.startTime = ChkSta_->isChecked();
    c.startHour = EditNumber(StaHou_);
    c.startMinute = EditNumber(StaMin_);
    c.endTime = ChkEnd_->isChecked();
    // An emptied end hour counts as 0 here, not 23; the defaults belong to reading the file.
    c.endHour = EditNumber(EndHou_);
    c.endMinute = EditNumber(EndMin_);
    return c;
}

SearchCondition TCNumeFs::BuildWhereClause() const
{
    return BuildSearchCondition(Criteria());
}

void TCNumeFs::BitBtnClick(int tag)
{
    if (tag == 0) {
        // A load that is running refuses a second one.
        if (search_)
            search_(BuildWhereClause());
        return;
    }
    if (tag == 1)
        close();
}
