/*
 * Passes the numerical view's refresh on to the result window hook.
 */
#include "ProgramLiveViews.h"

#include "ResultWindowHooks.h"

void TProgramLiveViews::UpdateNumericalView()
{
    UpdateLiveNumericalView();
}
