// The name tags over a game of the tests' own: game players with soldiers and vehicles made of
// fake world objects (a collision sphere each, in the object grid), the local player looking
// along +z from 20 units up through a real render view, and a font that writes down every tag
// drawn (its text, where and in which colour).
#include "FakePlayers.h"
#include "GameTestSupport.h"
#include "GraphicsTestSupport.h"
#include "GridTestSupport.h"

#include "ENGINE/RendPCDX8/RenderView.h"
#include "KVMainNewRend/services/FxService.h"
#include "foundation/ClassRegistry.h"
#include "game/KVPlayer.h"
#include "game/classes/GameEnums.h"
#include "support/LogCapture.h"
#include "ui/hud/NameTags.h"
#include "world/Armor.h"
#include "world/ICamera.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
using namespace vesk::tyr3;
using kv::game::KVPlayer;
using kv::ui::hud::NameTagRenderer;
using worldtest::FakeVehicle;

// Checks who gets a name tag, with which text, colour and visibility, and how long the aim must
// rest on an enemy first. The fixture places fake soldiers and vehicles in the object grid and
// points a render view along +z. Drawing and updating work as a pair: draw writes the tags from
// the aim times known so far and makes a new pick pending, then update lets aim times decay and
// casts the aim ray for the next frame. So an aim shows one frame late, and the tests build on
// that order through frame() and drawn().
constexpr u32 SoldierClass = KVPlayer::SoldierClassId;
constexpr u32 VehicleClass = world::IPlayerControlObject::TemplateClassId;
constexpr float EyeHeight = 20.0f; // above the null terrain's ground (10)

// Stands in for a real font: drawText stores the colour set at that moment with the text. A fixed
// 8 units per character makes centred positions easy to work out.
class RecordingFont final : public kv::IFont
{
public:
    struct Tag
    {
        i32 x = 0, y = 0;
        std::string text;
        u32 argb = 0;
    };

    bool load(const std::string&) override { return true; }
    i32 getLineHeight() override { return 10; }
    u32 getColor() override { return colour; }
    void setColor(u32 argb) override { colour = argb; }
    void drawText(i32 x, i32 y, const std::string& text) override { tags.push_back({x, y, text, colour}); }
    i32 getTextWidth(const std::string& text) override { return 8 * i32(text.size()); }

    std::vector<Tag> tags;
    // An unusual starting colour, so that a test can tell whether drawing put the font's colour
    // back.
    u32 colour = 0xFFABCDEFu;
};

// Gives a fake body its class id and name. It creates nothing itself; body() builds the object
// around it.
class NamedTemplate final : public world::ObjectTemplate
{
public:
    NamedTemplate(u32 kind, const std::string& name) : kind(kind) { setName(name); }
    u32 getClassId() override { return kind; }
    world::IObject* createObject() override { return nullptr; }
    u32 kind;
};

// A ground that is hit at a fixed distance along +z (none: never).
class WallTerrain final : public geom::NullTerrain
{
public:
    IBase* queryInterface(u32 iid) override
    {
        // Hands out the inner wall for the intersection interface and leaves other ids to the null
        // terrain.
        return iid == geom::ITerrainIntersect::IID ? &wall : NullTerrain::queryInterface(iid);
    }
    std::optional<float> wallZ;
    // Counts the segment tests asked for, whether they hit or miss.
    int tests = 0;

private:
    // Lives inside the terrain and shares its reference count, so holding the interface keeps the
    // whole terrain alive.
    struct Wall final : geom::ITerrainIntersect
    {
        explicit Wall(WallTerrain& t) : t(t) {}
        u32 addRef() override { return t.addRef(); }
        u32 release() override { return t.release(); }
        IBase* queryInterface(u32 iid) override { return t.queryInterface(iid); }
        bool intersectSegment(bool, const Mat4&, const Vec3& start, const Vec3& direction, Vec3&, Vec3& point,
                              float&, float&, u32*) override
        {
            ++t.tests;
            // direction is the whole segment, not a unit vector. From z 0 with direction.z 20, a
            // wall at 10 is reached and one at 40 is not.
            if (!t.wallZ || direction.z <= 0.0f || start.z + direction.z < *t.wallZ) return false;
            // The fraction of the segment up to the wall: (10 - 0) / 20 = 0.5 puts the point
            // halfway. The other output parameters are left untouched.
            point = start + direction * ((*t.wallZ - start.z) / direction.z);
            return true;
        }
        WallTerrain& t;
    } wall{*this};
};

