#pragma once
// VMKMasterCWorkSSpdl.h — "Add": the unit and program, or the work position, of one marker of the
// work layout editor. OK is taken only with the entry the display type needs; DEL removes an
// existing marker.
#include "VmkForm.h"

#include <QPointer>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;

class TCWorkSSpdl : public TVmkDialog {
    Q_OBJECT
public:
    // The values are read at show and written back only on OK.
    static TCWorkSSpdl *CreateForMarker(bool withDelete, QWidget *owner, char *name16, int *prgNo, int *sno,
                                        int displayType);
    ~TCWorkSSpdl() override;

    // Tag 1 DEL (result 3), 2 OK (result 1 when complete), 3 Cancel (result 2).
    void BitBtnClick(int tag);
    // Runs the dialog modally; tests put their own run in place of the modal loop.
    int Run();
    static std::function<int(TCWorkSSpdl &)> &RunSeam();

    QComboBox *ComboBox_SNo_ = nullptr;
    QComboBox *ComboBox_PNo_ = nullptr;
    QComboBox *ComboBox_Name_ = nullptr;
    QPushButton *BitBtn_Del_ = nullptr;
    QPushButton *BitBtn_Ok_ = nullptr;
    QPushButton *BitBtn_Cancel_ = nullptr;

protected:
    void FormShow() override;

private:
    explicit TCWorkSSpdl(QWidget *owner);
    char *name_ = nullptr;
    int *prgNo_ = nullptr;
    int *sno_ = nullptr;
    int displayType_ = 0;
};

extern QPointer<TCWorkSSpdl> CWorkSSpdl;
