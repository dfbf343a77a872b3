// "Statistics" offscreen: the calculation controls, the keypad edits, Sigma 6, the settings dialog
// and its colours, the filter dialog and the saved filter after a restart, a cancelled
// calculation, the three charts (saved as PNG to look at) and the printed page.
#include "ChartAreaSeries.h"
#include "DBModule.h"
#include "DateText.h"
#include "DemoResults.h"
#include "FormsIni.h"
#include "IniFile.h"
#include "Msge.h"
#include "Print.h"
#include "ProgramFolder.h"
#include "ResultsTestSupport.h"
#include "ResultsWindows.h"
#include "SystemData.h"
#include "TempFolder.h"
#include "VMKMasterAKeyN.h"
#include "VMKMasterAWait.h"
#include "VMKMasterCNumeFilter.h"
#include "VMKMasterCStatistics.h"
#include "VMKMasterCStatisticsSet.h"
#include "WindowRegistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

void Pump()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

// Types the keys into the keypad once it is up, then Enter.
void KeypadAnswers(const QString &keys)
{
    QTimer::singleShot(0, [keys] {
        ASSERT_FALSE(AKeyN.isNull());
        for (QChar c : keys)
            AKeyN->FormKeyPress(c.unicode());
        AKeyN->FormKeyPress(KeypadKey::Enter);
    });
}

// Answers each keypad that comes up in turn with the next text and Enter; "Esc" cancels it.
class TKeypadsInTurn {
public:
    explicit TKeypadsInTurn(const QStringList &answers) : answers_(answers)
    {
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            // A mark on the keypad itself: the next one may well come up at the same address.
            if (AKeyN.isNull() || AKeyN->property("answered").toBool() || answers_.isEmpty())
                return;
            AKeyN->setProperty("answered", true);
            const QString answer = answers_.takeFirst();
            ++answered;
            if (answer == QLatin1String("Esc")) {
                AKeyN->FormKeyPress(KeypadKey::Esc);
                return;
            }
            for (QChar c : answer)
                AKeyN->FormKeyPress(c.unicode());
            AKeyN->FormKeyPress(KeypadKey::Enter);
        });
        poll_.start(0);
    }
    int answered = 0;

private:
    QStringList answers_;
    QTimer poll_;
};

class TBoxes : public IMessageBox {
public:
    int Show(const QString &title, const QString &text, int flags) override
    {
        numbers.push_back(title.mid(1).toInt());
        texts.push_back(text);
        return MessageBoxSeam::DefaultAnswer(flags);
    }
    std::vector<int> numbers;
    std::vector<QString> texts;
};

struct StatisticsWindow : ::testing::Test {
    TempProgramFolder folder;
    TBoxes boxes;
    std::unique_ptr<TMsge> msge;
    QString dayFile;
    QString nextFile;              // what the next file dialog answers
    std::vector<TStatisticsFileKind> asked;

