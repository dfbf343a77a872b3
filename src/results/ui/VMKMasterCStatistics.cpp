/*
 * Calculates statistics of one result item from a day file, or loads them from a statistics file,
 * and shows them as a result row, three charts and a printout. The member record_ is the centre:
 * calculating, loading and clearing fill it, while ShowResults, DrawCharts, Print and saving read
 * it. The limits of the items are kept in reference_, the row filter in filter_ with condition_
 * made from it, and the chart looks in chartSettings_; all are read on show and written on close.
 * Opening a day file enables the calculation controls; loading or clearing a record disables them.
 */
#include "VMKMasterCStatistics.h"

#include "ChartAreaSeries.h"
#include "DBModule.h"
#include "FormsIni.h"
#include "IniFile.h"
#include "Keypad.h"
#include "Language.h"
#include "Msge.h"
#include "Print.h"
#include "ProgramFolder.h"
#include "SystemData.h"
#include "VMKMasterAKeyN.h"
#include "VMKMasterAWait.h"
#include "VMKMasterCNumeFilter.h"
#include "VMKMasterCStatisticsSet.h"
#include "WaitLoop.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>

#include <algorithm>
#include <cmath>
#include <memory>

QPointer<TCStatistics> CStatistics;

// Returns a reference to a static that starts empty. A function assigned to it is called by
// ChooseFile in place of the file dialog.
TStatisticsFileDialog &StatisticsFileDialogSeam()
{
    static TStatisticsFileDialog dialog;
    return dialog;
}

