#pragma once
// VMKMasterCWork.h — "Work monitor": a picture of the workpiece with a marker per place a unit
// presses, each in the colour of its newest result's judgement. A marker's menu opens that
// result's values or its stored wave; Setting opens the layout editor.
#include "VmkForm.h"
#include "WorkLayout.h"

#include <QImage>
#include <QPointer>

#include <functional>

class QCheckBox;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;

// A marker: draws its circle or label itself over the picture; what is not drawn stays
// transparent.
class TSpdl : public QWidget {
    Q_OBJECT
public:
    TSpdl(QWidget *parent, bool movable);

    int SNo = 0;
    int PrgNo = 0;
    char PosName[16] {};
    int Style = 0;
    VMKNUME LastResult {};

    void Clear();
    void SetKey(int sno, int prgNo, const QString &name);
    void MoveTo(int x, int y);
    void SetDisplayType(int style);
    void SetState(int state);
    int State() const { return state_; }
    TWorkMarkerKey Key() const;

signals:
    void MouseDown(TSpdl *marker, QMouseEvent *e);
    void MouseMove(TSpdl *marker, QMouseEvent *e);
    void MouseUp(TSpdl *marker, QMouseEvent *e);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    void DrawSpindleStyle(QPainter &p);
    void DrawWorkPositionStyle(QPainter &p);
    int state_ = WORK_STATE_NONE;
    // Each state's picture, drawn once per key and style: a new result only blits.
    QImage looks_[4];
};

// The file dialogs of the monitor and its editor: kind 0 opens a layout for the monitor, 1 for
// the editor, 2 saves one, 3 picks a bitmap. Empty for Cancel. Tests answer through the seam.
enum TWorkFileDialogKind : int { WORK_DIALOG_OPEN = 0, WORK_DIALOG_LOAD = 1, WORK_DIALOG_SAVE = 2, WORK_DIALOG_BITMAP = 3 };
using TWorkFileDialog = std::function<QString(QWidget *owner, int kind, const QString &folder, const QString &preset)>;
TWorkFileDialog &WorkFileDialogSeam();
QString RunWorkFileDialog(QWidget *owner, int kind, const QString &folder, const QString &preset = QString());

// Shows a picture in an image label over its panel: stretched to the panel or at natural size,
// centred. False when the file is no picture (the label is emptied).
bool ShowWorkPicture(QLabel *image, QWidget *panel, const QString &path, bool stretch);

class TCWork : public TVmkForm {
    Q_OBJECT
public:
    explicit TCWork(QWidget *owner);
    ~TCWork() override;

    // One collected result; runs inside the collection's tick, so it only marks markers for
    // repaint.
    void UpdateMarkers(const VMKNUME &result);
    bool LoadWorkSettingFile(const QString &path, STWORKSETTING &ws, QLabel *nameControl);
    void ApplyWorkSetting(const STWORKSETTING &ws);
    QString CurrentPath() const;

    void BitBtnClick(int tag);
    // Tag 0: the menu opens on marker; 1 "Numerical", 2 "Wave".
    void MenuItemClick(int tag, TSpdl *marker = nullptr);

    TSpdl *Marker(int i) const { return markers_[i]; }
    const TWorkMarkerBoard &Board() const { return board_; }

    QFrame *Panel_Back_ = nullptr;
    QLabel *Image_Back_ = nullptr;
    QLabel *Panel_FileName_ = nullptr;
    QCheckBox *CheckBox_Refreshing_ = nullptr;
    QPushButton *BitBtn_Open_ = nullptr;
    QPushButton *BitBtn_Setting_ = nullptr;
    QPushButton *BitBtn_Close_ = nullptr;
    QMenu *PopupMenu_ = nullptr;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;

private:
    void ReadWriteSettings(int mode);
    TSpdl *markers_[WORK_MARKERS] {};
    TWorkMarkerBoard board_;
    QPointer<TSpdl> popupMarker_;
};

extern QPointer<TCWork> CWork;