    void SetUp() override
    {
        ProgramFolder::SetProgramBaseName(QStringLiteral("Varomek"));
        QFile f(folder.File(QStringLiteral("Message.dls")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (int n = 0; n < 20; ++n)
            f.write(QStringLiteral("\"m%1\",\"text %1\"\n").arg(n).toLatin1());
        f.close();
        msge = std::make_unique<TMsge>(&boxes);
        Msge = msge.get();
        SystemData = new TSystemData;
        StatisticsFileDialogSeam() = [this](QWidget *, TStatisticsFileKind kind, const QString &) {
            asked.push_back(kind);
            return nextFile;
        };
        dayFile = folder.File(QStringLiteral("day.db"));
    }
    void TearDown() override
    {
        delete CStatistics.data();
        Pump();
        StatisticsFileDialogSeam() = nullptr;
        StatisticsColourDialogSeam() = nullptr;
        PrintDialogSeam() = nullptr;
        delete SystemData;
        SystemData = nullptr;
        Msge = nullptr;
        ProgramFolder::SetProgramBaseName(QString());
    }

    // A day file of n demo results (loads 4000..5999, every 50th NG), in one transaction; bell:
    // loads around 5,000 as a process gives them (a sum of six small deviations).
    void MakeDayFile(int n, bool bell = false)
    {
        uint32_t seed = 12345;
        const auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return int((seed >> 16) % 401) - 200;
        };
        TDBModule db;
        db.OpenOrCreate(dayFile);
        MDBFIND table;
        ASSERT_TRUE(db.OpenTable(dayFile, table));
        ASSERT_TRUE(db.ExecuteOn(table, TSqlStatement(QStringLiteral("begin"))));
        auto wave = std::make_unique<VMKWAVE>();
        STZONEPAIR zone;
        const double day = DateText::Encode(QDate(2026, 3, 2), QTime(6, 0));
        for (int i = 0; i < n; ++i) {
            MakeDemoResult(i, day, 0, wave.get(), &zone);
            if (bell) {
                int sum = 0;
                for (int k = 0; k < 6; ++k)
                    sum += next();
                wave->Nume.P_Load = 5000.0f + float(sum) / 2.0f;
            }
            ASSERT_TRUE(db.ExecuteOn(table, db.BuildInsertSql(*wave))) << i;
        }
        ASSERT_TRUE(db.ExecuteOn(table, TSqlStatement(QStringLiteral("commit"))));
        db.CloseTable(table);
    }

    TCStatistics *Open()
    {
        auto *w = new TCStatistics(nullptr);
        w->show();
        Pump();
        return w;
    }

    // The limits of P.Load through the keypad.
    void SetLimits(TCStatistics *w, const char *min, const char *max)
    {
        KeypadAnswers(QLatin1String(min));
        w->EditClick(1);
        KeypadAnswers(QLatin1String(max));
        w->EditClick(2);
    }

    void OpenDayFile(TCStatistics *w)
    {
        nextFile = dayFile;
        w->BitBtn_[1]->click();
        Pump();
    }

    QStringList Row(TCStatistics *w, int row)
    {
        QStringList texts;
        for (int c = 0; c < 8; ++c)
            texts << w->StringGrid_Result_->item(row, c)->text();
        return texts;
    }
};

TEST_F(StatisticsWindow, OpensFromItsMenuTagWithItsDesign)
{
    TWindowRegistry registry;
    RegisterResultsWindows(registry);
    ASSERT_TRUE(registry.Has(11010));
    QWidget *w = registry.Obtain(11010, nullptr);
    ASSERT_EQ(w, CStatistics.data());
    EXPECT_EQ(registry.Obtain(11010, nullptr), w);
    CStatistics->show();
    Pump();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Statistics"));
    EXPECT_EQ(Row(CStatistics, 0).join(QLatin1Char(',')), QStringLiteral("Min,Max,Average,Sigma,Cp,Cpk,3Sigma/Avr,Count"));
    EXPECT_EQ(CStatistics->Edit_Target_->text(), QStringLiteral("ALL"));
    EXPECT_TRUE(CStatistics->Sigma3_->isChecked());
    EXPECT_EQ(CStatistics->PageControl_->tabText(1), QStringLiteral("X-Bar Control charts"));
    EXPECT_EQ(CStatistics->ComboBox_->count(), 14);
    for (int tag = 1; tag <= 9; ++tag)
        EXPECT_EQ(CStatistics->BitBtn_[tag]->property("Tag").toInt(), tag);
    // Nothing to calculate before a day file is opened; the folder of statistics files is there.
    EXPECT_FALSE(CStatistics->BitBtn_[2]->isEnabled());
    EXPECT_FALSE(CStatistics->Edit_Min_->isEnabled());
    EXPECT_FALSE(CStatistics->BitBtn_[8]->isEnabled());
    EXPECT_TRUE(QDir(folder.File(QStringLiteral("Statistics"))).exists());
}

TEST_F(StatisticsWindow, DayFilesEnableAndStatisticsFilesDisableTheCalculation)
{
    MakeDayFile(300);
    TCStatistics *w = Open();
    SetLimits(w, "4000", "6000");
    EXPECT_EQ(w->Edit_Min_->text(), QStringLiteral("4000.00"));
    OpenDayFile(w);
    EXPECT_EQ(asked.back(), TStatisticsFileKind::OpenDay);
    EXPECT_EQ(w->SourceFile(), dayFile);
    EXPECT_TRUE(w->BitBtn_[2]->isEnabled());
    EXPECT_EQ(w->Record().Count, 300);
    EXPECT_EQ(Row(w, 1), StatisticsResultTexts(w->Record(), 3));

    // Save, clear, load: the file's item is selected and its own limits stay, shown in the edits,
    // whatever limits were typed for the item since.
    const QString dss = folder.File(QStringLiteral("Statistics/a.dss"));
    nextFile = dss;
    w->BitBtn_[5]->click();
    ASSERT_TRUE(QFile::exists(dss));
    const QStringList saved = Row(w, 1);
    w->BitBtn_[7]->click();                     // Clear
    EXPECT_EQ(w->Record().Count, 0);
    EXPECT_FALSE(w->BitBtn_[2]->isEnabled());
    OpenDayFile(w);
    EXPECT_TRUE(w->BitBtn_[2]->isEnabled());
    SetLimits(w, "1000", "9000");
    nextFile = dss;
    w->BitBtn_[4]->click();
    EXPECT_EQ(asked.back(), TStatisticsFileKind::OpenStatistics);
    EXPECT_EQ(w->Record().Count, 300);
    EXPECT_EQ(w->Record().RefMin, 4000.0f);
    EXPECT_EQ(w->Record().RefMax, 6000.0f);
    EXPECT_EQ(w->Edit_Min_->text(), QStringLiteral("4000.00"));
    EXPECT_EQ(w->Edit_Max_->text(), QStringLiteral("6000.00"));
    EXPECT_EQ(Row(w, 1), saved);                // Cp and Cpk against the file's limits
    EXPECT_FALSE(w->BitBtn_[2]->isEnabled());
    EXPECT_FALSE(w->ComboBox_->isEnabled());
    EXPECT_TRUE(boxes.numbers.empty());
    OpenDayFile(w);
    EXPECT_TRUE(w->BitBtn_[2]->isEnabled());

    // A file that is no statistics file: warning 9, the grid keeps what it showed.
    QFile bad(folder.File(QStringLiteral("Statistics/bad.dss")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(QByteArray(100, 'x'));
    bad.close();
    const QStringList shown = Row(w, 1);
    nextFile = bad.fileName();
    w->BitBtn_[4]->click();
    EXPECT_EQ(boxes.numbers, std::vector<int>({9}));
    EXPECT_EQ(Row(w, 1), shown);
    EXPECT_EQ(w->Record().Count, 0);
}

// A day file opened before any limits are typed: the window asks for Min and Max first. A
// cancelled question or a maximum not above the minimum calculates nothing and shows no Cp.
TEST_F(StatisticsWindow, WithoutLimitsTheWindowAsksForThemBeforeAnyFigure)
{
    MakeDayFile(300);
    TCStatistics *w = Open();
    EXPECT_TRUE(Row(w, 1)[4].isEmpty()) << "no Cp against 0 and 0";
    EXPECT_TRUE(Row(w, 1)[5].isEmpty());
    {
        TKeypadsInTurn keypads({QStringLiteral("Esc"), QStringLiteral("Esc")});
        OpenDayFile(w);
        EXPECT_EQ(keypads.answered, 2);
    }
    EXPECT_EQ(w->Record().Count, 0);
    EXPECT_TRUE(Row(w, 1)[4].isEmpty());
    {
        TKeypadsInTurn keypads({QStringLiteral("6000"), QStringLiteral("4000")});
        w->BitBtn_[2]->click();
        EXPECT_EQ(keypads.answered, 2);
    }
    EXPECT_EQ(w->Record().Count, 0) << "the maximum lies below the minimum";
    {
        TKeypadsInTurn keypads({QStringLiteral("4000"), QStringLiteral("6000")});
        w->BitBtn_[2]->click();
        EXPECT_EQ(keypads.answered, 2);
    }
    EXPECT_EQ(w->Record().Count, 300);
    EXPECT_EQ(w->Record().RefMin, 4000.0f);
    EXPECT_EQ(w->Record().RefMax, 6000.0f);
    EXPECT_FALSE(Row(w, 1)[4].isEmpty());
    EXPECT_EQ(Row(w, 1), StatisticsResultTexts(w->Record(), 3));
    // Limits that make a range: no question before the next calculation.
    {
        TKeypadsInTurn keypads({});
        w->BitBtn_[2]->click();
        EXPECT_EQ(keypads.answered, 0);
    }
    EXPECT_EQ(w->Record().Count, 300);
    EXPECT_TRUE(boxes.numbers.empty());
}

TEST_F(StatisticsWindow, TargetSigmaAndRememberedLimits)
{
    MakeDayFile(200);
    TCStatistics *w = Open();
    SetLimits(w, "4000", "6000");
    KeypadAnswers(QStringLiteral("0"));
    w->EditClick(0);
    EXPECT_EQ(w->Edit_Target_->text(), QStringLiteral("ALL"));
    // Enter in the edit opens the keypad as a click does.
    KeypadAnswers(QStringLiteral("50"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w->Edit_Target_, &enter);
    EXPECT_EQ(w->Edit_Target_->text(), QStringLiteral("50"));
    OpenDayFile(w);
    EXPECT_EQ(w->Record().Count, 50);

    // Sigma 6: the column's title and the derived values, without a new calculation.
    const QStringList three = Row(w, 1);
    w->Sigma6_->click();
    EXPECT_EQ(w->StringGrid_Result_->item(0, 6)->text(), QStringLiteral("6Sigma/Avr"));
    EXPECT_EQ(Row(w, 1), StatisticsResultTexts(w->Record(), 6));
    EXPECT_NE(Row(w, 1)[4], three[4]);
    EXPECT_EQ(Row(w, 1).mid(0, 4), three.mid(0, 4));
    w->Sigma3_->click();
    EXPECT_EQ(w->StringGrid_Result_->item(0, 6)->text(), QStringLiteral("3Sigma/Avr"));
    EXPECT_EQ(Row(w, 1), three);

    // Limits are remembered per item and kept in Forms.din.
    w->ComboBox_->setCurrentIndex(1);
    emit w->ComboBox_->activated(1);
    EXPECT_EQ(w->Edit_Min_->text(), QStringLiteral("0.00"));
    w->ComboBox_->setCurrentIndex(0);
    emit w->ComboBox_->activated(0);
    EXPECT_EQ(w->Edit_Max_->text(), QStringLiteral("6000.00"));
    w->close();
    Pump();
    TMemIniFile ini(FormsIni::Path());
    EXPECT_EQ(ini.ReadFloat(QStringLiteral("CStatistics"), QStringLiteral("ReferenceValue1_Max"), 0), 6000.0);
}

TEST_F(StatisticsWindow, SettingsDialogRulesAndColours)
{
    TCStatistics *w = Open();
    QTimer::singleShot(0, [] {
        TCStatisticsSet *d = CStatisticsSet;
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Setting"));
        EXPECT_EQ(d->CellText(TCStatisticsSet::HistogramPage, TCStatisticsSet::HLine), QStringLiteral("16776960"));
        EXPECT_EQ(d->CellText(TCStatisticsSet::HistogramPage, TCStatisticsSet::HWidth), QStringLiteral("0.50"));
        // Stored colours have red in their low byte: aqua and yellow as the user knows them.
        EXPECT_EQ(d->CellColour(TCStatisticsSet::HistogramPage, TCStatisticsSet::HLine), QColor(Qt::cyan));
        EXPECT_EQ(d->CellColour(TCStatisticsSet::HistogramPage, TCStatisticsSet::HFont), QColor(Qt::yellow));
        // ... and the cell shows them, 4 pixels inside its frame.
        QTableWidget *g = d->Grid_[0];
        const QImage image = g->viewport()->grab().toImage();
        const QRect cell = g->visualRect(g->model()->index(TCStatisticsSet::HLine, 1));
        EXPECT_EQ(image.pixelColor(cell.center()), QColor(Qt::cyan));
        EXPECT_NE(image.pixelColor(cell.topLeft() + QPoint(1, 1)), QColor(Qt::cyan));

        // Number of cases 8 with Interval 5 raises Interval to 8.
        KeypadAnswers(QStringLiteral("8"));
        d->StringGridMouseUp(TCStatisticsSet::QcPage, 1, TCStatisticsSet::QcCases);
        EXPECT_EQ(d->CellText(TCStatisticsSet::QcPage, TCStatisticsSet::QcInterval), QStringLiteral("8"));
        // An Interval below the cases lowers them.
        KeypadAnswers(QStringLiteral("6"));
        d->StringGridMouseUp(TCStatisticsSet::QcPage, 1, TCStatisticsSet::QcInterval);
        EXPECT_EQ(d->CellText(TCStatisticsSet::QcPage, TCStatisticsSet::QcCases), QStringLiteral("6"));
        // A colour from the dialog is stored with red in its low byte.
        StatisticsColourDialogSeam() = [](QWidget *, QColor &c) {
            c = QColor(0x12, 0x34, 0x56);
            return true;
        };
        d->StringGridMouseUp(TCStatisticsSet::QcPage, 1, TCStatisticsSet::QcBack);
        EXPECT_EQ(d->CellText(TCStatisticsSet::QcPage, TCStatisticsSet::QcBack), QString::number(0x563412));
        d->BitBtn1_->click();
    });
    w->BitBtn_[6]->click();
    Pump();
    EXPECT_EQ(w->ChartSettings().Interval, 6);
    EXPECT_EQ(w->ChartSettings().Count, 6);
    EXPECT_EQ(w->ChartSettings().QCBackColor, 0x563412);
    // Applied at once: the X-bar chart's back.
    EXPECT_EQ(w->Chart_[1]->BackColour(), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(w->ChartSettings().HistogramWidth, 0.5f);

    // Cancel changes nothing.
    QTimer::singleShot(0, [] {
        KeypadAnswers(QStringLiteral("3"));
        CStatisticsSet->StringGridMouseUp(TCStatisticsSet::QcPage, 1, TCStatisticsSet::QcCases);
        CStatisticsSet->BitBtn2_->click();
    });
    w->BitBtn_[6]->click();
    Pump();
    EXPECT_EQ(w->ChartSettings().Count, 6);
}

TEST_F(StatisticsWindow, FilterDialogAndTheSavedFilterAfterARestart)
{
    MakeDayFile(400);
    // Saved by an earlier run: NG only, and a FilterSql someone wrote a statement into.
    {
        TMemIniFile ini(FormsIni::Path());
        ini.WriteBool(QStringLiteral("CStatistics"), QStringLiteral("NumeFilter_ChkJud"), true);
        ini.WriteInteger(QStringLiteral("CStatistics"), QStringLiteral("NumeFilter_Judge"), NUMEFILTER_JUDGE_NG);
        ini.WriteString(QStringLiteral("CStatistics"), QStringLiteral("FilterSql"),
                        QStringLiteral("where 1=1; drop table Data; --"));
        ini.WriteFloat(QStringLiteral("CStatistics"), QStringLiteral("ReferenceValue1_Min"), 4000);
        ini.WriteFloat(QStringLiteral("CStatistics"), QStringLiteral("ReferenceValue1_Max"), 6000);
        ASSERT_TRUE(ini.UpdateFile());
    }
    TDBModule db;
    const int ng = db.CountRecords(dayFile, TSqlStatement(QStringLiteral("where TJud = 8")));
    ASSERT_GT(ng, 2);
    TCStatistics *w = Open();
    EXPECT_EQ(w->Condition().Text(), QStringLiteral("where TJud = 8"));
    OpenDayFile(w);
    EXPECT_EQ(w->Record().Count, ng);
    EXPECT_EQ(db.CountRecords(dayFile, TSqlStatement()), 400);

    // The dialog shows the record; Search stores the ticked parts and does not calculate.
    QTimer::singleShot(0, [] {
        TCNumeFilter *d = CNumeFilter;
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Filter"));
        EXPECT_TRUE(d->Check_[NfJudge]->isChecked());
        EXPECT_EQ(d->Jud_->currentText(), QStringLiteral("NG"));
        EXPECT_EQ(d->EndHou_->text(), QStringLiteral("23"));
        EXPECT_EQ(d->Text_[0]->maxLength(), 24);
        EXPECT_EQ(d->StaHou_->maxLength(), 2);
        d->Check_[NfJudge]->setChecked(false);
        d->Check_[NfUnit]->setChecked(true);
        d->SNo_->setCurrentIndex(31);
        d->Check_[NfStart]->setChecked(true);
        d->StaHou_->setText(QStringLiteral("x"));
        d->StaMin_->setText(QStringLiteral("5"));
        d->BitBtn1_->click();
    });
    w->BitBtn_[3]->click();
    Pump();
    EXPECT_EQ(w->Filter().Unit, 32);
    EXPECT_EQ(w->Filter().StartHour, 0);
    EXPECT_EQ(w->Condition().Text(), QStringLiteral("where SpNo = 32 and substr(Dttm, 12, 5) >= '00:05'"));
    EXPECT_EQ(w->Record().Count, ng);
    w->BitBtn_[2]->click();
    EXPECT_EQ(w->Record().Count, db.CountRecords(dayFile, TSqlStatement(QStringLiteral("where SpNo = 32"))));

    // Close leaves record and condition.
    QTimer::singleShot(0, [] {
        CNumeFilter->Check_[NfUnit]->setChecked(false);
        CNumeFilter->BitBtn2_->click();
    });
    w->BitBtn_[3]->click();
    Pump();
    EXPECT_EQ(w->Filter().Check[NfUnit], 1);
    w->close();
    Pump();
    TMemIniFile ini(FormsIni::Path());
    EXPECT_EQ(ini.ReadString(QStringLiteral("CStatistics"), QStringLiteral("NumeFilter_SpindleNo"), QString()),
              QStringLiteral("32"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("CStatistics"), QStringLiteral("FilterSql"), QString()),
              QStringLiteral("where SpNo = 32 and substr(Dttm, 12, 5) >= '00:05'"));
}

TEST_F(StatisticsWindow, ACancelledCalculationKeepsThePreviousRecord)
{
    MakeDayFile(4500);
    TCStatistics *w = Open();
    SetLimits(w, "4000", "6000");
    KeypadAnswers(QStringLiteral("100"));
    w->EditClick(0);
    OpenDayFile(w);
    ASSERT_EQ(w->Record().Count, 100);
    const QStringList shown = Row(w, 1);
    const double histogram = w->Chart_[0]->yAxis->range().upper;

    KeypadAnswers(QStringLiteral("0"));
    w->EditClick(0);
    // Cancel at the first look between two steps; meanwhile the window's controls rest.
    bool resting = false;
    QTimer::singleShot(0, [w, &resting] {
        ASSERT_FALSE(AWait.isNull());
        resting = !w->BitBtn_[7]->isEnabled() && !w->BitBtn_[1]->isEnabled() && !w->Edit_Target_->isEnabled();
        AWait->SetCancelFlag();
    });
    EXPECT_FALSE(w->Calculate(const_cast<STSTATISTICS &>(w->Record()), w->Condition()));
    EXPECT_EQ(w->Record().Count, 100);
    EXPECT_EQ(Row(w, 1), shown);
    EXPECT_EQ(w->Chart_[0]->yAxis->range().upper, histogram);
    EXPECT_TRUE(resting);
    EXPECT_TRUE(w->BitBtn_[7]->isEnabled());
    EXPECT_TRUE(w->BitBtn_[2]->isEnabled());

    // Run to the end: every row.
    w->BitBtn_[2]->click();
    EXPECT_EQ(w->Record().Count, 4500);
}

TEST_F(StatisticsWindow, ChartsOfADayFileAndTheirPrintedPage)
{
    MakeDayFile(600, true);
    TCStatistics *w = Open();
    SetLimits(w, "3900", "6100");
    OpenDayFile(w);
    const STSTATISTICS &r = w->Record();
    ASSERT_EQ(r.Count, 600);

    // Histogram: classes of 0.5 from 3,900 to 6,100 are 4,401: the first 1,000 are drawn.
    EXPECT_EQ(r.Classes, 4401);
    EXPECT_EQ(w->Histogram_->Count(), 1001);
    EXPECT_EQ(ChartTitle(*w->Chart_[0]), QStringLiteral("P.Load"));
    EXPECT_EQ(w->Chart_[0]->BottomAxis().Title(), QStringLiteral("kN"));
    EXPECT_DOUBLE_EQ(w->Chart_[0]->BottomAxis().Minimum(), 3900);
    EXPECT_DOUBLE_EQ(w->Chart_[0]->BottomAxis().Maximum(), 6100);
    EXPECT_DOUBLE_EQ(w->Chart_[0]->LeftAxis().Maximum(), HistogramLeftAxis(r).max);
    EXPECT_DOUBLE_EQ(w->HistMax_->X0(), 6100);
    // X-bar: one point per subgroup, the limits and the average; R: the ranges and their mean.
    EXPECT_EQ(w->XBar_->Count(), r.Subgroups);
    EXPECT_EQ(r.Subgroups, 120);
    EXPECT_TRUE(w->XBarAverage_->Active());
    EXPECT_DOUBLE_EQ(w->XBarAverage_->Y0(), double(r.Mean));
    EXPECT_EQ(w->Range_->Count(), r.Subgroups);
    EXPECT_TRUE(w->RAverage_->Active());
    EXPECT_NEAR(w->RAverage_->Y0(), double(MeanRange(r)), 1e-3);

    // Scrolling the histogram never shows counts below 0.
    w->PageControl_->setCurrentIndex(0);
    Pump();
    const double span = w->Chart_[0]->LeftAxis().Maximum() - w->Chart_[0]->LeftAxis().Minimum();
    w->Chart_[0]->ScrollBy(QPoint(0, -200));
    EXPECT_DOUBLE_EQ(w->Chart_[0]->LeftAxis().Minimum(), 0);
    EXPECT_NEAR(w->Chart_[0]->LeftAxis().Maximum(), span, 1e-9);

    // With a class width of 25 every class is drawn: pictures to look at.
    SetLimits(w, "4400", "5600");
    QTimer::singleShot(0, [] {
        KeypadAnswers(QStringLiteral("25"));
        CStatisticsSet->StringGridMouseUp(TCStatisticsSet::HistogramPage, 1, TCStatisticsSet::HWidth);
        CStatisticsSet->BitBtn1_->click();
    });
    w->BitBtn_[6]->click();
    w->BitBtn_[2]->click();
    EXPECT_EQ(w->Record().Classes, 49);
    const QString out = QStringLiteral(VAROMEK_TEST_OUTPUT);
    QDir().mkpath(out);
    const char *const names[3] = {"statistics-histogram.png", "statistics-xbar.png", "statistics-r.png"};
    for (int p = 0; p < 3; ++p) {
        const QString png = out + QLatin1Char('/') + QLatin1String(names[p]);
        ASSERT_TRUE(w->Chart_[p]->SavePng(png, 754, 386)) << png.toStdString();
        QImage image(png);
        EXPECT_EQ(image.width(), 754);
        // Something is drawn in the line colour (aqua) on the black back.
        bool aqua = false;
        for (int y = 0; y < image.height() && !aqua; y += 2)
            for (int x = 0; x < image.width() && !aqua; x += 2)
            {
                const QColor c = image.pixelColor(x, y);
                aqua = c.red() < 60 && c.green() > 200 && c.blue() > 200;
            }
        EXPECT_TRUE(aqua) << names[p];
    }

    // One landscape page to PDF.
    const QString pdf = folder.File(QStringLiteral("statistics.pdf"));
    PrintDialogSeam() = [pdf](QPrinter &printer, QWidget *) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    ASSERT_TRUE(w->BitBtn_[8]->isEnabled());
    EXPECT_TRUE(w->Print());
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 1);
    QFile::remove(out + QStringLiteral("/statistics.pdf"));
    QFile::copy(pdf, out + QStringLiteral("/statistics.pdf"));
}

} // namespace

// A day file with rows that cannot be decoded: the figures leave them out and a warning says how
// many rows were read and how many could not be.
TEST_F(StatisticsWindow, UnreadableRowsAreNamedInAWarning)
{
    MakeDayFile(300);
    for (int recNo : {7, 8, 100})
        ASSERT_TRUE(RawSetBlob(dayFile, "Numerical", recNo, QByteArray(100, '\1')));
    MessageBoxSeam::Set(&boxes);
    TCStatistics *w = Open();
    SetLimits(w, "4000", "6000");
    OpenDayFile(w);
    MessageBoxSeam::Set(nullptr);
    EXPECT_EQ(w->Record().Count, 297);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_TRUE(boxes.texts[0].contains(QStringLiteral("297 rows read, 3 could not be read"))) << boxes.texts[0].toStdString();
}
