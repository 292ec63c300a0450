// What the two AI debug tools share: the tool interface's bookkeeping, the player they work
// for, the fire button's press detection and the canvas a test may hand them.
#pragma once

#include "KVMainNewRend/services/ToolService.h"

namespace vesk::tyr3::ai
{
class DebugToolCanvas;

class AiDebugTool : public RefCounted<kv::ITool>
{
public:
    // Itself for IBase and ITool, adding no reference.
    IBase* queryInterface(u32 interfaceId) override;
    void setPlayer(IPlayer* p) override { player = p; }
    // A press is fire going from released to pressed while active; true while fire is held.
    void update(f32 timeStep, const io::GameInputSnapshot* gameInput,
                const io::PlayerInputSnapshot* playerInput, rend::IRenderView* view) override;
    // Draws the tool's frame with the font, or on the canvas set for it.
    void render(kv::IFont* font, rend::IRenderView* view) override;

    bool isActive() const { return active; }
    // Draws on this canvas instead of the renderer (null: the renderer); not owned.
    void setCanvas(DebugToolCanvas* c) { canvas = c; }
    // The lines and shapes of one frame.
    virtual void draw(DebugToolCanvas& target) = 0;

protected:
    // The renderer's canvas for the font.
    virtual void renderWithFont(kv::IFont* font) = 0;

    IPlayer* player = nullptr;
    bool active = false;
    // Held at activation, so that fire held while the tool is switched on is no press.
    bool fireHeld = true;
    bool firePressed = false;

private:
    DebugToolCanvas* canvas = nullptr;
};
} // namespace vesk::tyr3::ai
