// A bot on its own: its handle on the player, its inputs and weights, its morale model, its
// behaviour selector and behaviour state.
#include "AiTestSupport.h"

#include "ai/AiBot.h"
#include "ai/AiObjectHandle.h"
#include "ai/BehaviourSelector.h"
#include "ai/MoralAdmin.h"
#include "ai/UtilityCurve.h"
#include "foundation/Random.h"
#include "game/KVPlayer.h"
#include "world/IObject.h"

#include <gtest/gtest.h>

#include <map>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;
using kv::game::KVPlayer;

namespace
{
// Behaviour counts and the shared generator as a test leaves them.
struct BotClassState
{
    // The old values are copied in the initialisers, before the body changes the count. Create
    // this before any bot, since a bot's number of weights follows the class-wide count.
    explicit BotClassState(u8 count) : savedCount(AiBot::getBehaviourCount()), savedRandom(globalRandomGenerator)
    {
        AiBot::setBehaviourCount(count);
    }
    // The basic weights are not saved but set back to null, so every test starts from none. This
    // also drops a pointer to a test's local vector.
    ~BotClassState()
    {
        AiBot::setBehaviourCount(savedCount);
        AiBot::setBasicBotWeights(nullptr);
        globalRandomGenerator = savedRandom;
    }
    u8 savedCount;
    // A copy of the whole generator, so draws made by a test leave no trace in the shared one.
    RandomGenerator savedRandom;
};

// A blank bot as the bot manager makes one, optionally with a morale model.
std::unique_ptr<AiBot> blankBot(MoralAdmin* admin = nullptr, f32 morale = 0.5f,
                                const std::vector<f32>* weights = nullptr)
{
    // Each bot gets a handle without a player and its own behaviour state. No test deletes an
    // admin it passes in here; the ones kept outside a bot are held in a unique_ptr.
    return std::make_unique<AiBot>(new AiObjectHandle, 0u, weights, 1.0f, 1.0f, 0u, morale, nullptr, admin,
                                   new BehaviourState, nullptr, 0u, nullptr, nullptr);
}

// An admin of three states over {0, 0.3, 0.7, 1.0}; state k has one entry of weights k + 1.
MoralAdmin* threeStateAdmin(u32 behaviours)
{
    std::vector<std::unique_ptr<MoraleState>> states;
    // With two behaviours the states hold weights {1, 1}, {2, 2} and {3, 3}, so the first weight
    // tells which state is active. The last list says whether modifiers are used: no, yes, no. A
    // single entry of chance 1.0 makes each draw certain.
    for (u8 k = 0; k < 3; ++k)
        states.push_back(std::make_unique<MoraleState>(std::vector<f32>{1.0f},
                                                       std::vector<std::vector<f32>>{std::vector<f32>(behaviours, f32(k + 1))},
                                                       std::vector<u8>{u8(k % 2)}));
    // Four thresholds bound three states, and a lower bound belongs to its state: 0.3 falls into
    // state 1 and 0.7 into state 2.
    return new MoralAdmin(std::move(states), {0.0f, 0.3f, 0.7f, 1.0f});
}

TEST(AiMorale, MoraleFallsIntoItsStateAndOnlyAChangeOfStateDraws)
{
    BotClassState classState(2);
    struct Case
    {
        f32 morale;
        u32 state;
        f32 moraleAfter;
    } cases[] = {
        {-0.1f, 0, -0.1f}, {0.3f, 1, 0.3f}, {0.69f, 1, 0.69f}, {0.7f, 2, 0.7f}, {1.5f, 2, 1.0f},
    };
    MoralAdmin* admin = threeStateAdmin(2);
    // Starting at -0.1 puts the bot into state 0 already, so the first case must not draw.
    auto bot = blankBot(admin, -0.1f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.morale);
        bot->setMorale(c.morale);
        // State and seed are both taken before evaluate. A moved seed shows a draw, and it has to
        // go together with a changed state.
        const u8 before = bot->getMoraleState();
        const i32 seed = globalRandomGenerator.getState();
        admin->evaluate(*bot);
        EXPECT_EQ(bot->getMoraleState(), c.state);
        EXPECT_FLOAT_EQ(bot->getMorale(), c.moraleAfter);
        EXPECT_EQ(globalRandomGenerator.getState() != seed, before != c.state) << "one draw per change of state";
        ASSERT_NE(bot->getMoodWeights(), nullptr);
        EXPECT_FLOAT_EQ((*bot->getMoodWeights())[0], f32(c.state + 1));
        EXPECT_EQ(bot->getUseModifiers(), c.state % 2 == 1);
    }
    const i32 seed = globalRandomGenerator.getState();
    admin->evaluate(*bot);
    EXPECT_EQ(globalRandomGenerator.getState(), seed) << "the same morale draws nothing";
}

