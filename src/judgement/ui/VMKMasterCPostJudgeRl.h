#pragma once
// VMKMasterCPostJudgeRl.h — "Regist list": which post-judge file answers to which number. The
// post-judge editor opens it modally with its current file: Open (result 1) hands a registered
// file back, Regist (result 6) registers the current file, Release and Delete free a number.
#include "PostJudgeEdit.h"
#include "VmkForm.h"

#include <QPointer>

class QLabel;
class QPushButton;
class QStatusBar;
class QTreeWidget;

class TCPostJudgeRl : public TVmkDialog {
    Q_OBJECT
public:
    // number receives the chosen number, path is the editor's file (in) and the file chosen by
    // Open (out); both must outlive the window.
    static TCPostJudgeRl *CreateForFile(int *number, QWidget *owner, QString *path);
    ~TCPostJudgeRl() override;

    // Tags 1 Open, 2 Regist, 3 Release, 4 Delete, 5 Close, on the selected row.
    void BitBtnClick(int tag);
    void SelectNumber(int number);   // 0: none
    int SelectedNumber() const;
    const TPostJudgeRegistList &List() const { return list_; }

    QTreeWidget *ListView_ = nullptr;
    QStatusBar *StatusBar_ = nullptr;
    QLabel *Panel0_ = nullptr;
    QPushButton *BitBtn_[5] = {};

protected:
    void FormShow() override;

private:
    TCPostJudgeRl(int *number, QWidget *owner, QString *path);
    void ListViewSelectItem();
    void ShowRow(int number);

    int *number_;
    QString *path_;
    TPostJudgeRegistList list_;
};

extern QPointer<TCPostJudgeRl> CPostJudgeRl;
