/*
 * Holds one program-wide overlay factory, constructed on first use, so registration works whatever
 * the static initialisation order.
 */
#include "PostJudgeOverlay.h"

namespace {
TPostJudgeOverlayFactory &Factory()
{
    static TPostJudgeOverlayFactory factory;
    return factory;
}
}

void PostJudgeOverlays::SetFactory(TPostJudgeOverlayFactory factory)
{
    Factory() = std::move(factory);
}

std::unique_ptr<IPostJudgeOverlay> PostJudgeOverlays::Make()
{
    return Factory() ? Factory()() : nullptr;
}
