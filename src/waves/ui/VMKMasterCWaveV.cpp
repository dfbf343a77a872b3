/*
 * Shows one voltage recording, taken from a unit or a file, and saves, prints or clears it. wave_
 * is the record that the buttons share; Redraw turns it, together with setting_ and the chosen
 * scale, into the image, the axis labels and discharge_, and enables Capacity when a discharge was
 * found. Recording and receiving run as transfer jobs whose outcome arrives in Finished handlers.
 * Drawing goes through one canvas class for both the window's image and the printed page.
 */
#include "VMKMasterCWaveV.h"

#include "FormsIni.h"
#include "IniFile.h"
#include "Msge.h"
#include "OperationAuthorityUi.h"
#include "Print.h"
#include "ProgramFolder.h"
#include "SystemData.h"
#include "TransferJobWatch.h"
#include "VMKMasterAWait.h"
#include "VMKMasterCWaveVc.h"
#include "VMKMasterCWaveVs.h"
#include "WinComms.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>
#include <cstring>

QPointer<TCWaveV> CWaveV;

// Returns a reference to one static function object, so a caller can install its own answer. While
// it is empty, Open and Save use the real file dialog.
TVoltageFileDialog &VoltageFileDialogSeam()
{
    static TVoltageFileDialog seam;
    return seam;
}

namespace {
const QString kSection = QStringLiteral("CWaveV");
// Room left of the image for a voltage label such as "-300.00", right of it for "ms".
constexpr int kImageLeft = 50, kImageTop = 14;
// The panel is one pixel wider than the client area, so whatever must stay visible at the right is
// reckoned from kClientWidth.
constexpr int kPanelWidth = 673, kClientWidth = 672;
constexpr int kTimeLabelWidth = 52;

// Red sits in the lowest byte and blue in the third: 0x0000FFFF gives red 255, green 255, blue 0,
// which is yellow.
QColor ColourOf(uint32_t vcl)
{
    return QColor(int(vcl & 0xFF), int((vcl >> 8) & 0xFF), int((vcl >> 16) & 0xFF));
}

// The plot on a painter: the window's image or the printer page.
class TPainterCanvas : public IVoltagePrintPage {
public:
    TPainterCanvas(QPainter &painter, int pageWidth) : p_(painter), pageWidth_(pageWidth) {}
    void Line(uint32_t colour, bool dotted, int x1, int y1, int x2, int y2) override
    {
        p_.setPen(QPen(ColourOf(colour), 1, dotted ? Qt::DotLine : Qt::SolidLine));
        p_.drawLine(x1, y1, x2, y2);
    }
    void Polyline(uint32_t colour, const std::vector<TPlotPoint> &points) override
    {
        QPolygon polygon(int(points.size()));
        for (size_t i = 0; i < points.size(); ++i)
            polygon.setPoint(int(i), points[i].X, points[i].Y);
        p_.setPen(QPen(ColourOf(colour), 1, Qt::SolidLine));
        p_.drawPolyline(polygon);
    }
    int PageWidth() override { return pageWidth_; }
    int Dpi() override { return p_.device() ? p_.device()->logicalDpiY() : 0; }
    int TextWidth(const QString &text) override { return p_.fontMetrics().horizontalAdvance(text); }
    int TextHeight() override { return p_.fontMetrics().height(); }
    void Text(int x, int y, const QString &text) override
    {
        p_.setPen(Qt::black);
        // Callers pass the top of the text while drawText expects the baseline, hence the ascent:
        // with an ascent of 11, y = 100 draws on baseline 111.
        p_.drawText(x, y + p_.fontMetrics().ascent(), text);
    }

private:
    QPainter &p_;
    int pageWidth_;
};

QLabel *AxisLabel(QWidget *parent, const char *name, const QColor &colour, Qt::Alignment align)
{
    auto *l = MakeControl<QLabel>(parent, name, "TLabel");
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, colour);
    l->setPalette(pal);
    l->setAlignment(align);
    return l;
}
}

