// Developer tool: runs the program on a given program folder, opens windows by their menu item or
// one of the shared dialogs with its usual arguments (or the waveform viewer on a stored row), saves
// a picture of the main window (with the dialogs over it) after a while and then ends the run,
// boxes open or not. The program itself takes no arguments.
#include "DBModule.h"
#include "MainMenuModel.h"
#include "Program.h"
#include "ShotSteps.h"
#include "SystemData.h"
#include "VMKMasterAKeyN.h"
#include "VMKMasterASele.h"
#include "VMKMasterAWait.h"
#include "VMKMasterCBack.h"
#include "VMKMasterCBackV.h"
#include "VMKMasterCCollationList.h"
#include "VMKMasterCIPAddr.h"
#include "VMKMasterCJoin.h"
#include "VMKMasterCJudg.h"
#include "VMKMasterCJudgB.h"
#include "VMKMasterCZone.h"
#include "VMKMasterCZoneO.h"
#include "VMKMasterCNumeF.h"
#include "VMKMasterCNumePJ.h"
#include "VMKMasterCPortSet.h"
#include "VMKMasterCProg.h"
#include "VMKMasterCProgT.h"
#include "VMKMasterCTransmitDialog.h"
#include "VMKMasterCRevi.h"
#include "VMKMasterCStatistics.h"
#include "VMKMasterCTool.h"
#include "VMKMasterCToolC.h"
#include "VMKMasterCToolI.h"
#include "VMKMasterCToolM.h"
#include "VMKMasterCToolN.h"
// Amplifier calibration and the load-correction fit.
#include "VMKMasterCMainC.h"
#include "VMKMasterCQuad.h"
#include "VMKMasterCWave.h"
#include "VMKMasterCWaveDb.h"
#include "VMKMasterCWaveDc.h"
#include "VMKMasterCWaveM.h"
#include "VMKMasterCWaveP.h"
#include "VMKMasterCWaveR.h"
#include "VMKMasterCWaveF.h"
#include "VMKMasterCWaveS.h"
#include "VMKMasterCZoneF.h"
#include "VMKMasterCWPSetting.h"
#include "VMKMasterCWaveO.h"
#include "VMKMasterCWaveOs.h"
#include "VMKMasterCWaveV.h"
#include "VMKMasterCWork.h"
#include "WinComms.h"
#include "VMKMasterMain.h"
#include "WindowRegistry.h"
// Fieldbus and servo-amplifier windows.
#include "VMKMasterCAnybusMoni.h"
#include "VMKMasterCAnybusMonitorSetting.h"
#include "VMKMasterCM3jaT.h"
#include "WaveViewerService.h"
// Service records.
#include "VMKMasterCAlar.h"
#include "VMKMasterCFMana.h"
#include "VMKMasterCMainI.h"
// Program tables and the program wizard.
#include "VMKMasterCAPrg.h"
#include "VMKMasterCTabl.h"
#include "ToolTable.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// --show NAME: a window the menu cannot open by itself, shown with sample contents.
void ShowCollation(TMain &main)
{
    const QStringList lines = {
        QStringLiteral("\"Full scale\",500.00,250.00"),
        QStringLiteral("\"Tool type name\",\"TYPE A\",\"TYPE B\""),
        QStringLiteral("\"Program1 Value\",12.50,12.00"),
        QStringLiteral("\"Program3 Flag\",1,0"),
        QStringLiteral("\"Gain word\",FF00,0F00"),
    };
    CCollationList = TCCollationList::CreateWithList(lines, &main);
    main.ShowChild(CCollationList);
}

// The shared dialogs with the arguments their callers typically pass.
void ShowKeypad(TMain &main)
{
    TAKeyN::Ask(&main, MakeKeyRange(-320, 320, 2, QStringLiteral("Load"), QString()), QStringLiteral("7"));
}

void ShowKeypadHex(TMain &main)
{
    TAKeyN::Ask(&main, MakeKeyRange(0, 65535, KEYRANGE_HEX, QStringLiteral("Word"), QString()), QStringLiteral("255"));
}

