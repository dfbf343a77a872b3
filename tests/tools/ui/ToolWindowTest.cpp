// The tool window offscreen without units: the fields of a record both ways, the stroke limit
// from the tool table, the keypad's ranges, the origin mode list and its file, the stops before a
// transmission, the questions' defaults, a batch without units, the motor view and the authority.
#include "ToolFile.h"
#include "ToolTable.h"
#include "ToolWindowRig.h"
#include "WindowRegistry.h"
#include "ToolsWindows.h"
#include "Print.h"

#include <QComboBox>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTimer>
#include <QPageSize>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include <functional>

using ToolWindow = ToolWindowRig;

// SyncScreen works both ways between a record and the window's fields: with 0 it shows the record,
// with 1 it builds a record from what the fields say.
TEST_F(ToolWindow, FieldsShowTheRecordAndBuildItBack)
{
    // The load format has to stand before Open, because the torque text is made when the record is
    // shown: with one decimal 180.46 becomes 180.5.
    SystemData->LoadFormat_ = QStringLiteral("%1.1f");
    STTOOLDATA t = SampleToolRecord("TYPE-A");
    t.TrqInpMax = 180.46f;
    TCTool *w = Open(t);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Tool"));
    EXPECT_EQ(w->size(), QSize(596, 278));
    // Item 0 is "Select" and items 1 to 32 are the units, so the index in the list is the unit
    // number itself.
    EXPECT_EQ(w->Sp_->count(), 33);
    EXPECT_EQ(w->Sp_->itemText(0), QStringLiteral("Select"));
    EXPECT_EQ(w->Sp_->itemText(32), QStringLiteral("32"));
    EXPECT_EQ(w->Tty_->text(), QStringLiteral("TYPE-A"));
    EXPECT_EQ(w->Mty_->text(), QStringLiteral("MOTOR-9"));
    EXPECT_EQ(w->Trq_->text(), QStringLiteral("180.5"));
    EXPECT_EQ(w->Str_->text(), QStringLiteral("150.25"));
    EXPECT_EQ(w->Lea_->text(), QStringLiteral("5.00"));
    EXPECT_EQ(w->Ger_->text(), QStringLiteral("1.250"));
    EXPECT_EQ(w->Gmo_->currentText(), QStringLiteral("Contact"));
    EXPECT_EQ(w->Off_->currentText(), QStringLiteral("-Load/+Encoder"));
    EXPECT_EQ(w->Acm_->text(), QStringLiteral("300"));
    EXPECT_EQ(w->Label1_->text(), QStringLiteral("kN"));

    // Back: Trq from its shown text, so rounded to the load format; edits as typed.
    w->Acp_->setText(QStringLiteral("1200"));
    // The list keeps the code of a mode as item data. findData turns code 13 into its row, since
    // row and code are different numbers.
    w->Gmo_->setCurrentIndex(w->Gmo_->findData(13));
    STTOOLDATA back;
    w->SyncScreen(back, 1);
    EXPECT_FLOAT_EQ(back.TrqInpMax, 180.5f);
    EXPECT_EQ(back.acc_time_pls, 1200);
    EXPECT_EQ(back.Origin_mode, 13);
    // back was given no values of its own, so an equal rate shows that SyncScreen also fills in
    // the members it does not read from the fields.
    EXPECT_EQ(back.Gear_rate, t.Gear_rate) << "not taken back";
    EXPECT_EQ(back.Encoder_Pulse, t.Encoder_Pulse);

    // A load format with text after the number: the shown text is no number, so 0.
    SystemData->LoadFormat_ = QStringLiteral("%1.1f kN");
    w->SyncScreen(t, 0);
    w->SyncScreen(back, 1);
    EXPECT_EQ(back.TrqInpMax, 0.0f);

    // The user's decimal separator both ways (the keypad types it too).
    SystemData->LoadFormat_ = QStringLiteral("%1.2f");
    SystemData->DecimalSeparator_ = QLatin1Char(',');
    // The separator is applied when the texts are made, so the record is shown again; without this
    // call Str_ would still read 150.25.
    w->SyncScreen(t, 0);
    EXPECT_EQ(w->Str_->text(), QStringLiteral("150,25"));
    w->Str_->setText(QStringLiteral("99,5"));
    w->SyncScreen(back, 1);
    EXPECT_FLOAT_EQ(back.Maxmum_stroke, 99.5f);
    EXPECT_FLOAT_EQ(back.TrqInpMax, 180.46f);
}

