// Networkable infos: the record, the manager (exact-case names, ids never reused, the
// current info, used records), the console object "NetworkableInfo", the property
// Game.globalPredictionMode and the binding of objects to their template's info.
#include "FakePlayers.h"
#include "WorldTestSupport.h"

#include "console/Console.h"
#include "io/IoModules.h"
#include "io/IoStartup.h"
#include "support/LogCapture.h"
#include "world/NetworkableInfoManager.h"
#include "world/SimpleObjectTemplate.h"

#include <string>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;

namespace
{
// Made by the class registry's singleton list of the io core module, as in the program.
void startNetworkables()
{
    // Runs once per process. The modules are registered before the singleton's class is named,
    // since that class comes from the networkable module, and init follows last.
    static const bool started = []
    {
        ClassRegistry& registry = classRegistry();
        registry.registerModule(io::ioCoreModule());
        registry.registerModule(networkableModule());
        registry.setSingletonClass("NetworkableInfoManager", NetworkableInfoManager::ClassId);
        networkableModule()->init();
        return true;
    }();
    (void)started;
}

// A networkable that records its binding.
class RecordingNetworkable final : public RefCounted<INetworkable>
{
public:
    // Returns the object without adding a reference, so the one it was created with passes to
    // whoever asked for it.
    IBase* queryInterface(u32 iid) override { return iid == IBase::IID || iid == IID ? this : nullptr; }
    void bind(IObject* o) override { object = o; }
    void setNetworkableInfo(NetworkableInfo* i) override { info = i; }
    void setBasePriority(float p) override { priority = p; }

    IObject* object = nullptr;
    NetworkableInfo* info = nullptr;
    float priority = 0.0f;
};

// This pointer owns nothing. It is valid only while an object still holds the networkable, and the
// fixture clears it before each test.
RecordingNetworkable* lastNetworkable = nullptr;
int networkablesMade = 0;

IBase* createRecordingNetworkable(u32 iid, IBase*)
{
    // Counts every request, even one whose interface is refused. In that case the new object is
    // released here, as nobody else would hold it.
    ++networkablesMade;
    lastNetworkable = new RecordingNetworkable;
    IBase* answer = lastNetworkable->queryInterface(iid);
    if (!answer) lastNetworkable->release();
    return answer;
}

class GlobalMode final : public IGlobalPredictionMode
{
public:
    PredictionMode getGlobalPredictionMode() override { return mode; }
    void setGlobalPredictionMode(PredictionMode m) override { mode = m; }
    PredictionMode mode = PredictionMode::PMLinear;
};

class NetworkableInfoTest : public worldtest::WorldFixture
{
protected:
    NetworkableInfoTest()
    {
        startNetworkables();
        saved = io::currentConsole;
        io::currentConsole = &console;
        // Only these two class ids get a creator that records; a test that counts networkables has
        // to use one of them.
        setNetworkableCreator(NetworkableClassId::SimpleObject, &createRecordingNetworkable);
        setNetworkableCreator(NetworkableClassId::RotationalBundle, &createRecordingNetworkable);
        lastNetworkable = nullptr;
        networkablesMade = 0;
        // A fresh manager for each test.
        classRegistry().setSingletonClass("NetworkableInfoManager", NetworkableInfoManager::ClassId);
    }
    ~NetworkableInfoTest() override
    {
        io::currentConsole = saved;
        setNetworkableCreator(NetworkableClassId::SimpleObject, nullptr);
        setNetworkableCreator(NetworkableClassId::RotationalBundle, nullptr);
        // The holder is a local variable of a test and is already gone when this destructor runs,
        // so the global pointer to it must be cleared before anything reads it again.
        setGlobalPredictionModeHolder(nullptr);
        // The spring fix is a process-wide switch that is on by default. One test turns it off,
        // and later tests expect it on.
        setEnableSpringFix(true);
    }
    std::string line(const std::string& text)
    {
        std::string result;
        console.executeLine(text, result, io::ConsoleAccess::Total);
        return result;
    }
    // Fetches the manager on each call, since the constructor replaces it for each test.
    NetworkableInfoManager& infos() { return *networkableInfoManager(); }