void ShowPicker(TMain &main)
{
    static uint16_t unit = 5;
    ASele = TASele::CreateSingle(unit, &main, false, 32, 1);
    ASele->exec();
}

void ShowPickerMulti(TMain &main)
{
    static int32_t units[32] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0};
    ASele = TASele::CreateMulti(units, &main, true, 31, 1, 32);
    ASele->exec();
}

void ShowWait(TMain &main)
{
    // An upload with sub-steps, at step 5 of 32.
    AWait = new TAWait(WaitMask::Message | WaitMask::MainBar | WaitMask::SubBar | WaitMask::Cancel, &main);
    AWait->StartProgress(32);
    for (int i = 0; i < 5; ++i)
        AWait->StepProgress();
    AWait->StartSubProgress(8);
    for (int i = 0; i < 3; ++i)
        AWait->StepSubProgress();
}

// The communication window's two dialogs as its buttons open them.
void ShowIpAddress(TMain &main)
{
    TCIPAddr::CreateWithGroup(55, &main, 0)->exec();
}

void ShowPortSetting(TMain &main)
{
    (new TCPortSet(&main))->exec();
}

// --view-wave FILE RECNO: the waveform viewer on a stored row, as the numerical file window's
// "Show wave" opens it (the row first of the 30 waves, with its zone lines).
void ViewWave(TMain &main, const QString &file, int recNo)
{
    auto waves = std::make_unique<VMKWAVE[]>(30);
    std::memset(static_cast<void *>(waves.get()), 0, sizeof(VMKWAVE) * 30);
    STZONEPAIR zone{};
    IWaveViewerService *viewer = WaveViewerService::Get();
    if (!DBModule || !DBModule->ReadRecord(file, recNo, &zone, waves[0])) {
        std::fprintf(stderr, "varomek-shot: row %d of %s cannot be read\n", recNo, qPrintable(file));
        return;
    }
    if (!viewer || !viewer->ShowWaves(&main, waves.get(), &zone, file, recNo))
        std::fprintf(stderr, "varomek-shot: no waveform viewer\n");
}

// "Join file" listing the day files of the data folder.
void ShowJoinFiles(TMain &main)
{
    if (!main.ClickMenuItem(1020) || !CJoin || !SystemData)
        return;
    const QDir data(SystemData->Folder_.DataSave);
    QStringList paths;
    for (const QString &name : data.entryList({QStringLiteral("*.db")}, QDir::Files, QDir::Name))
        paths << data.filePath(name);
    CJoin->ListFiles(paths);
}

// "Revival data" with its Check started on the enabled units (the picture shows it once the
// check has ended, when --after leaves it time).
void ShowRevivalCheck(TMain &main)
{
    if (main.ClickMenuItem(1030) && CRevi)
        CRevi->BitBtnClick(0);
}

// "Tool" with the record of unit 1 (read here at once: a picture, not a user's click), and
// with the motor view of that record over it.
TCTool *ShowToolReceivedFrom1(TMain &main)
{
    if (!main.ClickMenuItem(6050) || !CTool)
        return nullptr;
    STTOOLDATA t{};
    if (WinComms && WinComms->TransferToolParameters(1, 1, 0, &t) == 0) {
        CTool->SetRecord(t);
        CTool->SyncScreen(t, 0);
    } else {
        std::fprintf(stderr, "varomek-shot: unit 1 gave no tool record\n");
    }
    CTool->Sp_->setCurrentIndex(1);
    return CTool.data();
}
void ShowToolReceived(TMain &main) { ShowToolReceivedFrom1(main); }
void ShowToolMotor(TMain &main)
{
    if (TCTool *w = ShowToolReceivedFrom1(main))
        w->BitBtnClick(7);
}

