// The game's class module: the 19 template classes by class id, registry name and type
// name, what each template casts to, the creators, the enum text forms and the constants.
#include "GameObjectTestSupport.h"

#include "game/classes/GameEnums.h"
#include "game/classes/KVClassModule.h"
#include "world/BundleTemplate.h"
#include "world/ObjectTemplateManager.h"

#include <sstream>

using namespace vesk::tyr3;
using namespace gameobjecttest;

namespace
{
// One row of expectations for a template class, shared by the class list test and the script test.
struct TypeCase
{
    const char* typeName;
    u32 classId;
    // Ids of other classes in the table that the template also answers for. The ids common to the
    // templates are added in the test and not listed here.
    std::vector<u32> alsoCastsTo;
    bool bundle; // else a simple-object template
};

// The order of the rows is part of the expectation, since the class list is compared with them
// index by index. Casts are listed in full: HandFireArms names both FireArms (38036) and
// AnimatedBundle (38044).
const std::vector<TypeCase>& typeCases()
{
    static const std::vector<TypeCase> cases = {
        {"Item", 38034, {}, true},           {"Kit", 38038, {38034}, true},
        {"AnimatedBundle", 38044, {}, true}, {"KVSoldier", 38035, {}, true},
        {"FireArms", 38036, {38044}, true},  {"HandFireArms", 38039, {38036, 38044}, true},
        {"Projectile", 38037, {}, true},     {"FireArmsBundle", 38041, {}, true},
        {"Flag", 38042, {38034}, true},      {"FlagBase", 38050, {}, false},
        {"ObjectSpawner", 38049, {}, false}, {"PlayerControlObject", 50370, {}, true},
        {"SeatObject", 50374, {}, true},     {"KitPart", 38051, {}, true},
        {"SupplyDepot", 38052, {}, false},   {"ControlPoint", 38053, {38044}, true},
        {"SonarObject", 50377, {}, true},    {"Obstacle", 38063, {}, true},
        {"AreaObject", 38067, {}, true},
    };
    return cases;
}

class KVClassModuleTest : public GameObjectFixture
{
};

TEST_F(KVClassModuleTest, ListsTheNineteenClassesInOrderWithTheirRegistryNames)
{
    std::vector<ClassListEntry> list;
    kv::game::kvClassModule()->getClassList(list);
    // Checked first, because the loop uses one index for both lists.
    ASSERT_EQ(list.size(), typeCases().size());
    for (std::size_t i = 0; i < list.size(); ++i)
    {
        EXPECT_EQ(list[i].classId, typeCases()[i].classId);
        EXPECT_EQ(list[i].name, std::string("vesk.tyr3.world.ObjectTemplate.") + typeCases()[i].typeName);
        u32 id = 0;
        // The name must also lead back to the same id through the global registry, not just appear
        // in the module's own list.
        EXPECT_TRUE(classRegistry().getClassId(list[i].name, id));
        EXPECT_EQ(id, list[i].classId);
    }
    std::vector<SingletonListEntry> singletons;
    kv::game::kvClassModule()->getSingletonList(singletons);
    EXPECT_TRUE(singletons.empty());
    for (u32 iid : {1u, 40000u, 40003u})
        EXPECT_EQ(kv::game::kvClassModule()->queryInterface(iid), kv::game::kvClassModule());
    // An id the module does not answer gives null, whereas the three above give the module itself.
    EXPECT_EQ(kv::game::kvClassModule()->queryInterface(40004), nullptr);
}

TEST_F(KVClassModuleTest, AScriptCreatesEveryTypeByNameWithItsClassAndCasts)
{
    std::string script;
    // One script creates all the types, each named after its type with "t_" in front, so the loop
    // below can find them again.
    for (const TypeCase& c : typeCases())
        script += std::string("ObjectTemplate.create ") + c.typeName + " t_" + c.typeName + "\n";
    ASSERT_TRUE(runScript("AllTypes.con", script));
    for (const TypeCase& c : typeCases())
    {
        SCOPED_TRACE(c.typeName);
        world::IObjectTemplate* t = findTemplate(std::string("t_") + c.typeName);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->getClassId(), c.classId);
        EXPECT_EQ(world::objectTemplateManager()->getTypeName(c.classId), c.typeName);
        // Collects the ids this template must answer: those in its row, its own, two shared by all
        // the rows, and 38001 for bundles only.
        std::vector<u32> yes = c.alsoCastsTo;
        yes.insert(yes.end(), {c.classId, 38014, 37999});
        if (c.bundle) yes.push_back(38001);
        for (u32 id : yes)
            EXPECT_EQ(t->castTo(id), t) << id;
        // Every other class in the table must be refused, which also checks direction: a Kit casts
        // to Item (38034), but an Item does not cast to Kit (38038).
        for (const TypeCase& other : typeCases())
        {
            if (std::find(yes.begin(), yes.end(), other.classId) == yes.end())
            {
                EXPECT_EQ(t->castTo(other.classId), nullptr) << other.typeName;
            }
        }
        EXPECT_EQ(t->queryInterface(world::IObjectTemplate::IID), t);
        EXPECT_NE(t->queryInterface(world::IConScriptWriter::IID), nullptr);
        // The child list is offered by bundle templates and by no others, matching the 38001 cast.
        EXPECT_EQ(t->queryInterface(world::IBundleChildList::IID) != nullptr, c.bundle);
        if (!c.bundle)
        {
            EXPECT_EQ(t->castTo(38001), nullptr);
        }
    }
}

