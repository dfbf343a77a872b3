#pragma once
// The clicks and choices a picture tool makes in open windows, as a user would, before the
// picture: FORM.OBJECT names a control by its window's component name and its own.
#include <QString>

struct TShotStep {
    enum Kind { Click, Choose };
    Kind kind = Click;
    QString form;
    QString object;
    QString text;   // Choose: the item's text (a list, a tab, a line edit's new text)
};

// "FORM.OBJECT" for a click, "FORM.OBJECT=TEXT" for a choice; false when a part is missing.
bool ParseShotStep(TShotStep::Kind kind, const QString &arg, TShotStep *step);

// Carries out the step on the windows now open. Empty when done, else why it could not be.
// "Box.TEXT" clicks the button of that text in the message box that is open (e.g. "Box.Yes").
QString RunShotStep(const TShotStep &step);