// The proofreading windows over the tool window, as its Proofread opens them for unit 1 (the
// emulated unit's tool): the tool MCU window with its monitor running, the Kelvo tool proofread
// window and the current tool after its Receive.
void ShowToolMcu(TMain &main)
{
    TCTool *tool = ShowToolReceivedFrom1(main);
    TCToolC *w = TCToolC::CreateForUnit(1, tool ? static_cast<QWidget *>(tool) : &main, 0, 0);
    w->show();
    QTimer::singleShot(1500, w, [w] {
        w->Monitor_.on->click();
        w->TimerTimer();
    });
}
void ShowToolProof(TMain &main)
{
    TCTool *tool = ShowToolReceivedFrom1(main);
    TCToolI::CreateForUnit(1, tool ? static_cast<QWidget *>(tool) : &main, 0)->show();
}
void ShowToolCurrent(TMain &main)
{
    TCTool *tool = ShowToolReceivedFrom1(main);
    TCToolN *w = TCToolN::CreateForUnit(1, tool ? static_cast<QWidget *>(tool) : &main);
    w->show();
    QTimer::singleShot(500, w, [w] { w->BitBtnClick(1); });
}

// amp-cal: "Proofreading of I/V amp." on unit 1 with the monitor running.
void ShowAmpCal(TMain &main)
{
    auto *w = new TCMainC(&main);
    w->show();
    QTimer::singleShot(1500, w, [w] {
        w->Monitor_->click();
        w->TimerTimer();
    });
}
// quad: "Quadratic function" holding the worked example, calculated.
void ShowQuad(TMain &main)
{
    main.ClickMenuItem(8100);
    QTimer::singleShot(300, &main, [] {
        if (!CQuad)
            return;
        TFitSheet s;
        s.Adm = QStringLiteral("2047");
        s.Trq = s.Ove = s.Coe = QStringLiteral("100");
        for (int i = 0; i < 4; ++i)
            s.Cell[i][0] = s.Cell[i][1] = QString::number(10 * (i + 1));
        CQuad->SetSheet(s);
        CQuad->Calculate();
    });
}

// --view-numerical FILE: "Numerical file" with the day file loaded and "Search setting" open.
void ViewNumerical(TMain &main, const QString &file)
{
    QPointer<TCNumeF> w = TCNumeF::CreateForUnit(&main, 0, 0);
    main.ShowChild(w);
    NumericalFileDialogSeam() = [file](QWidget *, bool, const QString &, const QString &, const QString &) {
        return file;
    };
    QTimer::singleShot(0, w, [w] {
        w->BitBtnClick(0);
        if (w)
            w->BitBtnClick(2);
    });
}

// --statistics FILE: the statistics window calculated on a day file, with the limits and class
// width the folder's Forms.din holds.
void ShowStatistics(TMain &main, const QString &file)
{
    main.ClickMenuItem(11010);
    // After the start-up's own first moments (its boxes and timers), as a user would click.
    QTimer::singleShot(1500, &main, [file] {
        if (CStatistics)
            CStatistics->CalculateFile(file);
    });
}

// "NG bit" as a limit's cell opens it, on USER2.
void ShowNgBit(TMain &main)
{
    static int bit = 3;
    CJudgB = TCJudgB::CreateForBit(&main, &bit);
    CJudgB->exec();
}

// The post-judge view of a result whose frame 1 and load rate were NG.
void ShowNumePJ(TMain &main)
{
    VMKNUME record {};
    record.PJ_No = 7;
    record.PJ_Result = 0x0011;
    CNumePJ = TCNumePJ::CreateForRecord(&main, record);
    CNumePJ->exec();
}

// "Judge table" with the table received from the unit its SP box starts on (Forms.din).
void ShowJudgeReceived(TMain &main)
{
    if (main.ClickMenuItem(3040) && CJudg && CJudg->Sp_->currentIndex() > 0)
        CJudg->BitBtnClick(3);
}

// The zone editor (Setting > Zone) with its Operation dialog.
void ShowZoneOperation(TMain &main)
{
    if ((CZone || main.ClickMenuItem(3050)) && CZone)
        CZone->BitBtnClick(0);
}

// --zone FILE.dzd: the zone editor holding that zone file (after what was asked before it).
void ShowZoneFile(TMain &main, const QString &file)
{
    if ((CZone || main.ClickMenuItem(3050)) && CZone)
        CZone->OpenZoneFile(file);
}

