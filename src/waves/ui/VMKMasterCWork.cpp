/*
 * Shows a work layout as a background picture with markers on it, and recolours the markers as
 * results arrive. A layout loaded by FormShow or the Open button goes through ApplyWorkSetting to
 * board_, which holds the keys and states, and from there to the marker widgets. UpdateMarkers
 * passes a result to board_ and repaints only the markers it reports as changed. The same index
 * stands for one marker in board_, markers_ and the layout's Entry array. A marker's context menu
 * opens the numbers or the wave of its last result.
 */
#include "VMKMasterCWork.h"

#include "AtomicFile.h"
#include "DBModule.h"
#include "FormsIni.h"
#include "IniFile.h"
#include "VMKMasterCWaveOn.h"
#include "VMKMasterCWorkS.h"
#include "WaveViewerService.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <cstring>
#include <memory>

QPointer<TCWork> CWork;

namespace {
const QString kSection = QStringLiteral("CWork");
const QColor kInk(1, 1, 1);     // not black, so outline and text stay visible on black parts

// WorkStateFill packs the colour with red in the highest of three bytes: 0x102030 gives red 16,
// green 32, blue 48.
QColor FillOf(int state)
{
    const uint32_t rgb = WorkStateFill(state);
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

QFont MarkerFont(int points)
{
    QFont f(QStringLiteral("Arial"));
    f.setBold(true);
    f.setPointSize(points);
    f.setStyleStrategy(QFont::NoAntialias);     // crisp, as the markers have always been drawn
    return f;
}
}

// ---- TSpdl -------------------------------------------------------------------------------------

TSpdl::TSpdl(QWidget *parent, bool movable) : QWidget(parent)
{
    setObjectName(QStringLiteral("Spdl"));
    setProperty("vclClass", QStringLiteral("TSpdl"));
    setCursor(movable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    resize(WorkMarkerSize(0));
    hide();
}

// Takes the marker off the board before a new layout is applied. Key() then reports it as not
// shown; the name, the style and the last result stay until they are overwritten.
void TSpdl::Clear()
{
    hide();
    move(0, 0);
    SNo = 0;
    PrgNo = 0;
}

void TSpdl::SetKey(int sno, int prgNo, const QString &name)
{
    TWorkMarkerKey k;
    SetMarkerKey(k, sno, prgNo, name);
    SNo = k.SNo;
    PrgNo = k.PrgNo;
    std::memcpy(PosName, k.PosName, sizeof PosName);
    // The cached pictures contain the unit, program or position text, so a new key makes all of
    // them stale.
    for (QImage &look : looks_)
        look = QImage();
}

void TSpdl::MoveTo(int x, int y)
{
    move(x, y);
}

void TSpdl::SetDisplayType(int style)
{
    // A cached picture holds one style's shape; the same style again may keep its pictures.
    if (Style != style)
        for (QImage &look : looks_)
            look = QImage();
    Style = style;
    // Style must be set by now, since SetState picks the marker's size from it.
    SetState(WORK_STATE_NONE);
    show();
    raise();
}

void TSpdl::SetState(int state)
{
    state_ = state;
    resize(WorkMarkerSize(Style == 0 ? 0 : 1));
    update();     // painted with the next paint pass: many state changes in one tick paint once
}

TWorkMarkerKey TSpdl::Key() const
{
    TWorkMarkerKey k;
    k.SNo = SNo;
    k.PrgNo = PrgNo;
    std::memcpy(k.PosName, PosName, sizeof k.PosName);
    k.Style = Style;
    // isHidden() tells whether this marker itself was hidden. isVisible() would also be false
    // while the window around it is not yet on screen.
    k.Shown = !isHidden();
    return k;
}

// Draws the marker from a picture kept per state, so a return to an earlier state needs no new
// drawing.
void TSpdl::paintEvent(QPaintEvent *)
{
    const int s = state_ >= 0 && state_ < 4 ? state_ : 0;
    QImage &look = looks_[s];
    // A dropped picture is a null image of size 0 x 0, so it fails this test just as one of an
    // outdated size does, and is drawn anew.
    if (look.size() != size()) {
        look = QImage(size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, and the corners outside the marker's outline must
        // let the background through.
        look.fill(Qt::transparent);
        // This painter has to finish before the picture is used below; the end of the block sees
        // to that.
        QPainter draw(&look);
        if (Style == 0)
            DrawSpindleStyle(draw);
        else
            DrawWorkPositionStyle(draw);
    }
    QPainter p(this);
    p.drawImage(0, 0, look);
}

void TSpdl::DrawSpindleStyle(QPainter &p)
{
    const int w = width(), h = height();
    p.setPen(kInk);
    p.setBrush(FillOf(state_));
    // The one-pixel outline reaches one pixel beyond the given size, so width and height are cut
    // by one to keep it inside the marker.
    p.drawEllipse(0, 0, w - 1, h - 1);
    p.setBrush(Qt::NoBrush);
    // Centres a line of text sideways at a fixed top: in a marker 50 wide, a text of 20 starts at
    // (50 - 20) / 2 = 15. The rectangle is one pixel wider than the text.
    const auto centred = [&](const QString &text, int points, int top) {
        p.setFont(MarkerFont(points));
        const int tw = p.fontMetrics().horizontalAdvance(text);
        p.drawText(QRect((w - tw) / 2, top, tw + 1, p.fontMetrics().height()), Qt::AlignLeft | Qt::AlignTop, text);
    };
    centred(WorkMarkerUnitText(SNo), 16, 4);
    centred(WorkMarkerProgramText(PrgNo), 9, 23);
}

void TSpdl::DrawWorkPositionStyle(QPainter &p)
{
    const int w = width(), h = height();
    p.setPen(kInk);
    p.setBrush(FillOf(state_));
    p.drawRoundedRect(QRectF(0, 0, w - 1, h - 1), 5.5, 5.5);
    p.setBrush(Qt::NoBrush);
    p.setFont(MarkerFont(10));
    // The label is built by MarkerName from the marker's own key, the same function that supplies
    // the name in ApplyWorkSetting.
    const QString text = MarkerName(Key());
    const QFontMetrics fm = p.fontMetrics();
    const int tw = fm.horizontalAdvance(text), th = fm.height();
    p.drawText(QRect((w - tw) / 2, (h - th) / 2, tw + 1, th), Qt::AlignLeft | Qt::AlignTop, text);
}

void TSpdl::mousePressEvent(QMouseEvent *e)
{
    // The marker does not move itself; it passes the mouse events on, and whoever connects to
    // these signals decides what a drag does.
    emit MouseDown(this, e);
}

void TSpdl::mouseMoveEvent(QMouseEvent *e)
{
    emit MouseMove(this, e);
}

void TSpdl::mouseReleaseEvent(QMouseEvent *e)
{
    emit MouseUp(this, e);
}

// ---- dialogs and pictures ----------------------------------------------------------------------

TWorkFileDialog &WorkFileDialogSeam()
{
    static TWorkFileDialog seam;
    return seam;
}

// Returns the chosen file, or an empty string when the dialog is cancelled. The kind selects the
// filter and the default suffix; the preset name is used only by the save dialog, while the other
// kinds accept just existing files.
QString RunWorkFileDialog(QWidget *owner, int kind, const QString &folder, const QString &preset)
{
    if (WorkFileDialogSeam())
        return WorkFileDialogSeam()(owner, kind, folder, preset);
    const bool bitmap = kind == WORK_DIALOG_BITMAP;
    const QString filter = bitmap ? QStringLiteral("Bitmap (*.bmp)")
                           : kind == WORK_DIALOG_OPEN ? QStringLiteral("Work position name file (*.dws)")
                                                      : QStringLiteral("Work setting (*.dws)");
    QFileDialog dialog(owner, QString(), folder, filter);
    dialog.setDefaultSuffix(bitmap ? QStringLiteral("bmp") : QStringLiteral("dws"));
    if (kind == WORK_DIALOG_SAVE) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.selectFile(preset);
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

// Loads a picture into the label and returns whether that worked. An empty path, a failed read or
// data that is no picture leaves the label empty with zero size, so no old picture stays behind.
bool ShowWorkPicture(QLabel *image, QWidget *panel, const QString &path, bool stretch)
{
    image->clear();
    QPixmap pixmap;
    QByteArray bytes;
    // The checks run in this order because each needs the one before it. Decoding from the bytes
    // lets Qt recognise the format by content, not by the file's suffix.
    if (path.isEmpty() || !ReadFileBytes(path, &bytes, kPictureFileLimit) || !pixmap.loadFromData(bytes)) {
        image->setGeometry(0, 0, 0, 0);
        return false;
    }
    image->setPixmap(pixmap);
    image->setScaledContents(stretch);
    // Stretched, the picture fills the panel's inner area whatever its proportions; otherwise it
    // keeps its own size and is centred.
    if (stretch)
        image->setGeometry(panel->contentsRect());
    else
        image->setGeometry(QRect(CentredOffset(panel->size(), pixmap.size()), pixmap.size()));
    // Picture and markers share one parent, so the picture has to go to the bottom or it could
    // cover them.
    image->lower();
    return true;
}

// ---- TCWork ------------------------------------------------------------------------------------

TCWork::TCWork(QWidget *owner) : TVmkForm(owner, QStringLiteral("CWork"))
{
    // Only one work monitor exists at a time: the earlier one is deleted while CWork still points
    // at it, then this one takes its place.
    delete CWork.data();
    CWork = this;
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Work monitor"));
    // CustomizeWindowHint drops the default title bar buttons, so only those named here appear;
    // there is no maximise button, in keeping with the fixed size.
    setWindowFlags((windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    setFont(f);
    setFixedSize(681, 398);

    Panel_Back_ = MakeControl<QFrame>(this, "Panel_Back", "TPanel");
    Panel_Back_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel_Back_->setGeometry(4, 4, 673, 361);
    Panel_Back_->setAutoFillBackground(true);
    QPalette pal = Panel_Back_->palette();
    pal.setColor(QPalette::Window, Qt::black);
    Panel_Back_->setPalette(pal);
    Image_Back_ = MakeControl<QLabel>(Panel_Back_, "Image_Back", "TImage");
    Image_Back_->setGeometry(0, 0, 0, 0);

    Panel_FileName_ = MakeControl<QLabel>(this, "Panel_FileName", "TPanel");
    Panel_FileName_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel_FileName_->setGeometry(4, 369, 200, 25);
    CheckBox_Refreshing_ = MakeControl<QCheckBox>(this, "CheckBox_Refreshing", "TCheckBox", QStringLiteral("DisplayRefreshing"));
    CheckBox_Refreshing_->setGeometry(212, 369, 150, 25);
    const auto button = [this](const char *name, const QString &text, int tag, int left) {
        auto *b = MakeControl<QPushButton>(this, name, "TBitBtn", text);
        b->setProperty("tag", tag);
        b->setGeometry(left, 369, 96, 25);
        connect(b, &QPushButton::clicked, this, [this, tag] { BitBtnClick(tag); });
        return b;
    };
    BitBtn_Open_ = button("BitBtn_Open", QStringLiteral("Open"), 1, 377);
    BitBtn_Setting_ = button("BitBtn_Setting", QStringLiteral("Setting"), 2, 477);
    BitBtn_Close_ = button("BitBtn_Close", QStringLiteral("Close"), 3, 577);

    PopupMenu_ = new QMenu(this);
    PopupMenu_->setObjectName(QStringLiteral("PopupMenu"));
    QAction *numerical = PopupMenu_->addAction(QStringLiteral("Numerical"));
    numerical->setObjectName(QStringLiteral("MenuItem_Numerical"));
    QAction *wave = PopupMenu_->addAction(QStringLiteral("Wave"));
    wave->setObjectName(QStringLiteral("MenuItem_Wave"));
    connect(numerical, &QAction::triggered, this, [this] { MenuItemClick(1); });
    connect(wave, &QAction::triggered, this, [this] { MenuItemClick(2); });

    for (int i = 0; i < WORK_MARKERS; ++i) {
        TSpdl *m = new TSpdl(Panel_Back_, false);
        m->setObjectName(QStringLiteral("Spdl%1").arg(i));
        m->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(m, &QWidget::customContextMenuRequested, this, [this, m](const QPoint &at) {
            // The menu's own entries do not say which marker was clicked, so it is remembered
            // before the menu opens. popup() returns at once, and the choice arrives later through
            // MenuItemClick.
            MenuItemClick(0, m);
            PopupMenu_->popup(m->mapToGlobal(at));
        });
        markers_[i] = m;
    }
    MakeWorkLayoutFolder();
    // This brings back only the path and the check box; the layout itself is loaded in FormShow.
    ReadWriteSettings(0);
    FormCreated();
}

TCWork::~TCWork()
{
    if (CWork == this)
        CWork = nullptr;
}

// Mode 0 reads the settings, another mode writes them. TMemIniFile collects the values in memory,
// and UpdateFile puts them on disk.
void TCWork::ReadWriteSettings(int mode)
{
    if (mode == 0) {
        const TMemIniFile ini(FormsIni::Path());
        Panel_FileName_->setToolTip(ini.ReadString(kSection, QStringLiteral("LastOpenFileName"), QString()));
        CheckBox_Refreshing_->setChecked(ini.ReadBool(kSection, QStringLiteral("DisplayRefreshing"), false));
        return;
    }
    TMemIniFile ini(FormsIni::Path());
    ini.WriteString(kSection, QStringLiteral("LastOpenFileName"), CurrentPath());
    ini.WriteBool(kSection, QStringLiteral("DisplayRefreshing"), CheckBox_Refreshing_->isChecked());
    ini.UpdateFile();
}

// The tool tip of the file name label is where the full path is kept, as the label's text is only
// the short name. Changing the tool tip therefore changes what is reloaded and saved.
QString TCWork::CurrentPath() const
{
    return Panel_FileName_->toolTip();
}

void TCWork::FormShow()
{
    STWORKSETTING ws {};
    // If the remembered file cannot be loaded, the board stays empty and the path is kept.
    if (LoadWorkSettingFile(CurrentPath(), ws, Panel_FileName_))
        ApplyWorkSetting(ws);
}

bool TCWork::FormCloseQuery()
{
    ReadWriteSettings(1);
    return true;
}

// Loads a layout and, if a label is given, records name and path in it. The label changes only
// after a successful load, so a failed attempt leaves the current path in place.
bool TCWork::LoadWorkSettingFile(const QString &path, STWORKSETTING &ws, QLabel *nameControl)
{
    if (!LoadWorkSetting(path, ws))
        return false;
    if (nameControl) {
        nameControl->setText(WorkLayoutShownName(path));
        nameControl->setToolTip(path);
    }
    return true;
}

void TCWork::ApplyWorkSetting(const STWORKSETTING &ws)
{
    // The board comes first, since the loop below takes the markers' keys from it.
    board_.Apply(ws);
    for (TSpdl *m : markers_)
        m->Clear();
    ShowWorkPicture(Image_Back_, Panel_Back_, WorkBitmapPath(ws), ws.Stretch != 0);
    for (int i = 0; i < WORK_MARKERS; ++i) {
        const TWorkMarkerKey &k = board_.At(i).Key;
        // Entries not shown keep the hidden state that Clear has just given them.
        if (!k.Shown)
            continue;
        markers_[i]->SetKey(k.SNo, k.PrgNo, MarkerName(k));
        markers_[i]->MoveTo(ws.Entry[i].X, ws.Entry[i].Y);
        // Comes last because it makes the marker visible, by then with its key and position in
        // place.
        markers_[i]->SetDisplayType(k.Style);
    }
}

// Both masks carry marker i in bit i: a changed mask of 5, binary 101, recolours markers 0 and 2.
// A matched marker stores the result even if its state stays the same, so the context menu opens
// the latest one.
void TCWork::UpdateMarkers(const VMKNUME &result)
{
    uint32_t matched = 0;
    const uint32_t changed = board_.Update(result, CheckBox_Refreshing_->isChecked(), &matched);
    for (int i = 0; i < WORK_MARKERS; ++i) {
        const uint32_t bit = 1u << i;
        if (matched & bit)
            markers_[i]->LastResult = result;
        if (changed & bit)
            markers_[i]->SetState(board_.At(i).State);
    }
}

void TCWork::BitBtnClick(int tag)
{
    switch (tag) {
    case 1: {
        const QString path = RunWorkFileDialog(this, WORK_DIALOG_OPEN, WorkLayoutFolder());
        STWORKSETTING ws {};
        if (!path.isEmpty() && LoadWorkSettingFile(path, ws, Panel_FileName_))
            ApplyWorkSetting(ws);
        break;
    }
    case 2: {
        const QString mine = CurrentPath();
        CWorkS = TCWorkS::CreateForFile(mine, this);
        const int result = CWorkS->exec();
        // CWorkS is tested again because the dialog may have been destroyed while exec() ran.
        const QString theirs = CWorkS ? CWorkS->CurrentPath() : QString();
        delete CWorkS.data();
        STWORKSETTING ws {};
        // The layout is reloaded only if the dialog ended with 1 and still has the file shown
        // here; work on another file leaves this board alone.
        if (result == 1 && theirs == mine && LoadWorkSettingFile(mine, ws, Panel_FileName_))
            ApplyWorkSetting(ws);
        break;
    }
    case 3:
        close();
        break;
    default:
        break;
    }
}

// Tag 0 remembers the marker, 1 opens the numerical window and 2 the wave, both for the remembered
// marker. Without a remembered marker the last two do nothing.
void TCWork::MenuItemClick(int tag, TSpdl *marker)
{
    if (tag == 0) {
        popupMarker_ = marker;
        return;
    }
    if (!popupMarker_)
        return;
    // A copy, so results that reach the marker later do not alter what is being opened.
    const VMKNUME last = popupMarker_->LastResult;
    if (tag == 1) {
        TCWaveOn::ShowFor(this, last);
        return;
    }
    if (tag != 2)
        return;
    // The shared database module is used if there is one; otherwise a temporary module serves this
    // call and is released by own on return.
    std::unique_ptr<TDBModule> own;
    TDBModule *db = DBModule;
    if (!db) {
        own = std::make_unique<TDBModule>();
        db = own.get();
    }
    auto wave = std::make_unique<VMKWAVE>();
    std::memset(wave.get(), 0, sizeof *wave);
    // Without a stored record for this result there is no wave to show, and the viewer is not
    // opened.
    if (!db->FindRecord(last, *wave))
        return;
    STZONEPAIR zone {};
    if (IWaveViewerService *viewer = WaveViewerService::Get())
        viewer->ShowSingleWave(this, *wave, zone, nullptr);
}