namespace {

constexpr int kRowsPerStep = 2000;          // rows between two looks at Cancel
const char *const kLeftTitles[3] = {"Results", "X-Bar", "R"};

// Returns the chosen path, or an empty string when the dialog is cancelled, which the callers take
// as nothing to do. Day files have the extension db, statistics files dss.
QString ChooseFile(QWidget *owner, TStatisticsFileKind kind, const QString &folder)
{
    if (StatisticsFileDialogSeam())
        return StatisticsFileDialogSeam()(owner, kind, folder);
    const bool day = kind == TStatisticsFileKind::OpenDay;
    const bool save = kind == TStatisticsFileKind::SaveStatistics;
    const QString extension = day ? QStringLiteral("db") : QStringLiteral("dss");
    QFileDialog dialog(owner);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Setting this option to false makes the dialog ask before an existing file is replaced.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    // A name typed without an extension gets this one, so "line1" is saved as "line1.dss".
    dialog.setDefaultSuffix(extension);
    dialog.setNameFilter((day ? QStringLiteral("VMK Data file(*.%1)") : QStringLiteral("VMK Statistics file(*.%1)"))
                             .arg(extension));
    dialog.setDirectory(folder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QColor Colour(int32_t stored)
{
    return QColor::fromRgb(StatisticsColourToRgb(stored));
}

// Two decimals with a dot whatever the locale: 3.14159 becomes "3.14".
QString Fixed2(double v)
{
    return QString::asprintf("%1.2f", v);
}

// Sets text, dash style and font only; the colours follow in ApplyChartSettings.
void StyleLine(TChartShapeEx *shape, const QString &text)
{
    shape->SetText(text);
    shape->SetPenStyle(Qt::DashLine);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(11);
    shape->SetTextFont(f);
}

} // namespace

TCStatistics::TCStatistics(QWidget *owner) : TVmkForm(owner, QStringLiteral("CStatistics"))
{
    CStatistics = this;
    setWindowTitle(QStringLiteral("Statistics"));
    setAttribute(Qt::WA_DeleteOnClose);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    setFont(f);

    // ---- top panel ----
    auto *fileLabel = MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("Source File:"));
    fileLabel->setGeometry(8, 10, 80, 20);
    Panel_File_ = MakeControl<QLabel>(this, "Panel_File", "TPanel");
    Panel_File_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel_File_->setGeometry(90, 8, 420, 24);
    const struct {
        int tag;
        const char *name;
        const char *caption;
        QRect rect;
    } buttons[] = {
        {1, "BitBtn1", "Open", {520, 6, 76, 28}},        {2, "BitBtn2", "Calculation", {600, 6, 96, 28}},
        {3, "BitBtn3", "Filter", {700, 6, 72, 28}},      {4, "BitBtn4", "Open", {8, 600, 90, 30}},
        {5, "BitBtn5", "Save", {104, 600, 90, 30}},      {6, "BitBtn6", "Setting", {200, 600, 90, 30}},
        {7, "BitBtn7", "Clear", {296, 600, 90, 30}},     {8, "BitBtn8", "Print", {392, 600, 90, 30}},
        {9, "BitBtn9", "Close", {682, 600, 90, 30}},
    };
    for (const auto &b : buttons) {
        QPushButton *button = MakeControl<QPushButton>(this, b.name, "TBitBtn", QString::fromLatin1(b.caption));
        button->setGeometry(b.rect);
        button->setProperty("Tag", b.tag);
        button->setAutoDefault(false);
        // A copy for the lambda, because b refers to the loop's current entry.
        const int tag = b.tag;
        connect(button, &QPushButton::clicked, this, [this, tag] { BitBtnClick(tag); });
        // BitBtn_ is indexed by tag, from 1 to 9, and the other methods pick the buttons by these
        // numbers.
        BitBtn_[b.tag] = button;
    }

    Label_Item_ = MakeControl<QLabel>(this, "Label2", "TLabel", QStringLiteral("Calc item:"));
    Label_Item_->setGeometry(8, 52, 80, 20);
    ComboBox_ = MakeControl<QComboBox>(this, "ComboBox", "TComboBox");
    // The combo index is the item number and also the index into reference_, so the items must be
    // added in their numeric order.
    for (int i = 0; i < STATISTICS_ITEM_COUNT; ++i)
        ComboBox_->addItem(StatisticsItemName(i));
    ComboBox_->setGeometry(90, 50, 120, 24);
    // The activated signal comes from a choice by the user, not from setCurrentIndex. Code that
    // sets the index therefore calls ShowReferenceEdits itself.
    connect(ComboBox_, QOverload<int>::of(&QComboBox::activated), this, &TCStatistics::ComboBoxClick);

    auto *reference = MakeControl<QGroupBox>(this, "GroupBox1", "TGroupBox", QStringLiteral("Reference value"));
    reference->setGeometry(220, 36, 250, 52);
    Label_Min_ = MakeControl<QLabel>(reference, "Label3", "TLabel", QStringLiteral("Min:"));
    Label_Min_->setGeometry(8, 22, 34, 20);
    Edit_Min_ = MakeControl<QLineEdit>(reference, "Edit_Min", "TEdit");
    Edit_Min_->setGeometry(42, 20, 76, 24);
    Label_Max_ = MakeControl<QLabel>(reference, "Label4", "TLabel", QStringLiteral("Max:"));
    Label_Max_->setGeometry(128, 22, 34, 20);
    Edit_Max_ = MakeControl<QLineEdit>(reference, "Edit_Max", "TEdit");
    Edit_Max_->setGeometry(162, 20, 76, 24);

    auto *target = MakeControl<QGroupBox>(this, "GroupBox2", "TGroupBox", QStringLiteral("Target data"));
    target->setGeometry(480, 36, 292, 52);
    auto *targetLabel = MakeControl<QLabel>(target, "Label5", "TLabel", QStringLiteral("Target data:"));
    targetLabel->setGeometry(8, 22, 76, 20);
    Edit_Target_ = MakeControl<QLineEdit>(target, "Edit_Target", "TEdit", QStringLiteral("ALL"));
    Edit_Target_->setGeometry(86, 20, 70, 24);
    auto *sigma = MakeControl<QGroupBox>(target, "RadioGroup", "TRadioGroup", QStringLiteral("Sigma"));
    sigma->setGeometry(166, 6, 118, 42);
    Sigma3_ = MakeControl<QRadioButton>(sigma, "RadioButton1", "TRadioButton", QStringLiteral("3"));
    Sigma6_ = MakeControl<QRadioButton>(sigma, "RadioButton2", "TRadioButton", QStringLiteral("6"));
    Sigma3_->setGeometry(10, 18, 44, 20);
    Sigma6_->setGeometry(62, 18, 44, 20);
    auto *sigmaGroup = new QButtonGroup(this);
    sigmaGroup->addButton(Sigma3_, 0);
    sigmaGroup->addButton(Sigma6_, 1);
    Sigma3_->setChecked(true);
    // Like the combo's signal, idClicked is not sent by setChecked, which is why FormShow calls
    // RadioGroupClick itself.
    connect(sigmaGroup, &QButtonGroup::idClicked, this, &TCStatistics::RadioGroupClick);

    // The event filter reads these tags and passes them to EditClick, where 0 is the target, 1 the
    // minimum and 2 the maximum.
    Edit_Target_->setProperty("Tag", 0);
    Edit_Min_->setProperty("Tag", 1);
    Edit_Max_->setProperty("Tag", 2);
    for (QLineEdit *e : {Edit_Target_, Edit_Min_, Edit_Max_}) {
        // Typing is blocked; new values come through the number keypad, which keeps them in range.
        e->setReadOnly(true);
        e->setAlignment(Qt::AlignRight);
        e->installEventFilter(this);
    }

    auto *results = MakeControl<QGroupBox>(this, "GroupBox3", "TGroupBox", QStringLiteral("Calculation results"));
    results->setGeometry(8, 92, 764, 76);
    StringGrid_Result_ = MakeControl<QTableWidget>(results, "StringGrid_Result", "TStringGrid", 2, 8);
    StringGrid_Result_->horizontalHeader()->hide();
    StringGrid_Result_->verticalHeader()->hide();
    StringGrid_Result_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid_Result_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid_Result_->setProperty("FixedRows", 1);
    StringGrid_Result_->setProperty("FixedCols", 0);
    const QStringList header = StatisticsGridHeader().split(QLatin1Char(','));
    for (int c = 0; c < 8; ++c) {
        StringGrid_Result_->setColumnWidth(c, 93);
        for (int r = 0; r < 2; ++r) {
            auto *item = new QTableWidgetItem(r == 0 ? header.value(c) : QString());
            item->setTextAlignment(Qt::AlignCenter);
            if (r == 0)
                item->setBackground(palette().button());
            StringGrid_Result_->setItem(r, c, item);
        }
    }
    StringGrid_Result_->setRowHeight(0, 22);
    StringGrid_Result_->setRowHeight(1, 22);
    // Eight columns of 93 pixels and two rows of 22, plus the frame on both sides, so the grid
    // fits without scroll bars.
    StringGrid_Result_->setGeometry(6, 20, 8 * 93 + 2 * StringGrid_Result_->frameWidth(),
                                    44 + 2 * StringGrid_Result_->frameWidth());
    // Shown, never touched: no selection, focus or clicks, in the normal colours.
    StringGrid_Result_->setSelectionMode(QAbstractItemView::NoSelection);
    StringGrid_Result_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid_Result_->setFocusPolicy(Qt::NoFocus);
    StringGrid_Result_->setAttribute(Qt::WA_TransparentForMouseEvents);

    // ---- pages ----
    PageControl_ = MakeControl<QTabWidget>(this, "PageControl1", "TPageControl");
    PageControl_->setGeometry(8, 174, 764, 420);
    const char *const pages[3] = {"Histogram", "X-Bar Control charts", "R Control charts"};
    // The index stays fixed from here on: 0 is the histogram, 1 the X-bar chart and 2 the R chart.
    // The two control charts share their colours, so ApplyChartSettings loops over 1 and 2.
    for (int p = 0; p < 3; ++p) {
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("TabSheet%1").arg(p + 1));
        PageControl_->addTab(page, QString::fromLatin1(pages[p]));
        Chart_[p] = new TChart(page);
        Chart_[p]->setObjectName(QStringLiteral("Chart%1").arg(p + 1));
        Chart_[p]->setGeometry(2, 2, 754, 386);
        // Zooming is off on the three charts, so their ranges come from DrawCharts and, on the
        // histogram, from scrolling.
        Chart_[p]->SetZoomEnabled(false);
        Chart_[p]->LeftAxis().SetTitle(QString::fromLatin1(kLeftTitles[p]));
        SetChartTitle(*Chart_[p], QString(), Qt::white);
    }
    // Class counts are whole numbers, so the axis shows no decimals.
    Chart_[0]->LeftAxis().SetValueFormat(QStringLiteral("0"));
    Histogram_ = new TAreaSeries(Chart_[0]->xAxis, Chart_[0]->yAxis);
    HistMin_ = Chart_[0]->AddShape(TChartShapeEx::VerticalLine);
    HistMax_ = Chart_[0]->AddShape(TChartShapeEx::VerticalLine);
    XBar_ = Chart_[1]->AddPointLine();
    XBarMin_ = Chart_[1]->AddShape(TChartShapeEx::HorizontalLine);
    XBarMax_ = Chart_[1]->AddShape(TChartShapeEx::HorizontalLine);
    XBarAverage_ = Chart_[1]->AddShape(TChartShapeEx::HorizontalLine);
    Range_ = Chart_[2]->AddPointLine();
    RAverage_ = Chart_[2]->AddShape(TChartShapeEx::HorizontalLine);
    StyleLine(HistMin_, QStringLiteral("Min"));
    StyleLine(HistMax_, QStringLiteral("Max"));
    StyleLine(XBarMin_, QStringLiteral("Min"));
    StyleLine(XBarMax_, QStringLiteral("Max"));
    StyleLine(XBarAverage_, QStringLiteral("Average"));
    StyleLine(RAverage_, QStringLiteral("Average"));
    Chart_[1]->BottomAxis().SetValueFormat(QStringLiteral("0"));
    Chart_[2]->BottomAxis().SetValueFormat(QStringLiteral("0"));
    // The histogram alone reports scrolling, since its left axis is the one ChartScroll corrects.
    connect(Chart_[0], &TChart::Scrolled, this, &TCStatistics::ChartScroll);

