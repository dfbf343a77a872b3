#pragma once
// VMKMasterCJoin.h — "Join file": lists day databases with their row and wave counts and joins
// every row of them into one new file. The copying is TJoinFiles' (JoinFiles.h).
#include "JoinFiles.h"
#include "VmkForm.h"

#include <QPointer>

class QPushButton;
class QStatusBar;
class QTreeWidget;

class TCJoin : public TVmkForm {
    Q_OBJECT
public:
    // List columns; the path rides in a hidden sixth column.
    enum Column { ColName, ColRows, ColWaves, ColSize, ColDate, ColPath, ColumnCount };

    explicit TCJoin(QWidget *owner = nullptr);
    ~TCJoin() override;

    void BitBtnClick(int tag);          // 0 Open, 1 Join, 2 Delete, 3 Clear, 4 Close
    void ListViewSelectItem();          // Delete follows the selection
    // Appends one item per path, in order (a file may be listed twice).
    void ListFiles(const QStringList &paths);
    // Copies every listed file's rows into target (which the caller has checked and emptied)
    // under the wait dialog; a warning gives the counts when something was not copied.
    TJoinSummary JoinFiles(const QString &target);
    // The Join button after its save dialog: refuses the collection's day file, replaces an
    // existing file, then joins. False when it refused or could not replace the file.
    bool JoinInto(const QString &target);

    QTreeWidget *ListView_ = nullptr;
    QPushButton *BitBtn1_ = nullptr;    // Open
    QPushButton *BitBtn2_ = nullptr;    // Join
    QPushButton *BitBtn3_ = nullptr;    // Delete
    QPushButton *BitBtn4_ = nullptr;    // Clear
    QPushButton *BitBtn5_ = nullptr;    // Close
    QStatusBar *StatusBar_ = nullptr;

    // The design size: the MDI frame opens at it.
    QSize sizeHint() const override { return QSize(482, 280); }

protected:
    void FormShow() override;

private:
    QString dataFolder_;                // the data folder when the window was made
};

extern QPointer<TCJoin> CJoin;
