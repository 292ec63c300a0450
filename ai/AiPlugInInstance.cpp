/*
 * Forwards an immediate refresh to the component's own virtual update.
 */
#include "ai/AiPlugInInstance.h"

#include "AIInterfaces/IAIMain.h"

namespace vesk::tyr3::ai
{
void AiPlugInComponent::updateNow()
{
    update(aiClockTime());
}
} // namespace vesk::tyr3::ai
