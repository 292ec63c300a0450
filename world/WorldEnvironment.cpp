/*
 * Keeps two process-wide pointers, the installed environment and the current render view, without
 * owning or locking them; a built-in null environment answers while none is installed.
 */
#include "world/WorldEnvironment.h"

namespace vesk::tyr3::world
{
namespace
{
class NullWorldEnvironment final : public IWorldEnvironment
{
public:
    Vec3 getSunLightDirection() override { return {}; }
    bool isGamePaused() override { return false; }
};

// Constant-initialised, so an environment installed by another file's static initialiser is not
// overwritten by this file's start-up.
IWorldEnvironment* gWorldEnvironment = nullptr;
rend::IRenderView* gCurrentRenderView = nullptr;
} // namespace

u32 worldDrawInProgress = 0;

IWorldEnvironment& worldEnvironment()
{
    static NullWorldEnvironment none;
    return gWorldEnvironment ? *gWorldEnvironment : none;
}

IWorldEnvironment* setWorldEnvironment(IWorldEnvironment* environment)
{
    IWorldEnvironment* previous = gWorldEnvironment;
    gWorldEnvironment = environment;
    return previous;
}

rend::IRenderView* currentRenderView()
{
    return gCurrentRenderView;
}

void setCurrentRenderView(rend::IRenderView* view)
{
    gCurrentRenderView = view;
}
} // namespace vesk::tyr3::world
