/*
 * Checks the vehicle part templates through the console: a test sends script lines that create a
 * template and change it, then reads the outcome back as script text, console answers or settings
 * fields. Settings go to the active template, and creating a template makes it active, so the
 * order of the lines decides which part a setting reaches. The script helpers turn a template into
 * text and look for whole lines in it, which lets tests compare defaults, single changes and a
 * full write and read cycle. Templates live in a shared manager that the fixture's destructor
 * empties after each test.
 */
#include "VehicleTestSupport.h"

#include "world/physics/Engine.h"
#include "world/physics/VehicleTemplates.h"

#include <sstream>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;

namespace
{
class VehicleTemplateTest : public physicstest::VehicleFixture
{
protected:
    // The script text the template writes.
    static std::string scriptOf(IObjectTemplate* t)
    {
        std::string text;
        // Expects an existing template: neither the lookup by name nor this cast is checked for
        // null, so a test creates the template before asking for its script.
        static_cast<ObjectTemplate*>(t->castTo(ObjectTemplate::ClassId))->appendScript(text);
        return text;
    }
    std::string scriptOf(const std::string& name)
    {
        return scriptOf(objectTemplateManager()->findTemplate(name));
    }
    // Compares whole lines. A plain substring search would let a wrong value through:
    // "ObjectTemplate.setTorque 6" is also found inside "ObjectTemplate.setTorque 60".
    static bool hasLine(const std::string& text, const std::string& l)
    {
        std::istringstream in(text);
        for (std::string each; std::getline(in, each);)
            if (each == l) return true;
        return false;
    }
};

TEST_F(VehicleTemplateTest, TypeNamesMakeTheirClassesWhichCastAlongTheirBases)
{
    struct Case
    {
        const char* typeName;
        u32 classId;
        // Whether the class also casts to 38013. Of the five parts Spring alone does not, while
        // 38001, 38014 and 37999 are expected of every one.
        bool rotational;
        bool engineInterface;
    };
    const Case cases[] = {
        {"Engine", 38006, true, true},       {"FloatingBundle", 38008, true, false},
        {"Spring", 38017, false, false},     {"Wing", 38019, true, false},
        {"LandingGear", 38062, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typeName);
        line(std::string("ObjectTemplate.create ") + c.typeName + " part_" + c.typeName);
        IObjectTemplate* t = objectTemplateManager()->findTemplate(std::string("part_") + c.typeName);
        // Stops the test at a missing template, since the checks that follow call through the
        // pointer.
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->getClassId(), c.classId);
        // Casting to the class's own id must give back the same pointer, not merely some non-null
        // one.
        EXPECT_EQ(t->castTo(c.classId), t);
        EXPECT_EQ(t->castTo(38013) != nullptr, c.rotational);
        EXPECT_NE(t->castTo(38001), nullptr);
        EXPECT_NE(t->castTo(38014), nullptr);
        EXPECT_NE(t->castTo(37999), nullptr);
        // An id outside a part's bases has to give null, and so does the unknown interface id
        // 12345 below. Without these negative checks a cast that accepted any id would pass.
        EXPECT_EQ(t->castTo(38055), nullptr);
        EXPECT_NE(t->queryInterface(50021), nullptr);
        EXPECT_NE(t->queryInterface(IConScriptWriter::IID), nullptr);
        EXPECT_EQ(t->queryInterface(IEngineTemplate::IID) != nullptr, c.engineInterface);
        EXPECT_EQ(t->queryInterface(12345), nullptr);
    }
}

TEST_F(VehicleTemplateTest, NewEngineWritesItsTypeTorqueAndDifferentialOnly)
{
    line("ObjectTemplate.create Engine motor");
    const std::string text = scriptOf("motor");
    // The base lines come first; a type without a published name is written as its number.
    const std::string own = "ObjectTemplate.setEngineType 0\nObjectTemplate.setTorque 60\n"
                            "ObjectTemplate.setDifferential 10\n";
    // Guards the subtraction below: with a text shorter than the expected tail, the unsigned
    // difference would wrap to a huge offset and substr would throw.
    ASSERT_GE(text.size(), own.size());
    // Comparing the tail fixes both the order of the three lines and that nothing follows them,
    // while the base lines before them stay free to change.
    EXPECT_EQ(text.substr(text.size() - own.size()), own);
}

