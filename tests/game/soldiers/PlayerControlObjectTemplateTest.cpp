// Player control object templates: the console properties, their interface, and the
// script text that rebuilds a template with every setting.
#include "GameObjectTestSupport.h"

#include "game/vehicles/PlayerControlObjectTemplate.h"
#include "support/LogCapture.h"
#include "world/IObjectManager.h"
#include "world/ObjectTemplateManager.h"

using namespace vesk::tyr3;
using namespace gameobjecttest;
using kv::game::PlayerControlObjectTemplate;

namespace
{
// Console lines build player control object templates, and the tests compare three views of them:
// the template's fields, the console's answers and the script text written from it. Property lines
// act on the template created last, so each test creates its template before setting anything. The
// first test runs the written text again under another name and compares both texts. Later tests
// cover defaults, refused input and the interface, and the last one goes on to objects made from
// such templates.
class PcoTemplateTest : public GameObjectFixture
{
protected:
    // An unknown name gives null, so tests that read fields assert on the result first. castTo
    // picks the part by class id, and the static_cast merely gives its answer a type.
    PlayerControlObjectTemplate* pco(const std::string& name)
    {
        world::IObjectTemplate* t = findTemplate(name);
        return t ? static_cast<PlayerControlObjectTemplate*>(t->castTo(PlayerControlObjectTemplate::ClassId))
                 : nullptr;
    }
    // The added newline pins the end of the line, so "GUIIndex 1" does not match "GUIIndex 12".
    // The start is not pinned: text before l on the same line still matches.
    static bool hasLine(const std::string& text, const std::string& l)
    {
        return text.find(l + "\n") != std::string::npos;
    }
};

// Order matters: the create line comes first because the others set the template it makes.
// addPcoPosId stands twice because it appends, giving 4 and 7. The values differ from the
// defaults, for example GUIIndex 12 against 0, because several settings are not written at all
// while they hold their default.
const std::vector<std::string> EveryField = {
    "ObjectTemplate.create PlayerControlObject kv_gunner",
    "ObjectTemplate.setPcoId 3",
    "ObjectTemplate.addPcoPosId 4",
    "ObjectTemplate.addPcoPosId 7",
    "ObjectTemplate.artPos 1",
    "ObjectTemplate.subPos 1",
    "ObjectTemplate.sonarPos 1",
    "ObjectTemplate.setSoldierExitLocation 1.5/0/-2 0/90/0",
    "ObjectTemplate.GUIIndex 12",
    "ObjectTemplate.setVehicleCategory VCSea",
    "ObjectTemplate.setVehicleType VTSubmarine",
    "ObjectTemplate.submarineData 0.5 2 3 4 12 60 7",
    "ObjectTemplate.disableSpawnPointsOnEnter 1",
    "ObjectTemplate.pcoFlags 6",
    "ObjectTemplate.nameTagOffset 0/2.5/0",
    "ObjectTemplate.hasRestrictedExit 1",
    "ObjectTemplate.altSoldierExitPosition -1.5/0/-2",
    "ObjectTemplate.dirBarXScale 80",
    "ObjectTemplate.dirBarYScaleAbove 70",
    "ObjectTemplate.dirBarYScaleBelow 60",
    "ObjectTemplate.dirBarRotate 15",
    "ObjectTemplate.dirBarYScaleMin -5",
    "ObjectTemplate.dirBarYScaleMax 40",
    "ObjectTemplate.exitSpeedMod 0.5",
    "ObjectTemplate.dontClearTeamOnExit 1",
    "ObjectTemplate.damageForBeingOutSideWorld 25",
};

TEST_F(PcoTemplateTest, ATemplateWithEverySettingWritesTextThatRebuildsIt)
{
    lines(EveryField);
    PlayerControlObjectTemplate* t = pco("kv_gunner");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->pcoId, 3);
    EXPECT_EQ(t->getPcoPosIds(), (std::vector<i32>{4, 7}));
    EXPECT_EQ(t->vehicleCategory, world::VCSea);
    EXPECT_EQ(t->vehicleType, world::VTSubmarine);
    // The sixth number of submarineData is the maximum depth, here 60, and that makes it a
    // submarine.
    EXPECT_TRUE(t->isSubmarine());
    EXPECT_EQ(t->soldierExitRotation, Vec3(0.0f, 90.0f, 0.0f));
    EXPECT_TRUE(t->hasRestrictedExit && t->dontClearTeamOnExit && t->disableSpawnPointsOnEnter);

