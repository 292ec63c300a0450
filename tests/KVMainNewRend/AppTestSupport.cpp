/*
 * Sets up and undoes the process-wide state that the shell tests run on. A program folder prepares
 * the process, creates the per-user folder, points the environment at it and makes the directory
 * the file manager's root. Its destructor detaches that root, switches textures and particles back
 * on and restores the environment. The subsystem scope clears the current game at both ends, so
 * none passes from one test to the next.
 */
#include "AppTestSupport.h"

#include "KVMainNewRend/Setup.h"
#include "KVMainNewRend/services/FxService.h"

#include "ENGINE/RendPCDX8/ManagerInterfaces.h"

#include "foundation/ClassRegistry.h"
#include "io/FileManager.h"
#include "io/Win32FileSystem.h"
#include "platform/win32/MessagePump.h"
#include "support/TestPaths.h"

#include <cstdlib>

namespace apptest
{
using namespace vesk::tyr3;

namespace
{
void throwingExit(int code)
{
    throw ProcessExit{code};
}
} // namespace

void prepareProcess()
{
    // The initializer of a local static runs once, so later calls cost nothing and the modules are
    // not registered twice. A video driver already named in the environment is kept.
    static const bool done = []
    {
        ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
        kv::setProcessExitHandler(&throwingExit);
        kv::Setup setup;
        setup.registerModules();
        return true;
    }();
    (void)done;
}

ProgramFolder::ProgramFolder(HomePlace place) : homeInProgramFolder(place == HomeInProgramFolder)
{
    prepareProcess();
    std::filesystem::create_directories(home());

    if (const char* old = std::getenv("KV2031_HOME"))
    {
        // The value is copied because the setenv below may invalidate the pointer that getenv
        // returned.
        hadHome = true;
        previousHome = old;
    }
    ::setenv("KV2031_HOME", home().c_str(), 1);

    RefPtr<io::Win32FileSystem> disk(
        classRegistry().create<io::Win32FileSystem>(io::Win32FileSystem::ClassId));
    disk->setBaseDirectory(path());
    disk->setUserDirectory(home());
    io::fileManager()->setRoot(disk.get());
}

ProgramFolder::~ProgramFolder()
{
    // The root goes first, while the directory still exists: the member temp removes it only after
    // this body.
    if (io::FileManager* files = io::fileManager()) files->setRoot(nullptr);
    // A server started without graphics switched texture loading and the particles off for
    // the process: the next test's program starts with both.
    if (rend::ITextureManager* textures = rend::getTextureManager()) textures->setDisabled(false);
    kv::fxServices().setParticlesEnabled(true);
    if (hadHome)
        ::setenv("KV2031_HOME", previousHome.c_str(), 1);
    else
        ::unsetenv("KV2031_HOME");
    // With an error code, a failed permission change does not throw out of the destructor.
    std::error_code ec;
    // Read-only folders of a test are made writable again before the temporary directory goes.
    std::filesystem::permissions(path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
}

void ProgramFolder::copyShippedData() const
{
    // Files of the same name are overwritten, so a test writes its own variants after this call.
    std::filesystem::copy(KV_DATA_DIR, path(),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
}
SubsystemScope::SubsystemScope()
{
    kv::setCurrentGame(nullptr);
}

SubsystemScope::~SubsystemScope()
{
    kv::setCurrentGame(nullptr);
}
} // namespace apptest