    io::Console console;
    io::IConsole* saved = nullptr;
};

TEST_F(NetworkableInfoTest, FreshRecordAndBasePriorityCap)
{
    NetworkableInfo* info = infos().createNewInfo("Tank");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getPredictionMode(), PredictionMode::PMNone);
    EXPECT_EQ(info->getBasePriority(), 1.0f);
    EXPECT_FALSE(info->isUnique());
    EXPECT_FALSE(info->getForceNetworkableId());
    EXPECT_EQ(info->getExtraValue(), -1);
    const struct
    {
        // Only the upper end is limited: 300 is stored as 255, while -5 stays -5.
        float given, stored;
    } cases[] = {{300.0f, 255.0f}, {255.0f, 255.0f}, {-5.0f, -5.0f}, {12.5f, 12.5f}};
    for (const auto& c : cases)
    {
        info->setBasePriority(c.given);
        EXPECT_EQ(info->getBasePriority(), c.stored) << c.given;
    }
    EXPECT_EQ(info->queryInterface(NetworkableInfo::IID), info);
    EXPECT_EQ(info->queryInterface(2), nullptr);
}

TEST_F(NetworkableInfoTest, IdsCountUpAndAreNeverReused)
{
    NetworkableInfo* a = infos().createNewInfo("A");
    NetworkableInfo* b = infos().createNewInfo("B");
    // Deleting A takes it out of both lookups but does not destroy the record, so a can still be
    // read below. C gets id 2, not the freed 0.
    infos().deleteInfo("A");
    NetworkableInfo* c = infos().createNewInfo("C");
    EXPECT_EQ(a->getIndex(), 0u);
    EXPECT_EQ(b->getIndex(), 1u);
    EXPECT_EQ(c->getIndex(), 2u);
    EXPECT_EQ(infos().getInfoByName("A"), nullptr);
    EXPECT_EQ(infos().getInfoById(0), nullptr);
    EXPECT_EQ(infos().getInfoById(1), b);
    EXPECT_EQ(infos().getCurrentInfo(), c);
    infos().deleteInfo("nothing"); // nothing happens
    infos().deleteInfo(c);
    EXPECT_EQ(infos().getCurrentInfo(), c) << "deleting keeps the current info";
    c->setBasePriority(3.0f); // still valid
    EXPECT_EQ(c->getBasePriority(), 3.0f);
}

// Before a game's scripts run, every record leaves the manager: the scripts make them again
// under their names. The records stay valid for the networkables bound to them, and their ids
// are not given again.
TEST_F(NetworkableInfoTest, AfterEveryInfoIsDeletedTheScriptsMakeThemAgain)
{
    line("NetworkableInfo.createNewInfo Tank");
    line("NetworkableInfo.setBasePriority 7");
    NetworkableInfo* old = infos().getInfoByName("Tank");
    ASSERT_NE(old, nullptr);
    // Jeep takes id 1, so the Tank made after the deletion must get id 2 if the counter carries
    // on.
    infos().createNewInfo("Jeep");
    infos().deleteAllInfos();
    EXPECT_EQ(infos().getInfoByName("Tank"), nullptr);
    EXPECT_EQ(infos().getInfoById(1), nullptr);
    EXPECT_EQ(infos().getCurrentInfo(), nullptr);
    EXPECT_EQ(line("NetworkableInfo.setBasePriority 5"), "Unknown object or method!") << "no current info";
    EXPECT_EQ(old->getBasePriority(), 7.0f);

    line("NetworkableInfo.createNewInfo Tank");
    line("NetworkableInfo.setBasePriority 5");
    NetworkableInfo* again = infos().getInfoByName("Tank");
    ASSERT_NE(again, nullptr);
    // The old record is still alive, so the new one cannot share its address and the comparison is
    // meaningful. Setting the new priority to 5 must leave the old record at 7.
    EXPECT_NE(again, old);
    EXPECT_EQ(again->getBasePriority(), 5.0f);
    EXPECT_EQ(again->getIndex(), 2u);
    EXPECT_EQ(old->getBasePriority(), 7.0f);
}

