// Cutting object trees into descriptors: one per player control object, equal parts in one
// entry, unique, mounted and separately registered parts, and the layout cached per
// template.
#include "ReplicationFakes.h"

#include "support/LogCapture.h"

using namespace reptest;

namespace
{
// Builds object trees, registers their roots and compares the resulting descriptors with the
// expected groups of networkables. A tree is cut at its player control objects, and equal parts
// under one of them share an entry whose first member leads. The first object of a template
// determines the layout, which is cached, and later objects of that template are cut by position
// from it. For that reason tests that need a fresh cut make a new root template, while the tests
// of the cache register two vehicles of the same one.
constexpr u32 VehicleClass = 4000;
constexpr u32 SeatClass = 4001;
constexpr u32 WheelClass = 4002;
constexpr u32 GunClass = 4003;

class ObjectTreeTest : public RegistryFixture
{
protected:
    // The templates live as long as the fixture, so all vehicles made in one test share them and
    // with them one cached layout.
    ObjectTreeTest()
    {
        vehicleTemplate = makeTemplate(VehicleClass, "jeep");
        seatTemplate = makeTemplate(SeatClass, "jeep_seat");
        wheelTemplate = makeTemplate(WheelClass, "jeep_wheel");
        gunTemplate = makeTemplate(GunClass, "jeep_gun");
    }

    // A vehicle (PCO value 4) holding a driver seat (5) with a gun, a passenger seat (6)
    // and four wheels.
    struct Vehicle
    {
        FakeObject* root;
        FakeObject* seats[2];
        FakeObject* gun;
        FakeObject* wheels[4];
    };
    // At most four wheels, the size of the array. With fewer, the remaining slots stay null and
    // must not be passed to entriesOf.
    Vehicle makeVehicle(int wheelCount = 4)
    {
        Vehicle v{};
        v.root = make(vehicleTemplate, nullptr, 4);
        // The order of creation is the order of the children. It decides which seat gets the lower
        // id and which positions the parts take in the layout.
        v.seats[0] = make(seatTemplate, v.root, 5);
        v.gun = make(gunTemplate, v.seats[0]);
        v.seats[1] = make(seatTemplate, v.root, 6);
        for (int i = 0; i < wheelCount; ++i)
            v.wheels[i] = make(wheelTemplate, v.root);
        return v;
    }
    // Order counts on both levels: the groups must follow the entries, and the first object in a
    // group must be the lead.
    static std::vector<std::vector<INetworkable*>>
    entriesOf(std::initializer_list<std::vector<FakeObject*>> groups)
    {
        std::vector<std::vector<INetworkable*>> out;
        for (const auto& g : groups)
        {
            out.emplace_back();
            for (FakeObject* o : g)
                out.back().push_back(networkableOf(o));
        }
        return out;
    }

    FakeTemplate* vehicleTemplate;
    FakeTemplate* seatTemplate;
    FakeTemplate* wheelTemplate;
    FakeTemplate* gunTemplate;
};

TEST_F(ObjectTreeTest, AVehicleWithTwoSeatsAndFourEqualWheels)
{
    Vehicle v = makeVehicle();
    // The requested id goes to the root's descriptor; the seats take the following ids, 701 and
    // 702, in tree order.
    EXPECT_EQ(registry->registerObject(v.root, 700), 700);

    NetworkableDescriptor* body = registry->getDescriptor(700);
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->isRoot);
    EXPECT_EQ(body->pcoValue, 4);
    EXPECT_EQ(body->entries, entriesOf({{v.root}, {v.wheels[0], v.wheels[1], v.wheels[2], v.wheels[3]}}))
        << "the seats' subtrees are not in the vehicle's descriptor; the first wheel leads";