TCWaveV::TCWaveV(QWidget *owner)
    : TVmkForm(owner, QStringLiteral("CWaveV")), wave_(std::make_unique<STVOLTAGEWAVE>()),
      setting_(VoltageWaveTool::DefaultSetting()),
      image_(VoltageWaveTool::kImageWidth, VoltageWaveTool::kImageHeight, QImage::Format_RGB32)
{
    CWaveV = this;
    // An all-zero record stands for "no wave"; Clear goes back to the same state.
    std::memset(wave_.get(), 0, sizeof *wave_);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Voltage wave"));
    // With CustomizeWindowHint the title bar has just the listed buttons. Maximize is left out, in
    // keeping with the fixed size set below.
    setWindowFlags((windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    setFont(f);

    // Top row.
    MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("SP No.:"))->setGeometry(8, 10, 44, 16);
    SNo_ = MakeControl<QComboBox>(this, "SNo", "TComboBox");
    for (int u = 1; u <= 32; ++u)
        SNo_->addItem(QString::asprintf("%2.2d", u), u);
    SNo_->setGeometry(54, 6, 56, 22);
    MakeControl<QLabel>(this, "Label2", "TLabel", QStringLiteral("Scale:"))->setGeometry(126, 10, 40, 16);
    Sca_ = MakeControl<QComboBox>(this, "Sca", "TComboBox");
    Sca_->setProperty("Tag", 1);
    Sca_->addItems({QStringLiteral("Auto"), QStringLiteral("Data"), QStringLiteral("Manual")});
    Sca_->setGeometry(168, 6, 80, 22);
    // activated reports the user's choice and not a setCurrentIndex from code, so restoring the
    // saved scale in ReadWriteSettings does not trigger a redraw.
    connect(Sca_, qOverload<int>(&QComboBox::activated), this, [this] { ComboBoxChange(); });
    MakeControl<QLabel>(this, "Label3", "TLabel", QStringLiteral("Data creation date:"))->setGeometry(266, 10, 124, 16);
    Dt_ = MakeControl<QLabel>(this, "Dt", "TPanel");
    Dt_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Dt_->setAlignment(Qt::AlignCenter);
    Dt_->setGeometry(392, 6, 150, 22);

    // The plot: black panel, white axes, yellow labels, the image drawn by the window.
    CH1_Panel_ = MakeControl<QWidget>(this, "CH1_Panel", "TPanel");
    CH1_Panel_->setGeometry(0, 34, kPanelWidth, 366);
    CH1_Panel_->setAutoFillBackground(true);
    QPalette black = CH1_Panel_->palette();
    black.setColor(QPalette::Window, Qt::black);
    CH1_Panel_->setPalette(black);
    auto *vAxis = MakeControl<QFrame>(CH1_Panel_, "Shape1", "TShape");
    vAxis->setGeometry(kImageLeft - 1, kImageTop, 1, VoltageWaveTool::kImageHeight + 1);
    auto *hAxis = MakeControl<QFrame>(CH1_Panel_, "Shape2", "TShape");
    hAxis->setGeometry(kImageLeft - 1, kImageTop + VoltageWaveTool::kImageHeight, VoltageWaveTool::kImageWidth + 1, 1);
    for (QFrame *axis : {vAxis, hAxis}) {
        axis->setAutoFillBackground(true);
        QPalette white = axis->palette();
        white.setColor(QPalette::Window, Qt::white);
        axis->setPalette(white);
    }
    for (int i = 0; i < 5; ++i) {
        const QByteArray ys = "CH1_Ys" + QByteArray::number(i + 1);
        CH1_Ys_[i] = AxisLabel(CH1_Panel_, ys.constData(), Qt::yellow, Qt::AlignRight | Qt::AlignVCenter);
        // Label 0 belongs to the lowest grid line and label 4 to the highest, 80 pixels apart.
        // Taking off 8, half the label's height, centres it on its line: label 4 starts at 14 - 8
        // = 6 and label 0 at 14 + 320 - 8 = 326.
        CH1_Ys_[i]->setGeometry(0, kImageTop + (4 - i) * 80 - 8, kImageLeft - 3, 16);
        const QByteArray xs = "CH1_Xs" + QByteArray::number(i + 1);
        CH1_Xs_[i] = AxisLabel(CH1_Panel_, xs.constData(), Qt::yellow, Qt::AlignHCenter | Qt::AlignTop);
        // The spacing is 150.5 pixels, cut to a whole number after multiplying so the half pixels
        // do not add up to an error: the centres lie at 50, 200, 351, 501 and 652. PlaceTimeLabel
        // repeats this sum and must be changed along with it.
        CH1_Xs_[i]->setGeometry(kImageLeft + int(i * 150.5) - kTimeLabelWidth / 2,
                                kImageTop + VoltageWaveTool::kImageHeight + 4, kTimeLabelWidth, 16);
    }
    AxisLabel(CH1_Panel_, "Label4", Qt::white, Qt::AlignLeft)->setText(QStringLiteral("V"));
    CH1_Panel_->findChild<QLabel *>(QStringLiteral("Label4"))->setGeometry(kImageLeft + 4, 0, 20, 14);
    auto *ms = AxisLabel(CH1_Panel_, "Label5", Qt::white, Qt::AlignLeft);
    ms->setText(QStringLiteral("ms"));
    ms->setGeometry(kImageLeft + VoltageWaveTool::kImageWidth + 1, kImageTop + VoltageWaveTool::kImageHeight - 7,
                    kClientWidth - (kImageLeft + VoltageWaveTool::kImageWidth + 1), 14);
    auto *image = MakeControl<QLabel>(CH1_Panel_, "CH1_Image", "TImage");
    image->setGeometry(kImageLeft, kImageTop, VoltageWaveTool::kImageWidth, VoltageWaveTool::kImageHeight);
    CH1_Image_ = image;

    // Buttons by tag, in the row the window has always had.
    const int order[CWAVEV_BUTTONS] = {CWAVEV_CAPACITY, CWAVEV_OPEN,  CWAVEV_SAVE,  CWAVEV_START, CWAVEV_RECEIVE,
                                       CWAVEV_SETTING,  CWAVEV_PRINT, CWAVEV_CLEAR, CWAVEV_CLOSE};
    // Indexed by tag and not by place in the row, so the texts must stay in the order of the
    // CWAVEV_ values.
    const char *captions[CWAVEV_BUTTONS] = {"Open", "Save", "Start", "Receive", "Setting", "Print", "Clear", "Close", "Capacity"};
    for (int k = 0; k < CWAVEV_BUTTONS; ++k) {
        // k gives the place and tag gives the identity: the button at k = 1 stands at x = 80 but
        // takes its name, caption and action from CWAVEV_OPEN. Rearranging the row means changing
        // order alone.
        const int tag = order[k];
        const QByteArray name = "BitBtn" + QByteArray::number(tag + 1);
        auto *b = MakeControl<QPushButton>(this, name.constData(), "TBitBtn", QLatin1String(captions[tag]));
        b->setProperty("Tag", tag);
        b->setGeometry(6 + k * 74, 406, 70, 24);
        connect(b, &QPushButton::clicked, this, [this, tag] { BitBtnClick(tag); });
        buttons_[tag] = b;
    }
    // There is nothing to work on until Redraw has found a discharge in a wave.
    buttons_[CWAVEV_CAPACITY]->setEnabled(false);
    // Start makes the unit record: hidden below "All operations" (and without Debug).
    MarkUnitChanging(buttons_[CWAVEV_START]);
    // Not wanted until ReadWriteSettings(0) has read the Debug entry, which decides it.
    SetUnitChangingWanted(buttons_[CWAVEV_START], false);

    setFixedSize(kClientWidth, 433);
    // Made in advance so that the Open and Save dialogs have a folder to start in; mkpath also
    // succeeds when it already exists.
    QDir().mkpath(WaveFolder());
    FormCreated();
}

TCWaveV::~TCWaveV()
{
    // Mode 1 writes. The voltage settings are stored here, whereas the combo box choices are
    // stored earlier, in FormCloseQuery.
    LoadSaveVoltageSettings(setting_, 1);
    if (CWaveV == this)
        CWaveV = nullptr;
}

QString TCWaveV::WaveFolder()
{
    return ProgramFolder::File(QStringLiteral("VoltageWave"));
}

int TCWaveV::SelectedUnit() const
{
    bool ok = false;
    // The number comes from the shown text, so "05" gives 5. With nothing selected the text is
    // empty, the conversion fails and the result is 0.
    const int unit = SNo_->currentText().toInt(&ok);
    return ok ? unit : 0;
}

void TCWaveV::FormShow()
{
    ReadWriteSettings(0);
    LoadSaveVoltageSettings(setting_, 0);
    Dt_->clear();
    ClearDisplay();
}

bool TCWaveV::FormCloseQuery()
{
    // Closing is never refused; the query just serves as the moment to store the choices while the
    // controls still exist.
    ReadWriteSettings(1);
    return true;
}

// Mode 0 reads the ini file into the controls, any other mode writes them back. The index bounds
// passed for reading come from the lists themselves, 0 to 31 for the units, so they follow when a
// list changes.
void TCWaveV::ReadWriteSettings(int mode)
{
    if (mode == 0) {
        const TIniFile ini(FormsIni::Path());
        SNo_->setCurrentIndex(ini.ReadIntegerIn(kSection, QStringLiteral("SpindleIndex"), 0, 0, SNo_->count() - 1));
        Sca_->setCurrentIndex(ini.ReadIntegerIn(kSection, QStringLiteral("ScaleIndex"), 0, 0, Sca_->count() - 1));
        debug_ = ini.ReadBool(kSection, QStringLiteral("Debug"), false);
        SetUnitChangingWanted(buttons_[CWAVEV_START], debug_);
        return;
    }
    TIniFile ini(FormsIni::Path());
    ini.WriteInteger(kSection, QStringLiteral("SpindleIndex"), SNo_->currentIndex());
    ini.WriteInteger(kSection, QStringLiteral("ScaleIndex"), Sca_->currentIndex());
    // What Debug asked for, whatever the operation level hides now.
    ini.WriteBool(kSection, QStringLiteral("Debug"), debug_);
}

void TCWaveV::LoadSaveVoltageSettings(FVWAVESETTING &setting, int mode)
{
    if (mode == 0)
        VoltageWaveTool::LoadSetting(VoltageWaveTool::SettingPath(), setting);
    else
        VoltageWaveTool::SaveSetting(VoltageWaveTool::SettingPath(), setting);   // a failure changes nothing
}

void TCWaveV::ClearDisplay()
{
    image_.fill(Qt::black);
    {
        // The inner block ends the painter before the image is turned into a pixmap.
        QPainter p(&image_);
        TPainterCanvas canvas(p, image_.width());
        VoltageWaveTool::DrawGrid(canvas, VoltageWaveTool::kGridColour,
                                  TPlotRect {0, 0, image_.width(), image_.height()});
    }
    for (int i = 0; i < 5; ++i) {
        CH1_Ys_[i]->clear();
        CH1_Xs_[i]->clear();
    }
    // The label holds a copy of the image, so drawing into image_ shows nothing until a new pixmap
    // is set. Redraw therefore sets it a second time after the wave is drawn.
    static_cast<QLabel *>(CH1_Image_)->setPixmap(QPixmap::fromImage(image_));
}

void TCWaveV::ComboBoxChange()
{
    Redraw();
}

// A time label as wide as its text ("400000.00" of a long recording), centred on its grid line
// and kept inside the panel.
void TCWaveV::PlaceTimeLabel(int i)
{
    QLabel *l = CH1_Xs_[i];
    const int width = std::max(kTimeLabelWidth, l->fontMetrics().horizontalAdvance(l->text()) + 4);
    const int centre = kImageLeft + int(i * 150.5);
    // The last label at its usual width of 52 has its centre at 652 and would run from 626 to 678,
    // past the edge at 672; the clamp moves it to 620. The upper bound must not fall below 0, so a
    // label may not be wider than the client area.
    const int x = std::clamp(centre - width / 2, 0, kClientWidth - width);
    l->setGeometry(x, l->y(), width, l->height());
}

void TCWaveV::Redraw()
{
    ++draws_;
    // The old picture and labels go first, so a wave for which ComputeScale gives no scale leaves
    // a bare grid.
    ClearDisplay();
    TVoltageScale scale;
    if (!VoltageWaveTool::ComputeScale(*wave_, Sca_->currentIndex(), setting_, scale))
        return;
    Dt_->setText(VoltageWaveTool::DateText(*wave_, SystemData ? SystemData->DateFormats() : DateTextFormat()));
    for (int i = 0; i < 5; ++i) {
        CH1_Ys_[i]->setText(VoltageWaveTool::LabelText(scale.VoltLabel[i]));
        CH1_Xs_[i]->setText(VoltageWaveTool::LabelText(scale.TimeLabel[i]));
        // Placed after its text is set, because the width is measured from that text.
        PlaceTimeLabel(i);
    }
    bool found = false;
    {
        QPainter p(&image_);
        TPainterCanvas canvas(p, image_.width());
        // One call draws the curve and also fills discharge_; its result tells whether there is a
        // discharge that Capacity can use.
        found = VoltageWaveTool::DrawWave(canvas, *wave_, scale, TPlotRect {0, 0, image_.width(), image_.height()},
                                          uint32_t(setting_.LineColour), VoltageWaveTool::kCrossColour, discharge_);
    }
    buttons_[CWAVEV_CAPACITY]->setEnabled(found);
    static_cast<QLabel *>(CH1_Image_)->setPixmap(QPixmap::fromImage(image_));
}

TTransferJob *TCWaveV::StartRecording()
{
    const int unit = SelectedUnit();
    // The first panel only, with Cancel: Cancel ends the PC's wait, the unit records on.
    auto *wait = new TAWait(WaitMask::Message | WaitMask::Cancel, this);
    AWait = wait;
    // The unit is captured by value, so a different choice in the combo box during the wait does
    // not affect the running job.
    TTransferJob *job = StartTransferJob(this, wait, [unit](TTransferContext &cx) {
        return cx.Comms().RequestVoltageWave(cx, unit);
    });
    if (!job) {
        // No job exists that could end the panel, so it has to be closed here before the message
        // appears.
        wait->CloseWait();
        if (Msge)
            Msge->Warning(6);
        return nullptr;
    }
    wait->SetMessage(QStringLiteral("Recording"));
    connect(job, &TWorkerJob::Finished, this, [job](int code) {
        // A Cancel and the time-out both end with 2: the job tells them apart.
        if (job->CancelRequested() || code == TWorkerJob::CancelledCode)
            return;
        // Code 0 reports the end of the recording, 1 gives message 6, and any other code is shown
        // as a time-out.
        if (code == 0)
            MessageBoxSeam::Current().Show(QStringLiteral("Debug"), QStringLiteral("終了しました。"),
                                           MessageBoxFlags::IconInformation);
        else if (code == 1) {
            if (Msge)
                Msge->Warning(6);
        } else
            MessageBoxSeam::Current().Show(QStringLiteral("Debug"), QStringLiteral("タイムアウトエラー"),
                                           MessageBoxFlags::IconExclamation);
    });
    return job;
}

TTransferJob *TCWaveV::ReceiveWave()
{
    const int unit = SelectedUnit();
    // The read clears what it reads into: a scratch record, taken only when the read succeeded,
    // so a failed read leaves the shown wave (and what Save, Print and Capacity use) as it was.
    auto scratch = std::make_shared<STVOLTAGEWAVE>();
    // The scratch record is owned jointly by the job body and the handler, so it outlives the
    // window if that closes during the read.
    TTransferJob *job = StartTransferJob(this, nullptr, [unit, scratch](TTransferContext &cx) {
        return cx.Comms().ReadVoltageWave(unit, *scratch);
    });
    if (!job) {
        if (Msge)
            Msge->Warning(6);
        return nullptr;
    }
    QPointer<TCWaveV> self(this);
    connect(job, &TWorkerJob::Finished, this, [self, job, scratch](int code) {
        if (!self || job->CancelRequested() || code == TWorkerJob::CancelledCode)
            return;
        if (code == 0) {
            // The copy is made in the handler, after the job has finished writing, and before
            // Redraw, which draws from wave_.
            std::memcpy(self->wave_.get(), scratch.get(), sizeof(STVOLTAGEWAVE));
            self->Redraw();
        } else if (Msge) {
            // Code 1 gives message 6, any other failure message 7.
            Msge->Warning(code == 1 ? 6 : 7);
        }
    });
    return job;
}

void TCWaveV::PrintWave()
{
    // The axis texts, unit and date are taken from the controls, so the paper carries the same
    // labels as the window.
    TVoltagePrintTexts texts;
    for (int i = 0; i < 5; ++i) {
        texts.Ys[i] = CH1_Ys_[i]->text();
        texts.Xs[i] = CH1_Xs_[i]->text();
    }
    texts.Unit = SNo_->currentText();
    texts.Date = Dt_->text();
    // This is a copy: the lower case and the "/" set below apply to this print-out and leave the
    // program's date formats alone.
    DateTextFormat format = SystemData ? SystemData->DateFormats() : DateTextFormat();
    // The print-outs show the short date in lower case with "/" between its parts.
    format.ShortDateFormat = format.ShortDateFormat.toLower();
    format.DateSeparator = QLatin1Char('/');
    // "ddddd" stands for the short date, which is why only ShortDateFormat and the separator are
    // adjusted.
    texts.PrintDate = DateText::Format(QStringLiteral("ddddd"), QDateTime::currentDateTime(), format);

    TPrint print(this);
    // The page is asked for only once the document is open.
    struct TPrintPage : IVoltagePrintPage {
        TPrint &print;
        explicit TPrintPage(TPrint &p) : print(p) {}
        // Built anew for each call, because the page object exists before the document is open; a
        // canvas kept as a member would need the painter too early.
        TPainterCanvas Canvas() { return TPainterCanvas(*print.Painter(), print.PageRect().width()); }
        void Line(uint32_t c, bool d, int x1, int y1, int x2, int y2) override { Canvas().Line(c, d, x1, y1, x2, y2); }
        void Polyline(uint32_t c, const std::vector<TPlotPoint> &p) override { Canvas().Polyline(c, p); }
        int PageWidth() override { return print.PageRect().width(); }
        // Asked of the printer itself and not of the canvas, so the resolution can be had without
        // a painter.
        int Dpi() override { return print.Printer().logicalDpiY(); }
        int TextWidth(const QString &t) override { return Canvas().TextWidth(t); }
        int TextHeight() override { return Canvas().TextHeight(); }
        void Text(int x, int y, const QString &t) override { Canvas().Text(x, y, t); }
    } page(print);
    VoltageWaveTool::PrintWave(print, page, *wave_, Sca_->currentIndex(), setting_, texts);
}

// Returns the job started by Start or Receive, or null if it could not start; the other buttons
// finish their work here and return null.
TTransferJob *TCWaveV::BitBtnClick(int tag)
{
    switch (tag) {
    case CWAVEV_OPEN: {
        // The second argument is false for opening and true for saving. An empty answer from an
        // installed function counts as a cancel and does not bring up the real dialog.
        const QString file = VoltageFileDialogSeam() ? VoltageFileDialogSeam()(this, false, WaveFolder())
                                                     : QString();
        QString chosen = file;
        if (!VoltageFileDialogSeam()) {
            QFileDialog dialog(this, QString(), WaveFolder(), QStringLiteral("Voltage wave file (*.dvd)"));
            dialog.setDefaultSuffix(QStringLiteral("dvd"));
            dialog.setFileMode(QFileDialog::ExistingFile);
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
                chosen = dialog.selectedFiles().first();
        }
        // A file that cannot be read in full is refused silently; the window keeps its wave.
        if (!chosen.isEmpty() && VoltageWaveTool::ReadWaveFile(chosen, *wave_))
            Redraw();
        return nullptr;
    }
    case CWAVEV_SAVE: {
        QString chosen;
        if (VoltageFileDialogSeam()) {
            chosen = VoltageFileDialogSeam()(this, true, WaveFolder());
        } else {
            QFileDialog dialog(this, QString(), WaveFolder(), QStringLiteral("Voltage wave file (*.dvd)"));
            // A name typed without a suffix gets "dvd", which keeps the file visible under the
            // dialog's filter.
            dialog.setDefaultSuffix(QStringLiteral("dvd"));
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
                chosen = dialog.selectedFiles().first();
        }
        if (!chosen.isEmpty() && !VoltageWaveTool::WriteWaveFile(chosen, *wave_) && Msge)
            Msge->Warning(9);
        return nullptr;
    }
    case CWAVEV_START:
        return StartRecording();
    case CWAVEV_RECEIVE:
        return ReceiveWave();
    case CWAVEV_SETTING: {
        // exec runs its own event loop, in which this window can be closed and deleted. self then
        // turns null and Redraw is skipped.
        QPointer<TCWaveV> self(this);
        TCWaveVs *d = TCWaveVs::CreateForUnit(SelectedUnit(), this, &setting_);
        const int result = d->exec();
        // Result 1 means the settings were accepted; the held wave is drawn again with them.
        if (self && result == 1)
            Redraw();
        return nullptr;
    }
    case CWAVEV_PRINT:
        PrintWave();
        return nullptr;
    case CWAVEV_CLEAR:
        std::memset(wave_.get(), 0, sizeof *wave_);
        // The discharge went with the wave: Capacity would work on a wave no longer held.
        discharge_ = STDISCHARGE {};
        buttons_[CWAVEV_CAPACITY]->setEnabled(false);
        ClearDisplay();
        return nullptr;
    case CWAVEV_CLOSE:
        close();
        return nullptr;
    case CWAVEV_CAPACITY:
        // Works on the discharge that the last DrawWave found, which is why the button is enabled
        // from that call's result.
        TCWaveVc::CreateWithDischarge(discharge_, this)->exec();
        return nullptr;
    default:
        return nullptr;
    }
}