TEST_F(KVClassModuleTest, CreatorsRefuseAggregationAndInterfacesTheyDoNotAnswer)
{
    using Creator = IBase* (*)(u32, IBase*);
    for (Creator create : {&kv::game::createKVSoldierTemplate, &kv::game::createFlagBaseTemplate,
                           &kv::game::createControlPointTemplate})
    {
        // Any non-null outer object will do here, as the creators refuse to be part of another
        // object.
        IBase* outer = kv::game::kvClassModule();
        EXPECT_EQ(create(world::IObjectTemplate::IID, outer), nullptr);
        // Refused: the template made for the ask is destroyed again (the leak check sees it).
        EXPECT_EQ(create(12345, nullptr), nullptr);
        IBase* t = create(world::IObjectTemplate::IID, nullptr);
        ASSERT_NE(t, nullptr);
        // A created template carries one reference, owned by the caller, so a single release
        // brings the count to 0.
        EXPECT_EQ(t->release(), 0u);
    }
}

TEST_F(KVClassModuleTest, ConstantsReachScriptArguments)
{
    std::string value;
    // The values are compared as text, the form in which getConstant returns them.
    for (auto [name, expected] : {std::pair{"c_AsmIsLying", "64"},
                                  {"c_SeatIsOutside", "8"},
                                  {"c_SstKilled", "21"},
                                  {"c_KvSoldierLying", "2"},
                                  {"c_CGProjectiles", "8"},
                                  {"c_AsmWeaponState", "1"}})
    {
        ASSERT_TRUE(console.getConstant(name, value)) << name;
        EXPECT_EQ(value, expected) << name;
    }
    // The constant's name stands where a number is expected and is replaced by its value, so the
    // member reads back 64.
    lines({"ObjectTemplate.create KVSoldier s", "ObjectTemplate.healFactor c_AsmIsLying"});
    EXPECT_EQ(line("ObjectTemplate.healFactor"), "64");
}

struct EnumCase
{
    const char* text;
    int category; // what VehicleCategory reads
    int type;     // what VehicleType reads
    int kit;      // what KitType reads
};

// Names are matched exactly, including case: "Sea" gives 1 but "sea" counts as unknown. Unknown
// text gives 3, 16 and 5 for the three enums. Only KitType accepts digits, so "4" reads as kit 4
// but leaves the other two at their unknown values.
TEST(GameEnumsTest, ReadersTakeLongShortAndNoOtherNames)
{
    const EnumCase cases[] = {
        {"VCSea", 1, 16, 5},  {"Sea", 1, 16, 5},      {"sea", 3, 16, 5},  {"Air", 2, 16, 5},
        {"DefGun", 3, 15, 5}, {"VTDefGun", 3, 15, 5}, {"Tank", 3, 16, 5}, {"HeavyTank", 3, 0, 5},
        {"KTAT", 3, 16, 2},   {"Medic", 3, 16, 3},    {"4", 3, 16, 4},    {"0", 3, 16, 0},
        {"", 3, 16, 5},       {"Engineer", 3, 16, 4},
    };
    for (const EnumCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Each variable starts with a real value, so the result for unknown or empty text must be
        // written by the reader: HeavyTank is 0, while the test expects 16.
        world::VehicleCategory category = world::VCLand;
        world::VehicleType type = world::VTHeavyTank;
        kv::KitType kit = kv::KTScout;
        // A new stream for each enum, because reading uses up the text.
        std::istringstream(c.text) >> category;
        std::istringstream(c.text) >> type;
        std::istringstream(c.text) >> kit;
        EXPECT_EQ(int(category), c.category);
        EXPECT_EQ(int(type), c.type);
        EXPECT_EQ(int(kit), c.kit);
    }
}

TEST(GameEnumsTest, WritersWriteLongNamesAndNothingForNone)
{
    // A generic lambda, so that one helper serves all three enum types.
    auto text = [](auto value)
    {
        std::ostringstream out;
        out << value;
        return out.str();
    };
    EXPECT_EQ(text(world::VCSea), "VCSea");
    EXPECT_EQ(text(world::VCNone), "");
    EXPECT_EQ(text(world::VTDefGun), "VTDefGun");
    // Values without a name, whether 16 or the far larger 40, write nothing at all.
    EXPECT_EQ(text(world::VehicleType(16)), "");
    EXPECT_EQ(text(world::VehicleType(40)), "");
    EXPECT_EQ(text(kv::KTAT), "KTAT");
    EXPECT_EQ(text(kv::KitType(5)), "");
    EXPECT_EQ(text(kv::KTMedic), "KTMedic");
}
} // namespace
