#pragma once
// Tag -> window: each subsystem registers the windows it has, so the main menu opens them
// without knowing their classes. A tag without a registered window shows its item disabled.
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class TWindowRegistry {
public:
    using Factory = std::function<QWidget *(QWidget *owner)>;
    using Current = std::function<QWidget *()>;
    using EditorFactory = std::function<QWidget *(QWidget *owner, int number)>;

    // create builds the window (and may set the subsystem's own global pointer); current, when
    // given, reads that pointer, so a window opened elsewhere (a backup view) is found too.
    void Register(int tag, Factory create, Current current = Current());
    bool Has(int tag) const;
    // Every registered tag, in rising order.
    QList<int> Tags() const;
    void Unregister(int tag);

    // The window kept for the tag's global pointer, or null.
    QWidget *Window(int tag) const;
    // Lifecycle rule: the existing window, else a new one with the owner, kept in the pointer.
    // created tells which; null when nothing is registered.
    QWidget *Obtain(int tag, QWidget *owner, bool *created = nullptr);
    // Builds a new window for the tag every time (the proofreading window).
    QWidget *CreateNew(int tag, QWidget *owner);

    void RegisterEditor(EditorFactory create) { editor_ = std::move(create); }
    bool HasEditor() const { return bool(editor_); }
    QWidget *CreateEditor(QWidget *owner, int number) { return editor_ ? editor_(owner, number) : nullptr; }

    void Clear();

private:
    struct Entry {
        Factory create;
        Current current;
    };
    QHash<int, Entry> entries_;
    QHash<QString, QPointer<QWidget>> kept_;    // by global pointer name: 2040 and 4010 share one
    EditorFactory editor_;
};

TWindowRegistry &WindowRegistry();
