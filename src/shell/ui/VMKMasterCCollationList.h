#pragma once
// VMKMasterCCollationList.h — the "Disagreement list": the items in which an editor's record and
// the unit's record differ, with the value on each side.
#include "VmkForm.h"

#include <QPointer>
#include <QStringList>

#include <functional>

class QPushButton;
class QStatusBar;
class QTreeWidget;

class TCCollationList : public TVmkForm {
    Q_OBJECT
public:
    // The window over a copy of the result lines of TSystemData::CollateImages; owner is the editor
    // that checked (closing it closes the list too).
    static TCCollationList *CreateWithList(const QStringList &lines, QWidget *owner);
    ~TCCollationList() override;

    // What each of the four editors does after it received the unit's record: close an open list,
    // collate, information 92 on agreement, else a new list owned by the editor, shown and kept in
    // CCollationList. definitionFile: a name in the program folder ("ToolCheck.dls") or a path.
    // True when every item agrees.
    // shown (optional) rewrites the result lines before they are listed (how values read).
    static bool CollateAndShow(QWidget *editor, const QString &definitionFile, const void *pc,
                               QStringList &results, const void *unit, int size,
                               const std::function<void(QStringList &)> &shown = {});

    void BitBtnClick();
    const QStringList &Lines() const { return lines_; }

    QTreeWidget *ListView1_ = nullptr;
    QWidget *Panel1_ = nullptr;
    QPushButton *BitBtn1_ = nullptr;
    QStatusBar *StatusBar1_ = nullptr;

protected:
    void FormShow() override;

private:
    TCCollationList(const QStringList &lines, QWidget *owner);
    QStringList lines_;
};

extern QPointer<TCCollationList> CCollationList;