// For {0.25, 0.75} and u = 0.25, the first running sum is 0.25, which does not exceed u, so entry
// 1 is taken; u = 0.2499 takes entry 0. If no sum exceeds u, as with three chances of 0.2 and u =
// 0.9, the last entry is taken.
TEST(AiMorale, TheDrawTakesTheFirstEntryWhoseRunningSumExceedsTheUnitValue)
{
    struct Case
    {
        std::vector<f32> probabilities;
        f32 u;
        u16 chosen;
    } cases[] = {
        {{0.25f, 0.75f}, 0.25f, 1},
        {{0.25f, 0.75f}, 0.2499f, 0},
        {{0.25f, 0.75f}, 1.0f, 1},        // u reaches the sum: the last entry
        {{0.2f, 0.2f, 0.2f}, 0.9f, 2},    // chances short of u: the last entry
        {{1.0f}, 0.5f, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.u);
        // The weight lists stay empty because only the chosen index is checked, but there must be
        // one list and one flag for each probability.
        MoraleState state(c.probabilities, std::vector<std::vector<f32>>(c.probabilities.size()),
                          std::vector<u8>(c.probabilities.size(), 0));
        // The value is handed in, not drawn, so the boundary cases can be hit exactly.
        state.drawAt(c.u);
        EXPECT_EQ(state.getChosen(), c.chosen);
    }
}

TEST(AiMorale, TheDefaultAdminDrawsOnceAtConstructionAndCapsMoraleAtOne)
{
    BotClassState classState(3);
    const i32 seed = globalRandomGenerator.getState();
    // Admin and bot are both made between the two readings of the generator, so one step is the
    // total for the pair.
    auto bot = blankBot(makeDefaultMoralAdmin(3));
    EXPECT_EQ(globalRandomGenerator.getState(), RandomGenerator::step(seed)) << "one draw at construction";
    EXPECT_EQ(bot->getMoraleState(), 0);
    EXPECT_TRUE(bot->getUseModifiers());
    ASSERT_NE(bot->getMoodWeights(), nullptr);
    EXPECT_EQ(*bot->getMoodWeights(), (std::vector<f32>{1.0f, 1.0f, 1.0f}));
    const i32 after = globalRandomGenerator.getState();
    // The amount is added to the bot's 0.5, which gives 1.3 and is cut to 1.0. The default admin
    // has a single state, so no change of state can cause a draw.
    bot->updateMorale(0.8f);
    EXPECT_FLOAT_EQ(bot->getMorale(), 1.0f) << "capped at the top threshold";
    EXPECT_EQ(globalRandomGenerator.getState(), after) << "no second draw";

    // A clone is an object of its own with the same number of states, so the two are owned and
    // freed separately.
    std::unique_ptr<MoralAdmin> copy(makeDefaultMoralAdmin(3));
    std::unique_ptr<MoralAdmin> clone(copy->clone());
    EXPECT_NE(clone.get(), copy.get());
    EXPECT_EQ(clone->getStateCount(), 1);
}