    // Fixed size, minimise and close only.
    setWindowFlags((windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(780, 640);

    // These defaults hold until FormShow reads the settings file.
    chartSettings_ = DefaultStatisticsSet();
    filter_ = DefaultNumeFilter();
    FormCreated();
    // Column 6's two titles: the grid's after the language file (k = 3) and the section's key.
    column6Title3_ = StringGrid_Result_->item(0, 6)->text();
    column6Title6_ = Language ? Language->GetText(FormSection(), QStringLiteral("6Sigma_Avr"), QStringLiteral("6Sigma/Avr"))
                              : QStringLiteral("6Sigma/Avr");
}

TCStatistics::~TCStatistics()
{
    if (CStatistics == this)
        CStatistics = nullptr;
}

// ---- show and close ----

void TCStatistics::FormShow()
{
    // The settings come first, because the limits, the condition and the colours used below depend
    // on them.
    ReadWriteSettings(0);
    ReadWriteChartSettings(0);
    // The limits of item 0 go into the record because the combo is set to item 0 below; the limit
    // lines and the edits then agree.
    record_.RefMin = reference_.Min[0];
    record_.RefMax = reference_.Max[0];
    // Creates the folder if it is absent, so the statistics file dialogs have a place to open in.
    QDir().mkpath(StatisticsFolder());
    Panel_File_->clear();
    ComboBox_->setCurrentIndex(0);
    ShowReferenceEdits();
    Edit_Target_->setText(QStringLiteral("ALL"));
    Sigma3_->setChecked(true);
    // Puts the title of column 6 and the result row in step with the radio button just set.
    RadioGroupClick(0);
    XBarAverage_->SetActive(false);
    // Drawn before the settings are applied, since ApplyChartSettings recolours the titles that
    // DrawCharts has set.
    DrawCharts();
    ApplyChartSettings();
    // There is no source file yet; CalculateFile turns these controls on.
    EnableCalculation(false);
}

void TCStatistics::FormClose()
{
    // The two calls open and update the file separately, one after the other, so the second starts
    // from what the first has written.
    ReadWriteChartSettings(1);
    ReadWriteSettings(1);
}

QString TCStatistics::StatisticsFolder() const
{
    return ProgramFolder::File(QStringLiteral("Statistics"));
}

// Mode 0 reads the limits of the items into reference_, mode 1 writes them together with the text
// of the condition. The file is held in memory, so nothing reaches the disk before UpdateFile.
void TCStatistics::ReadWriteSettings(int mode)
{
    TMemIniFile ini(FormsIni::Path());
    const QString section = FormSection();
    if (mode == 1)
        // For the reader only: the condition is always made again from the filter record.
        ini.WriteString(section, QStringLiteral("FilterSql"), condition_.Text());
    ReadWriteReferenceValues(ini, section, reference_, mode);
    if (mode == 1)
        ini.UpdateFile();
}

void TCStatistics::ReadWriteChartSettings(int mode)
{
    TMemIniFile ini(FormsIni::Path());
    const QString section = FormSection();
    ReadWriteStatisticsSet(ini, section, chartSettings_, mode);
    // Must precede the making of the condition below, which is built from the filter just read.
    TCNumeFilter::ReadWriteSettings(ini, section, filter_, mode);
    if (mode == 0) {
        // The rows after a restart are the rows of the filter the dialog shows.
        condition_ = NumeFilterCondition(filter_);
        return;
    }
    ini.UpdateFile();
}

// ---- controls ----

void TCStatistics::EnableCalculation(bool on)
{
    // Covers the item, both limits, Calculation and Print. The target, the sigma choice and the
    // other buttons are left as they are.
    for (QWidget *w : std::initializer_list<QWidget *>{Label_Item_, ComboBox_, BitBtn_[2], Label_Min_, Label_Max_,
                                                       Edit_Min_, Edit_Max_, BitBtn_[8]})
        w->setEnabled(on);
}

QString TCStatistics::SourceFile() const
{
    return Panel_File_->text();
}

int TCStatistics::Sigma() const
{
    return Sigma6_->isChecked() ? 6 : 3;
}

void TCStatistics::ShowReferenceEdits()
{
    // The combo gives -1 when nothing is selected; the clamp turns that into item 0 and keeps the
    // index inside reference_.
    const int item = std::clamp(ComboBox_->currentIndex(), 0, STATISTICS_ITEM_COUNT - 1);
    Edit_Min_->setText(Fixed2(double(reference_.Min[item])));
    Edit_Max_->setText(Fixed2(double(reference_.Max[item])));
}

void TCStatistics::ComboBoxClick(int)
{
    ShowReferenceEdits();
}

// The sigma choice changes a title and the texts made from the record; the file is not read again.
// The id is ignored, as Sigma() looks at the buttons themselves.
void TCStatistics::RadioGroupClick(int)
{
    StringGrid_Result_->item(0, 6)->setText(Sigma() == 6 ? column6Title6_ : column6Title3_);
    ShowResults(record_);
}

bool TCStatistics::eventFilter(QObject *watched, QEvent *event)
{
    auto *edit = qobject_cast<QLineEdit *>(watched);
    // A disabled edit opens no keypad; its events go on to the base class.
    if (edit && edit->isEnabled()) {
        const bool click = event->type() == QEvent::MouseButtonRelease;
        const bool enter = event->type() == QEvent::KeyPress
                           && (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return
                               || static_cast<QKeyEvent *>(event)->key() == Qt::Key_Enter);
        if (click || enter) {
            EditClick(edit->property("Tag").toInt());
            return true;
        }
    }
    return TVmkForm::eventFilter(watched, event);
}

// Asks for one value with the number keypad and shows the answer. An empty answer changes nothing.
// The limits also go into reference_ under the current item, while the target exists just as text
// in its edit.
void TCStatistics::EditClick(int tag)
{
    const int item = std::clamp(ComboBox_->currentIndex(), 0, STATISTICS_ITEM_COUNT - 1);
    if (tag == 0) {
        const QString answer = TAKeyN::Ask(this, MakeKeyRange(0, STATISTICS_TARGET_ALL, 0, QStringLiteral("Target data"),
                                                              QString()), Edit_Target_->text());
        if (answer.isEmpty())
            return;
        bool ok = false;
        const int n = answer.trimmed().toInt(&ok);
        // Zero and unreadable text mean no restriction: "0" becomes "ALL", "25" stays "25" and
        // "007" becomes "7".
        Edit_Target_->setText(ok && n != 0 ? QString::number(n) : QStringLiteral("ALL"));
        return;
    }
    QLineEdit *edit = tag == 1 ? Edit_Min_ : Edit_Max_;
    const QString answer = TAKeyN::Ask(this, MakeKeyRange(-9999.99, 9999.99, 2, StatisticsItemName(item), QString()),
                                       edit->text());
    if (answer.isEmpty())
        return;
    // The edit is filled from the converted number and not from the typed text, so it shows what
    // reference_ holds.
    const float value = float(ReadNumberText(answer));
    edit->setText(Fixed2(double(value)));
    (tag == 1 ? reference_.Min : reference_.Max)[item] = value;
}

void TCStatistics::BitBtnClick(int tag)
{
    switch (tag) {
    case 1: OpenDayFile(); return;
    case 2: Calculate(record_, condition_); return;
    case 3: {
        // Nothing is calculated here; a changed filter takes effect with the next calculation.
        CNumeFilter = TCNumeFilter::CreateWithFilter(filter_, condition_, this);
        CNumeFilter->exec();
        return;
    }
    case 4: OpenStatisticsFile(); return;
    case 5: SaveStatisticsFileAs(); return;
    case 6: ShowSettings(); return;
    case 7: ClearRecord(); return;
    case 8: Print(); return;
    case 9: close(); return;
    default: return;
    }
}

void TCStatistics::OpenDayFile()
{
    const QString folder = SystemData ? SystemData->Folder_.DataSave : QString();
    const QString path = ChooseFile(this, TStatisticsFileKind::OpenDay, folder);
    if (!path.isEmpty())
        CalculateFile(path);
}

// Makes the path the current source and calculates from it with the current filter.
void TCStatistics::CalculateFile(const QString &path)
{
    // Has to be set first, because Calculate takes the path from this label.
    Panel_File_->setText(path);
    // Must come before Calculate, which saves the enabled states, puts them back at the end and
    // may return after the window is gone.
    EnableCalculation(true);
    Calculate(record_, condition_);
}

void TCStatistics::OpenStatisticsFile()
{
    const QString path = ChooseFile(this, TStatisticsFileKind::OpenStatistics, StatisticsFolder());
    if (path.isEmpty())
        return;
    if (!LoadStatisticsFile(path, record_)) {
        // The record is zero; the display keeps what it showed until the next calculation.
        if (Msge)
            Msge->Warning(9);
        return;
    }
    // The file's own limits are the ones its figures were calculated against: they stay, and the
    // edits show them (they become the item's remembered limits, as typed ones would).
    ComboBox_->setCurrentIndex(record_.Item);
    reference_.Min[record_.Item] = record_.RefMin;
    reference_.Max[record_.Item] = record_.RefMax;
    // Reads the combo index and reference_, so both are set above.
    ShowReferenceEdits();
    ShowResults(record_);
    DrawCharts();
    // Calculation and Print stay off until a day file is opened again.
    EnableCalculation(false);
}

void TCStatistics::SaveStatisticsFileAs()
{
    const QString path = ChooseFile(this, TStatisticsFileKind::SaveStatistics, StatisticsFolder());
    if (path.isEmpty())
        return;
    // The save stands first in the condition, so it runs even when there is no Msge to report a
    // failure.
    if (!SaveStatisticsFile(path, record_) && Msge)
        Msge->Warning(9);
}

void TCStatistics::ShowSettings()
{
    CStatisticsSet = TCStatisticsSet::CreateWithSettings(chartSettings_, this);
    // New colours show at once. Class width, interval and count are read by Inputs at the next
    // calculation.
    if (CStatisticsSet->exec() == QDialog::Accepted)
        ApplyChartSettings();
}

// Empties the record but hands it the current item and its limits, so the charts still draw the
// limit lines.
void TCStatistics::ClearRecord()
{
    const int item = std::clamp(ComboBox_->currentIndex(), 0, STATISTICS_ITEM_COUNT - 1);
    ClearStatistics(record_, item, reference_.Min[item], reference_.Max[item]);
    ShowResults(record_);
    DrawCharts();
    EnableCalculation(false);
}

// ---- calculation ----

TStatisticsInputs TCStatistics::Inputs() const
{
    // Collects what the window shows at this moment. The limits come from the edits, so the
    // two-decimal value counts: a remembered 1.239 is shown as 1.24 and calculated as 1.24.
    TStatisticsInputs in;
    in.item = std::clamp(ComboBox_->currentIndex(), 0, STATISTICS_ITEM_COUNT - 1);
    in.refMin = float(ReadNumberText(Edit_Min_->text()));
    in.refMax = float(ReadNumberText(Edit_Max_->text()));
    in.target = StatisticsTarget(Edit_Target_->text());
    in.width = ClampClassWidth(chartSettings_.HistogramWidth);
    in.interval = chartSettings_.Interval;
    in.cases = chartSettings_.Count;
    return in;
}

bool TCStatistics::Calculate(STSTATISTICS &record, const SearchCondition &condition)
{
    // The wait loop lets events through, so a second call can arrive while one runs; it is turned
    // away here. This and the other paths that return false leave the record untouched, since it
    // is assigned only after the reading has finished.
    if (calculating_)
        return false;
    TStatisticsInputs in = Inputs();
    if (!StatisticsLimitsSound(in.refMin, in.refMax)) {
        // No figure against limits that make no range: the window asks for them first, and
        // calculates only once the maximum lies above the minimum.
        const QPointer<TCStatistics> asking(this);
        // The keypad lets the window be closed, so its existence is checked after each question.
        // The user is asked once per call; limits that are still unsound end the calculation.
        EditClick(1);
        if (asking)
            EditClick(2);
        if (!asking)
            return false;
        in = Inputs();
        if (!StatisticsLimitsSound(in.refMin, in.refMax))
            return false;
    }
    const QString path = SourceFile();
    const TSqlStatement where = condition.WhereClause();
    // The calculation has a database module of its own. It is declared before calc, which refers
    // to it, so that calc is destroyed first.
    auto db = std::make_unique<TDBModule>();
    auto calc = std::make_unique<TStatisticsCalculation>(*db);
    const int rows = TStatisticsCalculation::RowsToRead(*db, path, where, in.target);
    // 4500 rows make 1 + 2 = 3 steps. An empty or uncountable file still gets one step, and that
    // step opens it.
    const int steps = 1 + std::max(rows, 0) / kRowsPerStep;
    calculating_ = true;
    // The wait dialog keeps the window usable: its controls rest until the calculation ends, so
    // a click meanwhile neither clears the record nor names another file under the calculation.
    QList<QPair<QWidget *, bool>> controls;
    for (QWidget *w : std::initializer_list<QWidget *>{ComboBox_, Edit_Min_, Edit_Max_, Edit_Target_, Sigma3_, Sigma6_})
        controls.append({w, w->isEnabled()});
    // Stops at 8, so Close keeps working and the window can be closed during the calculation.
    for (int tag = 1; tag <= 8; ++tag)
        controls.append({BitBtn_[tag], BitBtn_[tag]->isEnabled()});
    for (const auto &c : controls)
        c.first->setEnabled(false);
    const QPointer<TCStatistics> self(this);
    TStatisticsCalculation *c = calc.get();
    const TWaitLoopResult loop = RunWaitLoop(this, WaitMask::MainBar | WaitMask::Cancel, steps,
                                             [c, &path, &where, &in](int index, IProgress &) {
                                                 // Opening happens inside the loop, in the first
                                                 // step, when the wait dialog is already in use. The
                                                 // lambda's references point to locals of this
                                                 // method, which outlive the loop.
                                                 if (index == 0)
                                                     c->Open(path, where, in);
                                                 c->Step(kRowsPerStep);
                                                 return true;
                                             });
    // Must be tested before any member is used, since the window may have been destroyed inside
    // the loop.
    if (loop.windowGone || !self)
        return false;
    calculating_ = false;
    // Restores the saved state instead of enabling everything. It stands before the test for a
    // cancel, so that a cancelled calculation releases the controls too.
    for (const auto &c : controls)
        c.first->setEnabled(c.second);
    if (loop.cancelled)
        return false;
    // Rows left over (the file grew since it was counted) are read to the end.
    c->Run();
    // The figures are completed after the last row, and the record is taken after that.
    c->Finish();
    record = c->Record();
    ShowResults(record);
    // A damaged file: the figures leave rows out (or show none), and the user is told so.
    const QString problem = c->ReadProblem(path);
    if (!problem.isEmpty())
        MessageBoxSeam::Current().Show(windowTitle(), problem,
                                       MessageBoxFlags::IconExclamation | MessageBoxFlags::SetForeground);
    // DrawCharts works from record_, not from the parameter; the callers here pass record_ itself.
    if (record.Count > 1)
        DrawCharts();
    return true;
}

void TCStatistics::ShowResults(const STSTATISTICS &record)
{
    const QStringList texts = StatisticsResultTexts(record, Sigma());
    // A text missing from the list comes out empty, so no figure of an earlier record stays
    // behind.
    for (int c = 0; c < 8; ++c)
        StringGrid_Result_->item(1, c)->setText(texts.value(c));
}

// ---- charts ----

void TCStatistics::SetAxisRange(TChartAxis &axis, double minimum, double maximum)
{
    // Written as a negation so that NaN is refused as well as a reversed range.
    if (!(minimum <= maximum))
        return;
    // The order keeps the minimum from passing the maximum between the two calls. Going from 0..10
    // to 20..30, setting the minimum first would give 20..10 for a moment, while the maximum first
    // gives 0..30. Going back down, the minimum has to be first.
    if (AxisMinimumFirst(axis.Minimum(), maximum)) {
        axis.SetMinimum(minimum);
        axis.SetMaximum(maximum);
    } else {
        axis.SetMaximum(maximum);
        axis.SetMinimum(minimum);
    }
}

// Redraws the three charts from record_ without reading any file, so it also serves loaded and
// cleared records. The axis ranges are worked out first, because the limit and average lines run
// from one end of an axis to the other.
void TCStatistics::DrawCharts()
{
    const STSTATISTICS &r = record_;
    const int item = std::clamp(r.Item, 0, STATISTICS_ITEM_COUNT - 1);
    const QString name = StatisticsItemName(item);
    const QString loadUnit = SystemData ? SystemData->LoadUnit(1) : QStringLiteral("kN");

    // Histogram.
    TChart &h = *Chart_[0];
    SetChartTitle(h, name, Colour(chartSettings_.HistogramFontColor));
    h.BottomAxis().SetTitle(StatisticsItemUnit(item, loadUnit));
    const TAxisRange hl = HistogramLeftAxis(r);
    const TAxisRange hb = HistogramBottomAxis(r);
    SetAxisRange(h.LeftAxis(), hl.min, hl.max);
    SetAxisRange(h.BottomAxis(), hb.min, hb.max);
    // The same x at both ends makes the line vertical, and the axis range makes it span the full
    // height.
    HistMin_->SetBounds(r.RefMin, hl.min, r.RefMin, hl.max);
    HistMax_->SetBounds(r.RefMax, hl.min, r.RefMax, hl.max);
    HistMin_->SetActive(true);
    HistMax_->SetActive(true);
    // Uses the class width set at the time of drawing.
    const std::vector<TChartPoint> hp = HistogramPoints(r, chartSettings_.HistogramWidth);
    QVector<double> x(int(hp.size())), y(int(hp.size()));
    for (size_t i = 0; i < hp.size(); ++i) {
        x[int(i)] = hp[i].x;
        y[int(i)] = hp[i].y;
    }
    Histogram_->SetPoints(x, y);
    h.Refresh();

    // X-bar chart.
    TChart &xb = *Chart_[1];
    SetChartTitle(xb, name, Colour(chartSettings_.QCFontColor));
    const TAxisRange xl = XBarLeftAxis(r);
    const TAxisRange xbot = XBarBottomAxis(r);
    SetAxisRange(xb.LeftAxis(), xl.min, xl.max);
    SetAxisRange(xb.BottomAxis(), xbot.min, xbot.max);
    // The same y at both ends makes the line horizontal, across the full width of the chart.
    XBarMin_->SetBounds(xbot.min, r.RefMin, xbot.max, r.RefMin);
    XBarMax_->SetBounds(xbot.min, r.RefMax, xbot.max, r.RefMax);
    XBarMin_->SetActive(true);
    XBarMax_->SetActive(true);
    XBarAverage_->SetBounds(xbot.min, r.Mean, xbot.max, r.Mean);
    // A mean of exactly 0, as in a cleared record, shows no average line.
    XBarAverage_->SetActive(r.Mean != 0);
    const std::vector<TChartPoint> xp = XBarPoints(r);
    XBar_->SetPointsBy(int(xp.size()), [&xp](int i) { return QPointF(xp[size_t(i)].x, xp[size_t(i)].y); });
    xb.Refresh();

    // R chart.
    TChart &rc = *Chart_[2];
    SetChartTitle(rc, name, Colour(chartSettings_.QCFontColor));
    // Hidden first and shown again only when there are points, so an empty chart carries no
    // average from an earlier record.
    RAverage_->SetActive(false);
    const std::vector<TChartPoint> rp = RPoints(r);
    Range_->SetPointsBy(int(rp.size()), [&rp](int i) { return QPointF(rp[size_t(i)].x, rp[size_t(i)].y); });
    if (!rp.empty()) {
        const TAxisRange rl = RLeftAxis(r);
        const TAxisRange rb = RBottomAxis(r);
        SetAxisRange(rc.LeftAxis(), rl.min, rl.max);
        SetAxisRange(rc.BottomAxis(), rb.min, rb.max);
        const double mean = MeanRange(r);
        RAverage_->SetBounds(rb.min, mean, rb.max, mean);
        RAverage_->SetActive(true);
    } else {
        // Without points there is no range to set; automatic scaling is switched off for both
        // axes.
        rc.LeftAxis().SetAutomatic(false);
        rc.BottomAxis().SetAutomatic(false);
    }
    rc.Refresh();
}

// Applies colours and leaves points and ranges alone. On each chart one font colour serves the
// title, the lines and their texts.
void TCStatistics::ApplyChartSettings()
{
    const FSTATISTICSSET &s = chartSettings_;
    TChart &h = *Chart_[0];
    h.SetBackColour(Colour(s.HistogramBackColor));
    h.SetBackWallColour(Colour(s.HistogramBackColor));
    Histogram_->SetColour(Colour(s.HistogramLineColor));
    for (TChartShapeEx *line : {HistMin_, HistMax_}) {
        line->SetPenColour(Colour(s.HistogramFontColor));
        line->SetTextColour(Colour(s.HistogramFontColor));
    }
    // SetChartTitle takes text and colour together, so the present title is read and set again to
    // change its colour.
    SetChartTitle(h, ChartTitle(h), Colour(s.HistogramFontColor));
    for (int p = 1; p < 3; ++p) {
        Chart_[p]->SetBackColour(Colour(s.QCBackColor));
        Chart_[p]->SetBackWallColour(Colour(s.QCBackColor));
        SetChartTitle(*Chart_[p], ChartTitle(*Chart_[p]), Colour(s.QCFontColor));
    }
    XBar_->SetColour(Colour(s.QCLineColor));
    Range_->SetColour(Colour(s.QCLineColor));
    for (TChartShapeEx *line : {XBarMin_, XBarMax_, XBarAverage_, RAverage_}) {
        line->SetPenColour(Colour(s.QCFontColor));
        line->SetTextColour(Colour(s.QCFontColor));
    }
    // Refreshed once at the end, when all the colours are in place.
    for (TChart *c : Chart_)
        c->Refresh();
}

// Corrects the histogram's left axis after a scroll, moving it to the range ClampHistogramScroll
// allows.
void TCStatistics::ChartScroll()
{
    TChartAxis &left = Chart_[0]->LeftAxis();
    const TAxisRange now {left.Minimum(), left.Maximum()};
    const TAxisRange clamped = ClampHistogramScroll(now);
    // An unchanged minimum is taken as nothing to correct, which also saves the redraw.
    if (clamped.min == now.min)
        return;
    SetAxisRange(left, clamped.min, clamped.max);
    Chart_[0]->Refresh();
}

// ---- print ----

bool TCStatistics::Print()
{
    // Prints the texts, the result row and the three charts on the page; returns false when the
    // document could not be begun.
    TPrint print(this);
    if (!print.BeginDoc(windowTitle(), 1))
        return false;
    // Item and limits come from the record and not from the controls, which may have been changed
    // since the calculation. Target and sigma are taken from the window.
    const int item = std::clamp(record_.Item, 0, STATISTICS_ITEM_COUNT - 1);
    print.PrintHeading(windowTitle(), 14, 1, true);
    print.AdvanceLines(1);
    print.PrintLine(QStringLiteral("Source File: %1").arg(SourceFile()));
    // The first arg call fills %1 to %4 in one pass, and the second puts the sigma into the
    // remaining %5.
    print.PrintLine(QStringLiteral("Calc item: %1    Reference value Min: %2  Max: %3    Target data: %4    Sigma: %5")
                        .arg(StatisticsItemName(item), Fixed2(double(record_.RefMin)), Fixed2(double(record_.RefMax)),
                             Edit_Target_->text())
                        .arg(Sigma()));
    print.AdvanceLines(1);
    print.SetColumns(8);
    // Taken from the grid, so the paper shows the same titles and figures as the window.
    for (int row = 0; row < 2; ++row) {
        for (int c = 0; c < 8; ++c)
            print.PrintColumn(c, StringGrid_Result_->item(row, c)->text(), 1);
        print.PrintColumn(0, QString(), 3);
    }
    print.DrawRule(0, 7, true);
    // The three charts side by side below the texts, in the rest of the page.
    if (QPainter *painter = print.Painter()) {
        const QRect page = print.PageRect();
        const int top = print.GetLineBottom() + print.LineHeight();
        // Three widths and two gaps fill the page: at a width of 6000 the gap is 100 and a chart
        // 1933, so the third starts at 4066 and ends at 5999.
        const int gap = page.width() / 60;
        const int width = (page.width() - 2 * gap) / 3;
        // At most as high as wide. When the texts leave no room this is zero or less, and the
        // charts are skipped below.
        const int height = std::min(page.bottom() - top, width);
        // Each chart is drawn at twice the screen's resolution and placed scaled: a chart
        // drawn straight onto the printer is recorded at screen resolution and replayed scaled
        // by the printer's, far beyond its place.
        const int dpi = std::max(print.Printer().logicalDpiX(), 1);
        // At 600 dpi the scale is 0.32, so a chart 1933 dots wide is drawn 618 pixels wide and
        // enlarged. At 192 dpi or less it stays 1.
        const double scale = std::min(1.0, 192.0 / dpi);
        if (height > 0)
            for (int p = 0; p < 3; ++p) {
                // An image needs at least one pixel each way, or a painter cannot work on it.
                QImage image(std::max(1, int(width * scale)), std::max(1, int(height * scale)), QImage::Format_RGB32);
                image.fill(Qt::white);
                {
                    // The inner block ends this painter before the image is drawn onto the page.
                    QPainter canvas(&image);
                    Chart_[p]->Draw(canvas, image.rect());
                }
                painter->drawImage(QRect(page.left() + p * (width + gap), top, width, height), image);
            }
    }
    print.EndDoc();
    return true;
}
