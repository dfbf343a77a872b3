#pragma once
// VMKMasterCBackV.h — the "Others view" of a backup image: read-only pages of the settings that
// belong to no other view (ports, fieldbus, JOG, home, area signals, options, PC watch, the
// fieldbus static item codes), and their print-out "Backup others".
#include "BackupOthers.h"
#include "VmkForm.h"

#include <QHash>
#include <QPointer>

#include <functional>
#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTabWidget;
class QTableWidget;
class TAnybusStaticItems;
class TJointGridDelegate;

class TCBackV : public TVmkForm {
    Q_OBJECT
public:
    // A view on its own copy of the image, owned by owner (the Backup window closes it).
    static TCBackV *CreateWithImage(const STBACKUPIMAGE &image, QWidget *owner);
    ~TCBackV() override;

    // The text or chosen item a component shows (line edits, labels, lists, radio groups, check
    // boxes as "1"/"0"), for tests and the print-out.
    QString Shown(const QString &component) const;
    QWidget *Component(const QString &name) const { return components_.value(name); }

    void ComboBoxChange();
    void TabControlChange();
    // direction 0 Input / 1 Output, grid row 1..112.
    int GetStaticCode(int direction, int row, int rowsPerBank = Backup::kStaticRowsPerBank) const;
    void BitBtnClick(int tag);
    bool PrintOthers();
    const Backup::TOthersValues &Values() const { return values_; }

    QTabWidget *PageControl_ = nullptr;
    QComboBox *HP_Pn_ = nullptr;
    QTabBar *TabControl_AnybusStatic_ = nullptr;
    QTableWidget *StringGrid_AnybusStatic_ = nullptr;
    QTableWidget *AS_StringGrid_ = nullptr;

protected:
    void FormShow() override;

private:
    TCBackV(const STBACKUPIMAGE &image, QWidget *owner);
    QWidget *Add(QWidget *w);
    QLineEdit *Value(QWidget *page, const char *name, const QString &label, int x, int y, int width = 120);
    QWidget *Radio(QWidget *page, const char *name, const QString &caption, const QStringList &items, int x, int y);
    QComboBox *List(QWidget *page, const char *name, const QStringList &items, int x, int y, int width);
    void SetRadio(const char *name, int index);
    void SetList(const char *name, int index);
    void SetText(const char *name, const QString &text);
    void FillStaticGrid();
    // The item name of a code in a direction, from the static item lists; empty when unknown.
    QString ItemText(int direction, int code) const;

    std::unique_ptr<STBACKUPIMAGE> image_;
    Backup::TOthersValues values_;
    std::unique_ptr<TAnybusStaticItems> items_;
    QHash<QString, QWidget *> components_;
    TJointGridDelegate *staticDelegate_ = nullptr;
    QPushButton *buttons_[2] = {};
};

extern QPointer<TCBackV> CBackV;
