/*
 * Exercises the AI's managers for templates, plug-ins, weapons and kits, mainly as a script would:
 * lines go in through play and the exact answers are compared. A create or active line picks the
 * object that later property lines act on, so the order of steps within a test matters. The C++
 * objects are then looked up by name to check what the lines stored. Later tests cover the listing
 * and copying of the creating scripts, and the values that plug-ins and kits take over once from
 * outside.
 */
#include "AiTestSupport.h"

#include "ai/AITemplateManagers.h"
#include "ai/ControlInfoPlugIn.h"
#include "ai/CoverPlugIn.h"
#include "foundation/ClassRegistry.h"
#include "game/classes/KVClassModule.h"
#include "support/LogCapture.h"
#include "tools/editor/Editor.h"
#include "world/IObject.h"
#include "world/ObjectTemplateManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <list>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

namespace
{
class AiTemplatesTest : public aitest::AiFixture
{
protected:
    // A line and the answer it must print. An empty string means an empty answer, which a
    // successful property write gives and some refused writes give as well, so a refusal needs a
    // check of its own.
    struct Step
    {
        const char* line;
        const char* answer; // null: the line is not found as a method
    };
    // Runs the lines in order, checking each answer.
    void play(std::initializer_list<Step> steps)
    {
        for (const Step& s : steps)
        {
            // The line runs once, before the choice of comparison, since a second run could change
            // the managers.
            const std::string result = line(s.line);
            if (s.answer)
                EXPECT_EQ(result, s.answer) << s.line;
            else
                EXPECT_EQ(result, "Unknown object or method!") << s.line;
        }
    }
};

TEST_F(AiTemplatesTest, AiTemplateCreationAndPlugIns)
{
    testsupport::LogCapture log;
    // A failed create clears the active template: after the second create of 'tank' the active
    // name is empty, degeneration is not found and addPlugIn has nothing to act on, until an
    // active line names the template again.
    play({
        {"AITemplate.addPlugIn m", "Error: No active template"},
        {"AITemplate.create tank", "AITemplate 'tank' successfully created"},
        {"AITemplate.active", "tank"},
        {"AITemplate.create tank", "Error: Template 'tank' already exists"},
        {"AITemplate.active", ""},
        {"AITemplate.degeneration", nullptr},
        {"AITemplate.addPlugIn m", "Error: No active template"},
        {"AITemplate.active tank", ""},
        {"AITemplate.addPlugIn x", "AITemplatePlugIn 'x' doesn't exist"},
        {"AITemplatePlugIn.create Mobile m", "AITemplatePlugIn 'm' successfully created"},
        {"AITemplate.addPlugIn m", "Successfully added plugin m"},
        {"AITemplate.addType ITSampling", ""},
        {"AITemplate.addType ITNoSuchType", ""},
        {"AITemplate.types", "268435456"},
        {"AITemplate.degeneration 0.25", ""},
        {"AITemplate.degeneration", "0.25"},
        {"AITemplate.secondary 1", ""},
        {"AITemplate.secondary", "1"},
    });
    // One logged line although several steps answer with a failure: the duplicate goes to the
    // error log, while a missing active template or an unknown plug-in is reported in the answer
    // alone.
    EXPECT_EQ(log.texts(LogError), std::vector<std::string>{"Template 'tank' already exists"});

    AITemplateManager& templates = *getAITemplateManager();
    AITemplate* tank = templates.find("tank");
    ASSERT_NE(tank, nullptr);
    // Names are matched by exact case.
    EXPECT_EQ(templates.find("Tank"), nullptr);
    EXPECT_EQ(tank->getPlugIn(AiPlugInType::Mobile), getAITemplatePlugInManager()->find("m"));
    // Mobile is kind 2, so its bit is 1 << 2 = 4.
    EXPECT_EQ(tank->getPlugInMask(), 1u << 2);
    // 1 << 28 is the 268435456 printed above; ITNoSuchType added no bit.
    EXPECT_EQ(tank->informationTypes, 1u << 28);
}

TEST_F(AiTemplatesTest, PlugInOwnershipAndReplacement)
{
    // A plug-in that has been added belongs to its template. Adding m2, also a Mobile, to 'a'
    // replaces and deletes m1, and m2 can then not be given to 'b', since two owners would both
    // delete it.
    play({
        {"AITemplatePlugIn.create Mobile m1", "AITemplatePlugIn 'm1' successfully created"},
        {"AITemplatePlugIn.create Mobile m2", "AITemplatePlugIn 'm2' successfully created"},
        {"AITemplatePlugIn.create Cover unused", "AITemplatePlugIn 'unused' successfully created"},
        {"AITemplate.create a", "AITemplate 'a' successfully created"},
        {"AITemplate.addPlugIn m1", "Successfully added plugin m1"},
        {"AITemplate.addPlugIn m2", "Successfully added plugin m2"},
        // m1 was deleted by its replacement: its name finds nothing any more.
        {"AITemplate.addPlugIn m1", "AITemplatePlugIn 'm1' doesn't exist"},
        {"AITemplate.create b", "AITemplate 'b' successfully created"},
        {"AITemplate.addPlugIn m2", "Error: AITemplatePlugIn 'm2' already belongs to another template"},
    });
    EXPECT_EQ(getAITemplatePlugInManager()->find("m1"), nullptr);
    AITemplate* a = getAITemplateManager()->find("a");
    AITemplate* b = getAITemplateManager()->find("b");
    ASSERT_TRUE(a && b);
    // The manager finds by name the very object that the template owns, so a plug-in deleted by
    // its template has to leave the manager too.
    EXPECT_EQ(a->getPlugIn(AiPlugInType::Mobile), getAITemplatePlugInManager()->find("m2"));
    EXPECT_EQ(b->getPlugIn(AiPlugInType::Mobile), nullptr);
    // A refused plug-in must not leave its bit behind.
    EXPECT_EQ(b->getPlugInMask(), 0u);

    // Every template goes with its plug-ins; the plug-in nobody held goes too (the leak
    // checker sees the rest).
    EXPECT_EQ(line("AI.reset"), "AI reseted.");
    for (const char* name : {"a", "b"})
        EXPECT_EQ(getAITemplateManager()->find(name), nullptr) << name;
    for (const char* name : {"m1", "m2", "unused"})
        EXPECT_EQ(getAITemplatePlugInManager()->find(name), nullptr) << name;
    // The active names have to go with the objects, or the next property line would act on a
    // deleted one.
    EXPECT_EQ(getAITemplateManager()->getActiveName(), "");
    EXPECT_EQ(getAITemplatePlugInManager()->getActiveName(), "");
    EXPECT_EQ(getWeaponTemplateManager()->getActiveName(), "");
    EXPECT_EQ(getKitTemplateManager()->getActiveName(), "");
}

TEST_F(AiTemplatesTest, PlugInPropertiesFollowTheActiveKind)
{
    testsupport::LogCapture log;
    // Property names are looked up on the kind of the active plug-in: maxSpeed is unknown while a
    // Cover is active, and coverValue while a Mobile is. The failed create with the type cover, in
    // small letters, clears the active name, and so does activating a name that does not exist.
    // Going back to 'm' at the end shows that its speed was kept meanwhile.
    play({
        {"AITemplatePlugIn.create Cover c", "AITemplatePlugIn 'c' successfully created"},
        {"AITemplatePlugIn.active", "c"},
        {"AITemplatePlugIn.coverValue", "-1"},
        {"AITemplatePlugIn.transparency", "0"},
        {"AITemplatePlugIn.maxSpeed", nullptr},
        {"AITemplatePlugIn.create cover c2", "TemplatePlugIn type 'cover' doesn't exist"},
        {"AITemplatePlugIn.active", ""},
        {"AITemplatePlugIn.create Cover c", "Error: TemplatePlugIn 'c' already exists"},
        {"AITemplatePlugIn.coverValue", nullptr},
        {"AITemplatePlugIn.create Mobile m", "AITemplatePlugIn 'm' successfully created"},
        {"AITemplatePlugIn.vehicleNumber", "-1"},
        {"AITemplatePlugIn.lodHeight", "0.75"},
        {"AITemplatePlugIn.avoidCollisionLookAhead", "5"},
        {"AITemplatePlugIn.coverValue", nullptr},
        {"AITemplatePlugIn.maxSpeed 12.5", ""},
        {"AITemplatePlugIn.maxSpeed", "12.5"},
        {"AITemplatePlugIn.setSoundSphereRadius 20 200", ""},
        {"AITemplatePlugIn.create Physical p", "AITemplatePlugIn 'p' successfully created"},
        {"AITemplatePlugIn.setStrType Air", ""},
        {"AITemplatePlugIn.getStrType", "5"},
        {"AITemplatePlugIn.setStrType Tank", ""},
        {"AITemplatePlugIn.getStrType", "6"},
        {"AITemplatePlugIn.create Unit u", "AITemplatePlugIn 'u' successfully created"},
        {"AITemplatePlugIn.equipmentType", "777"},
        {"AITemplatePlugIn.selectKey", "PIMenuSelect1"},
        {"AITemplatePlugIn.setBattleStrength 5 30", ""},
        {"AITemplatePlugIn.setBattleStrength 6 99", ""},
        {"AITemplatePlugIn.setBattleStrength -1 99", ""},
        {"AITemplatePlugIn.setStrategicStrength 1 50", ""},
        {"AITemplatePlugIn.setStrategicStrength 2 99", ""},
        {"AITemplatePlugIn.create Armament arm", "AITemplatePlugIn 'arm' successfully created"},
        {"AITemplatePlugIn.setIsAntiAircraft 1", ""},
        {"AITemplatePlugIn.active nobody", ""},
        {"AITemplatePlugIn.active", ""},
        {"AITemplatePlugIn.maxSpeed", nullptr},
        {"AITemplatePlugIn.active m", ""},
        {"AITemplatePlugIn.maxSpeed", "12.5"},
    });
    AITemplatePlugInManager& plugIns = *getAITemplatePlugInManager();
    // The cast relies on 'm' having been created as Mobile above; find returns the common base
    // type.
    auto* m = static_cast<MobilePlugIn*>(plugIns.find("m"));
    EXPECT_EQ(m->soundSphereRadius1, 20.0f);
    EXPECT_EQ(m->soundSphereRadius2, 200.0f);
    EXPECT_EQ(plugIns.find("c2"), nullptr);
    auto* u = static_cast<UnitPlugIn*>(plugIns.find("u"));
    // Battle strengths have indexes 0 to 5 and strategic strengths 0 and 1. The write to 5 lands
    // in the last slot, while 6, -1 and the strategic 2 lie outside and change nothing.
    EXPECT_EQ(u->battleStrengths, (std::array<i32, 6>{0, 0, 0, 0, 0, 30}));
    EXPECT_EQ(u->strategicStrengths, (std::array<i32, 2>{0, 50}));
    EXPECT_TRUE(static_cast<ArmamentPlugIn*>(plugIns.find("arm"))->isAntiAircraft);
    // The three refused indexes, each with its line.
    i32 refused = 0;
    // Counts by a piece of the text, because other steps, such as the duplicate 'c', could log
    // errors as well.
    for (const std::string& text : log.texts(LogError))
        refused += text.find("strength index") != std::string::npos;
    EXPECT_EQ(refused, 3);
}

TEST_F(AiTemplatesTest, ControlInformationProperties)
{
    // driveControls is a bit mask built from the assigned inputs: throttle and yaw give bits 0 and
    // 3, 1 + 8 = 9, and roll and pitch add 2 + 4 to make 15. Input words are matched by exact
    // case, so piyaw leaves the control unknown and it reads back empty.
    play({
        {"AITemplatePlugIn.create ControlInfo ci", "AITemplatePlugIn 'ci' successfully created"},
        {"AITemplatePlugIn.throttleSensitivity", "0"},
        {"AITemplatePlugIn.maxSpeedBumpinessFallOff", "0.002"},
        {"AITemplatePlugIn.driveThrottleControl", "PINone"},
        {"AITemplatePlugIn.driveControls", "0"}, // PINone (52) has no bit
        {"AITemplatePlugIn.maxClimbAngle", nullptr},
        {"AITemplatePlugIn.driveRollControl", nullptr},
        {"AITemplatePlugIn.driveThrottleControl PIThrottle", ""},
        {"AITemplatePlugIn.driveTurnControl PIYaw", ""},
        {"AITemplatePlugIn.driveControls", "9"},
        {"AITemplatePlugIn.aimVerticalControl piyaw", ""},
        {"AITemplatePlugIn.aimVerticalControl", ""},
        {"AITemplatePlugIn.yawScale 1.5", ""},
        {"AITemplatePlugIn.yawScale", "1.5"},
        {"AITemplatePlugIn.setCameraRelativeMinRotationDeg -200/90/0", ""},
        {"AITemplatePlugIn.setCameraRelativeMaxRotationDeg 180/180/180", ""},
        {"AITemplatePlugIn.create ControlInfo3d air", "AITemplatePlugIn 'air' successfully created"},
        {"AITemplatePlugIn.maxClimbAngle", "0"},
        {"AITemplatePlugIn.driveRollControl", "PINone"},
        {"AITemplatePlugIn.driveThrottleControl PIThrottle", ""},
        {"AITemplatePlugIn.driveTurnControl PIYaw", ""},
        {"AITemplatePlugIn.driveControls", "9"}, // the two unset 3d controls add nothing
        {"AITemplatePlugIn.driveRollControl PIRoll", ""},
        {"AITemplatePlugIn.drivePitchControl PIPitch", ""},
        {"AITemplatePlugIn.driveControls", "15"},
        {"AITemplatePlugIn.maxRollAngle 30", ""},
        {"AITemplatePlugIn.maxRollAngle", "30"},
        {"AITemplatePlugIn.lookControls", "0"},
    });
    const auto* ci = static_cast<ControlInfoPlugIn*>(getAITemplatePlugInManager()->find("ci"));
    const f32 pi = ControlInfoPlugIn::Pi;
    // The script's degrees are stored as radians. -200 lies below -180 and is held at exactly -pi,
    // hence the strict comparison; 90 goes through the conversion and gets a small tolerance.
    EXPECT_EQ(ci->minRotation.x, -pi);
    EXPECT_NEAR(ci->minRotation.y, pi / 2, 1e-6);
    EXPECT_EQ(ci->minRotation.z, 0.0f);
    EXPECT_EQ(ci->maxRotation, Vec3(pi, pi, pi));
    EXPECT_EQ(ci->aimVerticalControl, PIUnknown);
    EXPECT_FALSE(ci->is3d());
    EXPECT_TRUE(getAITemplatePlugInManager()->find("air")->is3d());

    // Only inputs 0 to 31 have a bit: PINone, unknown words and numbers past 31 add none.
    ControlInfo3dPlugIn fresh;
    // A new 3d plug-in has its controls unset, so both masks must be empty.
    EXPECT_EQ(fresh.getDriveControlMask(), 0u);
    EXPECT_EQ(fresh.getAimControlMask(), 0u);
    // 31 is the highest input with a bit, 0x80000000. Shifting a 32-bit value by 32 or more, or by
    // a negative number, is undefined in C++, so such inputs have to be sorted out before the
    // shift.
    const struct
    {
        i32 input;
        u32 bit;
    } bits[] = {{0, 1u}, {3, 8u}, {31, 0x80000000u}, {32, 0u}, {52, 0u}, {-1, 0u}, {1000, 0u}};
    for (const auto& b : bits)
        EXPECT_EQ(controlBit(PlayerInputMap(b.input)), b.bit) << b.input;
}

TEST_F(AiTemplatesTest, WeaponTemplates)
{
    // Property lines act on 'rifle' until the create of 'gun', and on 'gun' after it. A strength
    // type can be named with or without the CST prefix. All is no single type, so reading it gives
    // 0 even after a write.
    play({
        {"weaponTemplate.deviation", nullptr},
        {"weaponTemplate.create rifle", "WeaponTemplate 'rifle' successfully created"},
        {"weaponTemplate.deviation", "5"},
        {"weaponTemplate.deviationCorrectionTime", "10"},
        {"weaponTemplate.deviationCorrectionTime 4", ""},
        {"weaponTemplate.setStrength CSTAir 7", ""},
        {"weaponTemplate.getStrength Air", "7"},
        {"weaponTemplate.setStrength All 9", ""},
        {"weaponTemplate.getStrength All", "0"},
        {"weaponTemplate.weaponFire PIFire", ""},
        {"weaponTemplate.weaponFire", "PIFire"},
        {"weaponTemplate.exitVelocity 300", ""},
        {"weaponTemplate.create gun", "WeaponTemplate 'gun' successfully created"},
        {"weaponTemplate.deviationCorrectionTime 0", ""},
        {"weaponTemplate.create rifle", "Error: Template 'rifle' already exists"},
        {"weaponTemplate.active", ""},
        {"weaponTemplate.deviation", nullptr},
    });
    WeaponTemplate* rifle = getWeaponTemplateManager()->find("rifle");
    WeaponTemplate* gun = getWeaponTemplateManager()->find("gun");
    ASSERT_TRUE(rifle && gun);
    // The rate is the inverse of the time, 1 / 4 = 0.25. A time of 0 gives a rate of 0 and no
    // division by zero.
    EXPECT_EQ(rifle->deviationCorrectionRate, 0.25f);
    EXPECT_EQ(gun->deviationCorrectionRate, 0.0f);

    // Ballistics are stored once; a scripted exit velocity stays.
    EXPECT_TRUE(rifle->storeBallistics(0.1f, 1.5f, 800.0f, 3, 30, 2));
    // The return value tells whether the values were taken. This set differs from the first in all
    // six arguments, so a value that slipped through would show below.
    EXPECT_FALSE(rifle->storeBallistics(0.9f, 9.0f, 900.0f, 9, 90, 9));
    // 300 comes from the script line, not from the 800 passed in.
    EXPECT_EQ(rifle->exitVelocity, 300.0f);
    EXPECT_EQ(rifle->drag, 0.1f);
    EXPECT_EQ(rifle->gravityModifier, 1.5f);
    EXPECT_EQ(rifle->projectileMaterial, 3);
    EXPECT_EQ(rifle->initialRounds, 30);
    EXPECT_EQ(rifle->refillRate, 2);
    // No exitVelocity line was run for 'gun', so the 650 passed in is taken over.
    EXPECT_TRUE(gun->storeBallistics(0.0f, 1.0f, 650.0f, 1, 10, 0));
    EXPECT_EQ(gun->exitVelocity, 650.0f);
}

TEST_F(AiTemplatesTest, KitTemplates)
{
    // A create with a bad type leaves the active kit alone, so 'medic' still receives the strength
    // lines; a duplicate name clears it instead. The type may be written Medic or KTMedic. A
    // battle strength can be set by name and read by number: HeavyArmour is 2.
    play({
        {"kitTemplate.create medic Medic", "KitTemplate 'medic' successfully created"},
        {"kitTemplate.getType", "KTMedic"},
        {"kitTemplate.create k KTNoKit", "Error: Template 'k' is of type 'KTNoKit'"},
        {"kitTemplate.create k Wizard", "Error: Template 'k' is of type 'KTNoKit'"},
        {"kitTemplate.active", "medic"},
        {"kitTemplate.setStrategicStrength 1 50", ""},
        {"kitTemplate.getStrategicStrength 1", "50"},
        {"kitTemplate.setStrategicStrength 2 50", ""},
        {"kitTemplate.getStrategicStrength 2", "0"},
        {"kitTemplate.setBattleStrength HeavyArmour 12", ""},
        {"kitTemplate.getBattleStrength 2", "12"},
        {"kitTemplate.setBattleStrength All 12", ""},
        {"kitTemplate.create medic2 KTMedic", "KitTemplate 'medic2' successfully created"},
        {"kitTemplate.create medic Scout", "Error: Template 'medic' already exists"},
        {"kitTemplate.active", ""},
        {"kitTemplate.getType", nullptr},
    });
    KitTemplateManager& kits = *getKitTemplateManager();
    ASSERT_NE(kits.find("medic"), nullptr);
    // Two kits of one type exist. The lookup by type gives the later one, while 'medic' can still
    // be found by name.
    EXPECT_EQ(kits.getByKitType(kv::KTMedic), kits.find("medic2"));
    EXPECT_EQ(kits.getByKitType(kv::KTScout), nullptr);
    EXPECT_EQ(kits.getByKitType(kv::KTNone), nullptr);
    EXPECT_EQ(kits.getByKitType(kv::KitType(9)), nullptr);
    // The casts reach a check that the script words above do not, as an unknown word such as
    // Wizard ends up as KTNoKit.
    EXPECT_EQ(kits.create("x", kv::KitType(9)), "Error: Template 'x' is of no kit type");
    EXPECT_EQ(kits.create("x", kv::KitType(-1)), "Error: Template 'x' is of no kit type");
    EXPECT_EQ(kits.find("x"), nullptr);
}

// The record works by itself, without managers or console, so this test has no fixture.
TEST(KitTemplateRecord, StartsEmptyAndCapturesOnce)
{
    KitTemplate kit(kv::KTAssault);
    for (i32 i = 0; i < CSTNumberOfTypes; ++i)
        EXPECT_EQ(kit.getBattleStrength(i), 0.0f) << i;
    EXPECT_EQ(kit.getStrategicStrength(0), 0.0f);
    EXPECT_EQ(kit.getStrategicStrength(1), 0.0f);
    EXPECT_FALSE(kit.isBattleStrengthCaptured());

    // Whole numbers go in and floats come out, index by index. The second capture must return
    // false and leave the first in place; the last loop proves it, because 9 appears nowhere in
    // first.
    const i32 first[6] = {1, 2, 3, 4, 5, 6};
    const i32 second[6] = {9, 9, 9, 9, 9, 9};
    EXPECT_TRUE(kit.captureBattleStrength(first));
    EXPECT_FALSE(kit.captureBattleStrength(second));
    EXPECT_TRUE(kit.isBattleStrengthCaptured());
    for (i32 i = 0; i < CSTNumberOfTypes; ++i)
        EXPECT_EQ(kit.getBattleStrength(i), f32(first[i])) << i;
}

TEST_F(AiTemplatesTest, ScriptFilesOfTemplates)
{
    // One script with create lines for all four managers, so that each of them can be asked for it
    // below.
    writeData("ai/Templates.con", "AITemplate.create one\nAITemplate.create two\n"
                                  "AITemplatePlugIn.create Unit u\nweaponTemplate.create w\n"
                                  "kitTemplate.create k Scout\n");
    writeData("ai/More.con", "AITemplate.create three\n");
    // The list starts with an entry to show that listScriptFiles appends and does not clear.
    std::list<std::string> files{"kept"};
    getAITemplateManager()->listScriptFiles(files);
    EXPECT_EQ(files, std::list<std::string>{"kept"}) << "an empty manager appends nothing";

    // A typed line has no script behind it, so 'typed' must add no file name.
    line("AITemplate.create typed");
    line("run ai/Templates.con");
    line("run ai/More.con");
    ASSERT_NE(getAITemplateManager()->find("two"), nullptr);

    files.clear();
    getAITemplateManager()->listScriptFiles(files);
    ASSERT_EQ(files.size(), 2u) << "each creating script once, nothing for the typed line";
    EXPECT_NE(files.front().find("More.con"), std::string::npos);
    EXPECT_NE(files.back().find("Templates.con"), std::string::npos);
    // The unary plus turns each lambda into a plain function pointer. Lambdas have distinct types,
    // and the braced list needs a common one.
    for (auto list :
         {+[](std::list<std::string>& out) { getAITemplatePlugInManager()->listScriptFiles(out); },
          +[](std::list<std::string>& out) { getWeaponTemplateManager()->listScriptFiles(out); },
          +[](std::list<std::string>& out) { getKitTemplateManager()->listScriptFiles(out); }})
    {
        std::list<std::string> one;
        list(one);
        ASSERT_EQ(one.size(), 1u);
        EXPECT_NE(one.front().find("Templates.con"), std::string::npos);
    }
}

TEST_F(AiTemplatesTest, NoManagersNoMethods)
{
    // The console methods go with the managers, so a line after AI.kill gets the answer for an
    // unknown method and does not reach a deleted manager.
    line("AI.kill");
    for (const char* text : {"AITemplate.create a", "AITemplatePlugIn.create Cover c",
                             "weaponTemplate.create w", "kitTemplate.create k Scout"})
        EXPECT_EQ(line(text), "Unknown object or method!") << text;
}
} // namespace

