#pragma once
// Verb families of varomek-toolctl beside its main file: exit code, or 2 for a bad use.
#include <QStringList>

class TWinComms;

// mcu UNIT read [OUT.dtm] | write FILE.dtm [--commit] | monitor [--seconds N]
int RunMcuVerb(TWinComms &comms, int unit, const QStringList &rest);
// proof UNIT read FILE.dti | write FILE.dti [--keep-calibration]
int RunProofVerb(TWinComms &comms, int unit, const QStringList &rest);
// fit FILE.csv [--c]: the fit of a correction coefficient file
int RunFitVerb(const QStringList &rest);
// coef-send UNIT A B C: coefficients into the tool, the unit's load correction on
int RunCoefSendVerb(TWinComms &comms, int unit, const QStringList &rest);