// The renderer's classes (and the program's file manager) before the game fixture saves
// the process state it puts back afterwards.
struct RendererRegistered
{
    RendererRegistered() { graphicstest::registerRenderer(); }
};

// Base classes are constructed in the order listed, so RendererRegistered must stay in front of
// GameFixture.
class NameTags : private RendererRegistered, public gametest::GameFixture
{
protected:
    NameTags()
    {
        manager().initGrid(Vec2(-1000.0f, -1000.0f), Vec2(1000.0f, 1000.0f), 0, Vec3());
        // body() looks this camera template up by name, so it has to exist before the first body
        // is made further down.
        lines("ObjectTemplate.create Camera fixed");
        view = classRegistry().create<rend::IRenderView>(rend::CLSID_RenderView);
        // A constructor can't use the fatal ASSERT macros, which is why later uses of view check
        // for null.
        EXPECT_NE(view, nullptr);
        look(Vec3(0, EyeHeight, 0));
        // Puts the screen centre at (400, 300), which the position checks count on.
        tags.setScreenSize(800, 600);
        local = player("Local", 1);
        players().setLocalPlayer(local);
        local->setRenderView(view);
        // One unit below and one behind the eye. The distance of about 1.41 keeps the eye outside
        // the body's sphere of radius 1, so the aim ray does not start within the local soldier.
        onFoot(local, Vec3(0, EyeHeight - 1.0f, -1.0f));
    }
    ~NameTags() override
    {
        // Objects first, then the templates they were built on, and the view's reference last.
        manager().removeAllObjects();
        for (NamedTemplate* t : kinds)
            t->release();
        if (view) view->release();
    }