namespace
{
TEST_F(AiTemplatesTest, EditorCopiesTheAiTemplateScriptsInManagerOrder)
{
    // Named against the alphabet, so that only the managers' order gives this one.
    writeData("ai/Z.con", "rem the templates\nAITemplate.create z\n");
    writeData("ai/Y.con", "AITemplatePlugIn.create Unit y\n");
    writeData("ai/X.con", "kitTemplate.create x Scout\n");
    writeData("ai/W.con", "weaponTemplate.create w\n");
    // The scripts run in the opposite order to the expected one, so the order of running cannot
    // explain the result either.
    for (const char* script : {"run ai/W.con", "run ai/X.con", "run ai/Y.con", "run ai/Z.con"})
        line(script);
    std::vector<std::string> files;
    listAITemplateScriptFiles(files);
    ASSERT_EQ(files.size(), 4u);
    // This is the order of AI templates, plug-ins, kits and weapons.
    const char* order[] = {"Z.con", "Y.con", "X.con", "W.con"};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NE(files[i].find(order[i]), std::string::npos) << files[i];

    ASSERT_TRUE(tool::Editor::instance().saveAllUsedTemplates("Kv2031/Used.con"));
    const std::string copied = readUser("Kv2031/Used.con");
    // The copied lines end in CR LF although the sources were written with LF alone.
    const size_t z = copied.find("AITemplate.create z\r\n"),
                 y = copied.find("AITemplatePlugIn.create Unit y\r\n"),
                 x = copied.find("kitTemplate.create x Scout\r\n"),
                 w = copied.find("weaponTemplate.create w\r\n");
    // A failed find gives npos, the largest size_t. Once w is known to be found, the chain of
    // comparisons below also rules out a missing z, y or x.
    ASSERT_NE(w, std::string::npos) << copied;
    EXPECT_TRUE(z < y && y < x && x < w) << copied;
    // Z.con starts with a rem line, which the copy leaves out.
    EXPECT_EQ(copied.find("rem"), std::string::npos);
}
} // namespace