// The Backup window after a receive from unit 1, then (page >= 0) the others view on that page
// of its tabs, or (page < -1) a check against the unit of an image with one tool word changed.
void ShowBackup(TMain &main, int page)
{
    if (!main.ClickMenuItem(5030) || !CBack)
        return;
    CBack->RSNo_->setCurrentIndex(0);
    TTransferJob *job = CBack->BitBtnClick(4);
    if (!job || page == -1)
        return;
    QObject::connect(job, &TWorkerJob::Finished, CBack.data(), [page] {
        if (!CBack)
            return;
        if (page >= 0) {
            CBack->BitBtnClick(11);
            if (CBackV)
                CBackV->PageControl_->setCurrentIndex(page);
            return;
        }
        auto image = std::make_unique<STBACKUPIMAGE>(CBack->Image());
        image->Words[300] ^= 1;
        CBack->SetImage(*image);
        CBack->BitBtnClick(0);
    });
}

// The waveform monitor with one of its dialogs over it.
TCWave *WaveMonitor(TMain &main)
{
    TCWave *w = TCWave::CreateWithMode(&main, 0);
    main.ShowChild(w);
    return w;
}

void ShowWaveParametor(TMain &main)
{
    TCWave *w = WaveMonitor(main);
    TCWaveP::CreateWithSettings(0, w, 0, &w->Slots().Setting)->exec();
}

void ShowWaveManual(TMain &main)
{
    static FCHARTSCALE scale {0, 40, 0, 50, WAVE_XSCALE_MANUAL, 0};
    TCWaveM::CreateForScale(&scale, WaveMonitor(main))->exec();
}

void ShowWaveChannels(TMain &main)
{
    (new TCWaveDb(WaveMonitor(main)))->exec();
}

// "Receive" listing the NG/alarm ring of unit 1 as it opens.
void ShowWaveReceive(TMain &main)
{
    static auto buffer = std::make_unique<VMKWAVE[]>(30);
    TCWaveR *d = TCWaveR::CreateForUnit(1, WaveMonitor(main), buffer.get());
    QTimer::singleShot(300, d, [d] {
        d->Typ_->setCurrentIndex(1);
        d->BitBtnClick(3);
    });
    d->exec();
}

void ShowWaveComment(TMain &main)
{
    static QStringList comments, items;
    TCWave *w = WaveMonitor(main);
    static int32_t flags[WAVE_PRINT_ITEMS] = {};
    std::copy(w->FormSettings().PrintItems, w->FormSettings().PrintItems + WAVE_PRINT_ITEMS, flags);
    TCWaveDc::CreateWithLists(&comments, &items, flags, w)->exec();
}

// Fieldbus and servo-amplifier windows at work: items placed, monitors running on the unit their
// SP box starts on.
QWidget *OpenRegistered(TMain &main, int tag)
{
    QWidget *w = WindowRegistry().Obtain(tag, &main);
    if (w)
        main.ShowChild(w);
    return w;
}
void ShowAnybusItems(TMain &main)
{
    auto *w = static_cast<TCAnybusMonitorSetting *>(OpenRegistered(main, 6110));
    if (!w)
        return;
    // Profibus DP, Static normal: a few load, stroke and per-judge-table items.
    const int32_t input[8][3] = {{0, 1, 4}, {10, 11, 254}, {0x0592, 0x0593, 254}, {20, 24, 25}};
    const int32_t output[8][3] = {{30, 31, 32}, {0x0892, 0x0893, 254}};
    for (int b = 0; b < 8; ++b)
        for (int d = 0; d < 3; ++d) {
            w->Items().SetSlot(0, b, d, b < 4 ? input[b][d] : 254);
            w->Items().SetSlot(1, b, d, b < 2 ? output[b][d] : 254);
        }
    w->DeviceType_->setCurrentIndex(3);
    w->Extension_->setCurrentIndex(0);
    w->LayOut();
}
void ShowAnybusMonitor(TMain &main)
{
    if (auto *w = static_cast<TCAnybusMoni *>(OpenRegistered(main, 2120)))
        w->SpeedButton1Click(true);
}
void ShowAmpIo(TMain &main) { OpenRegistered(main, 2110); }
void ShowAmpTorque(TMain &main)
{
    if (auto *w = static_cast<TCM3jaT *>(OpenRegistered(main, 5080)))
        w->SpeedButton1Click(true);
}