TEST_F(ToolWindow, StrokeLimitComesFromTheToolTableAndBoundsTheKeypad)
{
    TCTool *w = Open(SampleToolRecord("TYPE-A"));
    EXPECT_EQ(w->StrokeLimit(), 0.0) << "no tool table";
    // The stroke has the range 0 to 0 because the limit is still 0; the three other fields have
    // their ranges without a tool table.
    const struct {
        QLineEdit *edit;
        double min, max;
        int decimals;
        const char *title;
    } ranges[] = {{w->Str_, 0, 0, 2, "Maximum stroke"},
                  {w->Acm_, 200, 3000, 0, "ACC-"},
                  {w->Acp_, 100, 3000, 0, "ACC+"},
                  {w->Tit_, 20, 200, 0, "Electronic thermal"}};
    // The rig answers the keypad with this text. 250 lies above the stroke's 0 and the thermal's
    // 200, yet it lands in the field: EditClick hands the range to the keypad and takes the answer
    // as it comes.
    keypadAnswer_ = QStringLiteral("250");
    for (const auto &r : ranges) {
        ranges_.clear();
        w->EditClick(r.edit);
        ASSERT_EQ(ranges_.size(), 1u);
        EXPECT_EQ(ranges_[0].Min, r.min) << r.title;
        EXPECT_EQ(ranges_[0].Max, r.max) << r.title;
        EXPECT_EQ(ranges_[0].decimals, r.decimals) << r.title;
        EXPECT_STREQ(ranges_[0].title, r.title);
        EXPECT_EQ(r.edit->text(), QStringLiteral("250"));
    }
    // An empty answer stands for a cancelled keypad. Acm_ still has the 250 from the loop and must
    // keep it.
    keypadAnswer_.clear();
    w->EditClick(w->Acm_);
    EXPECT_EQ(w->Acm_->text(), QStringLiteral("250")) << "a cancelled keypad leaves the text";

    // The table names its motor file, so both are written. The motor file lies in ToolTable itself
    // and the table one folder deeper, under the name of the tool type, so the lookup has to
    // search subfolders.
    ASSERT_TRUE(WriteBytes(folder_.File(QStringLiteral("ToolTable/M.mot")), "enc_base_reso      , 2048\r\n"));
    ASSERT_TRUE(WriteBytes(folder_.File(QStringLiteral("ToolTable/Sub/TYPE-A.tlst")),
                           "Motor_type_file    , M.mot\r\nMaxmum_stroke      , 120.5\r\n"));
    // The window was opened before these files existed. Showing its record again is what brings
    // the limit in.
    STTOOLDATA t = w->Record();
    w->SyncScreen(t, 0);
    EXPECT_EQ(w->StrokeLimit(), 120.5);
    EXPECT_EQ(w->KeyRange(0).Max, 120.5);
    // Another type without a table keeps the limit shown before.
    SetToolName(t.Tool_type_name, QStringLiteral("NO-TABLE"));
    w->SyncScreen(t, 0);
    EXPECT_EQ(w->StrokeLimit(), 120.5);
}

