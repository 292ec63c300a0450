#include "world/SceneEffects.h"

namespace vesk::tyr3::world
{
namespace
{
constinit ISceneEffects* installedSceneEffects = nullptr;
}

ISceneEffects* sceneEffects()
{
    return installedSceneEffects;
}

ISceneEffects* setSceneEffects(ISceneEffects* effects)
{
    ISceneEffects* previous = installedSceneEffects;
    installedSceneEffects = effects;
    return previous;
}
} // namespace vesk::tyr3::world
