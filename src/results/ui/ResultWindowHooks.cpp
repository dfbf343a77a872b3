/*
 * Holds the one shared hook set, built on first use.
 */
#include "ResultWindowHooks.h"

TResultWindowHooks &ResultWindowHooks()
{
    static TResultWindowHooks hooks;
    return hooks;
}
