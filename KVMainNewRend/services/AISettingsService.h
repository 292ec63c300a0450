// A service interface of the program's shell (a higher library implements it and registers it in
// its slot). Implemented by the AI library; while no AI is loaded the null settings answer.
//
// The AI settings as the shell changes them. The AI library registers its implementation;
// without it the null settings keep nothing.
//
//   aiSettings().setViewDistance(250.0f);
#pragma once

#include "KVMainNewRend/SubsystemSlot.h"

#include "foundation/Types.h"

namespace kv
{
class IAISettingsService
{
public:
    virtual ~IAISettingsService() = default;
    // Stores the AI view distance and passes it to the bots and the AI world.
    virtual void setViewDistance(vesk::tyr3::f32 distance) = 0;
};

class NullAISettingsService final : public IAISettingsService
{
public:
    void setViewDistance(vesk::tyr3::f32) override {}
};

using AISettingsSlot = SubsystemSlot<IAISettingsService, NullAISettingsService>;
inline IAISettingsService& aiSettings()
{
    return AISettingsSlot::get();
}
} // namespace kv
