// When the environment sound plays: on foot, in an open seat; not inside a vehicle.
#include "MovingObject.h"

#include "sound/EnvironmentSound.h"
#include "world/CompositeObject.h"
#include "world/ObjectTemplate.h"
#include "world/PlayerControl.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace soundtest
{
namespace
{
using namespace vesk::tyr3;
namespace world = vesk::tyr3::world;

constexpr u32 SoldierClass = 38035;
constexpr u32 PlainClass = 1;

class ClassTemplate final : public world::ObjectTemplate
{
public:
    explicit ClassTemplate(u32 classId) : classId(classId) {}
    u32 getClassId() override { return classId; }
    world::IObject* createObject() override { return nullptr; }

private:
    u32 classId;
};

// An object of a template class; soldiers and positions answer the player control
// interface, seats the seat interface with their flags.
class TreeObject final : public world::PlayerObject, public sound::ISeatFlags
{
public:
    TreeObject(world::IObjectTemplate* t, u32 classId, u32 seatFlags)
        : PlayerObject(t), classId(classId), seatFlags(seatFlags)
    {
    }
    u32 addRef() override { return PlayerObject::addRef(); }
    u32 release() override { return PlayerObject::release(); }
    IBase* queryInterface(u32 iid) override
    {
        if (iid == world::IPlayerControlObject::IID &&
            (classId == SoldierClass || classId == PositionClassId))
            return static_cast<world::PlayerObject*>(this);
        if (iid == sound::ISeatFlags::IID && classId == SeatClassId)
            return static_cast<sound::ISeatFlags*>(this);
        return PlayerObject::queryInterface(iid);
    }
    void sit(IPlayer*) override {}
    void leave() override {}
    i32 getSeatFlags() override { return i32(seatFlags); }

private:
    ~TreeObject() override = default;
    u32 classId;
    u32 seatFlags;
};

class EnvironmentSoundTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pools = std::make_unique<MovingObject>(); // the world pools while the test runs
        for (u32 id :
             {SoldierClass, PlainClass, sound::ISeatFlags::PositionClassId, sound::ISeatFlags::SeatClassId})
            templates.push_back(std::make_unique<Template>(id));
    }
    void TearDown() override
    {
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            if (!(*it)->getParent()) (*it)->destroy();
        objects.clear();
        templates.clear();
        pools.reset();
    }
    world::IObject* add(world::IObject* parent, u32 classId, u32 seatFlags = 0)
    {
        world::IObjectTemplate* t = nullptr;
        for (auto& tp : templates)
            if (tp->t->getClassId() == classId) t = tp->t;
        auto* o = new TreeObject(t, classId, seatFlags);
        if (parent) parent->addChild(o);
        objects.push_back(o);
        return o;
    }
    struct Template
    {
        explicit Template(u32 id) : t(new ClassTemplate(id)) {}
        ~Template() { t->release(); }
        ClassTemplate* t;
    };

    std::unique_ptr<MovingObject> pools;
    std::vector<std::unique_ptr<Template>> templates;
    std::vector<world::IObject*> objects;
};

using sound::EnvironmentAction;
using sound::ISeatFlags;

TEST_F(EnvironmentSoundTest, OnFootItPlays)
{
    EXPECT_EQ(sound::environmentSoundAction(nullptr), EnvironmentAction::None);
    EXPECT_EQ(sound::environmentSoundAction(add(nullptr, PlainClass)), EnvironmentAction::None);
    world::IObject* soldier = add(nullptr, SoldierClass);
    EXPECT_EQ(sound::environmentSoundAction(soldier), EnvironmentAction::Start);
    // A part of the soldier controls through the soldier.
    EXPECT_EQ(sound::environmentSoundAction(add(soldier, PlainClass)), EnvironmentAction::Start);
}

TEST_F(EnvironmentSoundTest, InAVehicleOnlyAnOpenSeatHearsIt)
{
    world::IObject* open = add(nullptr, ISeatFlags::PositionClassId);
    add(open, ISeatFlags::SeatClassId, ISeatFlags::OpenSeat);
    EXPECT_EQ(sound::environmentSoundAction(open), EnvironmentAction::Start);

    world::IObject* closed = add(nullptr, ISeatFlags::PositionClassId);
    add(closed, ISeatFlags::SeatClassId, 0x7);
    EXPECT_EQ(sound::environmentSoundAction(closed), EnvironmentAction::Release);

    EXPECT_EQ(sound::environmentSoundAction(add(nullptr, ISeatFlags::PositionClassId)),
              EnvironmentAction::Release)
        << "no seat at all";
}

TEST_F(EnvironmentSoundTest, TheSeatIsSearchedBesideAndBelowTheFirstChild)
{
    // position ── plain ── plain ── seat(open)
    world::IObject* beside = add(nullptr, ISeatFlags::PositionClassId);
    add(beside, PlainClass);
    world::IObject* holder = add(beside, PlainClass);
    add(holder, ISeatFlags::SeatClassId, ISeatFlags::OpenSeat);
    EXPECT_EQ(sound::environmentSoundAction(beside), EnvironmentAction::Start);

    // A visible nested position as first child: inside.
    world::IObject* nested = add(nullptr, ISeatFlags::PositionClassId);
    add(nested, ISeatFlags::PositionClassId);
    EXPECT_EQ(sound::environmentSoundAction(nested), EnvironmentAction::Release);
}
} // namespace
} // namespace soundtest
