// A medic bot runs its medic-assist plan in a small test world: with the sample level's med pack
// template it takes the pack in hand, walks up to a wounded teammate at health 0.5, and presses
// fire through its input record until his health passes 0.95; then the plan ends. The world
// stands in for the soldier: the pack's activation input takes it in hand, and each fire press
// with the pack in hand and within the soldier's heal distance (5) heals 0.1 and takes a round.
#include "FireTestSupport.h"
#include "WaypointTestSupport.h"

#include "AIPlanInterpreter/BAPInterpreter.h"
#include "AIPlanInterpreter/BAPInterpreterEntry.h"
#include "AIPlanInterpreter/PlanInputs.h"
#include "ai/AITemplateManagers.h"
#include "ai/plan/BAPMoveActions.h"
#include "ai/plan/EntryTrigger.h"
#include "ai/plan/PlanObjects.h"
#include "ai/planbuilders/BBPMedicAssist.h"
#include "input/InputVocabulary.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace behaviourtest
{
namespace
{
constexpr i32 RunPlanId = 10;
constexpr i32 RunPackSlot = 2;
constexpr f32 HealDistance = 5.0f;
constexpr f32 HealPerPress = 0.1f;

// The sample level's weapon template block that starts with the line.
std::string sampleTemplateBlock(const std::string& firstLine)
{
    std::ifstream in(std::string(KV_DATA_DIR) + "/Kv2031/Levels/Sample/objects/ai/Templates.con");
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    const size_t from = all.find(firstLine);
    if (from == std::string::npos) return {};
    const size_t to = all.find("\n\n", from);
    return all.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// Walks the bot's object 1 m an update straight at the object until the finish condition holds.
class StepMoveEntry final : public BAPInterpreterEntry
{
public:
    bool execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished) override
    {
        auto* move = statementAs<BAPAMoveToObject>(statement, ok, finished);
        if (!move) return false;
        if (finishedByCondition(move->getFinishCondition(), bot, ok, finished)) return true;
        auto* own = static_cast<plantest::FakeObject*>(controlledObject(bot));
        AiUnitEntry* goal = lookupAiHandle(move->getTargetObjectHandle());
        if (!own || !goal) return failMove(ok, finished);
        Vec3 way = goal->getPosition() - own->position;
        way.y = 0.0f;
        const f32 length = way.length();
        if (length > 1.0f) way = way * (1.0f / length);
        own->position = own->position + way;
        ++steps;
        *ok = true;
        return true;
    }
    BAPStatementType getStatementType() const override { return BAPSTMoveToObject; }
    int steps = 0;
};

// Keeps looking: never finished.
class HoldLookEntry final : public BAPInterpreterEntry
{
public:
    bool execute(BAPStatement*, IBot*, bool* ok, bool* finished) override
    {
        ++looks;
        *ok = true;
        *finished = false;
        return true;
    }
    BAPStatementType getStatementType() const override { return BAPSTLookAt; }
    int looks = 0;
};

class MedicAssistRunTest : public WaypointVehicleFixture
{
protected:
    MedicAssistRunTest()
    {
        lines(sampleTemplateBlock("weaponTemplate.create MedPack"));
        packTemplate = getWeaponTemplateManager() ? getWeaponTemplateManager()->find("MedPack") : nullptr;
        if (packTemplate) pack = std::make_unique<plantest::FakeWeapon>(packTemplate);

        own.object->file(new firetest::TestUnit(own.object));
        armament = new plantest::FakeArmament(own.object);
        armament->selected = 0;
        if (pack)
        {
            pack->setMagazines({50});
            armament->weapons[RunPackSlot] = pack.get();
        }
        own.object->file(armament);

        teammate.object->position = Vec3(12.0f, 0.0f, 0.0f);
        teammateHealth = new firetest::TestPhysical(teammate.object, CSTInfantry);
        teammateHealth->health = 0.5f;
        teammateHealth->radius = 0.5f;
        teammate.object->file(teammateHealth);
        teammate.object->file(new firetest::TestUnit(teammate.object));

        for (BAPStatementType t : {BAPSTInfoWrapper, BAPSTSerial, BAPSTParallel, BAPSTWhile, BAPSTIf,
                                   BAPSTResetControls, BAPSTMoveToObject, BAPSTLookAt, BAPSTTrigger})
            interpreter.allowType(t, BLLFull);
        interpreter.addEntry(&move);
        interpreter.addEntry(&look);
        interpreter.addEntry(&trigger);
        bot.interpreter = &interpreter;
    }
    ~MedicAssistRunTest() override { bot.interpreter = nullptr; }

    // The soldier's side of one update: the pack's inputs act on it.
    void soldierUpdate()
    {
        const auto pressed = [&](i32 input) { return readPlanInput(bot.getInputs(), input) > 0.0f; };
        if (pressed(packTemplate->weaponActivate)) armament->selected = RunPackSlot;
        if (!pressed(packTemplate->weaponFire) || armament->selected != RunPackSlot || pack->magazines[0] <= 1) return;
        --pack->magazines[0];
        ++presses;
        if ((teammate.object->position - own.object->position).length() <= HealDistance)
            teammateHealth->health += HealPerPress;
    }

    WeaponTemplate* packTemplate = nullptr;
    std::unique_ptr<plantest::FakeWeapon> pack;
    plantest::FakeArmament* armament = nullptr;
    plantest::ObjectScope teammate;
    firetest::TestPhysical* teammateHealth = nullptr;
    BAPInterpreter interpreter{BAPStatementTypeCount};
    StepMoveEntry move;
    HoldLookEntry look;
    EntryTrigger trigger;
    BBPMedicAssist builder{RunPlanId, BotCount};
    int presses = 0;
};

TEST_F(MedicAssistRunTest, AMedicWalksUpToAWoundedTeammateAndHealsHimPast95Percent)
{
    ASSERT_NE(packTemplate, nullptr) << "the sample's med pack template";
    ASSERT_TRUE(packTemplate->healing);
    builder.setPatient(&bot, teammate.handle, RunPackSlot);
    BAPStatement* plan = bot.take(builder.build(&bot));
    ASSERT_NE(plan, nullptr);

    bool ok = true, finished = false;
    int updates = 0;
    f32 healthWhenInReach = -1.0f;
    for (; updates < 200 && !finished; ++updates)
    {
        interpreter.execute(plan, &bot, &ok, &finished);
        ASSERT_TRUE(ok) << "update " << updates;
        if (healthWhenInReach < 0.0f && move.steps > 0 &&
            (teammate.object->position - own.object->position).length() <= 5.0f)
            healthWhenInReach = teammateHealth->health;
        // A bot whose plan ends releases its inputs before they reach the soldier.
        if (!finished) soldierUpdate();
    }
    EXPECT_TRUE(finished) << "the plan ends once he is healed";
    EXPECT_EQ(armament->selected, RunPackSlot) << "the pack was taken in hand";
    EXPECT_EQ(move.steps, 8) << "from 12 m to within reach (0.9 of the range 4 + his radius 0.5)";
    EXPECT_EQ(healthWhenInReach, 0.5f) << "no healing before the medic was near";
    EXPECT_GT(teammateHealth->health, 0.95f);
    EXPECT_LT(teammateHealth->health, 0.95f + HealPerPress + 1e-4f) << "no press after he passed 0.95";
    EXPECT_EQ(presses, 5);
    EXPECT_GT(look.looks, 0) << "the medic faced him while healing";

    // The behaviour's next build sees a finished plan and starts over, here for a healthy
    // teammate: the new plan ends at once.
    bot.running = false;
    BAPStatement* next = builder.build(&bot);
    EXPECT_EQ(bot.plan, nullptr) << "the finished plan was dropped";
    EXPECT_NE(bot.take(next), nullptr);
}
} // namespace
} // namespace behaviourtest
