// The fixture of the effects tests that draw on the headless device: the effects modules
// started, the renderer on its window with the state cache's base frame, the test's console
// current and a temporary game folder behind the file manager; the sky, the weather, the
// world, the file manager and the console are put back afterwards.
#pragma once

#include "EffectsTestSupport.h"
#include "RendererTestSupport.h"

#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "io/FileManager.h"
#include "support/TempDir.h"

#include <memory>
#include <string>

namespace fxscenetest
{
class EffectsOnDevice : public rend::test::RendererStartedTest
{
protected:
    // The temporary folder's name begins with the prefix.
    explicit EffectsOnDevice(std::string folderPrefix) : prefix(std::move(folderPrefix)) {}

    void SetUp() override
    {
        startEffects();
        RendererStartedTest::SetUp();
        ASSERT_NE(renderer, nullptr);
        rend::initStates(renderer);
        saved = io::currentConsole;
        io::currentConsole = &console;
        savedFiles = io::fileManager();
        if (savedFiles) savedFiles->addRef();
        files = installTempFileManager(prefix);
        ASSERT_TRUE(files);
    }
    void TearDown() override
    {
        resetEffects();
        io::setFileManager(savedFiles);
        if (savedFiles) savedFiles->release();
        io::currentConsole = saved;
        RendererStartedTest::TearDown();
    }

    io::Console console;
    std::unique_ptr<testsupport::TempDir> files;

private:
    std::string prefix;
    io::IConsole* saved = nullptr;
    io::FileManager* savedFiles = nullptr;
};
} // namespace fxscenetest