TEST_F(VehicleTemplateTest, ChangedSettingsAreWrittenAsTheirSetLines)
{
    struct Case
    {
        const char* type;
        const char* set;
        const char* expected;
    };
    // The commands come with and without the "set" prefix, but the expected output uses the
    // prefixed form throughout. Engine type 25 comes back as c_ETTorpedo because that value has a
    // published name; type 3 comes back as a number. The row setRegulateToLift 3 appears twice
    // since it brings out two lines: its own, and the regulator ratio with its default of 1.
    const Case cases[] = {
        {"Engine", "ObjectTemplate.gearUp 0.3", "ObjectTemplate.setGearUp 0.3"},
        {"Engine", "ObjectTemplate.gearDown 0.7", "ObjectTemplate.setGearDown 0.7"},
        {"Engine", "ObjectTemplate.engineType c_ETCar", "ObjectTemplate.setEngineType c_ETCar"},
        {"Engine", "ObjectTemplate.setEngineType 25", "ObjectTemplate.setEngineType c_ETTorpedo"},
        {"Engine", "ObjectTemplate.setEngineType 3", "ObjectTemplate.setEngineType 3"},
        {"Engine", "ObjectTemplate.numberOfGears 4", "ObjectTemplate.setNumberOfGears 4"},
        {"Engine", "ObjectTemplate.gearChangeTime 2.5", "ObjectTemplate.setGearChangeTime 2.5"},
        {"Engine", "ObjectTemplate.setNoPropellerEffectAtSpeed 50",
         "ObjectTemplate.setNoPropellerEffectAtSpeed 50"},
        {"Engine", "ObjectTemplate.setTorque 125.5", "ObjectTemplate.setTorque 125.5"},
        {"Spring", "ObjectTemplate.setPositionalFixation 0/0/2",
         "ObjectTemplate.setPositionalFixation 0/0/2"},
        {"Spring", "ObjectTemplate.setAxisFixation 0/1/3", "ObjectTemplate.setAxisFixation 0/1/3"},
        {"Spring", "ObjectTemplate.strength 2", "ObjectTemplate.setStrength 2"},
        {"Spring", "ObjectTemplate.setDamping 0.25", "ObjectTemplate.setDamping 0.25"},
        {"FloatingBundle", "ObjectTemplate.setWaterHeight 1.5", "ObjectTemplate.setWaterHeight 1.5"},
        {"FloatingBundle", "ObjectTemplate.setHullHeight 2.5", "ObjectTemplate.setHullHeight 2.5"},
        {"FloatingBundle", "ObjectTemplate.setFloatMaxLift 12", "ObjectTemplate.setFloatMaxLift 12"},
        {"FloatingBundle", "ObjectTemplate.setFloatMinLift 4", "ObjectTemplate.setFloatMinLift 4"},
        {"FloatingBundle", "ObjectTemplate.setDragModifier 300", "ObjectTemplate.setDragModifier 300"},
        {"FloatingBundle", "ObjectTemplate.setSinkingSpeedMod 3", "ObjectTemplate.setSinkingSpeedMod 3"},
        {"Wing", "ObjectTemplate.setPitchOffset 4", "ObjectTemplate.setPitchOffset 4"},
        {"Wing", "ObjectTemplate.setPositionOffset 1/2/3", "ObjectTemplate.setPositionOffset 1/2/3"},
        {"Wing", "ObjectTemplate.setWingLift 8", "ObjectTemplate.setWingLift 8"},
        {"Wing", "ObjectTemplate.setFlapLift 0.5", "ObjectTemplate.setFlapLift 0.5"},
        {"Wing", "ObjectTemplate.setRegulateToLift 3", "ObjectTemplate.setRegulateToLift 3"},
        {"Wing", "ObjectTemplate.setRegulateToLift 3", "ObjectTemplate.setWingToRegulatorRatio 1"},
        {"LandingGear", "ObjectTemplate.gearUpHeight 10", "ObjectTemplate.setGearUpHeight 10"},
        {"LandingGear", "ObjectTemplate.setGearDownHeight 40", "ObjectTemplate.setGearDownHeight 40"},
        {"LandingGear", "ObjectTemplate.gearDownEngineInput 0.5",
         "ObjectTemplate.setGearDownEngineInput 0.5"},
        {"LandingGear", "ObjectTemplate.gearUpEngineInput 0.95", "ObjectTemplate.setGearUpEngineInput 0.95"},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.set);
        // A fresh template per row, named t0, t1 and so on, keeps a setting made by one row from
        // showing up in the script of the next.
        std::string name = std::to_string(n++);
        name.insert(name.begin(), 't');
        line(std::string("ObjectTemplate.create ") + c.type + " " + name);
        const std::string before = scriptOf(name);
        // The line must be absent before the command runs. Otherwise a value equal to the default,
        // or a line that is written regardless, would make the check after the command
        // meaningless.
        EXPECT_FALSE(hasLine(before, c.expected));
        line(c.set);
        EXPECT_TRUE(hasLine(scriptOf(name), c.expected)) << scriptOf(name);
    }
}

