#include "AppTestSupport.h"

#include "KVMainNewRend/Setup.h"

#include "foundation/ClassRegistry.h"
#include "io/FileManager.h"
#include "io/Win32FileSystem.h"
#include "platform/win32/MessagePump.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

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

ProgramFolder::ProgramFolder()
{
    prepareProcess();
    std::string pattern = (std::filesystem::temp_directory_path() / "kvapp-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) ADD_FAILURE() << "mkdtemp failed";
    dir = buffer.data();
    std::filesystem::create_directories(home());

    if (const char* old = std::getenv("KV2031_HOME"))
    {
        hadHome = true;
        previousHome = old;
    }
    ::setenv("KV2031_HOME", home().c_str(), 1);

    RefPtr<io::Win32FileSystem> disk(
        classRegistry().create<io::Win32FileSystem>(io::Win32FileSystem::ClassId));
    disk->setBaseDirectory(dir);
    disk->setUserDirectory(home());
    io::fileManager()->setRoot(disk.get());
}

ProgramFolder::~ProgramFolder()
{
    if (io::FileManager* files = io::fileManager()) files->setRoot(nullptr);
    if (hadHome)
        ::setenv("KV2031_HOME", previousHome.c_str(), 1);
    else
        ::unsetenv("KV2031_HOME");
    std::error_code ec;
    // Read-only folders of a test are made writable again before removal.
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ec);
    std::filesystem::remove_all(dir, ec);
}

void ProgramFolder::write(const std::string& relative, const std::string& text) const
{
    const std::filesystem::path p = std::filesystem::path(dir) / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

std::string ProgramFolder::read(const std::string& relative) const
{
    std::ifstream in(std::filesystem::path(dir) / relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool ProgramFolder::exists(const std::string& relative) const
{
    return std::filesystem::exists(std::filesystem::path(dir) / relative);
}

void ProgramFolder::copyShippedData() const
{
    std::filesystem::copy(KV_DATA_DIR, dir,
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
}
} // namespace apptest