namespace
{
using world::IObject;

// A vehicle (vehicle id 7) carrying three cameras: ids 2, 1 and 1, met in that order.
class LearnedValuesTest : public AiTemplatesTest
{
protected:
    LearnedValuesTest()
    {
        // The game's object classes (vehicles, cameras), once.
        static const bool registered = []
        {
            // A function-local static is initialised once in the process, so the module is
            // registered a single time although the constructor runs for each test.
            classRegistry().registerModule(kv::game::kvClassModule());
            return kv::game::kvClassModule()->init();
        }();
        EXPECT_TRUE(registered);
        // addTemplate adds a child, and setPosition places the one just added. The three cameras
        // stand at different positions, so a learned offset tells which of them was chosen.
        lines("ObjectTemplate.create Camera camA\nObjectTemplate.cameraId 2\n"
              "ObjectTemplate.create Camera camB\nObjectTemplate.cameraId 1\n"
              "ObjectTemplate.create Camera camC\nObjectTemplate.cameraId 1\n"
              "ObjectTemplate.create PlayerControlObject cv\nObjectTemplate.pcoId 7\n"
              "ObjectTemplate.addTemplate camA\nObjectTemplate.setPosition 0/1/0\n"
              "ObjectTemplate.addTemplate camB\nObjectTemplate.setPosition 0/2/-3\n"
              "ObjectTemplate.addTemplate camC\nObjectTemplate.setPosition 5/5/5\n"
              "ObjectTemplate.create SimpleObject rock");
    }
    // Gives null when no template has the name.
    IObject* make(const char* name)
    {
        world::IObjectTemplate* t = templates().findTemplate(name);
        return t ? t->createObject() : nullptr;
    }
};

TEST_F(LearnedValuesTest, TheLowestCameraIdMetFirstIsUsedOnce)
{
    IObject* vehicle = make("cv");
    ASSERT_NE(vehicle, nullptr);
    Mat4 placed = Mat4::identity();
    // The fourth row of the matrix holds the position, here and in the offsets compared below.
    placed.rows[3] = Vec4(10, 0, 20, 1);
    vehicle->setAbsoluteMatrix(placed);
    vehicle->update(0.0f, 0);

    ControlInfoPlugIn controls;
    IObject* rock = make("rock");
    ASSERT_NE(rock, nullptr);
    // A refused object leaves calibrated false, so the plug-in can still learn from a proper
    // vehicle afterwards.
    EXPECT_FALSE(controls.calibrate(rock)) << "no player control object";
    EXPECT_FALSE(controls.calibrated);

    // Of the ids 2, 1 and 1 the lowest is 1, and camB is met before camC. camB stands at 0/2/-3 in
    // the vehicle, which in the world is (10, 2, 17), so an offset without the vehicle's own
    // position shows that the frame is right.
    ASSERT_TRUE(controls.calibrate(vehicle));
    EXPECT_TRUE(controls.calibrated);
    EXPECT_EQ(controls.controlOffset.rows[3], Vec4(0, 2, -3, 1)) << "camB, in the vehicle's frame";
    EXPECT_EQ(controls.controlBase.rows[3], Vec4(0, 2, -3, 1));

    // Learned once: another vehicle placed elsewhere changes nothing.
    IObject* other = make("cv");
    placed.rows[3] = Vec4(-50, 3, 0, 1);
    other->setAbsoluteMatrix(placed);
    other->update(0.0f, 0);
    // True here means that the plug-in is calibrated, not that it has just learned something.
    EXPECT_TRUE(controls.calibrate(other));
    EXPECT_EQ(controls.controlOffset.rows[3], Vec4(0, 2, -3, 1));
}
} // namespace