TEST_F(NetworkableInfoTest, NamesAreExactCase)
{
    NetworkableInfo* tank = infos().createNewInfo("Tank");
    EXPECT_EQ(infos().getInfoByName("tank"), nullptr);
    EXPECT_EQ(infos().getInfoByName("TANK"), nullptr);
    EXPECT_EQ(infos().getInfoByName("Tank"), tank);
    NetworkableInfo* lower = infos().createNewInfo("tank");
    ASSERT_NE(lower, nullptr) << "another case is another name";
    EXPECT_NE(lower, tank);
    // A name already taken yields null and leaves the existing record alone.
    EXPECT_EQ(infos().createNewInfo("Tank"), nullptr);
    EXPECT_EQ(infos().getCurrentInfo(), nullptr) << "a duplicate clears the current info";
}

TEST_F(NetworkableInfoTest, UsedInfosAreThoseLookedUp)
{
    NetworkableInfo* a = infos().createNewInfo("A");
    NetworkableInfo* b = infos().createNewInfo("B");
    infos().createNewInfo("C");
    // Creating an info does not count as using it. This has to be checked before the first lookup
    // by name or id, because each successful one marks its record.
    EXPECT_TRUE(infos().getUsedInfos().empty());
    infos().getInfoByName("B");
    infos().getInfoByName("B");
    infos().getInfoById(0);
    // B was looked up first and twice, yet the list holds it once and after A, so it does not
    // follow the order of the lookups.
    EXPECT_EQ(infos().getUsedInfos(), (std::vector<NetworkableInfo*>{a, b}));
}

TEST_F(NetworkableInfoTest, FileNameIsTheScriptBeingRun)
{
    infos().createNewInfo("Plain");
    // No script is running when the info is made, so its file name is empty. An unknown name gives
    // the same answer, so an empty result does not tell the two apart.
    EXPECT_EQ(infos().getInfoFileName("Plain"), "");
    EXPECT_EQ(infos().getInfoFileName("Nothing"), "");
}

TEST_F(NetworkableInfoTest, ConsoleCreatesAndSetsTheCurrentInfo)
{
    // Creating an info also makes it current, and the setters that follow act on it without naming
    // it.
    line("NetworkableInfo.createNewInfo Tank");
    line("NetworkableInfo.setPredictionMode PMCubic");
    line("NetworkableInfo.setBasePriority 300");
    line("NetworkableInfo.setIsUnique 1");
    line("NetworkableInfo.setForceNetworkableId 1");
    NetworkableInfo* tank = infos().getInfoByName("Tank");
    ASSERT_NE(tank, nullptr);
    EXPECT_EQ(tank->getPredictionMode(), PredictionMode::PMCubic);
    EXPECT_EQ(tank->getBasePriority(), 255.0f);
    EXPECT_TRUE(tank->isUnique());
    EXPECT_TRUE(tank->getForceNetworkableId());

    // A mode name that is not recognised is not ignored: it replaces PMCubic with PMNone.
    line("NetworkableInfo.setPredictionMode pmcubic");
    EXPECT_EQ(tank->getPredictionMode(), PredictionMode::PMNone) << "names are compared with case";

    // The duplicate name clears the current info, so the next setter finds no target and Tank
    // keeps its 255. Deleting goes by name and needs no current info.
    line("NetworkableInfo.createNewInfo Tank");
    EXPECT_EQ(line("NetworkableInfo.setBasePriority 5"), "Unknown object or method!");
    EXPECT_EQ(tank->getBasePriority(), 255.0f);
    line("NetworkableInfo.deleteInfo Tank");
    EXPECT_EQ(infos().getInfoByName("Tank"), nullptr);
}