    NetworkableDescriptor* driver = registry->getDescriptor(701);
    NetworkableDescriptor* passenger = registry->getDescriptor(702);
    ASSERT_NE(driver, nullptr);
    ASSERT_NE(passenger, nullptr);
    EXPECT_FALSE(driver->isRoot);
    EXPECT_EQ(driver->pcoValue, 5);
    EXPECT_EQ(passenger->pcoValue, 6);
    // The gun hangs below the driver seat and so belongs to the seat's descriptor, not to the
    // vehicle's.
    EXPECT_EQ(driver->entries, entriesOf({{v.seats[0]}, {v.gun}}));
    EXPECT_EQ(passenger->entries, entriesOf({{v.seats[1]}}));
    EXPECT_EQ(net(v.seats[0])->id, 701);
    EXPECT_EQ(net(v.wheels[1])->id, 0) << "only leads get the id";
    EXPECT_EQ(registry->getObject(701), v.seats[0]);

    const DescriptorLayout* layout = registry->findLayout(i32(vehicleTemplate->getId()));
    ASSERT_NE(layout, nullptr);
    // One list per descriptor, holding positions within that descriptor's own networkables. The
    // wheels are 1 to 4 although the seats come before them in the tree, because the seats are
    // counted in their own lists, each starting again at 0.
    const DescriptorLayout expected = {{{0}, {1, 2, 3, 4}}, {{0}, {1}}, {{0}}};
    EXPECT_EQ(*layout, expected);
}

TEST_F(ObjectTreeTest, UnregisteringTheVehicleRemovesEveryDescriptorItMade)
{
    Vehicle v = makeVehicle();
    const u16 id = registry->registerObject(v.root);
    ASSERT_EQ(registry->getDescriptorMap().size(), 3u);
    // Only the root's id is given, yet the descriptors of both seats have to go with it, along
    // with their entries in the object and ranged maps.
    registry->unregister(id);
    EXPECT_TRUE(registry->getDescriptorMap().empty());
    EXPECT_TRUE(registry->getObjectMap().empty());
    EXPECT_TRUE(registry->getRangedDescriptorMap().empty());
}

TEST_F(ObjectTreeTest, ASoldierIsOneRootDescriptor)
{
    // 0 is a real player control value; only -1 means there is none. A check for non-zero would
    // treat the soldier as an ordinary object.
    FakeObject* soldier = make(makeTemplate(4100, "soldier"), nullptr, 0);
    EXPECT_EQ(registry->registerObject(soldier, 700), 700);
    ASSERT_EQ(registry->getDescriptorMap().size(), 1u);
    EXPECT_TRUE(registry->getDescriptor(700)->isRoot);
    EXPECT_EQ(registry->getDescriptor(700)->pcoValue, 0);
}

TEST_F(ObjectTreeTest, ARootThatIsNoPlayerControlObjectGivesOnlyItsInnerOneADescriptor)
{
    FakeObject* trailer = make(makeTemplate(4200, "trailer"));
    FakeObject* hitch = make(makeTemplate(4201, "hitch"), trailer);
    // A root without a control value gets a descriptor of its own only when no control object lies
    // below it, as with the boat in the next test. Here the cannon takes that role, and trailer
    // and hitch stay outside.
    FakeObject* cannon = make(makeTemplate(4202, "cannon"), trailer, 9);
    EXPECT_EQ(registry->registerObject(trailer), 0) << "the root's networkable is in no descriptor";
    ASSERT_EQ(registry->getDescriptorMap().size(), 1u);
    // The cannon's descriptor takes the first automatic id although the call returned 0, since the
    // return value is the id of the root's networkable.
    NetworkableDescriptor* d = registry->getDescriptor(513);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->entries, entriesOf({{cannon}}));
    EXPECT_FALSE(d->isRoot);
    EXPECT_EQ(net(hitch)->id, 0);

    // The root has no id that could be unregistered, so the tree is walked to find the descriptor
    // further down.
    registry->unregisterObjectTree(trailer);
    EXPECT_TRUE(registry->getDescriptorMap().empty());
}