namespace
{
TEST_F(LearnedValuesTest, PhysicalValuesAreLearnedOnce)
{
    IObject* rock = make("rock");
    ASSERT_NE(rock, nullptr);
    // Without a physics node, whether or not an earlier test registered the physics classes
    // (with them a rock gets a static node, whose mass is huge).
    rock->setComponent(world::ComponentId::PhysicsNode, nullptr);
    PhysicalPlugIn physical;
    // A mass set by hand, so that keeping it can be told from overwriting it.
    physical.mass = 3.0f;
    // Two corners and a radius. The volume comes from the edges of the box, 2 * 3 * 4 = 24, and
    // the radius is taken as given.
    const AiObjectBounds bounds{Vec3(0, 0, 0), Vec3(2, 3, 4), 2.7f};
    physical.learnPhysicalValues(rock, &bounds);
    EXPECT_TRUE(physical.physicalLearned);
    EXPECT_EQ(physical.armourValue, PhysicalPlugIn::NoArmourValue) << "no armour part";
    EXPECT_EQ(physical.mass, 3.0f) << "no physics node: the mass stays";
    EXPECT_EQ(physical.volume, 24.0f);
    EXPECT_EQ(physical.boundingRadius, 2.7f);

    // This box would give 9 * 9 * 9 = 729 if it were learned.
    const AiObjectBounds bigger{Vec3(0, 0, 0), Vec3(9, 9, 9), 9.0f};
    physical.learnPhysicalValues(rock, &bigger);
    EXPECT_EQ(physical.volume, 24.0f) << "learned once";
}
} // namespace

