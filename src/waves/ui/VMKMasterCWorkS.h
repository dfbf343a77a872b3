#pragma once
// VMKMasterCWorkS.h — "Work setting": the work monitor's layout editor. Markers are dragged onto
// the picture; a right click edits or deletes one; the layout is loaded from and saved to .dws
// files. Modal; the monitor reloads its file when the editor ends with OK on that same file.
#include "VmkForm.h"
#include "WorkLayout.h"

#include <QPointer>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QMouseEvent;
class QPushButton;
class TSpdl;

class TCWorkS : public TVmkDialog {
    Q_OBJECT
public:
    static TCWorkS *CreateForFile(const QString &path, QWidget *owner);
    ~TCWorkS() override;

    // toRecord: the editor into the record; else the record into the editor.
    void SyncWorkSetting(STWORKSETTING &ws, bool toRecord);
    QString CurrentPath() const;
    bool Modified() const { return modified_ != 0; }

    // 1 WP.Name, 2 Bitmap, 3 Spindle, 4 Clear, 5 Load, 6 Save, 9 OK, 10 Cancel.
    void BitBtnClick(int tag);
    void ImageMouseDown(TSpdl *marker, Qt::MouseButton button, QPoint at);
    void ImageMouseMove(TSpdl *marker, Qt::MouseButtons buttons, QPoint at);
    void ImageMouseUp(TSpdl *marker, Qt::MouseButton button, QPoint at);
    void ComboBoxChange();
    void CheckBoxClick();

    TSpdl *Marker(int i) const { return markers_[i]; }

    QFrame *Panel_Back_ = nullptr;
    QLabel *Image_Back_ = nullptr;
    QLabel *Panel_FileName_ = nullptr;
    QComboBox *ComboBox_DisplayType_ = nullptr;
    QCheckBox *CheckBox_Stretch_ = nullptr;
    QPushButton *Buttons_[11] {};    // by tag

protected:
    void FormShow() override;

private:
    explicit TCWorkS(QWidget *owner);
    bool LoadPicture(const QString &path);
    void Save();
    TWorkLayout LayoutOf() const;
    TSpdl *markers_[WORK_MARKERS] {};
    QPoint grab_;
    int modified_ = 0;
};

extern QPointer<TCWorkS> CWorkS;