// Pins down what a bot answers before it has a player, a plan, a vehicle or a modifier set. None
// of these calls may need the missing parts.
TEST(AiBotObject, ABlankBotHoldsItsConstructionStateAndGoesUnused)
{
    BotClassState classState(4);
    auto bot = blankBot();
    EXPECT_FALSE(bot->isPlaceholder());
    EXPECT_TRUE(bot->getIdList(3).empty()) << "the other list before a set is installed";
    // The addresses are compared because with no set installed both ids must lead to the same
    // empty list.
    EXPECT_EQ(&bot->getIdList(3), &bot->getIdList(2));
    f32 time = 0.0f;
    EXPECT_FALSE(bot->getLatestEventTime(5, &time));
    // The time is written even though the answer is false. An event that never happened reads as
    // -1000, not as the 0 passed in.
    EXPECT_FLOAT_EQ(time, -1000.0f);
    EXPECT_EQ(bot->getActiveBehaviour(), nullptr) << "no behaviour runs";
    EXPECT_EQ(bot->getBehaviourState()->getCurrentBehaviourId(), -1);
    EXPECT_FALSE(bot->isPlanRunning()) << "the first decision builds a plan";
    EXPECT_EQ(bot->getVehicleHandle(), NoAiHandle);
    EXPECT_TRUE(bot->isOutOfPlay()) << "no player";
    EXPECT_EQ(bot->applyInputs(false), 0u) << "no player takes the inputs";
    // The count comes from the class-wide setting made at the top of the test.
    EXPECT_EQ(bot->getEffectiveWeightCount(), 4u);

    // The set names behaviour 2. It is refused because a bot without an admin has modifiers
    // switched off.
    BotModifierSet set{nullptr, 0, 2};
    EXPECT_FALSE(bot->installModifierSet(set)) << "modifiers are not in use";
    bot->clearVehicleRequest();
    EXPECT_FLOAT_EQ(bot->getVehicleRequestTime(), -1000.0f);
    bot->resetState();
    // With no set installed, 255 stands in the place of a behaviour id.
    EXPECT_EQ(bot->getModifierBehaviour(), 255);
}

TEST(AiBotObject, TheInstalledSetNamesItsBehaviourAndIds)
{
    BotClassState classState(3);
    // The default admin switches modifiers on, which installModifierSet needs in order to accept a
    // set.
    auto bot = blankBot(makeDefaultMoralAdmin(3));
    std::vector<f32> weights{0.5f, 1.0f, 2.0f};
    BotModifierSet set{weights.data(), 3, 2};
    ASSERT_TRUE(bot->installModifierSet(set));
    EXPECT_FALSE(bot->isModifierId(7, 2)) << "no ids";
    // The second install replaces the first, and this time the ids come with it.
    ASSERT_TRUE(bot->installModifierSet(set, {7, 9}));
    // The ids are filed under the set's own behaviour, 2. Asking for any other behaviour gives an
    // empty list, and so id 9 counts for behaviour 2 but not for 1.
    EXPECT_EQ(bot->getIdList(2), (std::list<u32>{7, 9}));
    EXPECT_TRUE(bot->getIdList(1).empty());
    EXPECT_TRUE(bot->isModifierBehaviour(2));
    EXPECT_TRUE(bot->isModifierId(9, 2));
    EXPECT_FALSE(bot->isModifierId(9, 1)) << "another behaviour";
    EXPECT_FALSE(bot->isModifierId(8, 2));
    // Basic and own weights are missing and the mood is 1.0, so the modifier weights come through
    // unchanged.
    EXPECT_FLOAT_EQ(bot->getEffectiveWeights()[0], 0.5f);
    EXPECT_FLOAT_EQ(bot->getEffectiveWeights()[2], 2.0f);
}

TEST(AiBotObject, EffectiveWeightsMultiplyEveryFactorInDouble)
{
    struct Case
    {
        const char* name;
        f32 basic, own, mood, modifier;
        bool useModifiers;
    } cases[] = {
        {"all factors", 0.1f, 0.3f, 0.7f, 0.9f, true},
        {"modifiers not used", 0.1f, 0.3f, 0.7f, 0.9f, false},
        {"basic 0", 0.0f, 0.3f, 0.7f, 0.9f, true},
        {"own 0", 0.1f, 0.0f, 0.7f, 0.9f, true},
        {"mood 0", 0.1f, 0.3f, 0.0f, 0.9f, false},
    };
    // One behaviour is enough, so each weight array below holds a single value.
    BotClassState classState(1);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // These vectors live for one pass of the loop, while the basic weights are a class-wide
        // setting that outlasts it. That is why the setting goes back to null before the last bot
        // is made.
        std::vector<f32> basic{c.basic}, own{c.own}, mood{c.mood}, modifier{c.modifier};
        AiBot::setBasicBotWeights(&basic);
        auto bot = blankBot(nullptr, 0.5f, &own);
        // Modifiers are switched on first, because the set would be refused otherwise. The second
        // setMood then puts in the case's own flag with the set already installed.
        bot->setMood(&mood, true);
        ASSERT_TRUE(bot->installModifierSet({modifier.data(), 1, 0}));
        bot->setMood(&mood, c.useModifiers);
        bot->recomputeWeights();
        // Compared bit for bit, so the order and the single rounding to f32 at the end matter;
        // rounding after each product could change the last digit. Roughly, 0.9 * 0.7 * 0.1 * 0.3
        // gives 0.0189, and 0.021 without the modifier.
        const f64 m = c.useModifiers ? f64(c.modifier) * f64(c.mood) : f64(c.mood);
        EXPECT_EQ(bot->getEffectiveWeights()[0], f32(m * f64(c.basic) * f64(c.own)));
        // One factor of zero must give exactly zero, with no lower limit put in its place.
        if (c.basic == 0.0f || c.own == 0.0f || c.mood == 0.0f)
        {
            EXPECT_EQ(bot->getEffectiveWeights()[0], 0.0f);
        }
    }
    AiBot::setBasicBotWeights(nullptr);
    auto bot = blankBot();
    bot->recomputeWeights();
    EXPECT_EQ(bot->getEffectiveWeights()[0], 1.0f) << "missing arrays count as 1.0";
}