// A missing file and a file without a usable line are different cases: the first falls back to the
// built-in modes, the second gives an empty list, and that blocks the window's actions.
TEST_F(ToolWindow, OriginModesFromTheFileOrTheDesignItems)
{
    const QString path = folder_.File(QStringLiteral("OriginMethod.dls"));
    const auto modes = [&] {
        QStringList out;
        for (const TOriginMode &m : ReadOriginModes(path))
            out << QStringLiteral("%1=%2").arg(m.text).arg(m.code);
        return out;
    };
    EXPECT_EQ(modes().size(), 5) << "no file: the design items";
    EXPECT_EQ(modes()[4], QStringLiteral("SENSOR-LESS 2 rotation=23"));
    // A blank separates like a comma unless the text is quoted: Contact 2 gives the text Contact
    // and the code 2, while "Sensor less 0" stays whole. Of Old way only Old is kept, and alone
    // has no second item, so it makes no mode.
    ASSERT_TRUE(WriteBytes(path, "\"Sensor less 0\",3\r\nOld way,0\r\nContact 2\r\nalone\r\n"));
    EXPECT_EQ(modes(), (QStringList{QStringLiteral("Sensor less 0=3"), QStringLiteral("Old=0"),
                                    QStringLiteral("Contact=2")}));
    ASSERT_TRUE(WriteBytes(path, "alone\r\n\"two words\"\r\n"));
    EXPECT_TRUE(modes().isEmpty());

    // An empty list: Save, Transmit, Print and Check stop with the window's own report.
    STTOOLDATA t = SampleToolRecord("TOOL-A");
    TCTool *w = Open(t);
    EXPECT_EQ(w->Gmo_->count(), 0);
    saveAnswer_ = folder_.File(QStringLiteral("t.dtl"));
    int printed = 0;
    PrintDialogSeam() = [&](QPrinter &, QWidget *) {
        ++printed;
        return false;
    };
    for (int tag : {1, 2, 4}) {
        boxes_.shown.clear();
        w->BitBtnClick(tag);
        ASSERT_EQ(boxes_.shown.size(), 1u) << tag;
        // Number -1 marks a report with the window's own text rather than one of the numbered
        // messages.
        EXPECT_EQ(boxes_.shown[0].number, -1) << tag;
        EXPECT_TRUE(boxes_.shown[0].text.contains(QStringLiteral("origin mode"))) << tag;
    }
    EXPECT_EQ(saveAsked_, 0);
    EXPECT_EQ(printed, 0);
    EXPECT_FALSE(QFile::exists(saveAnswer_));
    // The function in the seam refers to printed, a local of this test, so it must not outlive the
    // test.
    PrintDialogSeam() = nullptr;
}

