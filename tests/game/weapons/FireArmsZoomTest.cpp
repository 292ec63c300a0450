// What a firearm shows and sounds: the zoom's field-of-view transition in and out, the
// holding soldier's zoom camera, the model's kick back on a shot and its return, and the
// numbered events of its sound script at a shot and when firing stops.
#include "GridTestSupport.h"
#include "LoopbackSound.h"
#include "WeaponTestSupport.h"

#include "ENGINE/RendPCDX8/RenderView.h"
#include "ENGINE/RendPCDX8/RendererModule.h"
#include "game/soldier/KVSoldier.h"
#include "game/weapons/KVFireArms.h"
#include "sound/ObjectSoundPlayer.h"
#include "sound/SoundPatchGroup.h"
#include "world/PlayerManager.h"
#include "world/WorldEnvironment.h"

#include <cmath>

using namespace weapontest;
using kv::game::FireArmsMessage::AltFire;
using kv::game::FireArmsMessage::Fire;
using kv::game::FireArmsMessage::NoPlayer;

namespace
{
// Puts a view of its own in place of the current one, so the tests can read what the zoom does to
// the field of view without a real renderer.
class FireArmsZoomTest : public WeaponFixture
{
protected:
    // The old view is saved in the initializer list, before the body replaces it. Every test
    // starts from a field of view of 1.
    FireArmsZoomTest() : previousView(world::currentRenderView())
    {
        view.fov = 1.0f;
        world::setCurrentRenderView(&view);
    }
    // Runs before the members are destroyed, so the current view never points at the fixture's own
    // after it is gone.
    ~FireArmsZoomTest() override { world::setCurrentRenderView(previousView); }

    KVFireArms* gun(const std::vector<std::string>& extra)
    {
        if (!findTemplate("shell"))
            lines({"ObjectTemplate.create Projectile shell", "ObjectTemplate.timeToLive CRD_NONE/10/0/0"});
        const std::string name = "gun" + std::to_string(++guns);
        lines({"ObjectTemplate.create FireArms " + name, "ObjectTemplate.projectileTemplate shell",
               "ObjectTemplate.magSize 30", "ObjectTemplate.numOfMag 2"});
        lines(extra);
        return makeFireArms(name);
    }
    // This is a different flag from HasUpdate: the zoom moves in frameUpdate(), and the gun asks
    // for that call only while it has a transition to run.
    static bool frameFlag(KVFireArms* g) { return g->flags & world::ObjectFlags::HasFrameUpdate; }