// ---- stored waves into the viewer ----
// --data-select FILE: the viewer's "Data select" listing a day file, rows 3..8 selected.
void ShowDataSelect(TMain &main, const QString &file)
{
    TCWave *viewer = TCWave::CreateWithMode(&main, 1);
    main.ShowChild(viewer);
    static QString path;
    static int option = 0, recNo = 0;
    static STZONEPAIR zone {};
    static auto waves = std::make_unique<VMKWAVE[]>(30);
    path = file;
    TCWaveF *d = TCWaveF::CreateWithBuffers(path, viewer, option, recNo, zone, waves.get());
    QObject::connect(&d->Listing(), &TWaveListing::Finished, d, [d] { d->SelectRows({3, 4, 5, 6, 7, 8}); });
    d->exec();
}

// --skip FILE RECNO: the viewer on a stored row with its "Skip" window, stepped once.
void ShowSkip(TMain &main, const QString &file, int recNo)
{
    ViewWave(main, file, recNo);
    if (!CWave[1])
        return;
    CWave[1]->BitBtnClick(4);
    if (CWaveS)
        CWaveS->BitBtnClick(2);
}

// --picker FILE: the reference-wave picker listing a day file, three rows chosen.
void ShowWavePicker(TMain &main, const QString &file)
{
    static auto list = std::make_unique<STREFERENCEWAVELIST>();
    TCZoneF *d = TCZoneF::CreateWithList(&main, *list);
    QTimer::singleShot(0, d, [d, file] { d->ListFile(file); });
    QObject::connect(&d->Listing(), &TWaveListing::Finished, d, [d] {
        if (!d->Chosen().empty())
            return;
        for (int r : {0, 2, 5})
            d->SetFoundTicked(r, true);
        d->BitBtnClick(1);
    });
    d->exec();
}

// The multi-wave monitor's Setting dialog over the monitor; the work-position names.
void ShowMultiSetting(TMain &main)
{
    if (!main.ClickMenuItem(2090) || !CWaveO)
        return;
    CWaveOs = TCWaveOs::CreateWithSettings(CWaveO->Slots().Setting, CWaveO);
    CWaveOs->exec();
}

void ShowWorkPositionNames(TMain &main)
{
    TCWPSetting::Run(&main);
}

// --voltage-file FILE.dvd: "Voltage wave" (Debug menu) with the file handed to its Open.
void ShowVoltageFile(TMain &main, const QString &file)
{
    VoltageFileDialogSeam() = [file](QWidget *, bool, const QString &) { return file; };
    if (main.ClickMenuItem(8090) && CWaveV)
        CWaveV->BitBtnClick(CWAVEV_OPEN);
    else
        std::fprintf(stderr, "varomek-shot: the Voltage wave window did not open (Debug menu on?)\n");
}

// Service records: Maintenance information and Alarm history after a receive from the unit their
// SP box starts on, the File manager on the Program kind.
void ShowMaintenanceInfoReceived(TMain &main)
{
    if (main.ClickMenuItem(5010) && CMainI)
        CMainI->BitBtnClick(1);
}

void ShowAlarmsReceived(TMain &main)
{
    if (main.ClickMenuItem(5040) && CAlar)
        CAlar->BitBtnClick(1);
}

void ShowFileManagerPrograms(TMain &main)
{
    if (!main.ClickMenuItem(1010) || !CFMana)
        return;
    CFMana->Syu_->setCurrentIndex(FileManager::KindIndex(FILETYPE_PROGRAM));
    CFMana->ComboBoxChange();
}

