#include "ai/AiPlugInInstance.h"

#include "ai/interfaces/IAIMain.h"

namespace vesk::tyr3::ai
{
void AiPlugInComponent::updateNow()
{
    update(aiClockTime());
}
} // namespace vesk::tyr3::ai
