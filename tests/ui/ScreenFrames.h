// Steps shared by the screen tests of the game's GUI: a key or button pressed and let go
// with a frame after each, and one rendered frame of a GUI System on the headless renderer.
#pragma once

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "gui/core/System.h"

namespace uitest
{
template <class Frame> void pressAndRelease(vesk::quil::System& system, int button, Frame frame)
{
    system.buttonPress(button, 1, 1);
    frame();
    system.buttonRelease(button, 1);
    frame();
}

// Clears to grey, updates by a sixtieth of a second and paints.
inline void renderGuiFrame(vesk::quil::System& gui)
{
    vesk::tyr3::rend::IRenderer* renderer = vesk::tyr3::rend::getRenderer();
    renderer->beginScene();
    renderer->clear(vesk::tyr3::rend::CF_Target | vesk::tyr3::rend::CF_Depth, 0xFF808080u, 1.0f, 0);
    gui.update(1.0f / 60.0f);
    gui.paint();
    renderer->endScene();
}
} // namespace uitest