// "Table setting" with the table received from the unit its SP box starts on (Forms.din).
void ShowTableReceived(TMain &main)
{
    if (main.ClickMenuItem(3030) && CTabl && CTabl->Sp_->currentIndex() > 0)
        CTabl->BitBtnClick(3);
}

// "Automatic generation" on page 7 (General - Load target) with the demo tool and an entry
// chosen in the position table box.
void ShowWizardPage7(TMain &main)
{
    if (!main.ClickMenuItem(3060) || !CAPrg)
        return;
    WizardSeams().selectTool = [](QString *name, STTOOLDATA *tool) {
        *name = QStringLiteral("TOOL-A");
        return LoadToolTable(*name, *tool) ? 0 : 2;
    };
    CAPrg->BitBtnClick(5);
    CAPrg->BitBtnClick(1);
    CAPrg->SpeedButton(QStringLiteral("Course_General"))->click();
    CAPrg->BitBtnClick(1);
    CAPrg->SpeedButton(QStringLiteral("GeneralMenu_Load"))->click();
    CAPrg->BitBtnClick(1);
    if (QComboBox *box = CAPrg->Combo(QStringLiteral("GeneralLoad_PositionTable1"))) {
        box->setCurrentIndex(3);
        CAPrg->ComboBoxChange(box);
    }
}

// The work monitor's Setting: its layout editor over the monitor, on the monitor's file.
void ShowWorkSetting(TMain &main)
{
    if (!main.ClickMenuItem(2100) || !CWork)
        return;
    CWork->BitBtnClick(2);
}

// The editor's transmit confirmation for unit 3, program 5, both boxes pre-ticked.
void ShowTransmit(TMain &main)
{
    TCTransmitDialog::CreateWithNumbers(QStringLiteral("03"), &main, true, QStringLiteral("05"))->exec();
}

struct TShowCase {
    const char *name;
    void (*show)(TMain &main);
};
const TShowCase kShows[] = {
    {"keypad", ShowKeypad},   {"keypad-hex", ShowKeypadHex}, {"picker", ShowPicker},
    {"picker-multi", ShowPickerMulti}, {"wait", ShowWait},  {"collation", ShowCollation},
    {"ip-address", ShowIpAddress}, {"port-setting", ShowPortSetting},
    {"join-files", ShowJoinFiles}, {"revival-check", ShowRevivalCheck},
    {"ngbit", ShowNgBit}, {"numepj", ShowNumePJ}, {"judge-received", ShowJudgeReceived},
    {"zone-operation", ShowZoneOperation},
    {"tool-received", ShowToolReceived}, {"tool-motor", ShowToolMotor},
    {"tool-mcu", ShowToolMcu}, {"tool-proof", ShowToolProof}, {"tool-current", ShowToolCurrent},
    {"amp-cal", ShowAmpCal}, {"quad", ShowQuad},
    {"wave-parametor", ShowWaveParametor}, {"wave-manual", ShowWaveManual}, {"wave-channels", ShowWaveChannels},
    {"wave-receive", ShowWaveReceive}, {"wave-comment", ShowWaveComment},
    {"anybus-items", ShowAnybusItems}, {"anybus-monitor", ShowAnybusMonitor}, {"amp-io", ShowAmpIo},
    {"amp-torque", ShowAmpTorque},
    // Program tables and the program wizard.
    {"table-received", ShowTableReceived}, {"wizard-page7", ShowWizardPage7},
    // The multi-wave monitor's dialogs.
    {"multi-setting", ShowMultiSetting}, {"wp-names", ShowWorkPositionNames},
    // The work monitor's layout editor.
    {"work-setting", ShowWorkSetting},
    // Backup.
    {"backup-received", [](TMain &m) { ShowBackup(m, -1); }},
    {"backup-others", [](TMain &m) { ShowBackup(m, 0); }},
    {"backup-others-anybus", [](TMain &m) { ShowBackup(m, 1); }},
    {"backup-others-options", [](TMain &m) { ShowBackup(m, 5); }},
    {"backup-others-static", [](TMain &m) { ShowBackup(m, 7); }},
    {"backup-list", [](TMain &m) { ShowBackup(m, -2); }},
    // Service records.
    {"maint-info-received", ShowMaintenanceInfoReceived}, {"alarms-received", ShowAlarmsReceived},
    {"file-manager-programs", ShowFileManagerPrograms},
    {"transmit", ShowTransmit},
};