TEST_F(ToolWindow, TransmissionStopsAndAsks)
{
    STTOOLDATA t = SampleToolRecord("TOOL-A");
    // The offset gears are rows 0 to 3, so 4 selects no row and the offset gear counts as missing.
    t.Offset_gear = 4;
    TCTool *w = Open(t);
    EXPECT_EQ(w->Off_->currentIndex(), -1) << "no offset gear above 3";
    w->Sp_->setCurrentIndex(3);
    w->BitBtnClick(2);
    EXPECT_EQ(boxes_.Numbers(), std::vector<int>{12});
    EXPECT_TRUE(boxes_.shown[0].text.endsWith(QStringLiteral("\n\nOffset gear"))) << boxes_.shown[0].text.toStdString();

    // Each item Transmit needs, missing alone: warning 12 names it by its label.
    const struct {
        const char *label;
        std::function<void(TCTool *)> clear;
    } kMissing[] = {
        {"Tool type", [](TCTool *v) { v->Tty_->clear(); }},
        {"Motor type", [](TCTool *v) { v->Mty_->clear(); }},
        {"Offset gear", [](TCTool *v) { v->Off_->setCurrentIndex(-1); }},
        {"ACC-", [](TCTool *v) { v->Acm_->clear(); }},
        {"ACC+", [](TCTool *v) { v->Acp_->clear(); }},
    };
    for (const auto &c : kMissing) {
        // A full record is put back each time, in the window and in its fields, so that the item
        // cleared next is the only one missing.
        t = SampleToolRecord("TOOL-A");
        w->SetRecord(t);
        w->SyncScreen(t, 0);
        c.clear(w);
        boxes_.shown.clear();
        w->BitBtnClick(2);
        ASSERT_EQ(boxes_.Numbers(), std::vector<int>{12}) << c.label;
        EXPECT_TRUE(boxes_.shown[0].text.endsWith(QStringLiteral("\n\n") + QLatin1String(c.label)))
            << boxes_.shown[0].text.toStdString();
    }

    // target bit 0 clear: only sensor-less modes.
    t = SampleToolRecord("TOOL-A");
    // The sample's own origin mode is not a sensor-less one, so with target 0 it is refused by
    // message 159 and no question follows.
    t.target = 0;
    w->SetRecord(t);
    w->SyncScreen(t, 0);
    boxes_.shown.clear();
    w->BitBtnClick(2);
    EXPECT_EQ(boxes_.Numbers(), std::vector<int>{159});

    // A sensor-less mode passes; the question of one unit defaults to No (answered No here).
    w->Gmo_->setCurrentIndex(w->Gmo_->findData(13));
    boxes_.shown.clear();
    // This stays false for the rest of the test, so question 2 is answered No as well and nothing
    // is sent.
    boxes_.answerYes = false;
    w->BitBtnClick(2);
    ASSERT_EQ(boxes_.Numbers(), std::vector<int>{91});
    EXPECT_TRUE(boxes_.shown[0].text.contains(QStringLiteral("text 91 3")));
    // The flags are masked down to the default button. The second button is No, so a hasty Enter
    // does not send.
    EXPECT_EQ(boxes_.shown[0].flags & MessageBoxFlags::DefaultMask, MessageBoxFlags::DefaultButton2);
    EXPECT_EQ(w->RunningJob(), nullptr);

    // "Select": question 2, whose default is Yes.
    w->Sp_->setCurrentIndex(0);
    boxes_.shown.clear();
    w->BitBtnClick(2);
    ASSERT_EQ(boxes_.Numbers(), std::vector<int>{2});
    EXPECT_EQ(boxes_.shown[0].flags & MessageBoxFlags::DefaultMask, 0);
}

TEST_F(ToolWindow, TransmitAndProofreadFollowTheUserLevel)
{
    for (int level : {LEVEL_MONITOR_ONLY, LEVEL_ALL_OPERATIONS}) {
        SystemData->UserLevel_ = level;
        TCTool *w = Open(SampleToolRecord("TOOL-A"));
        EXPECT_EQ(w->BitBtn3_->isVisible(), level == LEVEL_ALL_OPERATIONS) << level;
        EXPECT_EQ(w->BitBtn8_->isVisible(), level == LEVEL_ALL_OPERATIONS) << level;
        EXPECT_TRUE(w->BitBtn4_->isVisible()) << "Receive only reads";
        delete w;
    }
}

