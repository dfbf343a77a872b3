/*
 * Edits a work layout in a modal dialog. The paths of the picture and of the layout file live in
 * the tooltips of their labels, and the markers are child widgets whose own positions are the
 * stored places. SyncWorkSetting turns these widgets into a record and back, so showing, loading
 * and saving all go through it. Mouse signals of the markers reach the ImageMouse handlers, which
 * move a marker or run the Add dialog on copies of its key. Changes to the layout set modified_,
 * which OK checks before it offers to save.
 */
#include "VMKMasterCWorkS.h"

#include "AtomicFile.h"
#include "Msge.h"
#include "ProgramFolder.h"
#include "VMKMasterCWPSetting.h"
#include "VMKMasterCWork.h"
#include "VMKMasterCWorkSSpdl.h"
#include "WindowPlace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>

#include <cstring>

QPointer<TCWorkS> CWorkS;

TCWorkS::TCWorkS(QWidget *owner) : TVmkDialog(owner, QStringLiteral("CWorkS"))
{
    SetKeepsPosition(false);
    setWindowTitle(QStringLiteral("Work setting"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    setFont(f);
    setFixedSize(681, 440);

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
    Panel_FileName_->setGeometry(4, 369, 220, 25);
    ComboBox_DisplayType_ = MakeControl<QComboBox>(this, "ComboBox_DisplayType", "TComboBox");
    ComboBox_DisplayType_->addItems({QStringLiteral("Spindle"), QStringLiteral("Work position")});
    ComboBox_DisplayType_->setGeometry(232, 369, 120, 25);
    // activated comes only from the user, as clicked does for the check box below. SyncWorkSetting
    // can therefore set both controls without marking the layout as modified.
    connect(ComboBox_DisplayType_, qOverload<int>(&QComboBox::activated), this, [this] { ComboBoxChange(); });
    CheckBox_Stretch_ = MakeControl<QCheckBox>(this, "CheckBox_Stretch", "TCheckBox", QStringLiteral("Stretch"));
    CheckBox_Stretch_->setGeometry(360, 369, 90, 25);
    connect(CheckBox_Stretch_, &QCheckBox::clicked, this, [this] { CheckBoxClick(); });

    struct B { const char *name; const char *text; int tag; int left, top; };
    // Tags 7 and 8 have no button, so slots 0, 7 and 8 of Buttons_ stay null; code that walks the
    // array has to skip them.
    const B buttons[] = {
        {"BitBtn_WPName", "WP.Name", 1, 4, 404},   {"BitBtn_Bitmap", "Bitmap", 2, 88, 404},
        {"BitBtn_Spindle", "Spindle", 3, 172, 404}, {"BitBtn_Clear", "Clear", 4, 256, 404},
        {"BitBtn_Load", "Load", 5, 340, 404},       {"BitBtn_Save", "Save", 6, 424, 404},
        {"BitBtn_Ok", "OK", 9, 508, 404},           {"BitBtn_Cancel", "Cancel", 10, 592, 404},
    };
    for (const B &b : buttons) {
        auto *w = MakeControl<QPushButton>(this, b.name, "TBitBtn", QString::fromLatin1(b.text));
        w->setProperty("tag", b.tag);
        w->setGeometry(b.left, b.top, 80, 28);
        // The lambda outlives this constructor while b refers to a local array, so the tag is
        // captured by value.
        const int tag = b.tag;
        connect(w, &QPushButton::clicked, this, [this, tag] { BitBtnClick(tag); });
        w->setAutoDefault(false);
        Buttons_[tag] = w;
    }
    Buttons_[9]->setDefault(true);     // Enter ends with OK, never opens a dialog

    for (int i = 0; i < WORK_MARKERS; ++i) {
        // Created after Image_Back_ under the same parent, the markers stack above the picture.
        TSpdl *m = new TSpdl(Panel_Back_, true);
        m->setObjectName(QStringLiteral("Spdl%1").arg(i));
        connect(m, &TSpdl::MouseDown, this, [this](TSpdl *s, QMouseEvent *e) { ImageMouseDown(s, e->button(), e->position().toPoint()); });
        // A move event reports no single button, so the held buttons are passed on here, where the
        // press and release pass the one that changed.
        connect(m, &TSpdl::MouseMove, this, [this](TSpdl *s, QMouseEvent *e) { ImageMouseMove(s, e->buttons(), e->position().toPoint()); });
        connect(m, &TSpdl::MouseUp, this, [this](TSpdl *s, QMouseEvent *e) { ImageMouseUp(s, e->button(), e->position().toPoint()); });
        markers_[i] = m;
    }
    FormCreated();
}

TCWorkS::~TCWorkS()
{
    // An editor that is no longer the current one must not clear the pointer to its successor.
    if (CWorkS == this)
        CWorkS = nullptr;
}

// Only records which file to edit; the file itself is read in FormShow.
TCWorkS *TCWorkS::CreateForFile(const QString &path, QWidget *owner)
{
    auto *w = new TCWorkS(owner);
    w->Panel_FileName_->setToolTip(path);
    w->Panel_FileName_->setText(WorkLayoutShownName(path));
    return w;
}

QString TCWorkS::CurrentPath() const
{
    return Panel_FileName_->toolTip();
}

void TCWorkS::FormShow()
{
    // If the file cannot be loaded, the controls stay as they are and the path is kept.
    CentreOverMainWindow(this);
    STWORKSETTING ws {};
    if (LoadWorkSetting(CurrentPath(), ws))
        SyncWorkSetting(ws, false);
    modified_ = 0;
}

// Takes all marker slots, unused ones too; the Shown flag of each key tells them apart. Places are
// relative to Panel_Back_.
TWorkLayout TCWorkS::LayoutOf() const
{
    TWorkLayout layout;
    layout.BitmapPath = Image_Back_->toolTip();
    layout.Stretch = CheckBox_Stretch_->isChecked();
    layout.DisplayType = ComboBox_DisplayType_->currentIndex();
    for (int i = 0; i < WORK_MARKERS; ++i) {
        layout.Markers[i] = markers_[i]->Key();
        layout.Places[i] = markers_[i]->pos();
    }
    return layout;
}

void TCWorkS::SyncWorkSetting(STWORKSETTING &ws, bool toRecord)
{
    // Both directions start from the editor's present state; when reading, the record's content
    // replaces it. The leading :: is needed because this method's own name hides the free
    // function.
    TWorkLayout layout = LayoutOf();
    ::SyncWorkSetting(layout, ws, toRecord);
    if (toRecord)
        return;
    // The loop below skips slots that are not shown, so without this a marker of the previous
    // layout would remain in such a slot.
    for (TSpdl *m : markers_)
        m->Clear();
    // The path is kept even if no picture can be shown from it, so saving the layout again does
    // not lose it.
    Image_Back_->setToolTip(layout.BitmapPath);
    CheckBox_Stretch_->setChecked(layout.Stretch);
    ShowWorkPicture(Image_Back_, Panel_Back_, layout.BitmapPath, layout.Stretch);
    ComboBox_DisplayType_->setCurrentIndex(layout.DisplayType);
    for (int i = 0; i < WORK_MARKERS; ++i) {
        const TWorkMarkerKey &k = layout.Markers[i];
        if (!k.Shown)
            continue;
        markers_[i]->SetKey(k.SNo, k.PrgNo, MarkerName(k));
        markers_[i]->MoveTo(layout.Places[i].x(), layout.Places[i].y());
        markers_[i]->SetDisplayType(layout.DisplayType);
    }
}

bool TCWorkS::LoadPicture(const QString &path)
{
    // A throwaway record tests whether the path fits before anything in the editor changes.
    STWORKSETTING probe {};
    if (!SetWorkBitmapPath(probe, path)) {
        if (Msge)
            Msge->Warning(9);     // the layout file holds 255 bytes of path
        return false;
    }
    QPixmap pixmap;
    QByteArray bytes;
    // An unreadable or oversized file returns false without a message, and the present picture
    // stays.
    if (!ReadFileBytes(path, &bytes, kPictureFileLimit) || !pixmap.loadFromData(bytes))
        return false;
    Image_Back_->setToolTip(path);
    // Stretching is switched on only for a picture larger than the panel of 673 by 361: one of 800
    // by 300 is stretched because 800 > 673, one of 640 by 350 keeps its size.
    CheckBox_Stretch_->setChecked(pixmap.width() > Panel_Back_->width() || pixmap.height() > Panel_Back_->height());
    ShowWorkPicture(Image_Back_, Panel_Back_, path, CheckBox_Stretch_->isChecked());
    return true;
}

void TCWorkS::Save()
{
    const QString path = RunWorkFileDialog(this, WORK_DIALOG_SAVE, WorkLayoutFolder(), Panel_FileName_->text());
    if (path.isEmpty())
        return;
    STWORKSETTING ws {};
    SyncWorkSetting(ws, true);
    if (!SaveWorkSetting(path, ws)) {
        // The layout is not on disk: the old name stays and OK still asks.
        if (Msge)
            Msge->Warning(9);
        return;
    }
    Panel_FileName_->setText(WorkLayoutShownName(path));
    Panel_FileName_->setToolTip(path);
    modified_ = 0;
}

void TCWorkS::BitBtnClick(int tag)
{
    switch (tag) {
    case 1:
        TCWPSetting::Run(this);
        break;
    case 2: {
        const QString path = RunWorkFileDialog(this, WORK_DIALOG_BITMAP, ProgramFolder::Path());
        if (!path.isEmpty() && LoadPicture(path))
            modified_ = 1;
        break;
    }
    case 3: {
        char name[16] {};
        int prgNo = 0, sno = 0;
        const int type = ComboBox_DisplayType_->currentIndex();
        // The dialog keeps the addresses of these locals, which works because Run is modal and the
        // dialog is deleted before they go out of scope. The zeroed values make it open on "---"
        // and "ALL".
        CWorkSSpdl = TCWorkSSpdl::CreateForMarker(false, this, name, &prgNo, &sno, type);
        const int result = CWorkSSpdl->Run();
        delete CWorkSSpdl.data();
        if (result != 1)
            break;
        for (TSpdl *m : markers_) {
            // A hidden marker is a free slot. isHidden() is asked rather than isVisible(), which
            // is also false for a placed marker while the dialog itself is not on screen.
            if (!m->isHidden())
                continue;
            // strnlen limits the read to the 16 bytes, so the name needs no terminating zero.
            m->SetKey(sno, prgNo, QString::fromUtf8(name, int(strnlen(name, sizeof name))));
            m->SetDisplayType(type);
            break;
        }
        modified_ = 1;     // also when all 32 are placed and the new one was dropped
        break;
    }
    // Empties picture and markers but leaves the display type, the Stretch box and the file name.
    case 4:
        Image_Back_->clear();
        Image_Back_->setGeometry(0, 0, 0, 0);
        Image_Back_->setToolTip(QString());
        for (TSpdl *m : markers_)
            m->Clear();
        modified_ = 1;
        break;
    case 5: {
        const QString path = RunWorkFileDialog(this, WORK_DIALOG_LOAD, WorkLayoutFolder());
        if (path.isEmpty())
            break;
        STWORKSETTING ws {};
        // The name changes only after a successful load, so a failed one leaves the old name with
        // the old layout.
        if (LoadWorkSetting(path, ws)) {
            Panel_FileName_->setText(WorkLayoutShownName(path));
            Panel_FileName_->setToolTip(path);
            SyncWorkSetting(ws, false);
        }
        modified_ = 0;
        break;
    }
    case 6:
        Save();
        break;
    case 9:
        // Yes and No both end with result 1; the question is put only when something changed.
        if (modified_ && Msge && Msge->Question(156, false) == MessageBoxResult::Yes)
            Save();
        done(1);
        break;
    case 10:
        done(2);
        break;
    default:
        break;
    }
}

void TCWorkS::ImageMouseDown(TSpdl *, Qt::MouseButton button, QPoint at)
{
    if (button == Qt::LeftButton)
        grab_ = at;
}

void TCWorkS::ImageMouseMove(TSpdl *marker, Qt::MouseButtons buttons, QPoint at)
{
    // Without the left button held, grab_ could belong to an earlier press.
    if (!(buttons & Qt::LeftButton))
        return;
    // The pointer is reported relative to a marker that moves with it, so the new place is worked
    // out from its present position as well as the grab point.
    marker->move(DraggedPosition(marker->pos(), grab_, at));
    modified_ = 1;
}

void TCWorkS::ImageMouseUp(TSpdl *marker, Qt::MouseButton button, QPoint)
{
    if (button != Qt::RightButton)
        return;
    // The dialog works on copies. The marker changes only through SetKey or Clear, because its
    // pictures are drawn once per key and style; result 2, Cancel, changes nothing.
    char name[16];
    std::memcpy(name, marker->PosName, sizeof name);
    int prgNo = marker->PrgNo, sno = marker->SNo;
    const int type = ComboBox_DisplayType_->currentIndex();
    CWorkSSpdl = TCWorkSSpdl::CreateForMarker(true, this, name, &prgNo, &sno, type);
    const int result = CWorkSSpdl->Run();
    delete CWorkSSpdl.data();
    if (result == 1) {
        marker->SetKey(sno, prgNo, QString::fromUtf8(name, int(strnlen(name, sizeof name))));
        marker->SetDisplayType(type);
        modified_ = 1;
    } else if (result == 3) {
        marker->Clear();
        modified_ = 1;
    }
}

void TCWorkS::ComboBoxChange()
{
    // Free slots are left out; they get the current type when a marker is placed in them.
    for (TSpdl *m : markers_)
        if (!m->isHidden())
            m->SetDisplayType(ComboBox_DisplayType_->currentIndex());
    modified_ = 1;
}

void TCWorkS::CheckBoxClick()
{
    ShowWorkPicture(Image_Back_, Panel_Back_, Image_Back_->toolTip(), CheckBox_Stretch_->isChecked());
    modified_ = 1;
}