    // The local view at the eye looking along +z.
    void look(const Vec3& eye)
    {
        Mat4 m = Mat4::identity();
        m.rows[3] = Vec4(eye, 1.0f);
        if (view) view->setCameraMatrix(m);
    }
    KVPlayer* player(const std::string& name, i32 team)
    {
        KVPlayer* p = KVPlayer::from(players().createPlayer(KVPlayer::ClassId, name, -1));
        EXPECT_NE(p, nullptr);
        if (!p) return nullptr;
        // Team and alive state are set here, but the player has no body yet and can't be tagged
        // until onFoot() or inVehicle() gives it one.
        p->setTeam(team);
        p->setAlive(true);
        return p;
    }
    // A soldier or vehicle of that template class and name at a place, with a collision
    // sphere of radius 1 and a camera (a player only takes an object with one).
    FakeVehicle* body(u32 kind, const Vec3& at, const std::string& name = "body")
    {
        // kinds keeps the reference to the template until the fixture's destructor releases it.
        kinds.push_back(new NamedTemplate(kind, name));
        auto* o = new FakeVehicle(kinds.back());
        o->radius = 1.0f;
        auto* g = new worldtest::TestGeometry;
        g->collides = true;
        o->setComponent(world::ComponentId::Geometry, g);
        // The object holds its own reference to the geometry by now, so the one from new is given
        // back.
        g->release();
        o->setFlags(world::ObjectFlags::IsVisible | world::ObjectFlags::HasCollision, 0);
        o->setFlags(world::ObjectFlags::IsInGrid, 0);
        o->setAbsolutePosition(at);
        world::IObject* camera = templates().findTemplate("fixed")->createObject();
        o->addChild(camera);
        o->cameras.push_back(queryInterfaceAs<world::ICamera>(camera));
        // Comes after flags and position, so that the aim ray finds the body where it now stands.
        manager().updateGrid();
        return o;
    }
    FakeVehicle* onFoot(KVPlayer* p, const Vec3& at)
    {
        FakeVehicle* soldier = body(SoldierClass, at, "kv_soldier");
        soldier->player = p;
        soldier->occupied = true;
        // On foot, the soldier is both the player's secondary object and the thing it controls. In
        // inVehicle() the two differ.
        p->setSecondaryObject(soldier);
        EXPECT_TRUE(p->setVehicle(soldier, -1));
        EXPECT_EQ(p->getVehicle(), soldier);
        return soldier;
    }
    FakeVehicle* inVehicle(KVPlayer* p, const Vec3& at, const std::string& name = "Tank_M1")
    {
        // The driver's soldier is put 50 units below, well away from the aim ray, so that a hit
        // can only come from the vehicle.
        FakeVehicle* soldier = body(SoldierClass, at + Vec3(0, -50, 0), "kv_soldier");
        p->setSecondaryObject(soldier);
        FakeVehicle* vehicle = body(VehicleClass, at, name);
        vehicle->player = p;
        vehicle->occupied = true;
        // The vehicle is its own first seat, which lets a hit on it lead to its player.
        vehicle->getSeats()[0] = vehicle;
        EXPECT_TRUE(p->setVehicle(vehicle, -1));
        return vehicle;
    }
    static void armour(world::IObject* o, float current, float maximum)
    {
        world::Armor* a = world::Armor::create(nullptr);
        ASSERT_NE(a, nullptr);
        a->setMaxHitPoints(maximum);
        a->setHitPoints(current);
        o->setComponent(world::ComponentId::Armor, static_cast<world::IArmor*>(a));
        a->release();
    }
    // One frame: the tags drawn, then the frame loop's step.
    std::vector<RecordingFont::Tag> frame(float dt)
    {
        // The returned tags show the state before this frame's update. Whatever the update picks
        // is seen in the next call.
        font.tags.clear();
        tags.draw(&font, view);
        tags.update(dt);
        return font.tags;
    }
    std::vector<RecordingFont::Tag> drawn()
    {
        // Draws without letting time pass, so aim times stay as they are and the pick remains
        // pending.
        font.tags.clear();
        tags.draw(&font, view);
        return font.tags;
    }
    // The expected alpha is a quarter cosine wave over the distance ratio: 0 gives 255, 0.5 gives
    // 180 and 1 gives 0. s scales it for a tag that is fading out.
    static i32 faded(float ratio, float s = 1.0f) { return i32(255.0f * s * std::cos(1.5707963f * ratio)); }
    static u32 alphaOf(const RecordingFont::Tag& t) { return t.argb >> 24; }

    // A null terrain of the test's own: its ground (at 10) is below every ray here.
    geom::ScopedCurrentTerrain nullGround{nullptr};
    // Owned as a plain pointer with one reference, given back in the destructor.
    rend::IRenderView* view = nullptr;
    std::vector<NamedTemplate*> kinds;
    NameTagRenderer tags{50.0f, 300.0f};
    RecordingFont font;
    KVPlayer* local = nullptr;
};

TEST_F(NameTags, AnEnemyIsTaggedOnlyAfterTheAimRestedOnItAndTheTagFadesInHalfASecond)
{
    KVPlayer* enemy = player("Enemy", 2);
    FakeVehicle* soldier = onFoot(enemy, Vec3(0, EyeHeight, 10));
    EXPECT_TRUE(frame(0.02f).empty()) << "never aimed at";

    // The aim ray found the enemy: the next frame tags it at full visibility.
    std::vector<RecordingFont::Tag> shown = frame(0.02f);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "[Enemy]");
    EXPECT_EQ(alphaOf(shown[0]), u32(faded(10.0f / 300.0f)));
    EXPECT_EQ(shown[0].argb & 0xFFFFFF, 0x1030FFu) << "team 2's blue";
    // "[Enemy]" has 7 characters of 8 units, so half its width is 28 and the tag starts at 372.
    EXPECT_EQ(shown[0].x, 400 - 8 * 7 / 2) << "centred on the screen point";
    EXPECT_LT(shown[0].y, 300) << "1.5 above the soldier";
    EXPECT_EQ(font.colour, 0xFFABCDEFu) << "the font's colour is put back";

    // The aim leaves (this frame still sees it aimed): half visible after 0.25 s, gone after
    // 0.5 s.
    soldier->setAbsolutePosition(Vec3(5, EyeHeight, 10));
    // Without this the grid would still hold the soldier at its old place on the aim ray.
    manager().updateGrid();
    frame(0.25f);
    shown = frame(0.25f);
    ASSERT_EQ(shown.size(), 1u);
    // The distance is now sqrt(25 + 100), about 11.2. At half visibility that gives an alpha of
    // 127.
    EXPECT_EQ(alphaOf(shown[0]), u32(faded(std::sqrt(125.0f) / 300.0f, 0.5f)));
    EXPECT_TRUE(drawn().empty());
}