TEST_F(ObjectTreeTest, PartsWithoutANetworkableAreWalkedThrough)
{
    FakeObject* root = make(makeTemplate(4300, "boat"));
    // The mount has no networkable and gets no entry, but its child must still be found.
    FakeObject* mount = make(makeTemplate(4301, "mount"), root, -1, nullptr, false);
    FakeObject* flag = make(makeTemplate(4302, "flag"), mount);
    registry->registerObject(root);
    EXPECT_EQ(registry->getDescriptor(513)->entries, entriesOf({{root}, {flag}}));
}

TEST_F(ObjectTreeTest, RotatingPartsWithTheSameMovementShareAnEntry)
{
    struct Case
    {
        const char* change;
        void (*apply)(world::RotationalBundleSettings&);
        bool shared;
    };
    // Each change is applied to the right part only. Speed, rotation limits, input and reset
    // settings separate the two; the pivot position is not compared. The last case shows that
    // numbers are compared by value and not by their bytes, as -0 and 0 have different bits.
    const Case cases[] = {
        {"nothing", [](world::RotationalBundleSettings&) {}, true},
        {"pivot only", [](world::RotationalBundleSettings& s) { s.pivotPosition.y = 3; }, true},
        {"maxSpeed.y", [](world::RotationalBundleSettings& s) { s.maxSpeed.y = 2; }, false},
        {"minRotation.z", [](world::RotationalBundleSettings& s) { s.minRotation.z = -5; }, false},
        {"inputToPitch", [](world::RotationalBundleSettings& s) { s.inputToPitch = 3; }, false},
        {"automaticReset", [](world::RotationalBundleSettings& s) { s.automaticReset = true; }, false},
        {"-0 against 0", [](world::RotationalBundleSettings& s) { s.maxRotation.x = -0.0f; }, true},
    };
    for (const Case& c : cases)
    {
        // A new root template in each round, otherwise the layout cached in the first round would
        // decide all the later ones.
        FakeObject* root = make(makeTemplate(4400, "plane"));
        world::RotationalBundleTemplate* left = makeRotationalTemplate("aileron_left");
        world::RotationalBundleTemplate* right = makeRotationalTemplate("aileron_right");
        // Has to happen before the registration, which is when the settings are compared and the
        // layout is fixed.
        c.apply(right->getRotationSettings());
        FakeObject* a = make(left, root);
        FakeObject* b = make(right, root);
        const u16 id = registry->registerObject(root);
        const auto expected = c.shared ? entriesOf({{root}, {a, b}}) : entriesOf({{root}, {a}, {b}});
        EXPECT_EQ(registry->getDescriptor(id)->entries, expected) << c.change;
    }
}

TEST_F(ObjectTreeTest, UniquePartsGetAnEntryEach)
{
    // The first flag marks a part as unique. Without it the two doors, made from one template,
    // would share an entry as the wheels do.
    world::NetworkableInfo* unique = makeInfo(true, false);
    FakeObject* root = make(makeTemplate(4500, "apc"));
    FakeTemplate* door = makeTemplate(4501, "door");
    FakeObject* a = make(door, root, -1, unique);
    FakeObject* b = make(door, root, -1, unique);
    registry->registerObject(root);
    EXPECT_EQ(registry->getDescriptor(513)->entries, entriesOf({{root}, {a}, {b}}));
}

TEST_F(ObjectTreeTest, MountedProjectilesAndSeparatelyRegisteredPartsAreLeftOut)
{
    FakeObject* root = make(makeTemplate(4600, "launcher"));
    make(makeTemplate(NetworkableDescriptorManager::ProjectileClassId, "rocket"), root);
    // The second flag says the part is registered on its own, so the cut of its parent passes over
    // it.
    make(makeTemplate(4601, "kit_item"), root, -1, makeInfo(false, true));
    FakeObject* sight = make(makeTemplate(4602, "sight"), root);
    registry->registerObject(root);
    EXPECT_EQ(registry->getDescriptor(513)->entries, entriesOf({{root}, {sight}}));

    // Registered on its own, a forced part is a root of a descriptor without complaint.
    FakeObject* item = make(makeTemplate(4603, "loose_item"), root, -1, makeInfo(false, true));
    testsupport::LogCapture log;
    EXPECT_EQ(registry->registerObject(item), 514);
    // An ordinary part below a root that is no control object would be reported in the log; the
    // flag exempts this one.
    EXPECT_TRUE(log.texts().empty());
    EXPECT_EQ(registry->getDescriptor(514)->entries, entriesOf({{item}}));
}

