/*
 * Turns the fire input into a single press for an active debug tool, and draws the tool on its
 * canvas or, without one, through the given font.
 */
#include "ai/debugtools/AiDebugTool.h"

#include "ai/debugtools/DebugToolCanvas.h"
#include "input/InputVocabulary.h"
#include "input/PlayerInputSnapshot.h"

namespace vesk::tyr3::ai
{
IBase* AiDebugTool::queryInterface(u32 interfaceId)
{
    return interfaceId == IBase::IID || interfaceId == kv::ITool::IID ? static_cast<kv::ITool*>(this)
                                                                      : nullptr;
}

void AiDebugTool::update(f32, const io::GameInputSnapshot*, const io::PlayerInputSnapshot* playerInput,
                         rend::IRenderView*)
{
    if (!active) return;
    const bool pressed = playerInput && playerInput->isActive(io::c_PIFire);
    // fireHeld still holds the previous update's state here, so fire held over three updates gives
    // true, false, false.
    firePressed = !fireHeld && pressed;
    fireHeld = pressed;
}

void AiDebugTool::render(kv::IFont* font, rend::IRenderView*)
{
    if (canvas)
        draw(*canvas);
    else
        renderWithFont(font);
}
} // namespace vesk::tyr3::ai