TEST_F(NameTags, TheAimMustRestLongerThanATenthOfTheDistanceOverTheScope)
{
    KVPlayer* enemy = player("Far", 2);
    // The threshold is 0.1 * 150 / 300.
    onFoot(enemy, Vec3(0, EyeHeight, 150)); // threshold 0.05 s
    // Each step: 0.1 · 0.02 decays, 0.02 of aim is added.
    int framesUntilTagged = 0;
    // The limit of 10 ends the loop should no tag ever come. The frame that shows the tag runs its
    // update as well, which is why the aim time checked below is one step further on.
    while (frame(0.02f).empty() && framesUntilTagged < 10)
        ++framesUntilTagged;
    EXPECT_EQ(framesUntilTagged, 3) << "0.02, 0.038, 0.056: tagged in the fourth frame";
    // 0.05 - 0.002 + 0.02 = 0.068. The cut keeps a long aim from storing up time that would delay
    // the fading.
    EXPECT_NEAR(enemy->getAimTime(), 0.05f + 0.018f, 1e-5f) << "cut back to the threshold, then aimed again";
}

TEST_F(NameTags, APlayerInAVehicleIsAimedAtThroughItsSeats)
{
    KVPlayer* driver = player("Driver", 2);
    inVehicle(driver, Vec3(0, EyeHeight, 30));
    // The ray meets the vehicle, not the driver's soldier, so the player has to be found through
    // the seat. 0.1 s is ten times the threshold at 30 units.
    frame(0.1f);
    std::vector<RecordingFont::Tag> shown = drawn();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "[Driver]");
}

TEST_F(NameTags, GroundInFrontOfTheAimedPlayerHidesItAndEachDrawnFrameCastsOneGroundRay)
{
    RefPtr<WallTerrain> ground(new WallTerrain);
    // Replaces the fixture's null ground for this test. Declared after ground, it is undone first,
    // while the terrain still exists.
    geom::ScopedCurrentTerrain installed(ground.get());
    KVPlayer* enemy = player("Enemy", 2);
    onFoot(enemy, Vec3(0, EyeHeight, 20));

    ground->wallZ = 10.0f;
    frame(0.1f);
    EXPECT_EQ(ground->tests, 1);
    tags.update(0.1f);
    tags.update(0.1f);
    EXPECT_EQ(ground->tests, 1) << "updates without a drawn frame in between neither pick nor cast";
    // This draw also makes the next pick pending, which the single update further down uses up.
    EXPECT_TRUE(drawn().empty());
    EXPECT_EQ(enemy->getAimTime(), 0.0f);

    ground->wallZ = 40.0f; // behind the enemy
    tags.update(0.1f);     // the pick after the frame just drawn
    EXPECT_EQ(drawn().size(), 1u);
    EXPECT_EQ(ground->tests, 2);
}