TEST_F(NetworkableInfoTest, GlobalPredictionModeNeedsTheDescriptorRegistry)
{
    // Without a holder the property is reported as unknown. Once one is set, reads and writes go
    // straight to it, starting from its PMLinear.
    EXPECT_EQ(line("Game.globalPredictionMode"), "Unknown object or method!");
    GlobalMode holder;
    setGlobalPredictionModeHolder(&holder);
    EXPECT_EQ(line("Game.globalPredictionMode"), "PMLinear");
    line("Game.globalPredictionMode PMCubic");
    EXPECT_EQ(line("Game.globalPredictionMode"), "PMCubic");
    // As with an info's own mode, a name in the wrong case sets PMNone and does not keep the
    // earlier value.
    line("Game.globalPredictionMode pmcubic");
    EXPECT_EQ(line("Game.globalPredictionMode"), "PMNone");
}

TEST_F(NetworkableInfoTest, SpringFixSwitch)
{
    EXPECT_EQ(line("NetworkableInfo.enableSpringFix"), "1");
    line("NetworkableInfo.enableSpringFix 0");
    EXPECT_FALSE(getEnableSpringFix());
}

TEST_F(NetworkableInfoTest, ObjectsBindToTheirTemplatesInfo)
{
    NetworkableInfo* tank = infos().createNewInfo("Tank");
    tank->setBasePriority(7.0f);
    auto* t =
        static_cast<SimpleObjectTemplate*>(templates().createTemplateByTypeName("SimpleObject", "crate"));
    testsupport::LogCapture quiet;

    IObject* plain = t->createObject();
    plain->init();
    EXPECT_EQ(networkablesMade, 0) << "no info named: no networkable";
    // Having no info named counts as success, although nothing is made. The count of 2 further
    // down, for the two objects bound later, confirms that this call added none.
    EXPECT_TRUE(createObjectNetworkable(plain, NetworkableClassId::SimpleObject));

    // The name is set on the template, and each object made from it gets its own networkable
    // during init, bound to the shared record and given its priority.
    t->setNetworkableInfo("Tank");
    IObject* a = t->createObject();
    a->init();
    IObject* b = t->createObject();
    b->init();
    ASSERT_EQ(networkablesMade, 2);
    EXPECT_EQ(lastNetworkable->object, b);
    EXPECT_EQ(lastNetworkable->info, tank);
    EXPECT_EQ(lastNetworkable->priority, 7.0f);
    EXPECT_EQ(b->getComponent(ComponentId::Networkable, INetworkable::IID), lastNetworkable);
    // Two objects looked the info up, but it is listed once.
    EXPECT_EQ(infos().getUsedInfos(), (std::vector<NetworkableInfo*>{tank}));

    t->setNetworkableInfo("tank"); // exact case: no such info
    IObject* c = t->createObject();
    // A named info that cannot be found is a failure, unlike no name at all, and the object is
    // left without the component.
    EXPECT_FALSE(createObjectNetworkable(c, NetworkableClassId::SimpleObject));
    EXPECT_EQ(c->getComponent(ComponentId::Networkable, INetworkable::IID), nullptr);
    EXPECT_FALSE(createObjectNetworkable(c, NetworkableClassId::Engine)) << "no class made";
    // Initialising the object must still complete although its template names an unknown info.
    c->init();
}

TEST_F(NetworkableInfoTest, ModuleRegistersTheNetworkableClassesInOrder)
{
    std::vector<ClassListEntry> list;
    networkableModule()->getClassList(list);
    ASSERT_EQ(list.size(), 13u);
    EXPECT_EQ(list[0].classId, NetworkableInfoManager::ClassId);
    EXPECT_EQ(std::string(list[0].name), "vesk.tyr3.world.NetworkableInfoManager.Standard");
    // The order is part of what is checked and is not numeric: 39003 follows 39005, and 39006
    // follows 39007. The manager occupies the first place in the list, hence the offset of one in
    // the loop.
    const u32 order[] = {39000, 39001, 39002, 39004, 39005, 39003, 39007, 39006, 39008, 39009, 39010, 39011};
    for (std::size_t i = 0; i < 12; ++i)
        EXPECT_EQ(list[i + 1].classId, order[i]) << i;
    EXPECT_NE(networkablePool(), nullptr);
    EXPECT_NE(networkableStatePool(), nullptr);
}
} // namespace
