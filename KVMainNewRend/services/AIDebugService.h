// The AI's debug displays as the shell's frame render reaches them, and the application's AI
// statistics switch ("game.showAIStats") and display flag as the AI reaches them. The AI
// library registers its debug passes; the shell registers its switch and flag. Without them
// the null objects answer: no AI draws nothing, the null switch keeps its own value and the
// null flag answers true.
//
//   if (showAIStats && aiDebug().isActive()) aiDebug().drawDebug(view);   // in the 3-D scene
//   aiStatsSwitch().setShowAIStats(!aiStatsSwitch().getShowAIStats());  // the AI's access code
#pragma once

#include "KVMainNewRend/SubsystemSlot.h"

namespace vesk::tyr3::rend
{
class IRenderView;
}

namespace kv
{
class IFont;

class IAIDebugService
{
public:
    virtual ~IAIDebugService() = default;
    // An AI main object exists to draw.
    virtual bool isActive() = 0;
    // The 3-D pass, with the scene's camera and view still set.
    virtual void drawDebug(vesk::tyr3::rend::IRenderView* view) = 0;
    // The text pass over the 3-D view.
    virtual void drawDebugText(IFont* font, vesk::tyr3::rend::IRenderView* view) = 0;
};

class NullAIDebugService final : public IAIDebugService
{
public:
    bool isActive() override { return false; }
    void drawDebug(vesk::tyr3::rend::IRenderView*) override {}
    void drawDebugText(IFont*, vesk::tyr3::rend::IRenderView*) override {}
};

using AIDebugSlot = SubsystemSlot<IAIDebugService, NullAIDebugService>;
inline IAIDebugService& aiDebug()
{
    return AIDebugSlot::get();
}

class IAIStatsSwitch
{
public:
    virtual ~IAIStatsSwitch() = default;
    virtual bool getShowAIStats() = 0;
    virtual void setShowAIStats(bool on) = 0;
};

class NullAIStatsSwitch final : public IAIStatsSwitch
{
public:
    bool getShowAIStats() override { return on; }
    void setShowAIStats(bool value) override { on = value; }

private:
    bool on = false;
};

using AIStatsSwitchSlot = SubsystemSlot<IAIStatsSwitch, NullAIStatsSwitch>;
inline IAIStatsSwitch& aiStatsSwitch()
{
    return AIStatsSwitchSlot::get();
}

// The application's display flag as the AI settings report it: true from the start, cleared
// for a dedicated server and when shutdown begins. The shell registers it; without it the
// null flag answers true.
class IGraphicsFlag
{
public:
    virtual ~IGraphicsFlag() = default;
    virtual bool isGraphicsEnabled() = 0;
};

class NullGraphicsFlag final : public IGraphicsFlag
{
public:
    bool isGraphicsEnabled() override { return true; }
};

using GraphicsFlagSlot = SubsystemSlot<IGraphicsFlag, NullGraphicsFlag>;
inline IGraphicsFlag& graphicsFlag()
{
    return GraphicsFlagSlot::get();
}
} // namespace kv
