// File, date and text services of TSystemData.
#include "SystemData.h"

int TSystemData::GetJudgeClass(const VMKNUME &nume)
{
    return JudgeClassOf(nume);
}
