// The headless renderer at 800 x 600 for the GUI benchmarks, in a program folder holding the
// sample fonts, two pictures "A.tga" and "B.tga" and a compiled screen (none for an empty source).
#pragma once

#include "AppTestSupport.h"
#include "GraphicsTestSupport.h"
#include "GuiScreenSupport.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "KVMainNewRend/AppGraphics.h"
#include "KVMainNewRend/GraphicsSide.h"
#include "KVMainNewRend/Setup.h"
#include "fx/GuiFontManager.h"
#include "support/TestPaths.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kvbench
{
using namespace vesk::tyr3;
struct GuiBenchDevice
{
    explicit GuiBenchDevice(const std::string& screen)
    {
        graphicstest::registerRenderer();
        kvtest::useSampleFonts(folder);
        std::filesystem::copy(std::string(KV_DATA_DIR) + "/texture", folder.path() + "/texture",
                              std::filesystem::copy_options::recursive);
        folder.write("Menu/Texture/A.tga", kvtest::tgaPicture(8, 8, std::vector<u32>(64, 0xFFFF8000u)));
        folder.write("Menu/Texture/B.tga", kvtest::tgaPicture(8, 8, std::vector<u32>(64, 0xFF0080FFu)));
        if (!screen.empty() && kvtest::writeCompiledScreen(folder, screen.c_str(), errors) == 0) return;
        setup.graphics->setFullscreen(false);
        setup.window = new kv::AppWindow;
        if (!setup.window->open("gui bench", 800, 600, false, false)) return;
        side = std::make_unique<kv::GraphicsSide>(setup);
        rend::DisplayModeRecord mode{800, 600, 32, 0, 1};
        ready = side->initRenderer(&setup.window->platformWindow(), mode) && side->createTextureHandlers();
    }
    ~GuiBenchDevice()
    {
        if (rend::ITextureManager* textures = rend::getTextureManager()) textures->unloadAll();
        if (side) side->stopGraphics();
        side.reset();
        if (setup.window) setup.window->destroy();
        fx::setGuiFontLanguage("");
    }

    apptest::ProgramFolder folder;
    apptest::SubsystemScope subsystems;
    kv::Setup setup;
    std::unique_ptr<kv::GraphicsSide> side;
    std::string errors;
    bool ready = false;
};
} // namespace kvbench