    // The zoom reads and writes only its field of view.
    worldtest::TestRenderView view;
    rend::IRenderView* previousView;
    int guns = 0;
};

TEST_F(FireArmsZoomTest, ZoomingMovesTheViewFivePerSecondToZoomFovAndBack)
{
    KVFireArms* g = gun({"ObjectTemplate.zoomFov 0.4"});
    ASSERT_NE(g, nullptr);
    // Zooming only records the present field of view and sets a target; the view itself moves in
    // the frame updates.
    g->setZoom(true);
    EXPECT_TRUE(g->isZoomed());
    EXPECT_FLOAT_EQ(g->getSavedFieldOfView(), 1.0f);
    EXPECT_TRUE(frameFlag(g));
    float expected = 1.0f;
    // At 5 per second a step of 0.02 s moves the view by 0.1, so it takes six steps from 1.0 to
    // 0.4. The expected value is clamped too, as rounding could otherwise carry it past the
    // target.
    for (int step = 1; step <= 6; ++step)
    {
        g->frameUpdate(0.02f);
        expected = std::max(0.4f, expected - 0.1f);
        EXPECT_NEAR(view.fov, expected, 1e-5f) << "step " << step;
        EXPECT_GE(view.fov, 0.4f);
    }
    // Reaching the value does not yet end the transition. The target is cleared to -1 by the next
    // step, and the flag goes one step later still.
    EXPECT_FLOAT_EQ(g->getTargetFieldOfView(), 0.4f);
    g->frameUpdate(0.02f);
    EXPECT_FLOAT_EQ(g->getTargetFieldOfView(), -1.0f) << "the seventh step ends the transition";
    EXPECT_TRUE(frameFlag(g));
    g->frameUpdate(0.02f);
    EXPECT_FALSE(frameFlag(g)) << "the eighth clears the flag";

    g->setZoom(false);
    EXPECT_FALSE(g->isZoomed());
    // Ten steps are more than the six the way back needs, so this also shows that the view stops
    // at the saved value.
    for (int i = 0; i < 10; ++i)
        g->frameUpdate(0.02f);
    EXPECT_FLOAT_EQ(view.fov, 1.0f);
}

TEST_F(FireArmsZoomTest, ZoomingOutMidWayReturnsToTheSavedViewAndAnInactiveGunAtOnce)
{
    KVFireArms* g = gun({"ObjectTemplate.zoomFov 0.4"});
    ASSERT_NE(g, nullptr);
    g->setZoom(true);
    g->frameUpdate(0.02f);
    g->frameUpdate(0.02f);
    // Two steps of 0.1 leave the view at 0.8, part of the way to 0.4.
    ASSERT_NEAR(view.fov, 0.8f, 1e-5f);
    g->setZoom(false);
    EXPECT_FLOAT_EQ(g->getTargetFieldOfView(), 1.0f) << "back to the view before the zoom";
    // Zooming in again during the zoom-out returns later to that view too.
    g->setZoom(true);
    // The view stands at 0.8 here. If the second zoom-in saved that, zooming out would stop at 0.8
    // and never return to 1.0.
    EXPECT_FLOAT_EQ(g->getSavedFieldOfView(), 1.0f);
    g->frameUpdate(0.02f);
    g->setFlags(world::ObjectFlags::IsDisabled, 0);
    // The gun is now disabled, so the way back is not left to later frames: the view jumps to its
    // saved value and no target remains.
    g->setZoom(false);
    EXPECT_FLOAT_EQ(view.fov, 1.0f) << "an inactive gun restores the view at once";
    EXPECT_FLOAT_EQ(g->getTargetFieldOfView(), -1.0f);
}

TEST_F(FireArmsZoomTest, WithoutZoomFovOrAViewNothingZooms)
{
    KVFireArms* plain = gun({});
    ASSERT_NE(plain, nullptr);
    // Without a zoomFov line there is nothing to zoom to, so neither the direct call nor the
    // alternative fire does anything.
    plain->setZoom(true);
    plain->handleMessage(AltFire, NoPlayer);
    EXPECT_FALSE(plain->isZoomed());
    EXPECT_FLOAT_EQ(view.fov, 1.0f);

    KVFireArms* scoped = gun({"ObjectTemplate.zoomFov 0.4"});
    scoped->handleMessage(AltFire, NoPlayer);
    EXPECT_TRUE(scoped->isZoomed()) << "the alternative fire toggles the zoom";
    scoped->handleMessage(AltFire, NoPlayer);
    EXPECT_FALSE(scoped->isZoomed());

    world::setCurrentRenderView(nullptr);
    KVFireArms* blind = gun({"ObjectTemplate.zoomFov 0.4"});
    // The check holds only if the renderer has no main view either, so it is left out where one
    // exists.
    if (!rend::getMainRenderView())
    {
        blind->setZoom(true);
        EXPECT_FALSE(blind->isZoomed()) << "no view to zoom";
    }
}

TEST_F(FireArmsZoomTest, TheHoldingSoldierZoomsItsCameraInFirstPersonOnly)
{
    const std::vector<std::string> errors = loadSampleSoldier();
    // The message is built only when the check fails, so front() is never called on an empty list.
    ASSERT_TRUE(errors.empty()) << errors.front();
    auto* s = static_cast<kv::game::KVSoldier*>(makeObject(findTemplate("kv_soldier")));
    ASSERT_NE(s, nullptr);
    s->init();
    KVFireArms* g =
        gun({"ObjectTemplate.zoomFov 0.4", "ObjectTemplate.soldierZoomFov 0.5",
             "ObjectTemplate.soldierZoomPosition 0/0.1/0.2", "ObjectTemplate.soldierCameraPosition 0/0/0.3"});
    // From here on the soldier is the gun's holder, and zooming goes through its camera.
    s->addChild(g);

    g->setZoom(true);
    // The soldier has no player yet, so it is not in first person. The gun notes 10000 in place of
    // a real field of view, leaves the view alone and asks for no frame updates.
    EXPECT_FLOAT_EQ(g->getSavedFieldOfView(), 10000.0f) << "third person: only recorded";
    EXPECT_TRUE(g->isZoomed());
    EXPECT_FLOAT_EQ(view.fov, 1.0f);
    EXPECT_FALSE(frameFlag(g));
    g->setZoom(false);
    EXPECT_FLOAT_EQ(g->getSavedFieldOfView(), -1.0f);

    auto* local = new world::Player; // a local human: first person
    s->setPlayer(local);
    ASSERT_TRUE(s->isFirstPerson());
    g->setZoom(true);
    // In first person the real field of view is saved. The soldier gets its own zoom value, 0.5,
    // and not the 0.4 of zoomFov, and its camera goes to soldierZoomPosition.
    EXPECT_FLOAT_EQ(g->getSavedFieldOfView(), 1.0f);
    EXPECT_FLOAT_EQ(s->fovFactorTarget, 0.5f);
    EXPECT_FLOAT_EQ(s->firstPersonOffsetTarget.z, 0.2f);
    g->setZoom(false);
    // Zooming out sets the factor back to 1 and moves the camera to soldierCameraPosition, z 0.3.
    EXPECT_FLOAT_EQ(s->fovFactorTarget, 1.0f);
    EXPECT_FLOAT_EQ(s->firstPersonOffsetTarget.z, 0.3f);
    // The player leaves the soldier before the test gives up its reference, so the soldier is not
    // left holding it.
    s->removePlayer();
    local->release();
}

TEST_F(FireArmsZoomTest, AShotKicksTheModelBackAndItReturnsInPiOverRecoilSpeed)
{
    const struct
    {
        const char* what;
        const char* speed;
        bool moves;
    } cases[] = {{"recoilSpeed 31.4", "31.4", true}, {"no recoilSpeed", "0", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The kick lasts pi / recoilSpeed, here 3.14 / 31.4 = 0.1 s.
        KVFireArms* g = gun({std::string("ObjectTemplate.recoilSpeed ") + c.speed,
                             "ObjectTemplate.recoilSize 2", "ObjectTemplate.roundOfFire 10"});
        ASSERT_NE(g, nullptr);
        // Held by something: the kick moves it against its holder.
        if (!findTemplate("holder")) line("ObjectTemplate.create SimpleObject holder");
        world::IObject* holder = makeObject(findTemplate("holder"));
        holder->addChild(g);
        Mat4 held = Mat4::identity();
        held.rows[3] = Vec4(0.0f, 0.5f, 1.0f, 1.0f);
        // The place has to be set before the first update, because that is when the gun takes its
        // rest position.
        g->setLocalMatrix(held);
        g->update(Dt, 0);
        const Vec3 rest = held.rows[3].xyz();
        if (c.moves)
        {
            EXPECT_FLOAT_EQ(g->getRestPosition().z, 1.0f) << "taken at the first update";
        }
        g->handleMessage(Fire, NoPlayer);
        float back = 0.0f;
        int returned = -1;
        // Tracks how far the model goes back, and the first update after the kick began at which
        // it is at rest again. The exact comparison works because the gun is put back on its saved
        // position.
        for (int i = 0; i < 6; ++i)
        {
            g->update(Dt, 0);
            const float z = g->getLocalMatrix()->rows[3].z;
            back = std::max(back, rest.z - z);
            if (returned < 0 && i > 0 && z == rest.z) returned = i;
        }
        if (c.moves)
        {
            // The model is only seen at updates and the peak may fall between two of them, so the
            // distance is checked as a range.
            EXPECT_GT(back, 0.03f);
            EXPECT_LE(back, 0.05f + 1e-5f);
            EXPECT_GE(returned, 1);
            // The index starts at 0, so returned + 1 updates have passed; one Dt is allowed since
            // the end may fall within an update.
            EXPECT_LE(float(returned + 1) * Dt, 0.1f + Dt) << "back at rest within 0.1 s";
        }
        else
        {
            // With a speed of 0, pi / speed has no value, so no kick may start and the timer stays
            // at 0.
            EXPECT_FLOAT_EQ(back, 0.0f);
            EXPECT_FLOAT_EQ(g->getRecoilTimer(), 0.0f);
        }
    }
}

TEST_F(FireArmsZoomTest, AShotSendsItsEventsAndTheNextUpdateTheEndOfFiring)
{
    gameobjecttest::LoopbackSound out;
    ASSERT_TRUE(out.open());
    ASSERT_TRUE(sound::createSoundMemoryPool());
    useShippedData();
    // A gun that was idle for 35 updates before its shot also starts event 4 when firing stops;
    // one that shoots straight away does not.
    const struct
    {
        int idleFrames;
        bool idleEvent;
    } cases[] = {{0, false}, {35, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.idleFrames);
        KVFireArms* g = gun(
            {"ObjectTemplate.roundOfFire 2", "ObjectTemplate.loadSoundScript Objects/Kits/Sound/Rifle.ssc"});
        ASSERT_NE(g, nullptr);
        ASSERT_NE(g->getSoundPart(), nullptr);
        sound::SoundPlayerGroup* patch = g->getSoundPart()->member(0);
        ASSERT_NE(patch, nullptr);
        // The loop below reads players 0 to 5, so their number is checked first.
        ASSERT_EQ(patch->size(), 6u) << "events 0 to 5";
        // Takes a snapshot of which events have been started so far, judged by whether their
        // player is registered.
        auto started = [&]
        {
            std::vector<bool> on;
            for (u32 i = 0; i < 6; ++i)
                on.push_back(patch->player(i)->isRegistered());
            return on;
        };
        for (int i = 0; i < c.idleFrames; ++i)
            g->update(Dt, 0);
        EXPECT_EQ(started(), std::vector<bool>(6, false)) << "nothing before the first shot";

        g->handleMessage(Fire, NoPlayer);
        g->update(Dt, 0);
        // The shot starts events 0 and 5.
        EXPECT_EQ(started(), (std::vector<bool>{true, false, false, false, false, true}));
        // No Fire message came before this update, so it counts as the end of firing and adds
        // events 2 and 3 to those already running. Event 1 starts in neither case.
        g->update(Dt, 0);
        EXPECT_EQ(started(), (std::vector<bool>{true, false, true, true, c.idleEvent, true}));
        EXPECT_TRUE(g->isIdleSoundDone());
        g->update(Dt, 0);
        // The pending mark outlasts the update that ended the firing and is gone after the next
        // one.
        EXPECT_FALSE(g->isShotSoundPending());
        // Takes the gun out before the next row builds its own.
        g->remove();
    }
}
} // namespace
