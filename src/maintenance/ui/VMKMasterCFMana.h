#pragma once
// VMKMasterCFMana.h — "File manager": the stored files of one kind with their memos; rename,
// show, hide, delete, memo; the Auto delete and Optimization dialogs.
#include "FileManager.h"
#include "VmkForm.h"

#include <QPointer>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace FileManagerSeams {
// The Input dialog: true with the edited text on OK.
using TInputDialog = std::function<bool(QWidget *owner, const QString &text, QString *result)>;
TInputDialog &InputSeam();
// The Auto delete and Optimization dialogs (modal).
using TDialogRunner = std::function<void(QWidget *owner)>;
TDialogRunner &AutoDeleteSeam();
TDialogRunner &OptimizationSeam();
} // namespace FileManagerSeams

class TCFMana : public TVmkForm {
    Q_OBJECT
public:
    explicit TCFMana(QWidget *owner);
    ~TCFMana() override;

    // By the button's Tag: 0 Rename, 1 Show, 2 Hide, 3 Delete, 4 Memo, 5 AutoDelete,
    // 6 Optimization, 7 Close.
    void BitBtnClick(int tag);
    void ComboBoxChange();
    void RefreshList();
    void ListViewColumnClick(int column);
    // The kind chosen in Syu (index into FileManager::Kinds()), -1 for none.
    int KindIndex() const;
    FileManager::TFileManager &Manager() { return *manager_; }
    QPushButton *Button(int tag) const { return buttons_[tag]; }

    QComboBox *Syu_ = nullptr;
    QComboBox *Sub_ = nullptr;
    QTreeWidget *ListView_ = nullptr;
    QLabel *Panel0_ = nullptr;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;

private:
    void FillToolTypes();
    void ShowFiles();
    QStringList SelectedPaths() const;

    std::unique_ptr<FileManager::TFileManager> manager_;
    QVector<FileManager::TManagedFile> files_;
    QPushButton *buttons_[8] = {};
};

extern QPointer<TCFMana> CFMana;

// "Input": one line of text.
class TCFManaI : public TVmkDialog {
    Q_OBJECT
public:
    TCFManaI(const QString &text, QWidget *owner);
    static bool CreateWithText(const QString &text, QWidget *owner, QString *result);
    QLineEdit *Edit1_ = nullptr;
};

// "Auto delete": the data-file housekeeping settings of section Maintenance.
class TCFManaM : public TVmkDialog {
    Q_OBJECT
public:
    explicit TCFManaM(QWidget *owner);
    // OK: the ticks and numbers into the settings.
    void Store();
    QCheckBox *CheckBox1_ = nullptr, *CheckBox2_ = nullptr, *Msg_ = nullptr, *Reg_ = nullptr;
    QLineEdit *Edit1_ = nullptr, *Edit2_ = nullptr;
};

// "Optimization": cleans the memo list of a kind.
class TCFManaO : public TVmkDialog {
    Q_OBJECT
public:
    TCFManaO(TCFMana *manager, QWidget *owner);
    void Start();
    void CloseDialog();
    QComboBox *Syu_ = nullptr;
    QCheckBox *Ows_ = nullptr;

private:
    QPointer<TCFMana> manager_;
};
