/*
 * Builds and tears down the process-wide state that the level-of-detail tests run in. The
 * constructor saves each global it replaces, then installs its own console, script runner and a
 * file manager rooted in the temporary folder; the destructor empties the selector templates and
 * puts the saved values back. Between the two, the helpers pass script text to the fixture's
 * console or reach the world through its managers.
 */
#include "LodTestSupport.h"

#include "console/ConsoleMethod.h"
#include "console/IConsole.h"
#include "foundation/ClassRegistry.h"
#include "io/FileManager.h"
#include "io/IoModules.h"
#include "io/ScriptFiles.h"
#include "io/Win32FileSystem.h"
#include "world/LodSwitches.h"
#include "world/WorldEnvironment.h"

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;

namespace worldtest
{
namespace
{
void registerLodTestIo()
{
    // The static initializer runs once per process, so the modules are registered by the first
    // fixture and not again for later tests.
    static const bool done = []
    {
        classRegistry().registerModule(io::ioCoreModule());
        classRegistry().registerModule(io::ioClassModule());
        return true;
    }();
    (void)done;
}
} // namespace

LodFixture::LodFixture()
    : savedFactor(lodObjectDistanceLodFactor), savedForceFirst(lodForceFirstLevel),
      savedWorldDraw(worldDrawInProgress)
{
    registerLodTestIo();
    savedConsole = io::currentConsole;
    io::currentConsole = &console;
    savedRunner = io::getScriptFileRunner();
    io::installScriptFileRunner();
    savedFiles = io::fileManager();
    // This reference keeps the earlier file manager alive while another one is installed. The
    // destructor releases it only after reinstalling that manager.
    if (savedFiles) savedFiles->addRef();
    RefPtr<io::FileManager> files(classRegistry().create<io::FileManager>(io::FileManager::ClassId));
    RefPtr<io::Win32FileSystem> root(
        classRegistry().create<io::Win32FileSystem>(io::Win32FileSystem::ClassId));
    if (files && root)
    {
        root->setBaseDirectory(tmp.path());
        files->setRoot(root.get());
        io::setFileManager(files.get());
    }
    boxTemplate("ObjectManagerCamera");
}

LodFixture::~LodFixture()
{
    if (ILodSelectorTemplateManager* m = lodSelectorTemplateManager()) m->deleteAll();
    lodObjectDistanceLodFactor = savedFactor;
    lodForceFirstLevel = savedForceFirst;
    worldDrawInProgress = savedWorldDraw;
    setCurrentRenderView(nullptr);
    io::setFileManager(savedFiles);
    if (savedFiles) savedFiles->release();
    io::setScriptFileRunner(savedRunner);
    io::currentConsole = savedConsole;
}

std::string LodFixture::line(const std::string& text)
{
    std::string result;
    console.executeLine(text, result, io::ConsoleAccess::Total);
    return result;
}

void LodFixture::lines(const std::string& text)
{
    std::string scratch;
    console.execute(text + "\n", scratch, false, false, false, false, true);
}

bool LodFixture::runFile(const std::string& name)
{
    std::string result;
    return console.run(name, io::ScriptArguments{}, result);
}

ILodSelectorTemplateManager& LodFixture::lodTemplates()
{
    return *lodSelectorTemplateManager();
}

IObject* LodFixture::camera()
{
    return manager().getCamera();
}

void LodFixture::moveCamera(const Vec3& p)
{
    camera()->setAbsolutePosition(p);
}

IObjectTemplate* LodFixture::boxTemplate(const std::string& name)
{
    // The active template is read before the new one is made and put back afterwards, so a test
    // that is editing a template keeps its selection.
    IObjectTemplate* active = templates().getActiveTemplate();
    IObjectTemplate* t = templates().createTemplate(TestBoxClassId, name);
    templates().setActiveTemplate(active);
    return t;
}
} // namespace worldtest