TEST_F(ToolWindow, SettingsDebugModeAndRegistration)
{
    // The ini is filled first: the window opened below takes its unit, its visible buttons and its
    // debug fields from it.
    TIniFile ini(FormsIni::Path());
    ini.WriteInteger(QStringLiteral("CTool"), QStringLiteral("SpindleIndex"), 0);
    ini.WriteBool(QStringLiteral("CTool"), QStringLiteral("ParameterButtonVisible"), true);
    ini.WriteBool(QStringLiteral("CTool"), QStringLiteral("OriginReturnModeEnabled"), true);
    ini.WriteBool(QStringLiteral("Main"), QStringLiteral("MainMenu_Debug"), true);
    TCTool *w = Open(SampleToolRecord());
    EXPECT_EQ(w->Sp_->currentIndex(), 0);
    EXPECT_FALSE(w->BitBtn4_->isEnabled()) << "Receive needs one unit";
    EXPECT_TRUE(w->BitBtn7_->isVisible());
    EXPECT_TRUE(w->Gmo_->isEnabled());
    EXPECT_TRUE(w->Lcc_->isVisible());
    EXPECT_TRUE(w->Tit_->isVisible());
    w->Sp_->setCurrentIndex(7);
    w->close();
    // The deletion of the closed window waits in the event queue. No event loop is running here,
    // so it is sent by hand, and the old window is gone before the next one opens. w must not be
    // used until it is set again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The default is 0, so 7 has to come from the file: the window stored its unit when it closed.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("CTool"), QStringLiteral("SpindleIndex"), 0), 7);

    ini.WriteBool(QStringLiteral("Main"), QStringLiteral("MainMenu_Debug"), false);
    ini.WriteBool(QStringLiteral("CTool"), QStringLiteral("OriginReturnModeEnabled"), false);
    w = Open(SampleToolRecord());
    EXPECT_EQ(w->Sp_->currentIndex(), 7);
    EXPECT_TRUE(w->BitBtn4_->isEnabled());
    EXPECT_FALSE(w->Gmo_->isEnabled());
    EXPECT_FALSE(w->Lcc_->isVisible());
    delete w;

    TWindowRegistry registry;
    RegisterToolsWindows(registry);
    bool created = false;
    // Obtain makes the window of number 6050 on the first call and gives the same one on the
    // second. It writes the flag both times: true here, then false over the true left from this
    // call.
    QWidget *opened = registry.Obtain(6050, nullptr, &created);
    EXPECT_TRUE(created);
    EXPECT_EQ(opened, CTool.data());
    EXPECT_EQ(registry.Obtain(6050, nullptr, &created), opened);
    EXPECT_FALSE(created);

    TCTool *backup = TCTool::CreateBackupView(SampleToolRecord("B"), nullptr);
    EXPECT_EQ(backup->Tag(), 1000);
    EXPECT_EQ(backup->windowTitle(), QStringLiteral("Tool (Backup view)"));
    EXPECT_EQ(ToolName(backup->Record().Tool_type_name), QStringLiteral("B"));
    delete backup;
}

// A value that does not fit its member is left out and named in one message, while the rest of the
// record is still taken. This holds for Open (tag 0) and for the tool table pick (tag 9).
TEST_F(ToolWindow, OpenSaveAndATablePickNameWhatDidNotFit)
{
    const QString path = folder_.File(QStringLiteral("Tool/t.dtl"));
    STTOOLDATA t = SampleToolRecord("TOOL-A");
    ASSERT_TRUE(WriteBytes(path, ""));
    ASSERT_TRUE(WriteToolFile(path, t));
    // This replaces one value in a file that is otherwise good. 0.123456 does not fit
    // LoadCorrectionA, and the member stays empty rather than holding the start of the text.
    TIniFile(path).WriteString(QStringLiteral("Tool parametor"), QStringLiteral("LoadCorrectionA"),
                               QStringLiteral("0.123456"));
    TCTool *w = Open(STTOOLDATA{});
    openAnswer_ = path;
    w->BitBtnClick(0);
    EXPECT_EQ(w->Tty_->text(), QStringLiteral("TOOL-A"));
    EXPECT_EQ(w->Record().LoadCorrectionA[0], 0);
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_TRUE(boxes_.shown[0].text.contains(QStringLiteral("LoadCorrectionA")));

    // A file that is no tool file (here an empty one) is refused with its reason: the window
    // keeps the record it had, so Transmit never sends a record of zeros.
    const QString empty = folder_.File(QStringLiteral("Tool/empty.dtl"));
    ASSERT_TRUE(WriteBytes(empty, ""));
    boxes_.shown.clear();
    openAnswer_ = empty;
    w->BitBtnClick(0);
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_TRUE(boxes_.shown[0].text.endsWith(QStringLiteral("empty.dtl: empty"))) << boxes_.shown[0].text.toStdString();
    EXPECT_EQ(w->Tty_->text(), QStringLiteral("TOOL-A"));
    EXPECT_EQ(ToolName(w->Record().Tool_type_name), QStringLiteral("TOOL-A"));

    // Save writes the fields back into the record and the file.
    w->Acm_->setText(QStringLiteral("450"));
    // The 450 is so far only in the field. Save has to bring it into both the window's record and
    // the file.
    saveAnswer_ = folder_.File(QStringLiteral("Tool/u.dtl"));
    w->BitBtnClick(1);
    STTOOLDATA saved;
    ReadToolFile(saveAnswer_, saved);
    EXPECT_EQ(saved.acc_time, 450);
    EXPECT_EQ(w->Record().acc_time, 450);

    // A tool table pick: cancelled leaves all; a pick shows the record and names the bad key.
    ToolTableDialogSeam() = [](const QString &) { return QString(); };
    w->BitBtnClick(9);
    EXPECT_EQ(w->Tty_->text(), QStringLiteral("TOOL-A"));
    ASSERT_TRUE(WriteBytes(folder_.File(QStringLiteral("ToolTable/M.mot")), "enc_base_reso      , 2048\r\n"));
    ASSERT_TRUE(WriteBytes(folder_.File(QStringLiteral("ToolTable/TYPE-B.tlst")),
                           "Motor_type_file    , M.mot\r\nTool_type_name     , TYPE-B\r\n"
                           "LoadCorrectionC    , 99.999\r\n"));
    ToolTableDialogSeam() = [this](const QString &) { return folder_.File(QStringLiteral("ToolTable/TYPE-B.tlst")); };
    boxes_.shown.clear();
    w->BitBtnClick(9);
    EXPECT_EQ(w->Tty_->text(), QStringLiteral("TYPE-B"));
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_TRUE(boxes_.shown[0].text.contains(QStringLiteral("LoadCorrectionC")));
    // The seam lives on after the test, while the function in it still holds this.
    ToolTableDialogSeam() = nullptr;
}