TEST_F(NameTags, TeamMatesFadeOutToTheNameTagDistanceAndFlagCarriersShowEverywhere)
{
    struct Case
    {
        const char* what;
        i32 team;
        float x, z; // off the aim ray
        bool flag;
        i32 alpha; // -1: no tag
    };
    // The offsets are multiples of a 3-4-5 triangle, so the distances are exact: 25, 50, 50.5, 20,
    // 400 and 30. Set against a tag distance of 50 and a scope of 300, they cover both sides of
    // the limits. At exactly 50 a tag is still drawn, though with alpha 0.
    const Case cases[] = {
        {"mate at half the distance", 1, 15.0f, 20.0f, false, faded(0.5f)},
        {"mate exactly at the distance", 1, 30.0f, 40.0f, false, 0},
        {"mate beyond the distance", 1, 30.3f, 40.4f, false, -1},
        {"enemy within the distance", 2, 12.0f, 16.0f, false, -1},
        {"flag carrier beyond the scope", 2, 240.0f, 320.0f, true, 255},
        {"flag carrier behind the camera", 2, 18.0f, -24.0f, true, -1},
    };
    for (const Case& c : cases)
    {
        KVPlayer* p = player(c.what, c.team);
        onFoot(p, Vec3(c.x, EyeHeight, c.z));
        // The flag lifts both the distance limit and the need to aim, and the tag does not fade.
        // Being behind the camera still rules a player out.
        p->setHasFlag(c.flag);
        const std::vector<RecordingFont::Tag> shown = frame(0.02f);
        EXPECT_EQ(shown.size(), c.alpha < 0 ? 0u : 1u) << c.what;
        if (c.alpha >= 0 && shown.size() == 1)
        {
            EXPECT_EQ(alphaOf(shown[0]), u32(c.alpha)) << c.what;
            EXPECT_EQ(shown[0].text, "[" + std::string(c.what) + "]");
        }
        p->setAlive(false); // out of the later cases
    }
}

TEST_F(NameTags, TeamColoursByTeamModuloThreeAndThePulses)
{
    EXPECT_EQ(kv::ui::hud::nameTagColour(0), 0x000000u);
    EXPECT_EQ(kv::ui::hud::nameTagColour(1), 0xFF2828u);
    EXPECT_EQ(kv::ui::hud::nameTagColour(2), 0x1030FFu);
    EXPECT_EQ(kv::ui::hud::nameTagColour(3), 0x000000u);
    // In C++ -1 % 3 is -1, so the remainder has to be brought back into the range 0 to 2. Here it
    // lands on entry 2.
    EXPECT_EQ(kv::ui::hud::nameTagColour(-1), 0x1030FFu) << "no team: its modulo, never outside the table";
    // The middle argument is the share of the team colour: 1 leaves it unchanged, 0 gives the
    // pulse colour in full. The last argument picks that colour, pale yellow or white.
    EXPECT_EQ(kv::ui::hud::pulseNameTagColour(0x1030FF, 1.0f, true), 0x1030FFu);
    EXPECT_EQ(kv::ui::hud::pulseNameTagColour(0x1030FF, 0.0f, true), 0xFFFF7Fu) << "pale yellow";
    EXPECT_EQ(kv::ui::hud::pulseNameTagColour(0x1030FF, 0.0f, false), 0xFFFFFFu) << "white";
    // 255 * 0.5 = 127.5, cut to 127, which is 0x7F.
    EXPECT_EQ(kv::ui::hud::pulseNameTagColour(0x000000, 0.5f, false), 0x7F7F7Fu);

    // Team 3 plays as a team of its own: an aimed-at player of it is drawn black.
    KVPlayer* third = player("Third", 3);
    onFoot(third, Vec3(0, EyeHeight, 10));
    frame(0.1f);
    std::vector<RecordingFont::Tag> shown = drawn();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].argb & 0xFFFFFF, 0u);

    // A medic call makes the tag swing between the team colour and white.
    third->setAlive(false);
    KVPlayer* caller = player("Caller", 1);
    onFoot(caller, Vec3(3, EyeHeight, 10));
    caller->markMedicRequest(true);
    ASSERT_TRUE(caller->hasMedicRequest());
    shown = drawn();
    ASSERT_EQ(shown.size(), 1u);
    const u32 rgb = shown[0].argb & 0xFFFFFF;
    EXPECT_GE(rgb >> 16, 0xFEu) << "255 · p + 255 · (1 - p), its whole part";
    // The pulse's phase at this moment isn't known, so only bounds are checked. Green and blue
    // swing from 0x28 up to 0xFF, while red is 255 at both ends.
    EXPECT_GE((rgb >> 8) & 0xFF, 0x28u);
    EXPECT_GE(rgb & 0xFF, 0x28u);
}