TEST_F(ObjectTreeTest, LaterObjectsOfATemplateFollowTheCachedLayout)
{
    Vehicle first = makeVehicle();
    registry->registerObject(first.root);

    // A second jeep that grew a part: the cached cut of the template holds.
    Vehicle second = makeVehicle();
    // The antenna is the vehicle's sixth networkable, at position 5. The cached layout names only
    // 0 to 4, so it ends up in no entry.
    make(makeTemplate(4700, "antenna"), second.root);
    const u16 id = registry->registerObject(second.root);
    EXPECT_EQ(
        registry->getDescriptor(id)->entries,
        entriesOf({{second.root}, {second.wheels[0], second.wheels[1], second.wheels[2], second.wheels[3]}}));
}

TEST_F(ObjectTreeTest, ATreeShorterThanItsLayoutIsCutWithWhatItHas)
{
    Vehicle full = makeVehicle();
    registry->registerObject(full.root);
    // The layout expects wheels at positions 1 to 4, but this vehicle fills only 1 and 2. The
    // missing positions are logged and left out, and the object is registered all the same.
    Vehicle shorter = makeVehicle(2);
    testsupport::LogCapture log;
    const u16 id = registry->registerObject(shorter.root);
    EXPECT_TRUE(log.contains("is shorter than the layout of its template"));
    EXPECT_EQ(registry->getDescriptor(id)->entries,
              entriesOf({{shorter.root}, {shorter.wheels[0], shorter.wheels[1]}}));
}

TEST_F(ObjectTreeTest, ADescriptorOfMoreThanTwelveEntriesIsRefused)
{
    world::NetworkableInfo* unique = makeInfo(true, false);
    FakeObject* root = make(makeTemplate(4800, "train"));
    FakeTemplate* car = makeTemplate(4801, "car");
    // Unique cars do not merge, so twelve of them and the root make thirteen entries. Without the
    // flag they would make two.
    for (int i = 0; i < 12; ++i)
        make(car, root, -1, unique);
    testsupport::LogCapture log;
    EXPECT_EQ(registry->registerObject(root), 0);
    EXPECT_TRUE(log.contains("13 entries, at most 12"));
    EXPECT_TRUE(registry->getDescriptorMap().empty());

    // Needs its own root template, because layouts are kept per template.
    FakeObject* shortTrain = make(makeTemplate(4802, "short_train"));
    for (int i = 0; i < 11; ++i)
        make(car, shortTrain, -1, unique);
    // The id is still 513, so the refused train did not use one up.
    EXPECT_EQ(registry->registerObject(shortTrain), 513) << "twelve entries are allowed";
    EXPECT_EQ(registry->getDescriptor(513)->entries.size(), 12u);
}

TEST_F(ObjectTreeTest, AnObjectWithoutANetworkableIsNotRegistered)
{
    // The last argument leaves out the networkable, and with nothing to replicate the call returns
    // 0.
    FakeObject* rock = make(makeTemplate(4900, "rock"), nullptr, -1, nullptr, false);
    EXPECT_EQ(registry->registerObject(rock), 0);
    EXPECT_TRUE(registry->getDescriptorMap().empty());
}

TEST_F(ObjectTreeTest, ABoundNetworkableRegistersItsOwnersTree)
{
    Vehicle v = makeVehicle();
    // A networkable bound to an object leads to the same cut as registering the object itself: the
    // vehicle and both seats get descriptors. A free-standing one would give a single descriptor.
    EXPECT_EQ(registry->registerNetworkable(net(v.root), 800), 800);
    EXPECT_EQ(registry->getDescriptorMap().size(), 3u);
}
} // namespace