// --trace FILE.dtc (after --editor): "Trace" down over that trace file, at its last entry.
void ShowTrace(const QString &file)
{
    if (!CProg)
        return;
    CProg->SpeedButton(1)->click();
    if (CProgT && CProgT->LoadTraceFile(file)) {
        CProgT->CheckBox_File_->setChecked(true);
        CProgT->CheckBoxClick();
        CProgT->ButtonClick(3);
    }
}

// --editor FILE: a new editor as Program > Editor > New makes it, holding that program file.
void ShowEditor(TMain &main, const QString &file)
{
    main.ClickMenuItem(MainMenuModel::TAG_EDITOR);
    const QList<QAction *> items = main.EditorPopup()->actions();
    if (items.isEmpty())
        return;
    items.first()->trigger();
    if (CProg && CProg->LoadProgramFile(file))
        CProg->setWindowTitle(QFileInfo(file).fileName());
}

int Usage()
{
    std::fprintf(stderr, "usage: varomek-shot --folder DIR --out FILE.png [--after MS] [--open TAG[,TAG...]]"
                         " [--show NAME | --view-wave FILE RECNO | --view-numerical FILE | --statistics FILE"
                         " | --data-select FILE | --skip FILE RECNO | --picker FILE | --editor FILE.dpg [--trace FILE.dtc]"
                         " | --voltage-file FILE.dvd] [--zone FILE.dzd]"
                         " [--choose FORM.OBJECT=TEXT | --click FORM.OBJECT]... [--step-ms MS]\n  NAME:");
    for (const TShowCase &c : kShows)
        std::fprintf(stderr, " %s", c.name);
    std::fprintf(stderr, "\n");
    return 2;
}

bool ParseShow(const char *text, std::function<void(TMain &)> *show)
{
    for (const TShowCase &c : kShows)
        if (!std::strcmp(text, c.name)) {
            *show = c.show;
            return true;
        }
    return false;
}

// --click/--choose: carried out in the given order after the windows have opened, each a step's
// time after the one before, so a Receive it starts has ended before the next click.
void RunSteps(QObject *context, std::shared_ptr<const QList<TShotStep>> steps, int index, int stepMs)
{
    if (index >= steps->size())
        return;
    QTimer::singleShot(stepMs, context, [context, steps, index, stepMs] {
        // The next step is timed first: a click may open a modal box that the next one answers.
        RunSteps(context, steps, index + 1, stepMs);
        const TShotStep step = steps->at(index);
        const QString failed = RunShotStep(step);
        if (!failed.isEmpty())
            std::fprintf(stderr, "varomek-shot: %s.%s: %s\n", qPrintable(step.form), qPrintable(step.object),
                         qPrintable(failed));
    });
}

bool ParseTags(const char *text, QList<int> *tags)
{
    for (const QString &part : QString::fromLocal8Bit(text).split(QLatin1Char(','))) {
        bool ok = false;
        const int tag = part.trimmed().toInt(&ok);
        if (!ok || tag <= 0)
            return false;
        tags->append(tag);
    }
    return true;
}
}