TEST_F(NameTags, AMedicSeesAMatesHealthAndAnEngineerAMatesVehicle)
{
    local->setKit(kv::KTMedic);
    KVPlayer* mate = player("Mate", 1);
    FakeVehicle* soldier = onFoot(mate, Vec3(3, EyeHeight, 10));
    armour(soldier, 37.9f, 100.0f);
    std::vector<RecordingFont::Tag> shown = drawn();
    ASSERT_EQ(shown.size(), 1u);
    // The percentage is cut, not rounded: 37.9 shows as 37.
    EXPECT_EQ(shown[0].text, "[Mate] (37%)");

    // The medic sees no vehicle's health; the engineer does, and no soldier's.
    mate->setAlive(false);
    KVPlayer* crew = player("Crew", 1);
    FakeVehicle* tank = inVehicle(crew, Vec3(-4, EyeHeight, 20));
    armour(tank, 55.0f, 80.0f);
    shown = drawn();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "[Crew]");
    local->setKit(kv::KTEngineer);
    shown = drawn();
    ASSERT_EQ(shown.size(), 1u);
    // 55 / 80 is 68.75 percent, cut to 68. The value is relative to the vehicle's own maximum.
    EXPECT_EQ(shown[0].text, "[Crew] (68%)");
    // The mate's soldier still has its armour, so a tag without a number comes from the engineer's
    // kit alone.
    mate->setAlive(true);
    crew->setAlive(false);
    shown = drawn();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "[Mate]");
}

TEST_F(NameTags, ALongNetworkNameIsCutAndTheTagKeepsItsEnd)
{
    local->setKit(kv::KTMedic);
    const std::string name(300, 'N');
    KVPlayer* mate = player(name, 1);
    // The player keeps the full 300 characters, so the shortening must happen while the tag is
    // made.
    ASSERT_EQ(mate->getName(), name);
    FakeVehicle* soldier = onFoot(mate, Vec3(3, EyeHeight, 10));
    armour(soldier, 100.0f, 100.0f);
    const std::vector<RecordingFont::Tag> shown = drawn();
    ASSERT_EQ(shown.size(), 1u);
    // Only the name is cut to MaxTagName characters. The closing bracket and the health are added
    // whole after it.
    EXPECT_EQ(shown[0].text, "[" + std::string(NameTagRenderer::MaxTagName, 'N') + "] (100%)");
}

TEST_F(NameTags, DeadHiddenAndUncontrolledPlayersAndTheLocalOneAreNotTagged)
{
    KVPlayer* dead = player("Dead", 1);
    onFoot(dead, Vec3(1, EyeHeight, 10));
    dead->setAlive(false);
    KVPlayer* hidden = player("Hidden", 1);
    onFoot(hidden, Vec3(-1, EyeHeight, 10))->setFlags(world::ObjectFlags::IsDisabled, 0);
    // Alive and on the local team, but without a body to hang a tag on.
    player("Nobody", 1);
    // Moves the eye back to z -10, so the local soldier at z -1 is nine units ahead. All bodies
    // here are team mates within 50 units, so distance is not what keeps them untagged.
    look(Vec3(0, EyeHeight, -10)); // the local player's own soldier is in view
    EXPECT_TRUE(drawn().empty());
}