TEST(AiBotObject, OnlyTheControlledInputsTakeValuesAndTheReleasesClearThem)
{
    BotClassState classState(1);
    auto bot = blankBot();
    io::PlayerInputSnapshot& in = bot->getInputs();
    // The mask has one bit for each input the bot may drive.
    EXPECT_EQ(__builtin_popcountll(in.mappedMask), 21);
    in.setInput(io::c_PICameraX, 1.0f);
    in.setInput(io::c_PIRadio1, 1.0f);
    EXPECT_EQ(in.values[io::c_PICameraX], 0.0f) << "not controlled";
    EXPECT_EQ(in.values[io::c_PIRadio1], 0.0f);

    // Tries every input id. Those outside the mask ignore the call and stay at 0, so only
    // controlled inputs hold 1.0 from here on.
    for (io::PlayerInputId id = 0; id < io::PlayerInputSnapshot::Count; ++id) in.setInput(id, 1.0f);
    // The three flags release separate groups of inputs. The first clears yaw and, since the bot
    // flies no aircraft, the throttle too, while the mouse look keeps its value.
    bot->resetInputs(true, false, false);
    EXPECT_EQ(in.values[io::c_PIYaw], 0.0f);
    EXPECT_EQ(in.values[io::c_PIThrottle], 0.0f) << "no aircraft";
    EXPECT_EQ(in.values[io::c_PIMouseLookX], 1.0f);
    // The inputs are not set again in between, so this call clears what the first one left. The
    // offset 5 is selection 6, the last one released, and 6 is selection 7, the first one kept.
    bot->resetInputs(false, true, true);
    EXPECT_EQ(in.values[io::c_PIMouseLookY], 0.0f);
    EXPECT_EQ(in.values[io::c_PIFire], 0.0f);
    EXPECT_EQ(in.values[AiBot::PILie], 0.0f) << "out of play";
    EXPECT_EQ(in.values[io::c_PIMenuSelect1 + 5], 0.0f);
    EXPECT_EQ(in.values[io::c_PIMenuSelect1 + 6], 1.0f) << "selections 7 to 9 stay";
    EXPECT_EQ(in.values[io::c_PIMenuSelect9], 1.0f);
}

// A behaviour with fixed answers per bot index.
struct FakeBehaviour final : IBehaviour
{
    // What a test sets here is what the fake answers. selected differs from utility until select
    // copies it, which shows whether a behaviour has been committed.
    f32 utility = 0.0f;
    f32 selected = 0.0f;
    bool dirty = false;
    bool changed = false;
    int resets = 0;
    f32 getUtility(IBot*) override { return utility; }
    f32 getSelectedUtility(IBot*) override { return selected; }
    f32 select(IBot*) override { return selected = utility; }
    bool isDirty(IBot*) override { return dirty; }
    bool hasUtilityChanged(IBot*, f32, f32) override { return changed; }
    // Joins the two answers with "and", so a child that is only dirty or only changed does not ask
    // for reselection by itself.
    bool needsReselection(IBot* b, f32 l, f32 h) override { return isDirty(b) && hasUtilityChanged(b, l, h); }
    IBehaviour* getActiveBehaviour() override { return this; }
    void reset(IBot*) override { ++resets; }
};