// The registered pick is a real file dialog in the ToolTable folder: choosing the demo table
// there fills the window, its motor type included.
TEST_F(ToolWindow, TheRegisteredTablePickIsTheFileDialog)
{
    ASSERT_TRUE(QDir().mkpath(folder_.File(QStringLiteral("ToolTable"))));
    for (const char *name : {"ToolTable/TOOL-A.tlst", "ToolTable/M3000.mot"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(VAROMEK_SOURCE_DIR "/data/") + QLatin1String(name),
                                folder_.File(QLatin1String(name))));
    TWindowRegistry registry;
    // Registering puts the file dialog behind ToolTableDialogSeam; the registry is not asked for a
    // window here.
    RegisterToolsWindows(registry);
    TCTool *w = Open(STTOOLDATA{});
    QString start, filter;
    bool answerIt = true;
    QTimer poll;
    // The dialog runs its own event loop inside BitBtnClick, so the test cannot go on until it
    // closes. The timer fires inside that loop, returns at once while no dialog is up, notes the
    // folder and the filter, and then answers.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        start = dialog->directory().absolutePath();
        filter = dialog->nameFilters().join(QLatin1Char(';'));
        if (answerIt) {
            dialog->selectFile(folder_.File(QStringLiteral("ToolTable/TOOL-A.tlst")));
            // accept is protected in QFileDialog but public in QDialog. It is virtual, so the call
            // through the base still runs the file dialog's version.
            static_cast<QDialog *>(dialog)->accept();      // QFileDialog checks the name first
        } else {
            dialog->reject();
        }
    });
    poll.start(0);
    w->BitBtnClick(9);
    EXPECT_EQ(QDir(start), QDir(folder_.File(QStringLiteral("ToolTable"))));
    EXPECT_EQ(filter, QStringLiteral("Tool table file (*.tlst)"));
    EXPECT_EQ(w->Tty_->text(), QStringLiteral("TOOL-A"));
    EXPECT_EQ(w->Mty_->text(), QStringLiteral("M3000"));
    EXPECT_EQ(w->Lea_->text(), QStringLiteral("5.00"));
    EXPECT_TRUE(boxes_.shown.empty());

    // Cancelled: the window keeps what it shows.
    answerIt = false;
    // Emptied so that the check below proves that a second dialog came up and was the one
    // rejected.
    start.clear();
    w->BitBtnClick(9);
    EXPECT_FALSE(start.isEmpty());
    EXPECT_EQ(w->Tty_->text(), QStringLiteral("TOOL-A"));
    poll.stop();
    ToolTableDialogSeam() = nullptr;
}