int main(int argc, char **argv)
{
    TRunOptions options;
    options.screenshotAfterMs = 6000;
    QList<TShotStep> steps;
    int stepMs = 1500;
    for (int i = 1; i < argc; i += 2) {
        if (i + 1 >= argc)
            return Usage();
        const char *flag = argv[i];
        const char *value = argv[i + 1];
        if (!std::strcmp(flag, "--folder"))
            options.folder = QString::fromLocal8Bit(value);
        else if (!std::strcmp(flag, "--out"))
            options.screenshot = QString::fromLocal8Bit(value);
        else if (!std::strcmp(flag, "--after"))
            options.screenshotAfterMs = std::atoi(value);
        else if (!std::strcmp(flag, "--open")) {
            if (!ParseTags(value, &options.openTags))
                return Usage();
        } else if (!std::strcmp(flag, "--show")) {
            if (!ParseShow(value, &options.show))
                return Usage();
        } else if (!std::strcmp(flag, "--click") || !std::strcmp(flag, "--choose")) {
            TShotStep step;
            const auto kind = !std::strcmp(flag, "--click") ? TShotStep::Click : TShotStep::Choose;
            if (!ParseShotStep(kind, QString::fromLocal8Bit(value), &step))
                return Usage();
            steps.append(step);
        } else if (!std::strcmp(flag, "--step-ms")) {
            stepMs = std::atoi(value);
            if (stepMs < 0)
                return Usage();
        } else if (!std::strcmp(flag, "--statistics")) {
            const QString file = QString::fromLocal8Bit(value);
            options.show = [file](TMain &main) { ShowStatistics(main, file); };
        } else if (!std::strcmp(flag, "--view-wave")) {
            if (i + 2 >= argc)
                return Usage();
            const QString file = QString::fromLocal8Bit(value);
            const int recNo = std::atoi(argv[i + 2]);
            if (recNo <= 0)
                return Usage();
            options.show = [file, recNo](TMain &main) { ViewWave(main, file, recNo); };
            ++i;
        } else if (!std::strcmp(flag, "--data-select")) {
            const QString file = QString::fromLocal8Bit(value);
            options.show = [file](TMain &main) { ShowDataSelect(main, file); };
        } else if (!std::strcmp(flag, "--picker")) {
            const QString file = QString::fromLocal8Bit(value);
            options.show = [file](TMain &main) { ShowWavePicker(main, file); };
        } else if (!std::strcmp(flag, "--skip")) {
            if (i + 2 >= argc)
                return Usage();
            const QString file = QString::fromLocal8Bit(value);
            const int recNo = std::atoi(argv[i + 2]);
            if (recNo <= 0)
                return Usage();
            options.show = [file, recNo](TMain &main) { ShowSkip(main, file, recNo); };
            ++i;
        } else if (!std::strcmp(flag, "--voltage-file")) {
            const QString file = QString::fromLocal8Bit(value);
            options.show = [file](TMain &main) { ShowVoltageFile(main, file); };
        } else if (!std::strcmp(flag, "--editor")) {
            const QString file = QString::fromLocal8Bit(value);
            options.show = [file](TMain &main) { ShowEditor(main, file); };
        } else if (!std::strcmp(flag, "--trace")) {
            const QString file = QString::fromLocal8Bit(value);
            std::function<void(TMain &)> before = options.show;
            options.show = [before, file](TMain &main) {
                if (before)
                    before(main);
                ShowTrace(file);
            };
        } else if (!std::strcmp(flag, "--zone")) {
            const QString file = QString::fromLocal8Bit(value);
            std::function<void(TMain &)> before = options.show;
            options.show = [before, file](TMain &main) {
                if (before)
                    before(main);
                ShowZoneFile(main, file);
            };
        } else if (!std::strcmp(flag, "--view-numerical")) {
            const QString file = QString::fromLocal8Bit(value);
            options.show = [file](TMain &main) { ViewNumerical(main, file); };
        } else
            return Usage();
    }
    if (options.folder.isEmpty() || options.screenshot.isEmpty() || options.screenshotAfterMs < 0)
        return Usage();
    if (!steps.isEmpty()) {
        auto shared = std::make_shared<const QList<TShotStep>>(steps);
        options.show = [show = options.show, shared, stepMs](TMain &main) {
            if (show)
                show(main);
            RunSteps(&main, shared, 0, stepMs);
        };
    }
    options.quitAfterMs = options.screenshotAfterMs + 500;
    options.settingsBaseName = QStringLiteral("varomek");
    int qtArgc = 1;
    return RunVaromek(qtArgc, argv, options);
}
