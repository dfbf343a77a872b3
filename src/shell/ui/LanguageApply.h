#pragma once
// The language table applied to a Qt window. A component is a descendant QObject with an
// objectName (the key of its line); the class the rules use is its property "vclClass".
// Widgets that stand for each class:
//   TPanel TLabel TButton TBitBtn TSpeedButton TGroupBox TCheckBox TRadioButton: QLabel,
//     QAbstractButton, QGroupBox, or any widget with a "text" or "title" property
//   TMenuItem: QAction or QMenu          TRadioGroup: QGroupBox, its QRadioButtons in order
//   TStringGrid, TListView: QTableWidget, QTreeWidget or QListWidget; a QTableWidget whose
//     property "fixedRowIsHeader" is true shows grid row 0 in its header
//   TPageControl: QTabWidget             TTabControl: QTabBar or QTabWidget
//   TComboBox: QComboBox                 TMemo: QPlainTextEdit or QTextEdit
//   TStatusBar: QStatusBar, its QLabel children are the panels in order
#include "Language.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

class TWidgetLanguageForm : public ILanguageForm {
public:
    explicit TWidgetLanguageForm(QWidget *form);

    QString FormName() const override;
    int ComponentCount() const override { return components_.size(); }
    QString ComponentName(int i) const override;
    QString ComponentClass(int i) const override;
    bool IsVisualControl(int i) const override;
    void SetFormCaption(const QString &caption) override;
    void SetComponentFont(int i, const TLanguageFont &font) override;
    void SetComponentText(int i, const TComponentText &text) override;

private:
    QWidget *form_;
    QList<QPointer<QObject>> components_;
};

// What every window's constructor calls on itself: the global table applied, when there is one.
void ApplyLanguage(QWidget *form);