// Equal scores go to the lower id, so 0.4 at ids 1 and 2 makes 1 the winner. A score has to be
// above zero to win: with all at zero, nothing is active.
TEST(AiBehaviourSelector, TheHighestCommittedScoreWinsAndTheLowestIdATie)
{
    struct Case
    {
        const char* name;
        std::vector<f32> scores; // negative: no child of that id
        i32 winner;
        f32 best;
    } cases[] = {
        {"tie", {0.0f, 0.4f, 0.4f, 0.2f}, 1, 0.4f},
        {"all zero", {0.0f, 0.0f}, -1, 0.0f},
        {"a gap", {-1.0f, 0.1f, -1.0f, 0.3f}, 3, 0.3f},
        {"no children", {-1.0f, -1.0f}, -1, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Sized once before any address is taken, so the pointers in slots stay good.
        std::vector<FakeBehaviour> children(c.scores.size());
        std::vector<IBehaviour*> slots(c.scores.size(), nullptr);
        for (size_t i = 0; i < c.scores.size(); ++i)
            if (c.scores[i] >= 0.0f)
            {
                children[i].utility = c.scores[i];
                slots[i] = &children[i];
            }
        BehaviourSelector selector(i32(slots.size()), 0u, slots.data());
        // The fakes never look at the bot, so null will do.
        EXPECT_FLOAT_EQ(selector.select(nullptr), c.best);
        EXPECT_EQ(selector.getActiveBehaviour(), c.winner < 0 ? nullptr : &children[size_t(c.winner)]);
        for (size_t i = 0; i < c.scores.size(); ++i)
            if (slots[i])
            {
                EXPECT_FLOAT_EQ(children[i].selected, c.scores[i]) << "every child committed";
            }
        // The new utilities are not selected. Where no child won, the answer stays 0 although the
        // children now offer 5, so getUtility goes by the active child and not by a new search for
        // the highest.
        for (FakeBehaviour& b : children) b.utility = 5.0f;
        EXPECT_FLOAT_EQ(selector.getUtility(nullptr), c.winner < 0 ? 0.0f : 5.0f);
    }
}

TEST(AiBehaviourSelector, ReselectionAsksEveryPresentChild)
{
    // With no children, the two checks that need every child to agree are true, and the one that
    // needs a single child is false.
    BehaviourSelector none(3, 0u, nullptr);
    EXPECT_TRUE(none.isDirty(nullptr));
    EXPECT_TRUE(none.hasUtilityChanged(nullptr, 0.87f, 1.15f));
    EXPECT_FALSE(none.needsReselection(nullptr, 0.87f, 1.15f));
    EXPECT_FLOAT_EQ(none.getSelectedUtility(nullptr), 0.0f);

    FakeBehaviour a, b;
    std::vector<IBehaviour*> slots{&a, nullptr, &b};
    BehaviourSelector selector(3, 0u, slots.data());
    struct Case
    {
        // Dirty and changed need both children to agree, while reselection needs just one child
        // that is either. In the last row only b is dirty, which is enough. No fake asks for
        // reselection itself in these rows, so the selector must combine the separate answers.
        bool aDirty, aChanged, bDirty, bChanged;
        bool dirty, changed, needs;
    } cases[] = {
        {false, false, false, false, false, false, false},
        {true, false, true, false, true, false, true},
        {false, true, false, true, false, true, true},
        {false, false, true, false, false, false, true},
    };
    for (const Case& c : cases)
    {
        a.dirty = c.aDirty;
        a.changed = c.aChanged;
        b.dirty = c.bDirty;
        b.changed = c.bChanged;
        EXPECT_EQ(selector.isDirty(nullptr), c.dirty);
        EXPECT_EQ(selector.hasUtilityChanged(nullptr, 0.87f, 1.15f), c.changed);
        EXPECT_EQ(selector.needsReselection(nullptr, 0.87f, 1.15f), c.needs);
    }
    selector.reset(nullptr);
    // Each child is reset once, and the empty slot between them is passed over.
    EXPECT_EQ(a.resets + b.resets, 2);
}

TEST(AiBehaviourSelector, PersistenceFavoursOnlyTheCurrentBehaviour)
{
    BehaviourState state;
    // The curve gives 2 - t for t seconds since the choice: 2.0 at once and 1.5 after half a
    // second.
    UCLinear curve(-1.0f, 2.0f);
    state.setCurrentBehaviourId(3);
    state.setChosenTime(10.0);
    EXPECT_FLOAT_EQ(state.getPersistenceFactor(3, &curve, 10.0), 2.0f) << "at the choice";
    EXPECT_FLOAT_EQ(state.getPersistenceFactor(3, &curve, 10.5), 1.5f);
    EXPECT_FLOAT_EQ(state.getPersistenceFactor(2, &curve, 10.5), 1.0f) << "another behaviour";
    EXPECT_FLOAT_EQ(state.getPersistenceFactor(3, nullptr, 10.5), 1.0f) << "no curve";
    // An id of -1 means no behaviour is current, so even the one chosen before gets the neutral
    // factor of 1.0.
    state.setCurrentBehaviourId(-1);
    EXPECT_FLOAT_EQ(state.getPersistenceFactor(3, &curve, 10.5), 1.0f) << "nothing current";
    state.setOrderFactor(3.0f);
    // Reset puts the current id to 0, not to the -1 of a new state, and the order factor to 1.0.
    // The time of the last choice is left alone.
    state.reset();
    EXPECT_EQ(state.getCurrentBehaviourId(), 0);
    EXPECT_FLOAT_EQ(state.getOrderFactor(), 1.0f);
    EXPECT_DOUBLE_EQ(state.getChosenTime(), 10.0) << "kept by reset";
}

// An AI unit part a test object carries.
struct TestUnit final : RefCounted<IBase>
{
    // Answers to the AI unit's id alone and to nothing else, which is all the handle needs to find
    // it on the soldier.
    IBase* queryInterface(u32 iid) override { return iid == world::ComponentId::AiUnitPart ? this : nullptr; }
};

using AiObjectHandleTest = aitest::AiFixture;

// Goes from an empty handle to one with a player and then one with a living soldier, checking what
// each step adds. An empty handle must answer with defaults and not fail.
TEST_F(AiObjectHandleTest, AnswersForItsPlayer)
{
    AiObjectHandle empty;
    AiObjectHandle other;
    // Compares addresses, so the identity has to be one shared object and not merely equal values.
    EXPECT_EQ(&empty.getTransform(), &other.getTransform()) << "one shared identity";
    EXPECT_EQ(empty.getTransform().rows[0].x, 1.0f);
    EXPECT_EQ(empty.getId(), -1);
    EXPECT_FALSE(empty.removeFromGame());

    IPlayer* player = players().createPlayer(KVPlayer::ClassId, "Handled", -1);
    ASSERT_NE(player, nullptr);
    KVPlayer* p = KVPlayer::from(player);
    AiObjectHandle handle(player);
    EXPECT_EQ(&handle.getTransform(), &empty.getTransform()) << "no view object";
    EXPECT_EQ(handle.getId(), player->getPlayerId());
    EXPECT_EQ(handle.getOperatedIndex(), -1);
    EXPECT_FLOAT_EQ(handle.getProjectionScale(), 1.0f) << "no render view";

    world::IObject* soldier = makeObject("soldier");
    auto* unit = new TestUnit;
    soldier->setComponent(world::ComponentId::AiUnitPart, unit);
    // The handle reaches the unit through the player's soldier, so the soldier must be set and the
    // player alive before it is asked.
    p->setSecondaryObject(soldier);
    p->setAlive(true);
    EXPECT_EQ(handle.getAiUnit(), unit);
    EXPECT_EQ(handle.getOperatedAiUnit(), handle.getAiUnit()) << "on foot";

    // The second setTeam(1) changes nothing, so group 4 survives it. A group belongs to its team,
    // and moving to team 2 puts it back to 0.
    handle.setTeam(1);
    handle.setGroup(4);
    handle.setTeam(1);
    EXPECT_EQ(handle.getGroup(), 4) << "the same team keeps the group";
    handle.setTeam(2);
    EXPECT_EQ(handle.getGroup(), 0) << "a new team clears it";
    EXPECT_EQ(handle.getTeam(), 2);
    handle.setGroupValue(9);
    EXPECT_EQ(handle.getGroupValue(), 9);
    EXPECT_EQ(handle.getBulletsFired(soldier), 0) << "no template counted";

    // The player lets go of the soldier before the test releases it, so he is never left pointing
    // at an object that may be gone.
    p->setAlive(false);
    p->setSecondaryObject(nullptr);
    unit->release();
    soldier->release();
}
} // namespace
