/*
 * Makes the drawing object reachable through getAiDebugDraw from base construction to base
 * destruction.
 */
#include "AIInterfaces/IAiDebugDraw.h"

#include "AIInterfaces/PublishedInterface.h"

namespace vesk::tyr3::ai
{
AiDebugDrawInterface::AiDebugDrawInterface()
{
    // Only the base exists here: until the derived constructor starts, addLine is still pure
    // virtual.
    PublishedInterface<AiDebugDrawInterface>::publish(this);
}

AiDebugDrawInterface::~AiDebugDrawInterface()
{
    PublishedInterface<AiDebugDrawInterface>::withdraw(this);
}

AiDebugDrawInterface* getAiDebugDraw()
{
    return PublishedInterface<AiDebugDrawInterface>::get();
}
} // namespace vesk::tyr3::ai
