// The AI settings as the shell changes them. The AI library registers its implementation;
// without it the null settings keep nothing.
//
//   aiSettings().setViewDistance(250.0f);
#pragma once

#include "KVMainNewRend/SubsystemSlot.h"

#include "foundation/Types.h"

namespace kv
{
class AISettings
{
public:
    virtual ~AISettings() = default;
    // Stores the AI view distance and passes it to the bots and the AI world.
    virtual void setViewDistance(vesk::tyr3::f32 distance) = 0;
};

class NullAISettings final : public AISettings
{
public:
    void setViewDistance(vesk::tyr3::f32) override {}
};

using AISettingsSlot = SubsystemSlot<AISettings, NullAISettings>;
inline AISettings& aiSettings()
{
    return AISettingsSlot::get();
}
} // namespace kv