    const std::string text = scriptOf(t);
    // The seven submarine numbers also stand on a rem line, which a template without them does not
    // get.
    EXPECT_TRUE(hasLine(text, "rem *** 0.5 2 3 4 12 60 7"));
    EXPECT_TRUE(hasLine(text, "ObjectTemplate.setSoldierExitLocation 1.5/0/-2 0/90/0"));
    std::string copy = text;
    // 29 is the length of "PlayerControlObject kv_gunner": 19 letters, a space and 9 more. A
    // changed name needs a changed count here and in the 27 below. If the text were not found,
    // replace would throw, since npos lies past the end.
    copy.replace(copy.find("PlayerControlObject kv_gunner"), 29, "PlayerControlObject kv_copy");
    runText(copy);
    ASSERT_NE(pco("kv_copy"), nullptr);
    std::string again = scriptOf(pco("kv_copy"));
    again.replace(again.find("PlayerControlObject kv_copy"), 27, "PlayerControlObject kv_gunner");
    // With the name put back, whole texts can be compared, which covers settings that no field
    // check names, such as the dirBar ones.
    EXPECT_EQ(again, text);
    // Equal texts would not reveal a setting the writer leaves out, as it would be absent from
    // both. Reading fields of the copy does.
    EXPECT_EQ(pco("kv_copy")->nameTagOffset, Vec3(0.0f, 2.5f, 0.0f));
    EXPECT_EQ(pco("kv_copy")->pcoFlags, 6);
}

TEST_F(PcoTemplateTest, DefaultsWriteOnlyTheAlwaysWrittenLines)
{
    line("ObjectTemplate.create PlayerControlObject kv_plain");
    const std::string text = scriptOf(pco("kv_plain"));
    EXPECT_EQ(text.find("setPcoId"), std::string::npos);
    EXPECT_EQ(text.find("submarineData"), std::string::npos);
    EXPECT_EQ(text.find("rem ***"), std::string::npos);
    EXPECT_TRUE(hasLine(text, "ObjectTemplate.GUIIndex 0"));
    EXPECT_TRUE(hasLine(text, "ObjectTemplate.setVehicleCategory VCLand"));
    // The line ends right after the space: the default vehicle type is written with an empty name.
    EXPECT_TRUE(hasLine(text, "ObjectTemplate.setVehicleType "));
    EXPECT_TRUE(hasLine(text, "ObjectTemplate.disableSpawnPointsOnEnter 0"));
    EXPECT_TRUE(hasLine(text, "ObjectTemplate.setSoldierExitLocation 0/0/0 0/0/0"));
    // These are searched as bare substrings, so "dirBar" covers the six properties that begin with
    // it.
    for (const char* name : {"pcoFlags", "nameTagOffset", "hasRestrictedExit", "dirBar", "exitSpeedMod",
                             "dontClearTeamOnExit", "damageForBeingOutSideWorld", "artPos"})
        EXPECT_EQ(text.find(name), std::string::npos) << name;
}