TEST_F(ToolWindow, MotorViewListsEveryViewedFieldOnce)
{
    ASSERT_TRUE(WriteBytes(FormsIni::Path(), "[CTool]\r\nParameterButtonVisible=1\r\n"));
    STTOOLDATA t = SampleToolRecord("TOOL-A");
    t.enc_option = 77;
    TCTool *w = Open(t);
    w->BitBtnClick(7);
    ASSERT_TRUE(CToolM);
    TCToolM *v = CToolM.data();
    EXPECT_EQ(v->windowTitle(), QStringLiteral("Motor parametor"));
    EXPECT_EQ(v->size(), QSize(381, 426));
    ASSERT_EQ(v->PageControl1_->count(), 4);
    EXPECT_EQ(v->PageControl1_->tabText(3), QStringLiteral("Motor/Basic"));
    // These are the rows of each tab, 66 fields together, so a field lost or listed twice changes
    // a count.
    const int rows[4] = {29, 5, 20, 12};
    for (int g = 0; g < 4; ++g)
        EXPECT_EQ(v->StringGrid_[g]->rowCount(), rows[g]);
    const auto cell = [v](int g, int r, int c) { return v->StringGrid_[g]->item(r, c)->text(); };
    EXPECT_EQ(cell(0, 0, 0), QStringLiteral("MAX torque"));
    EXPECT_EQ(cell(0, 0, 1), QStringLiteral("200.50"));
    EXPECT_EQ(cell(0, 5, 0), QStringLiteral("Lead(SP)"));
    EXPECT_EQ(cell(0, 27, 0), QStringLiteral("Encoder option(BS)"));
    EXPECT_EQ(cell(0, 27, 1), QStringLiteral("77"));
    EXPECT_EQ(cell(3, 6, 0), QStringLiteral("Self inductance"));
    EXPECT_EQ(cell(3, 6, 1), QStringLiteral("0.1250"));
    EXPECT_EQ(cell(3, 7, 0), QStringLiteral("Electromotive force number line"));
    EXPECT_EQ(cell(1, 4, 0), QStringLiteral("Target"));

    // One view at a time, filled once: a second "..." shows the same view with its values.
    t.enc_option = 5;
    w->SetRecord(t);
    w->BitBtnClick(7);
    EXPECT_EQ(CToolM.data(), v);
    EXPECT_EQ(cell(0, 27, 1), QStringLiteral("77"));
}

TEST_F(ToolWindow, PrintWritesTheRecordWithTheFieldsOfTheWindow)
{
    const QString out = QStringLiteral(VAROMEK_TEST_OUTPUT);
    QDir().mkpath(out);
    const QString pdf = out + QStringLiteral("/tool-print.pdf");
    // The output folder is a fixed one, so a print from an earlier run may lie there; it must not
    // pass for this one.
    QFile::remove(pdf);
    PrintDialogSeam() = [pdf](QPrinter &printer, QWidget *) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    TCTool *w = Open(SampleToolRecord("TOOL-A"));
    w->BitBtnClick(4);
    PrintDialogSeam() = nullptr;
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // This counts page objects. The line end is part of the pattern because the page tree's /Type
    // /Pages begins with the same characters and would add one.
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r"), 1);

    // On a short page the left half goes on to the next page.
    const QString shortPdf = out + QStringLiteral("/tool-print-short.pdf");
    QFile::remove(shortPdf);
    PrintDialogSeam() = [shortPdf](QPrinter &printer, QWidget *) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(shortPdf);
        printer.setPageSize(QPageSize(QPageSize::A6));
        return true;
    };
    w->BitBtnClick(4);
    PrintDialogSeam() = nullptr;
    QFile g(shortPdf);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    const QByteArray shortBytes = g.readAll();
    EXPECT_GE(shortBytes.count("/Type /Page\n") + shortBytes.count("/Type /Page\r"), 2);
}