namespace
{
TEST(UnitPlugInLearning, StrengthsAreTheWeaponsBestOnce)
{
    // The cases hold pointers to these templates, so they are declared first and outlive them.
    WeaponTemplate first(CSTNumberOfTypes), second(CSTNumberOfTypes), unused(CSTNumberOfTypes);
    first.setStrength(CSTInfantry, 3);
    second.setStrength(CSTInfantry, 1);
    second.setStrength(CSTLightArmour, 5);
    unused.setStrength(CSTAir, 9);
    struct Case
    {
        const char* name;
        std::vector<UnitWeapon> weapons;
        i32 count;
        std::array<i32, 6> strengths;
    };
    // Rounds are added up, and each strength is the best among the weapons. Two weapons give 30 +
    // 10 = 40, infantry max(3, 1) = 3 and light armour 5. A weapon with -1 rounds adds nothing to
    // the sum but still counts for strength. One with 0 rounds is left out of both, so the last
    // strength, Air, stays 0. A weapon without a template is skipped together with its 30 rounds.
    const Case cases[] = {
        {"two weapons", {{30, &first}, {10, &second}}, 40, {3, 5, 0, 0, 0, 0}},
        {"unlimited rounds", {{-1, &first}, {10, &second}}, 10, {3, 5, 0, 0, 0, 0}},
        {"no rounds", {{0, &unused}, {10, &second}}, 10, {1, 5, 0, 0, 0, 0}},
        {"no AI weapons", {{30, nullptr}}, 0, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        UnitPlugIn unit;
        unit.setBattleStrength(CSTAir, 77); // learning starts from zero
        unit.learnStrengths(c.weapons);
        EXPECT_TRUE(unit.strengthsLearned) << c.name;
        EXPECT_EQ(unit.weaponCount, c.count) << c.name;
        EXPECT_EQ(unit.battleStrengths, c.strengths) << c.name;
        // Learning from this weapon would give a count of 100, so an unchanged count shows that
        // the second call did nothing.
        const UnitWeapon later[] = {{100, &unused}};
        unit.learnStrengths(later);
        EXPECT_EQ(unit.weaponCount, c.count) << c.name << ": learned once";
    }
}
} // namespace