TEST_F(NameTags, TheDebugSwitchTagsEveryVehicleWithItsTemplateNameInstead)
{
    KVPlayer* driver = player("Driver", 2);
    inVehicle(driver, Vec3(0, EyeHeight, 30), "Tank_M1");
    KVPlayer* mate = player("Mate", 1);
    onFoot(mate, Vec3(3, EyeHeight, 10));
    // Only the mate is tagged so far, as nobody has aimed at the driver.
    ASSERT_EQ(drawn().size(), 1u);

    tags.setShowAllVehicleNameTags(true);
    std::vector<std::string> texts;
    for (const RecordingFont::Tag& t : drawn())
    {
        texts.push_back(t.text);
        // Full alpha: with the switch on, distance does not fade a tag.
        EXPECT_EQ(alphaOf(t), 255u) << t.text;
        if (t.text == "[Tank_M1]")
        {
            EXPECT_EQ(t.argb & 0xFFFFFF, 0x1030FFu) << "the driver's team";
        }
    }
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "[Tank_M1]"), 1);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "[Mate]"), 0);
    // Nothing has called update since the last draw, so the pick is still waiting.
    EXPECT_TRUE(tags.isUpdatePending());
}

TEST_F(NameTags, ProjectionCentresTheViewAxisAndRejectsPointsBehind)
{
    Vec3 screen;
    ASSERT_TRUE(tags.projectToScreen(Vec3(0, EyeHeight, 50), &screen, view));
    // A point on the view axis lands in the centre whatever its depth.
    EXPECT_NEAR(screen.x, 400.0f, 1e-3f);
    EXPECT_NEAR(screen.y, 300.0f, 1e-3f);
    Vec3 right;
    ASSERT_TRUE(tags.projectToScreen(Vec3(10, EyeHeight + 5, 50), &right, view));
    EXPECT_GT(right.x, 400.0f);
    // Screen y grows downwards, so a point above the axis gets a smaller value.
    EXPECT_LT(right.y, 300.0f);
    EXPECT_FALSE(tags.projectToScreen(Vec3(0, EyeHeight, -5), &screen, view));
    tags.setScreenSize(1024, 768);
    // The same point follows the new size at the next call: half of 1024 is 512.
    ASSERT_TRUE(tags.projectToScreen(Vec3(0, EyeHeight, 50), &screen, view));
    EXPECT_NEAR(screen.x, 512.0f, 1e-3f);
}

TEST_F(NameTags, WithoutALocalPlayerNothingIsDrawnOrPicked)
{
    KVPlayer* enemy = player("Enemy", 2);
    onFoot(enemy, Vec3(0, EyeHeight, 10));
    players().setLocalPlayer(nullptr);
    // The enemy stands right on the aim ray and would gain 0.1 s here if there were a local
    // player.
    tags.update(0.1f); // the pending update of construction: nobody to pick for
    EXPECT_TRUE(frame(0.1f).empty());
    EXPECT_EQ(enemy->getAimTime(), 0.0f);
    // The last step was an update, which uses up the pending pick even with nobody to pick for.
    EXPECT_FALSE(tags.isUpdatePending());
}

TEST_F(NameTags, DistancesKeepTheirReciprocalsAndZeroTagsNobody)
{
    // Has to exist before the call whose message it should catch.
    testsupport::LogCapture log;
    tags.setTagDistances(std::nanf(""), -5.0f); // a script's bad values
    // Both bad values, not-a-number and negative, end up as 0, a distance at which no tag is
    // drawn.
    EXPECT_EQ(tags.getNameTagDistance(), 0.0f);
    EXPECT_EQ(tags.getScopeDistance(), 0.0f);
    EXPECT_TRUE(log.contains("Name tag distances"));
    tags.setTagDistances(0.0f, 0.0f);
    KVPlayer* mate = player("Mate", 1);
    onFoot(mate, Vec3(3, EyeHeight, 10));
    // The mate is about 10.4 units away, so only the zero distance keeps the tag from being drawn.
    EXPECT_TRUE(frame(0.1f).empty());
    tags.setTagDistances(100.0f, 300.0f);
    const std::vector<RecordingFont::Tag> shown = drawn();
    ASSERT_EQ(shown.size(), 1u);
    // The new distance works from the next draw on: sqrt(9 + 100) / 100 is about 0.104, which
    // gives an alpha of 251.
    EXPECT_EQ(alphaOf(shown[0]), u32(faded(std::sqrt(109.0f) / 100.0f)));
}
} // namespace
