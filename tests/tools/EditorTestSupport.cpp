/*
 * Brings up the engine modules the editor tests need and brackets each test with a save and a
 * restore of shared state. The modules are registered by a global test environment before the
 * first test, and started once from the first fixture's constructor, after its base is built. The
 * constructor copies the editor settings and the random state; the destructor empties the
 * managers, then puts the copies back.
 */
#include "EditorTestSupport.h"

#include "foundation/ClassRegistry.h"
#include "foundation/Random.h"
#include "game/classes/KVClassModule.h"
#include "game/effects/EffectsModule.h"
#include "geom/templates/GeometryTemplateManager.h"
#include "tools/editor/EditorModule.h"
#include "tools/handler/ToolModule.h"
#include "world/LodInterfaces.h"
#include "world/physics/VehiclePhysicsModule.h"

using namespace vesk::tyr3;

namespace editortest
{
namespace
{
// The list ends with a null pointer, and both loops below stop at it, so a new module goes before
// that entry.
ClassModule* const* editorModules()
{
    static ClassModule* const modules[] = {world::vehiclePhysicsModule(), world::effectsModule(),
                                           kv::game::kvClassModule(), tool::editorModule(), tool::toolModule(),
                                           nullptr};
    return modules;
}

// Before any fixture starts the world: the modules must be registered before the world's
// singletons are created.
class EditorEnvironment final : public ::testing::Environment
{
public:
    void SetUp() override
    {
        for (ClassModule* const* m = editorModules(); *m; ++m)
            classRegistry().registerModule(*m);
    }
};
// GoogleTest takes ownership of the environment and deletes it; the pointer is here only so that
// the registration runs during static initialisation.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new EditorEnvironment);

// After the world's start-up (the fixture's base): the modules' own start-up, once.
void startEditor()
{
    // A function-local static runs its lambda on the first call only, so later fixtures skip the
    // modules' init.
    static const bool started = []
    {
        for (ClassModule* const* m = editorModules(); *m; ++m)
            (*m)->init();
        return true;
    }();
    (void)started;
}
} // namespace

EditorFixture::EditorFixture()
{
    startEditor();
    savedEditor2 = editor2();
    savedVehicles = editor().saveVehicles;
    savedObjectsFile = tool::Editor::objectsSaveFile;
    savedTemplatesFile = tool::Editor::templatesSaveFile;
    savedRandomState = globalRandomGenerator.getState();
    RandomGenerator::clearNormalSpare();
}

EditorFixture::~EditorFixture()
{
    manager().setActiveObject(nullptr);
    manager().removeAllObjects();
    templates().removeAllTemplates();
    // There may be no selector manager, hence the check.
    if (world::ILodSelectorTemplateManager* selectors = world::lodSelectorTemplateManager())
        selectors->deleteAll();
    editor2() = savedEditor2;
    editor().saveVehicles = savedVehicles;
    tool::Editor::objectsSaveFile = savedObjectsFile;
    tool::Editor::templatesSaveFile = savedTemplatesFile;
    globalRandomGenerator.setState(savedRandomState);
    RandomGenerator::clearNormalSpare();
}

std::vector<std::string> EditorFixture::templateNames()
{
    std::vector<std::string> names;
    for (world::IObjectTemplate* t : templates().getTemplates())
        if (t->getName() != "ObjectManagerCamera") names.push_back(t->getName());
    return names;
}

std::vector<std::string> EditorFixture::objectSummary()
{
    std::vector<std::string> out;
    for (const auto& [id, o] : *manager().getObjects())
    {
        if (o->getParent() || o->isRemoved()) continue;
        world::IObjectTemplate* t = o->getTemplate();
        if (t && t->getName() == "ObjectManagerCamera") continue;
        // An unnamed object gives an empty first word, as in " turret 20/0/5"; one without a
        // template gets "-" as its second.
        out.push_back(o->getName() + " " + (t ? t->getName() : std::string("-")) + " " +
                      Math::toString(*o->getAbsolutePosition()));
    }
    return out;
}
} // namespace editortest
