#pragma once
// Long work that stays on the GUI thread (loading a file, listing a data file) as steps under a
// wait dialog. The loop is the system's own: test the cancel flag, do the step, let the event loop
// run once (the bar paints, Cancel is seen), step the bar; the dialog closes in every case, also
// when a step throws. The work counts as the window's running work: a close of the window or of
// the main window meanwhile stops the loop and is carried out after the handler that ran it has
// returned to the event loop, so the caller may still use its window after the loop.
#include "Progress.h"

#include <cstdint>
#include <functional>

class QWidget;

struct TWaitLoopResult {
    int done = 0;               // steps carried out
    bool cancelled = false;     // stopped by Cancel or by a close of the window
    bool failed = false;        // a step returned false
    bool windowGone = false;    // the window was destroyed meanwhile: the caller must not use it
};

// One step: index from 0; progress is the wait dialog (the second bar for sub-steps). False ends
// the loop.
using TWaitStep = std::function<bool(int index, IProgress &progress)>;

// Runs steps under a new wait dialog (mask as TAWait) over window, which AWait names meanwhile.
// Call it from an event handler (a click), as windows do.
TWaitLoopResult RunWaitLoop(QWidget *window, uint8_t mask, int steps, const TWaitStep &step);

// Work of the same kind that runs on a worker thread while the GUI thread goes on with its event
// loop: the body reports through the job's progress (relayed to the wait dialog at a display's
// pace) and sees the dialog's Cancel, or a close of the window, at its own tests. Returns once
// the body has ended; done is 1 when the body returned true. Call it from an event handler.
using TWorkerWaitBody = std::function<bool(IProgress &progress)>;
TWaitLoopResult RunWorkerWait(QWidget *window, uint8_t mask, const TWorkerWaitBody &body);