TEST_F(VehicleTemplateTest, DefaultsWriteNoLinesButTheWingOffset)
{
    struct Case
    {
        const char* type;
        // The text this part writes even with untouched settings, placed after the plain object's
        // lines; null when it adds nothing.
        const char* always;
    };
    const Case cases[] = {
        {"Spring", "ObjectTemplate.addToCollisionGroup 8\n"},
        {"FloatingBundle", nullptr},
        {"LandingGear", nullptr},
        {"Wing", "ObjectTemplate.setPositionOffset 0/0/0\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        line(std::string("ObjectTemplate.create ") + c.type + " plain");
        // A plain object serves as the yardstick, so the test needs no list of the base lines and
        // keeps working when those change.
        line("ObjectTemplate.create SimpleObject reference");
        std::string own = scriptOf("plain");
        // What the part adds beyond the plain object's lines.
        const std::string base = scriptOf("reference");
        const std::size_t afterCreate = base.find('\n');
        // Both texts are cut at their first line break because the first line differs by type and
        // name. The break itself stays in both halves, so an otherwise empty script compares as a
        // single newline.
        own = own.substr(own.find('\n'));
        EXPECT_EQ(own, base.substr(afterCreate) + (c.always ? c.always : "")) << own;
        // The names plain and reference are used again for the next type, so the manager is
        // emptied at the end of each pass.
        objectTemplateManager()->removeAllTemplates();
    }
}

TEST_F(VehicleTemplateTest, RegulatorRatioIsWrittenOnlyOnceTheRegulatorIsOn)
{
    // The ratio is set while the regulator is still off: the value must be kept silently and show
    // up as 2, not as the default 1, once setRegulateToLift follows.
    lines({"ObjectTemplate.create Wing flap", "ObjectTemplate.setWingToRegulatorRatio 2"});
    std::string text = scriptOf("flap");
    EXPECT_EQ(text.find("setWingToRegulatorRatio"), std::string::npos);
    EXPECT_EQ(text.find("setRegulateToLift"), std::string::npos);
    line("ObjectTemplate.setRegulateToLift 3");
    text = scriptOf("flap");
    EXPECT_TRUE(hasLine(text, "ObjectTemplate.setRegulateToLift 3"));
    EXPECT_TRUE(hasLine(text, "ObjectTemplate.setWingToRegulatorRatio 2"));
    EXPECT_TRUE(findTemplate<WingTemplate>("flap")->getWingSettings().regulatesLift);
}

TEST_F(VehicleTemplateTest, WrittenTemplatesReadBackTheSame)
{
    // Each create line switches the active template, so the settings after it belong to that part
    // up to the next create.
    lines({"ObjectTemplate.create Engine motor", "ObjectTemplate.engineType c_ETTank",
           "ObjectTemplate.gearUp 0.3", "ObjectTemplate.gearDown 0.7", "ObjectTemplate.numberOfGears 3",
           "ObjectTemplate.torque 80", "ObjectTemplate.create Spring wheel", "ObjectTemplate.strength 3",
           "ObjectTemplate.setAxisFixation 0/1/3", "ObjectTemplate.create FloatingBundle float",
           "ObjectTemplate.setHullHeight 2", "ObjectTemplate.setSinkingSpeedMod 0.5",
           "ObjectTemplate.create Wing wing", "ObjectTemplate.setRegulateToLift 2.5",
           "ObjectTemplate.setPitchOffset 3", "ObjectTemplate.create LandingGear gear",
           "ObjectTemplate.gearUpHeight 15"});
    const char* names[] = {"motor", "wheel", "float", "wing", "gear"};
    std::string written;
    for (const char* n : names)
        written += scriptOf(n);
    // Without emptying the manager, the settings found below could come from the first set of
    // templates instead of the replayed script.
    objectTemplateManager()->removeAllTemplates();
    std::istringstream in(written);
    for (std::string l; std::getline(in, l);)
        line(l);
    std::string again;
    for (const char* n : names)
        again += scriptOf(n);
    // Equal texts alone do not prove that nothing was lost: a setting the writer left out would be
    // missing from both. The field checks below close that gap for the engine and the float.
    EXPECT_EQ(again, written);
    EngineTemplate* motor = findTemplate<EngineTemplate>("motor");
    ASSERT_NE(motor, nullptr);
    EXPECT_FLOAT_EQ(motor->getEngineSettings().gearUp, 0.3f);
    EXPECT_FLOAT_EQ(motor->getEngineSettings().gearDown, 0.7f);
    EXPECT_EQ(motor->getEngineType(), 6);
    EXPECT_FLOAT_EQ(findTemplate<FloatingBundleTemplate>("float")->getFloatSettings().sinkingSpeedMod, 0.5f);
}

TEST_F(VehicleTemplateTest, GearCountIsClampedAndEngineTypesOutOfRangeAreIgnored)
{
    line("ObjectTemplate.create Engine motor");
    EngineTemplate* t = findTemplate<EngineTemplate>("motor");
    // The count is held within 1 to 5: 9 and 6 become 5, 0 and -3 become 1, and 3 passes
    // unchanged. The console getter must report the stored number, not the one that was typed.
    const struct
    {
        const char* value;
        i32 stored;
    } gears[] = {{"9", 5}, {"0", 1}, {"6", 5}, {"-3", 1}, {"3", 3}};
    for (const auto& g : gears)
    {
        line(std::string("ObjectTemplate.numberOfGears ") + g.value);
        EXPECT_EQ(t->getNumberOfGears(), g.stored) << g.value;
        EXPECT_EQ(line("ObjectTemplate.numberOfGears"), std::to_string(g.stored));
    }
    // Starts from 9, a type none of the rejected inputs matches, so a value that slipped through
    // would be noticed. The accepted range ends at 26: 27 is ignored, 26 is taken.
    line("ObjectTemplate.engineType 9");
    for (const char* ignored : {"27", "-1", "30"})
    {
        line(std::string("ObjectTemplate.engineType ") + ignored);
        EXPECT_EQ(t->getEngineType(), 9) << ignored;
    }
    EXPECT_EQ(line("ObjectTemplate.engineType"), "9");
    line("ObjectTemplate.engineType 26");
    EXPECT_EQ(t->getEngineType(), 26);
    // Through the engine interface an out of range type is answered with the value passed in, yet
    // the stored type stays 26. The return value therefore does not tell whether the call took
    // effect.
    EXPECT_EQ(t->getEngineInterface()->setEngineType(40), 40);
    EXPECT_EQ(t->getEngineType(), 26);
}

TEST_F(VehicleTemplateTest, MembersActOnlyOnTheirOwnTemplateType)
{
    // The Spring is created last and is active, so none of the three commands meant for other
    // parts may touch the engine, whose torque stays at 60.
    lines({"ObjectTemplate.create Engine motor", "ObjectTemplate.create Spring wheel",
           "ObjectTemplate.torque 5", "ObjectTemplate.setHullHeight 7", "ObjectTemplate.gearUpHeight 3"});
    EXPECT_FLOAT_EQ(findTemplate<EngineTemplate>("motor")->getEngineSettings().torque, 60.0f);
    // Reading a member the active template lacks gives the same answer as an unknown command,
    // which is how the test tells it apart from an empty result.
    EXPECT_EQ(line("ObjectTemplate.torque"), "Unknown object or method!");
    // Now the engine is active and the roles are swapped: strength must not reach the spring,
    // while torque can be read again.
    objectTemplateManager()->setActiveTemplate(objectTemplateManager()->findTemplate("motor"));
    line("ObjectTemplate.strength 9");
    EXPECT_FLOAT_EQ(findTemplate<SpringTemplate>("wheel")->getSpringSettings().strength, 1.0f);
    EXPECT_EQ(line("ObjectTemplate.torque"), "60");
}

TEST_F(VehicleTemplateTest, WingListsItsChildTemplatesOnePerLine)
{
    // Neither child is created as a template in this test, so the list has to come from the names
    // alone, numbered from 0 in the order they were added.
    lines({"ObjectTemplate.create Wing wing", "ObjectTemplate.addTemplate aileron",
           "ObjectTemplate.addTemplate flap"});
    EXPECT_EQ(line("ObjectTemplate.listTemplates"), "0 aileron\n1 flap\n");
}

TEST_F(VehicleTemplateTest, SpringsJoinTheSpringCollisionGroup)
{
    line("ObjectTemplate.create Spring wheel");
    // Masks out the one bit, so other collision groups may be set beside it. It is the same group
    // 8 that the defaults test expects in a Spring's script.
    EXPECT_EQ(findTemplate<SpringTemplate>("wheel")->getSettings().collisionGroups & 8u, 8u);
}

TEST_F(VehicleTemplateTest, StartEnginesSwitchIsAlwaysReachable)
{
    // No template is created here, so the switch must work without an active one.
    EXPECT_EQ(line("Sound.startEngines"), "0");
    line("Sound.startEngines 1");
    EXPECT_EQ(line("Sound.startEngines"), "1");
    EXPECT_TRUE(getStartEngines());
    // Puts the switch back to 0, the value this test itself expects at its start; it is read
    // through a free function and is not part of the fixture.
    line("Sound.startEngines 0");
    EXPECT_FALSE(getStartEngines());
}

TEST_F(VehicleTemplateTest, EngineCurvesHoldTheirKeysAndJoinThemByLines)
{
    line("ObjectTemplate.create Engine motor");
    const EngineSettings& s = findTemplate<EngineTemplate>("motor")->getEngineSettings();
    // Gear positions of five gears fall on the ratio keys.
    const float ratios[] = {3.5f, 2.2f, 1.5f, 1.1f, 0.94f};
    for (int gear = 1; gear <= 5; ++gear)
        EXPECT_FLOAT_EQ(s.gearRatioCurve.at(100.0f * float(gear) / 5.0f), ratios[gear - 1]) << gear;
    // Below the first ratio key the curve rises from the base value 1.
    EXPECT_FLOAT_EQ(s.gearRatioCurve.at(0.0f), 1.0f);
    // Halfway between the value 1 at 0 and 3.5 at 20, the position of the first of five gears: 1 +
    // 2.5 / 2 = 2.25. A curve that stepped or smoothed between keys would miss this.
    EXPECT_FLOAT_EQ(s.gearRatioCurve.at(10.0f), 2.25f);
    EXPECT_FLOAT_EQ(s.torqueCurve.at(45.0f), 0.95f);
    EXPECT_FLOAT_EQ(s.torqueCurve.at(92.5f), 0.775f);
    EXPECT_FLOAT_EQ(s.torqueCurve.at(100.0f), 0.7f);
}
} // namespace
