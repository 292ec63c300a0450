// The process-wide switches of the level-of-detail code, read by every LOD object and
// selector and set by code elsewhere:
//
//   lodObjectDistanceLodFactor   scales every squared distance a selector compares
//                                (the console variable "Renderer.lodObjectDistanceLodFactor")
//   lodForceFirstLevel           while true, every LOD object shows its level 0, the most
//                                detailed one (physics raises it as lodPhysicsQuery,
//                                world/PhysicsInterfaces.h)
//
// Code that needs the most detailed version of an object raises the switch around its
// tree walk:
//
//   { ScopedLodFirstLevel detailed; IObject* shape = lodObject->getFirstChild(); ... }
//
// worldDrawInProgress, the third switch, lives in world/WorldEnvironment.h.
#pragma once

namespace vesk::tyr3::world
{
extern float lodObjectDistanceLodFactor;
extern bool lodForceFirstLevel;

// Raises lodForceFirstLevel while it lives and puts back what it found.
class ScopedLodFirstLevel
{
public:
    ScopedLodFirstLevel() : previous(lodForceFirstLevel) { lodForceFirstLevel = true; }
    ~ScopedLodFirstLevel() { lodForceFirstLevel = previous; }
    ScopedLodFirstLevel(const ScopedLodFirstLevel&) = delete;
    ScopedLodFirstLevel& operator=(const ScopedLodFirstLevel&) = delete;

private:
    bool previous;
};
} // namespace vesk::tyr3::world