TEST_F(PcoTemplateTest, ConsolePropertiesAndTheirEdges)
{
    line("ObjectTemplate.create PlayerControlObject kv_driver");
    PlayerControlObjectTemplate* t = pco("kv_driver");
    ASSERT_NE(t, nullptr);
    // A property line without an argument reads the value, and line returns the answer. An unset
    // id is -1.
    EXPECT_EQ(line("ObjectTemplate.pcoId"), "-1");
    // 1 and 4 share no bit, so 5 shows that the second line kept the first one's bit.
    lines({"ObjectTemplate.pcoFlags 1", "ObjectTemplate.pcoFlags 4"});
    EXPECT_EQ(line("ObjectTemplate.pcoFlags"), "5") << "setting ORs the bits in";
    line("ObjectTemplate.hasRestrictedExit 2");
    EXPECT_TRUE(t->hasRestrictedExit) << "any non-zero value";
    EXPECT_EQ(line("ObjectTemplate.hasRestrictedExit"), "1");
    EXPECT_EQ(line("ObjectTemplate.damageForBeingOutSideWorld"), "999999");

    // Takes the log texts from here to the end of the test, where lines with too few arguments
    // follow.
    testsupport::LogCapture quiet;
    line("ObjectTemplate.submarineData 1 2 3 4 5 6");
    EXPECT_EQ(t->getSubmarineData().maxDepth, -1.0f) << "six numbers change nothing";
    // A depth of 0 differs from the unset -1: it is stored and written to the script, although
    // isSubmarine says no.
    line("ObjectTemplate.submarineData 1 2 3 4 5 0 7");
    EXPECT_EQ(t->getSubmarineData().maxDepth, 0.0f);
    EXPECT_FALSE(t->isSubmarine()) << "a depth of 0 is no submarine";
    EXPECT_NE(scriptOf(t).find("ObjectTemplate.submarineData 1 2 3 4 5 0 7"), std::string::npos);
    line("ObjectTemplate.setVehicleCategory VCAir");
    line("ObjectTemplate.setVehicleCategory");
    EXPECT_EQ(t->vehicleCategory, world::VCAir) << "no argument, no change";
    line("ObjectTemplate.setSoldierExitLocation 1/2/3");
    EXPECT_EQ(t->soldierExitPosition, Vec3()) << "one vector is not enough";

    // Another kind of template is left alone.
    line("ObjectTemplate.create Item kv_item");
    // Creating kv_item made it the active template, so this line no longer reaches kv_driver,
    // which keeps -1.
    line("ObjectTemplate.pcoId 9");
    EXPECT_EQ(t->pcoId, -1);
}

TEST_F(PcoTemplateTest, TheTemplateAnswersItsInterfaceAndClass)
{
    line("ObjectTemplate.create PlayerControlObject kv_seat");
    PlayerControlObjectTemplate* t = pco("kv_seat");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getClassId(), 50370u);
    // The interface is another view of the same template: the vehicle type set through values is
    // read from t below.
    auto* values = interfaceCast<kv::game::IPlayerControlObjectTemplate>(t->queryInterface(50372));
    ASSERT_NE(values, nullptr);
    values->addPcoFlags(8);
    values->setScale(2.0f);
    values->setOffset2(Vec3(0.0f, 1.0f, -4.0f));
    values->setVehicleType(world::VTApc);
    EXPECT_EQ(values->getPcoFlags(), 8);
    EXPECT_EQ(values->getScale(), 2.0f);
    EXPECT_EQ(values->getOffset2(), Vec3(0.0f, 1.0f, -4.0f));
    EXPECT_EQ(t->vehicleType, world::VTApc);
    EXPECT_EQ(values->getDirBarXScale(), 100.0f);
    EXPECT_NE(t->queryInterface(50021), nullptr) << "still a bundle template";
}
} // namespace

namespace
{
TEST_F(PcoTemplateTest, OnlyAnArtilleryPositionIsOne)
{
    line("ObjectTemplate.create PlayerControlObject kv_gun");
    // artPos has to come before kv_seat is created, or it would mark the wrong template.
    line("ObjectTemplate.artPos 1");
    line("ObjectTemplate.create PlayerControlObject kv_seat");
    // Gives null for an unknown template or a failed creation, which the assert below catches
    // before the objects are used.
    auto make = [](const char* name) -> world::IObject*
    {
        world::IObjectTemplate* t = world::objectTemplateManager()->findTemplate(name);
        world::IObject* o = t ? t->createObject() : nullptr;
        if (o) o->init();
        return o;
    };
    world::IObject* gun = make("kv_gun");
    world::IObject* seat = make("kv_seat");
    ASSERT_TRUE(gun && seat && gun != seat);
    EXPECT_TRUE(kv::game::isArtilleryPosition(gun));
    EXPECT_FALSE(kv::game::isArtilleryPosition(seat));
    EXPECT_FALSE(kv::game::isArtilleryPosition(nullptr));
}
} // namespace
