// The object editor's pick and its click modes on one scene seen by a fixed camera at the
// origin looking along +z: a still rock, a moving one, a car with a wheel part, a tree with
// levels of detail, an object whose bounding sphere holds the camera, one behind the camera,
// one within 2 units of it and two at the same place. The modes are driven through the
// tool's input operations as the mouse and keys drive them.
#include "EditorTestSupport.h"
#include "LensView.h"

#include "ENGINE/RendPCDX8/RenderView.h"
#include "KVMainNewRend/FrameLoop.h"
#include "KVMainNewRend/services/FxService.h"
#include "foundation/ClassRegistry.h"
#include "game/KVPlayer.h"
#include "tools/editor/Editor.h"
#include "tools/objecteditor/ObjectEditor.h"
#include "tools/objecteditor/ObjectPick.h"
#include "tools/objecteditor/PickModes.h"
#include "world/IObjectManager.h"
#include "world/NullTerrain.h"
#include "world/ObjectTemplateManager.h"
#include "world/PlayerControl.h"
#include "world/SimpleObjectTemplate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;
using tool::ObjectEditor2;
namespace Mod = tool::EditModifier;

namespace
{
// A ball: its bounding radius, a sphere of hitRadius that answers rays, six points at
// +-hitRadius on the axes, and a scale.
class BallGeometry
    : public RefCounted<geom::IGeometry, geom::ICollisionMesh, geom::ICollisionMeshData, geom::IScalable>
{
public:
    // radius goes out only through getRadius, while hitRadius shapes the sphere that answers rays
    // and the six points. Keeping them apart lets a scene object have a bounding sphere far larger
    // than its mesh, such as 4 round 1.
    BallGeometry(f32 radius, f32 hitRadius, bool answersRays = true)
        : radius(radius), hitRadius(hitRadius), answersRays(answersRays)
    {
        for (const Vec3& axis : {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)})
        {
            // Gives both ends on each axis, so the lowest point lies hitRadius below the origin,
            // which is what placing on the ground relies on.
            for (const f32 side : {hitRadius, -hitRadius})
                points.push_back({axis.x * side, axis.y * side, axis.z * side});
        }
    }
    // Several interfaces lead to IBase, so each cast names the one to return. With answersRays
    // false the ball withholds ICollisionMesh but still offers its vertices.
    IBase* queryInterface(u32 iid) override
    {
        if (iid == IBase::IID || iid == geom::IGeometry::IID) return static_cast<geom::IGeometry*>(this);
        if (iid == geom::ICollisionMesh::IID && answersRays) return static_cast<geom::ICollisionMesh*>(this);
        if (iid == geom::ICollisionMeshData::IID) return static_cast<geom::ICollisionMeshData*>(this);
        if (iid == geom::IScalable::IID) return static_cast<geom::IScalable*>(this);
        return nullptr;
    }
    void render(IBase*, IBase*) override {}
    i32 getRenderPass() override { return 0; }
    bool acceptsRenderer(IBase*) override { return false; }
    geom::IGeometryTemplate* getTemplate() override { return nullptr; }
    const BoundingBox& getBoundingBox() override { return box; }
    float getRadius() override { return radius; }
    void setTransform(const Mat4&) override {}
    void setTransformLocked(bool) override {}
    void setLightLevel(float, float) override {}
    // The segment start .. start + direction against the sphere about the local origin.
    bool intersectSegment(bool, const Mat4&, const Vec3& start, const Vec3& direction, Vec3& normal,
                          Vec3& point, float&, float&, u32*) override
    {
        // Solves |start + direction * t| = hitRadius for t. With start (0, 0, -20), direction (0,
        // 0, 40) and radius 1, a = 1600, b = -1600, c = 399 and q = 6400, so t = 0.475 and the
        // point is (0, 0, -1).
        const f32 a = direction.dot(direction), b = 2.0f * start.dot(direction);
        const f32 c = start.dot(start) - hitRadius * hitRadius;
        const f32 q = b * b - 4.0f * a * c;
        // A zero direction would divide by 0, and a negative q means the line passes the sphere
        // by.
        if (a == 0.0f || q < 0.0f) return false;
        const f32 t = (-b - std::sqrt(q)) / (2.0f * a);
        // Only the nearer root is tried, so a segment that starts inside the sphere counts as a
        // miss.
        if (t < 0.0f || t > 1.0f) return false;
        point = start + direction * t;
        normal = point * (1.0f / hitRadius);
        return true;
    }
    void setCollisionLod(i32) override {}
    i32 getCollisionLod() override { return 0; }
    i32 getCollisionLodCount() override { return 1; }
    u32 getVertexCount() override { return u32(points.size()); }
    const geom::CollisionVertex* getVertices() override { return points.data(); }
    u32 getFaceCount() override { return 0; }
    const geom::CollisionFaceRecord* getFaces() override { return nullptr; }
    // The scale is only kept for the tests to read; rays and vertices do not follow it.
    void setScale(const Vec3& s) override { scale = s; }
    const Vec3& getScale() override { return scale; }

    Vec3 scale{1, 1, 1};

private:
    f32 radius, hitRadius;
    bool answersRays;
    std::vector<geom::CollisionVertex> points;
    BoundingBox box;
};

// The ground: the plane y = height.
class GroundPlane final : public BallGeometry
{
public:
    explicit GroundPlane(f32 height) : BallGeometry(0.0f, 0.0f), height(height) {}
    bool intersectSegment(bool, const Mat4&, const Vec3& start, const Vec3& direction, Vec3& normal,
                          Vec3& point, float&, float&, u32*) override
    {
        const f32 end = start.y + direction.y;
        // The segment must start at or above the plane and end at or below it, so a ray from
        // beneath misses. A level segment within the plane passes the first test and is stopped by
        // the second, which guards the division.
        if (!(start.y >= height && end <= height) || direction.y == 0.0f) return false;
        // From y = 0 with direction y = -10 to a plane at -5, t = -5 / -10 = 0.5, half way along.
        point = start + direction * ((height - start.y) / direction.y);
        normal = Vec3(0, 1, 0);
        return true;
    }

private:
    f32 height;
};

// A template whose objects come with a ball of radius 1, for placing on the ground.
class CrateTemplate final : public SimpleObjectTemplate
{
public:
    // crateTemplate asks for the class by this number, so the registration below must carry the
    // same one.
    static constexpr u32 ClassId = 99321;
    IObject* createObject() override
    {
        IObject* o = SimpleObjectTemplate::createObject();
        if (o)
        {
            // The component has to hold its own reference, as this one is dropped at the closing
            // brace.
            RefPtr<BallGeometry> ball(new BallGeometry(1.0f, 1.0f));
            o->setComponent(ComponentId::Geometry, static_cast<geom::IGeometry*>(ball.get()));
        }
        return o;
    }
};

KV_MODULE_CLASS_LIST(pickTestClasses)
KV_REGISTER_CLASS(pickTestClasses, CrateTemplate, CrateTemplate::ClassId, "test.CrateTemplate");

// Every text drawn, with its place and colour.
class TextLog final : public kv::IFont
{
public:
    struct Text
    {
        i32 x, y;
        std::string text;
        u32 colour;
    };
    bool load(const std::string&) override { return true; }
    i32 getLineHeight() override { return 10; }
    u32 getColor() override { return colour; }
    void setColor(u32 argb) override { colour = argb; }
    // The colour is stored as it stands at this draw, since a later setColor must not change texts
    // already logged.
    void drawText(i32 x, i32 y, const std::string& text) override { texts.push_back({x, y, text, colour}); }
    // The texts that begin with "F" and a digit, in drawing order.
    std::vector<Text> templateLines() const
    {
        // Leaves out the other texts drawn. The size test comes first so that the second character
        // exists, and the cast keeps a negative char away from isdigit.
        std::vector<Text> out;
        for (const Text& t : texts)
            if (t.text.size() > 1 && t.text[0] == 'F' && std::isdigit(u8(t.text[1]))) out.push_back(t);
        return out;
    }
    std::vector<Text> texts;
    u32 colour = 0xFFFFFFFF;
};

BallGeometry* ballOf(IObject* o)
{
    // Null when the geometry is not a BallGeometry.
    return dynamic_cast<BallGeometry*>(
        interfaceCast<geom::IGeometry>(o->getComponent(ComponentId::Geometry, geom::IGeometry::IID)));
}

constexpr f32 Aspect = 0.75f;

// The normalised screen position of a point in front of the camera (90 degrees, at the origin).
Vec2 screenOf(const Vec3& p)
{
    // At 90 degrees the half height of the view equals the depth, and the half width is that over
    // the aspect. The point (-8, 0, 20) gives x = -0.4 * 0.75 = -0.3. p.z must be above 0: a point
    // behind the camera would be mirrored onto the screen.
    return {p.x / p.z * Aspect, p.y / p.z};
}

class PickModesTest : public editortest::EditorFixture
{
protected:
    PickModesTest()
    {
        kv::characterQueue().clear();
        manager().initGrid(Vec2(-1000.0f, -1000.0f), Vec2(1000.0f, 1000.0f), 0, Vec3());
        tool->setActive(true);
        tool->render(&font, camera.get());
        // The scene is built in a void function because ASSERT macros cannot stand in a
        // constructor. A fatal failure there still keeps the test body from running.
        buildScene();
    }
    // The members live until this body has ended, so the tool, the camera and the registry are
    // still there while the global state is reset.
    ~PickModesTest() override
    {
        tool->setActive(false);
        geom::setCurrentTerrain(nullptr);
        templates().setClassRegistry(nullptr);
        kv::characterQueue().clear();
    }

    void buildScene()
    {
        // The property and addTemplate lines act on the template created last, so wheel and level0
        // are made before the car and the tree that hold them.
        lines("ObjectTemplate.create SimpleObject rock\nObjectTemplate.hasCollisionPhysics 1\n"
              "ObjectTemplate.create SimpleObject wheel\nObjectTemplate.hasCollisionPhysics 1\n"
              "ObjectTemplate.create Bundle car\nObjectTemplate.hasCollisionPhysics 1\n"
              "ObjectTemplate.addTemplate wheel\n"
              "ObjectTemplate.create SimpleObject level0\nObjectTemplate.hasCollisionPhysics 1\n"
              "ObjectTemplate.create LodObject tree\nObjectTemplate.hasCollisionPhysics 1\n"
              "ObjectTemplate.addTemplate level0");
        // A bounding radius of 4 round a mesh of 1 leaves room for rays that meet the first and
        // miss the second.
        objects["still"] = place("rock", Vec3(0, 0, 20), 4.0f, 1.0f);
        objects["moving"] = place("rock", Vec3(-8, 0, 20), 1.0f, 1.0f);
        objects["moving"]->setFlags(ObjectFlags::IsDynamic, 0);
        objects["car"] = place("car", Vec3(8, 0, 30), 1.0f, 1.0f);
        // Creating the car also creates its wheel, so the part is fetched, not placed. At 6 above
        // its parent it stands at (8, 6, 30), far enough off to be clicked apart from the body.
        objects["wheel"] = objects["car"]->getFirstChild();
        attach(objects["wheel"], 1.0f, 1.0f);
        objects["wheel"]->setLocalPosition(Vec3(0, 6, 0));
        objects["tree"] = place("tree", Vec3(-6, -6, 30), 0.0f, 0.0f, false);
        // The level gets no offset, so its ball stands where the tree is, which has no geometry
        // itself.
        objects["level"] = objects["tree"]->getFirstChild();
        attach(objects["level"], 2.0f, 2.0f);
        // The camera lies inside its bounding sphere.
        objects["around"] = place("rock", Vec3(-10, -10, 20), 30.0f, 1.0f);
        // On the line through the screen point (0.45, 0.6), behind the camera.
        objects["behind"] = place("rock", Vec3(-0.6f, -0.6f, -1.0f) * 20.0f, 4.0f, 1.0f);
        // About 1.58 from the camera, and 0.5 above the line to the still rock, so it does not
        // hide the rock.
        objects["close"] = place("rock", Vec3(0, 0.5f, 1.5f), 0.2f, 0.2f);
        objects["twinA"] = place("rock", Vec3(-4, 6, 25), 1.0f, 1.0f);
        objects["twinB"] = place("rock", Vec3(-4, 6, 25), 1.0f, 1.0f);
        // Runs once the objects stand in their places; the tests that place more of their own call
        // it again.
        manager().updateGrid();
        ASSERT_TRUE(objects["wheel"] && objects["level"]);
    }
    // The new object is fetched as the active one, so nothing may change that between the script
    // and the fetch. With geometry false it gets no ball, as the tree and the frame need.
    IObject* place(const char* templateName, const Vec3& at, f32 radius, f32 hitRadius, bool geometry = true)
    {
        lines(std::string("Object.create ") + templateName + " " + std::to_string(at.x) + "/" +
              std::to_string(at.y) + "/" + std::to_string(at.z));
        IObject* o = manager().getActiveObject();
        if (o && geometry) attach(o, radius, hitRadius);
        return o;
    }
    static void attach(IObject* o, f32 radius, f32 hitRadius)
    {
        if (!o) return;
        RefPtr<BallGeometry> ball(new BallGeometry(radius, hitRadius));
        o->setComponent(ComponentId::Geometry, static_cast<geom::IGeometry*>(ball.get()));
    }
    std::string nameOf(IObject* o) const
    {
        // Pointers are only compared here, not followed, so an entry whose object is gone is not
        // read. Objects the tests make by clicking give "another".
        for (const auto& [name, object] : objects)
            if (object == o) return name;
        return o ? "another" : "none";
    }
    std::vector<std::string> selectionNames()
    {
        std::vector<std::string> names;
        for (IObject* o : tool->getSelection())
            names.push_back(nameOf(o));
        return names;
    }
    IObject* pickAt(f32 x, f32 y, tool::MissedGeometry missed = tool::MissedGeometry::Skip)
    {
        const tool::MouseRay ray = tool::mouseRay(camera.get(), x, y);
        return tool::pickObjectOnRay(ray.origin, ray.point, camera.get(), missed);
    }
    // A left click at the screen point: mouse there, press, release (with the camera, or as
    // the console clicks, without).
    enum class Camera
    {
        Given,
        None,
    };
    void click(Vec2 at, u32 modifiers = Mod::None, Camera given = Camera::Given)
    {
        rend::IRenderView* view = given == Camera::Given ? camera.get() : nullptr;
        // The position goes first, as the press and the release carry none of their own.
        tool->addMousePos(at.x, at.y, modifiers, view);
        tool->addMouseLeft(true, modifiers, view);
        tool->addMouseLeft(false, modifiers, view);
    }
    // Reads where the object is now, so it also works for a part moved under its parent. The name
    // must be in the map and the object alive.
    Vec2 screenOfObject(const char* name) { return screenOf((*objects[name]->getAbsoluteMatrix())[3].xyz()); }
    void mode(char key) { tool->addKeyUp(u32(key), 0, camera.get()); }
    // Looks up by id, not by pointer, so it can be asked after the object is gone; the id has to
    // be taken beforehand.
    bool alive(u32 id) { return manager().getObjectById(id) != nullptr; }
    IObject* newestObject()
    {
        const auto* all = manager().getObjects();
        // The map is ordered by id, so its last entry is the newest as long as ids grow.
        return all->empty() ? nullptr : all->rbegin()->second;
    }
    IObjectTemplate* crateTemplate(const std::string& name)
    {
        if (!registry)
        {
            registry = RefPtr<ClassRegistry>(new ClassRegistry);
            RefPtr<StandardClassModule> module(new StandardClassModule(pickTestClasses()));
            registry->registerModule(module.get());
        }
        // The registry is built once but set only for the time of this creation, so the
        // ObjectTemplate.create lines in the tests run without it.
        templates().setClassRegistry(registry.get());
        IObjectTemplate* t = templates().createTemplate(CrateTemplate::ClassId, name);
        templates().setClassRegistry(nullptr);
        return t;
    }

    // The near plane is at 1, so a point 10 beyond it has z = 11.
    RefPtr<editortest::LensView> camera{
        new editortest::LensView(std::numbers::pi_v<f32> / 2.0f, 1.0f, Aspect)};
    RefPtr<ObjectEditor2> tool{new ObjectEditor2};
    RefPtr<ClassRegistry> registry;
    TextLog font;
    // Plain pointers that keep nothing alive: a test that destroys an object must not follow its
    // entry afterwards.
    std::map<std::string, IObject*> objects;
};

TEST_F(PickModesTest, PicksAndBoxes)
{
    std::vector<IObject*> inView;
    tool::getObjectsInView(camera.get(), inView);
    const auto twinA = std::find(inView.begin(), inView.end(), objects["twinA"]);
    const auto twinB = std::find(inView.begin(), inView.end(), objects["twinB"]);
    ASSERT_TRUE(twinA != inView.end() && twinB != inView.end());
    // Both twins are hit at the same distance and the one listed first wins, so the order is read
    // from the view list instead of assumed.
    const std::string firstTwin = twinA < twinB ? "twinA" : "twinB";
    EXPECT_EQ(std::find(inView.begin(), inView.end(), objects["behind"]), inView.end());

    // Skip passes over an object whose mesh the ray misses; NearPosition still takes it when the
    // ray comes within 3 units of its position.
    const tool::MissedGeometry skip = tool::MissedGeometry::Skip, near = tool::MissedGeometry::NearPosition;
    struct PickCase
    {
        const char* what;
        Vec2 at;
        tool::MissedGeometry missed;
        std::string want;
    };
    // 2.5 beside the rock is inside its bounding radius of 4, outside its mesh of 1 and within 3
    // of its position, so the two settings differ. The object round the camera and the one behind
    // it stay out even with NearPosition.
    const PickCase picks[] = {
        {"the still rock", screenOf(Vec3(0, 0, 20)), skip, "still"},
        {"the moving rock", screenOf(Vec3(-8, 0, 20)), skip, "moving"},
        {"the wheel part", screenOf(Vec3(8, 6, 30)), skip, "wheel"},
        {"the car's body", screenOf(Vec3(8, 0, 30)), skip, "car"},
        {"the tree's position, no mesh of its own", screenOf(Vec3(-6, -6, 30)), skip, "tree"},
        {"empty sky", Vec2(0.9f, 0.9f), skip, "none"},
        {"2.5 beside the still rock's mesh", screenOf(Vec3(2.5f, 0, 20)), skip, "none"},
        {"the same, picking near the position", screenOf(Vec3(2.5f, 0, 20)), near, "still"},
        {"the object round the camera", screenOf(Vec3(-10, -10, 20)), near, "none"},
        {"the object behind the camera", Vec2(0.45f, 0.6f), near, "none"},
        {"two at the same place", screenOf(Vec3(-4, 6, 25)), skip, firstTwin},
    };
    for (const PickCase& c : picks)
        EXPECT_EQ(nameOf(pickAt(c.at.x, c.at.y, c.missed)), c.want) << c.what;

    struct BoxCase
    {
        const char* what;
        Vec2 from, to;
        std::vector<std::string> want;
    };
    // The close rock, 1.58 from the camera, is left out of the whole-screen box, as are the wheel
    // and the tree's level, which have parents. The wheel's own box stays empty because its root,
    // the car, stands 6 lower.
    const BoxCase boxes[] = {
        {"the whole screen: roots only, none near the camera",
         Vec2(-1, -1),
         Vec2(1, 1),
         {"around", "car", "moving", "still", "tree", "twinA", "twinB"}},
        {"round the still rock", screenOf(Vec3(-1, -1, 20)), screenOf(Vec3(1, 1, 20)), {"still"}},
        {"the same, corners swapped", screenOf(Vec3(1, 1, 20)), screenOf(Vec3(-1, -1, 20)), {"still"}},
        {"round the wheel: the car is further than 2 units",
         screenOf(Vec3(7.5f, 5.5f, 30)),
         screenOf(Vec3(8.5f, 6.5f, 30)),
         {}},
        {"the twins", screenOf(Vec3(-5, 5, 25)), screenOf(Vec3(-3, 7, 25)), {"twinA", "twinB"}},
    };
    for (const BoxCase& c : boxes)
    {
        std::vector<std::string> got;
        for (IObject* o : tool::rootObjectsInBox(camera.get(), c.from.x, c.from.y, c.to.x, c.to.y))
            got.push_back(nameOf(o));
        // The order within a box is not under test, so the names are sorted to match the table,
        // which lists them alphabetically.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.want) << c.what;
    }

    // Without a camera nothing is picked or boxed.
    EXPECT_EQ(tool::pickObjectOnRay(Vec3(), Vec3(0, 0, 1), nullptr), nullptr);
    EXPECT_TRUE(tool::rootObjectsInBox(nullptr, -1, -1, 1, 1).empty());
}

// A soldier seen through his own eyes (the camera is his player's render view): his body
// right ahead and the gun he holds are never picked or boxed; the rock behind him is. Another
// player's soldier, or his own seen through another camera, is picked as any object.
TEST_F(PickModesTest, ThePlayerLookingThroughTheCameraNeverPicksHisOwnSoldier)
{
    // The soldier is built from the car template, with the wheel part as his gun. Standing at z =
    // 6 he covers the still rock at 20, so a pick that goes through him has something to find.
    objects["soldier"] = place("car", Vec3(0, 0, 6), 1.0f, 1.0f);
    objects["gun"] = objects["soldier"]->getFirstChild();
    attach(objects["gun"], 0.5f, 0.5f);
    objects["gun"]->setLocalPosition(Vec3(2, 0, 0));
    manager().updateGrid();
    // Viewer's destructor uses the manager, so this is checked before one is made.
    ASSERT_NE(playerManager(), nullptr);
    // The player leaves the manager however the test ends.
    struct Viewer
    {
        ~Viewer()
        {
            // The player leaves the manager before the test gives up its reference. As a local,
            // owner does this before the fixture's camera goes.
            playerManager()->removePlayer(player);
            player->release();
        }
        kv::game::KVPlayer* player = new kv::game::KVPlayer;
    } owner;
    kv::game::KVPlayer* viewer = owner.player;
    viewer->setSecondaryObject(objects["soldier"]);
    const Vec2 body = screenOf(Vec3(0, 0, 6)), gun = screenOf(Vec3(2, 0, 6));

    // Before his player looks through the camera, the soldier is in the way.
    EXPECT_EQ(nameOf(pickAt(body.x, body.y)), "soldier");
    playerManager()->addPlayer(viewer);
    // From here the player is in the manager and this camera is his view, and the same ray now
    // goes through his soldier.
    viewer->setRenderView(camera.get());
    const tool::MissedGeometry near = tool::MissedGeometry::NearPosition;
    EXPECT_EQ(nameOf(pickAt(body.x, body.y)), "still") << "through his body";
    EXPECT_EQ(nameOf(pickAt(body.x, body.y, near)), "still") << "within 3 units of his position";
    // The gun's ray goes on to x = 10 at z = 30, nearly 2 units from the centre of the car's ball
    // of radius 1, so nothing else is met.
    EXPECT_EQ(nameOf(pickAt(gun.x, gun.y)), "none") << "his gun's mesh, nothing behind it";
    click(body);
    EXPECT_EQ(selectionNames(), (std::vector<std::string>{"still"}));
    for (IObject* o : tool::rootObjectsInBox(camera.get(), -1, -1, 1, 1))
        EXPECT_NE(nameOf(o), "soldier") << "a box takes him";

    // His player looks through another view: the soldier is an object like any other.
    RefPtr<editortest::LensView> other{
        new editortest::LensView(std::numbers::pi_v<f32> / 2.0f, 1.0f, Aspect)};
    // The other view has the same lens, so only which view object the player holds makes the
    // difference.
    viewer->setRenderView(other.get());
    EXPECT_EQ(nameOf(pickAt(body.x, body.y)), "soldier");
}

TEST_F(PickModesTest, APartsOwnMeshCanWinOverItsParentsNearPosition)
{
    // A frame without a mesh holding two hubs 1.5 units beside it, a hub nearer the camera:
    // the frame's 3-unit sphere round its position is met before either hub's mesh.
    lines("ObjectTemplate.create SimpleObject hub\nObjectTemplate.hasCollisionPhysics 1\n"
          "ObjectTemplate.create Bundle frame\nObjectTemplate.hasCollisionPhysics 1\n"
          "ObjectTemplate.addTemplate hub\nObjectTemplate.addTemplate hub");
    objects["frame"] = place("frame", Vec3(10, -8, 30), 0.0f, 0.0f, false);
    ASSERT_NE(objects["frame"], nullptr);
    objects["left"] = objects["frame"]->getFirstChild();
    ASSERT_NE(objects["left"], nullptr);
    objects["right"] = objects["left"]->getNextSibling();
    ASSERT_NE(objects["right"], nullptr);
    attach(objects["left"], 0.5f, 0.5f);
    attach(objects["right"], 0.5f, 0.5f);
    // The hubs end up at (8.5, -8, 29) and (11.5, -8, 30). The ray to the left one enters the
    // frame's sphere about 29.9 from the camera and the hub's ball only at 30.8, so the nearest
    // hit is the frame.
    objects["left"]->setLocalPosition(Vec3(-1.5f, 0, -1));
    objects["right"]->setLocalPosition(Vec3(1.5f, 0, 0));
    manager().updateGrid();

    const tool::MissedGeometry skip = tool::MissedGeometry::Skip, near = tool::MissedGeometry::NearPosition;
    const tool::PartHits nearest = tool::PartHits::Nearest, parts = tool::PartHits::OwnGeometryFirst;
    // The point beside the hub is 0.8 above the right hub's centre and misses its 0.5 ball, so no
    // part answers with its own mesh. It is 1.7 from the frame's position, inside the 3 units, and
    // the frame is taken.
    const struct
    {
        const char* what;
        Vec2 at;
        tool::MissedGeometry missed;
        tool::PartHits prefer;
        std::string want;
    } picks[] = {
        {"the nearer hub: the frame's sphere is met first", screenOfObject("left"), near, nearest, "frame"},
        {"the nearer hub, parts first", screenOfObject("left"), near, parts, "left"},
        {"the same, skipping missed meshes", screenOfObject("left"), skip, parts, "left"},
        {"the other hub, parts first", screenOfObject("right"), near, parts, "right"},
        {"between the hubs: the frame's position", screenOfObject("frame"), near, parts, "frame"},
        {"beside a hub's mesh: still the frame", screenOf(Vec3(11.5f, -7.2f, 30)), near, parts, "frame"},
        {"a LOD level's mesh, parts first", screenOf(Vec3(-6, -6, 30)), near, parts, "level"},
    };
    for (const auto& c : picks)
    {
        const tool::MouseRay ray = tool::mouseRay(camera.get(), c.at.x, c.at.y);
        EXPECT_EQ(nameOf(tool::pickObjectOnRay(ray.origin, ray.point, camera.get(), c.missed, c.prefer)),
                  c.want)
            << c.what;
    }
}

TEST_F(PickModesTest, SelectModeClicks)
{
    ASSERT_STREQ(tool->getCurrentMode()->getName(), "Select");
    // Building the scene left an object active; clearing that shows that the click itself sets the
    // active one.
    manager().setActiveObject(nullptr);
    click(screenOfObject("wheel"));
    EXPECT_EQ(selectionNames(), (std::vector<std::string>{"car"})) << "the part's top-level object";
    EXPECT_EQ(manager().getActiveObject(), objects["car"]);

    click(screenOfObject("still"));
    EXPECT_EQ(selectionNames(), (std::vector<std::string>{"still"}));
    // Ctrl toggles: this click adds the rock behind the one already selected, and the same click
    // again takes it out.
    click(screenOfObject("moving"), Mod::Ctrl);
    EXPECT_EQ(selectionNames(), (std::vector<std::string>{"still", "moving"}));
    EXPECT_EQ(manager().getActiveObject(), objects["still"]) << "the first stays active";
    click(screenOfObject("moving"), Mod::Ctrl);
    EXPECT_EQ(selectionNames(), (std::vector<std::string>{"still"}));
    EXPECT_EQ(manager().getActiveObject(), objects["still"]);
    click(Vec2(0.9f, 0.9f), Mod::Ctrl);
    EXPECT_EQ(selectionNames(), (std::vector<std::string>{"still"})) << "Ctrl on empty space keeps it";
    // Within 3 units of the still rock's position, beside its mesh.
    click(Vec2(0.9f, 0.9f));
    EXPECT_TRUE(tool->getSelection().empty()) << "a plain click on empty space empties it";
    // The rock is found although its mesh is missed, so Select mode picks with the near-position
    // rule.
    click(screenOf(Vec3(2.5f, 0, 20)));
    EXPECT_EQ(selectionNames(), (std::vector<std::string>{"still"}));

    // Without a camera a click changes nothing.
    click(Vec2(0.9f, 0.9f), Mod::None, Camera::None);
    EXPECT_EQ(selectionNames(), (std::vector<std::string>{"still"}));
}

TEST_F(PickModesTest, SelectModeBoxes)
{
    auto* select = dynamic_cast<tool::SelectMode*>(tool->getCurrentMode());
    ASSERT_NE(select, nullptr);
    // Starts with another object selected, so the box has to replace the selection, not add to it.
    tool->getSelection() = {objects["moving"]};
    const Vec2 from = screenOf(Vec3(-1, -1, 20)), to = screenOf(Vec3(1, 1, 20));

    // Held: the box opens at the position before, follows the mouse and takes what it holds.
    tool->addMousePos(from.x, from.y, 0, camera.get());
    tool->addMousePos(to.x, to.y, Mod::Held, camera.get());
    EXPECT_TRUE(select->isBoxOpen());
    tool->addMouseLeft(false, 0, camera.get());
    EXPECT_FALSE(select->isBoxOpen());
    EXPECT_EQ(selectionNames(), (std::vector<std::string>{"still"}));

    // V and the left button: the same; the right button cancels the box.
    manager().setActiveObject(objects["car"]);
    tool->getSelection() = {objects["moving"]};
    tool->addMousePos(from.x, from.y, Mod::VKey, camera.get());
    tool->addMouseLeft(true, Mod::VKey, camera.get());
    tool->addMousePos(to.x, to.y, Mod::VKey, camera.get());
    // The right press drops the box, so the left release that follows has nothing to take.
    tool->addMouseRight(true, 0, camera.get());
    tool->addMouseLeft(false, 0, camera.get());
    EXPECT_EQ(selectionNames(), (std::vector<std::string>{"moving"})) << "cancelled";

    // The mouse still stands at the far corner from the cancelled try, so this box starts and ends
    // there. That point's ray passes about 1.4 units from the rock's position, within the 2 units
    // a box allows, so the rock is taken all the same.
    tool->addMouseLeft(true, Mod::VKey, camera.get());
    tool->addMousePos(to.x, to.y, Mod::VKey, camera.get());
    tool->addMouseLeft(false, 0, camera.get());
    EXPECT_EQ(selectionNames(), (std::vector<std::string>{"still"}));
    EXPECT_EQ(manager().getActiveObject(), objects["car"]) << "a box leaves the active object";

    // A box with nothing in it empties the selection; one without a camera changes nothing.
    tool->addMousePos(0.9f, 0.9f, 0, camera.get());
    tool->addMouseLeft(true, Mod::VKey, camera.get());
    tool->addMousePos(0.95f, 0.95f, 0, camera.get());
    tool->addMouseLeft(false, 0, camera.get());
    EXPECT_TRUE(tool->getSelection().empty());
    tool->getSelection() = {objects["moving"]};
    // An empty box would clear the selection, so an unchanged one shows that nothing was boxed
    // without a camera.
    tool->addMouseLeft(true, Mod::VKey, nullptr);
    tool->addMouseLeft(false, 0, nullptr);
    EXPECT_FALSE(select->isBoxOpen());
    EXPECT_EQ(selectionNames(), (std::vector<std::string>{"moving"}));

    // A new press of the mode's key closes an open box.
    tool->addMouseLeft(true, Mod::VKey, camera.get());
    mode('1');
    EXPECT_FALSE(select->isBoxOpen());
}

TEST_F(PickModesTest, LinkModeMakesTheFirstPickAChildOfTheSecond)
{
    mode('9');
    auto* link = dynamic_cast<tool::LinkMode*>(tool->getCurrentMode());
    ASSERT_NE(link, nullptr);
    IObject* still = objects["still"];
    // A copy, since the pointer shows the object's current matrix, which linking could change.
    const Mat4 before = *still->getAbsoluteMatrix();

    click(screenOfObject("still"));
    EXPECT_EQ(link->getChild(), still);
    click(screenOfObject("car"));
    EXPECT_EQ(still->getParent(), objects["car"]);
    // Staying put in the world under a parent at (8, 0, 30) means that the place relative to the
    // parent has to be worked out anew.
    EXPECT_TRUE(*still->getAbsoluteMatrix() == before) << "it stays where it was";
    EXPECT_EQ(link->getChild(), nullptr);
    EXPECT_EQ(link->getParent(), nullptr);

    // The same object twice: it stays the child, no parent.
    click(screenOfObject("moving"));
    click(screenOfObject("moving"));
    EXPECT_EQ(link->getChild(), objects["moving"]);
    EXPECT_EQ(link->getParent(), nullptr);
    // A miss clears the parent and keeps the child.
    click(Vec2(0.9f, 0.9f));
    EXPECT_EQ(link->getChild(), objects["moving"]);
    // The mode's key again forgets the half-made link.
    mode('9');
    EXPECT_EQ(link->getChild(), nullptr);

    // A first pick deleted meanwhile is forgotten: the next click starts a new link.
    click(screenOfObject("moving"));
    // The mode holds the rock as its child at this point. If it kept it, the next click would make
    // the tree the parent of a dead object.
    objects["moving"]->destroy();
    // The entry goes too, as nameOf would take a new object at the same address for the rock.
    objects.erase("moving");
    click(screenOfObject("tree"));
    EXPECT_EQ(nameOf(link->getChild()), "tree");
    EXPECT_EQ(objects["tree"]->getParent(), nullptr);

    // An object never goes under one of its own parts.
    mode('9');
    click(screenOfObject("car"));
    // Linking these would turn the parent chain into a loop, in which a walk up to the root never
    // ends. The car stays chosen and waits for another parent.
    click(screenOfObject("wheel"));
    EXPECT_EQ(objects["car"]->getParent(), nullptr);
    EXPECT_EQ(objects["wheel"]->getParent(), objects["car"]);
    EXPECT_EQ(link->getChild(), objects["car"]);

    // Without a camera nothing is picked.
    mode('9');
    click(screenOfObject("car"), Mod::None, Camera::None);
    EXPECT_EQ(link->getChild(), nullptr);
    // Drawing must also work while no link has been started.
    tool->render(&font, camera.get());
}

TEST_F(PickModesTest, DeleteModeTakesTheObjectOutOfTheSelectionFirst)
{
    mode('6');
    const u32 still = objects["still"]->getObjectId(), moving = objects["moving"]->getObjectId();
    const u32 car = objects["car"]->getObjectId();
    tool->getSelection() = {objects["still"], objects["moving"]};
    // The selection must not keep a pointer to the deleted rock, while the other entry stays as it
    // was.
    click(screenOfObject("still"));
    EXPECT_FALSE(alive(still));
    EXPECT_EQ(selectionNames(), (std::vector<std::string>{"moving"}));

    click(screenOfObject("car"));
    EXPECT_FALSE(alive(car));
    EXPECT_EQ(selectionNames(), (std::vector<std::string>{"moving"})) << "an unselected object";

    const std::size_t count = manager().getObjects()->size();
    click(Vec2(0.9f, 0.9f));
    click(screenOfObject("moving"), Mod::None, Camera::None);
    EXPECT_EQ(manager().getObjects()->size(), count) << "a miss, or no camera, deletes nothing";
    EXPECT_TRUE(alive(moving));
}

TEST_F(PickModesTest, ReplaceModePutsANewObjectInTheOldOnesPlace)
{
    mode('7');
    IObject* still = objects["still"];
    auto* geometry = ballOf(still);
    ASSERT_NE(geometry, nullptr);
    const u32 oldId = still->getObjectId();
    // Copied, because the old object and its matrix are gone when the new one is compared.
    const Mat4 place = *still->getAbsoluteMatrix();
    tool->getSelection() = {objects["moving"]};

    // The same template: still a new object.
    templates().setActiveTemplate(still->getTemplate());
    click(screenOfObject("still"));
    EXPECT_FALSE(alive(oldId));
    ASSERT_EQ(tool->getSelection().size(), 2u);
    // The new object goes to the front of the selection, even though the old one was not selected.
    IObject* made = tool->getSelection().front();
    EXPECT_NE(made->getObjectId(), oldId);
    EXPECT_EQ(made->getTemplate(), templates().findTemplate("rock"));
    EXPECT_TRUE(*made->getAbsoluteMatrix() == place);
    EXPECT_NE(made->flags & ObjectFlags::IsSaveable, 0u);
    EXPECT_EQ(tool->getSelection().back(), objects["moving"]);
    EXPECT_EQ(templates().getActiveTemplate(), templates().findTemplate("rock")) << "the active one stays";

    // A template whose objects scale: the old scale goes with the place.
    IObjectTemplate* crate = crateTemplate("crate");
    ASSERT_NE(crate, nullptr);
    auto* movingGeometry = ballOf(objects["moving"]);
    // Differs on each axis and from a new ball's scale of 1, so equality below shows that the
    // scale was carried over.
    movingGeometry->scale = Vec3(2, 3, 4);
    click(screenOfObject("moving"));
    ASSERT_FALSE(tool->getSelection().empty());
    IObject* crateObject = tool->getSelection().front();
    EXPECT_EQ(crateObject->getTemplate(), crate);
    auto* crateGeometry = ballOf(crateObject);
    ASSERT_NE(crateGeometry, nullptr);
    EXPECT_TRUE(crateGeometry->scale == Vec3(2, 3, 4));

    // No active template: the old object stays.
    templates().setActiveTemplate(nullptr);
    const u32 car = objects["car"]->getObjectId();
    const std::size_t selected = tool->getSelection().size();
    click(screenOfObject("car"));
    EXPECT_TRUE(alive(car));
    EXPECT_EQ(tool->getSelection().size(), selected);
}

TEST_F(PickModesTest, CreateModePlacesObjectsAndListsItsTemplates)
{
    mode('5');
    auto* create = dynamic_cast<tool::CreateMode*>(tool->getCurrentMode());
    ASSERT_NE(create, nullptr);
    RefPtr<GroundPlane> ground(new GroundPlane(-5.0f));
    geom::setCurrentTerrain(static_cast<geom::IGeometry*>(ground.get()));
    IObjectTemplate* a = crateTemplate("A");
    IObjectTemplate* b = crateTemplate("B");
    ASSERT_TRUE(a && b);

    // A plain click: 10 beyond the near plane under the cursor, the only one selected.
    tool->getSelection() = {objects["still"]};
    templates().setActiveTemplate(a);
    // z is the near distance 1 plus 10, x is 0.3 / 0.75 * 11 = 4.4 and y is 0.2 * 11 = 2.2.
    click(Vec2(0.3f, 0.2f));
    IObject* floating = newestObject();
    ASSERT_EQ(floating->getTemplate(), a);
    EXPECT_EQ(tool->getSelection(), tool::ObjectSelection{floating});
    EXPECT_EQ(manager().getActiveObject(), floating) << "the Object console works on the new one";
    const Vec3 at = (*floating->getAbsoluteMatrix())[3].xyz();
    EXPECT_NEAR(at.z, 11.0f, 1e-4f);
    EXPECT_NEAR(at.x, 0.3f / Aspect * 11.0f, 1e-4f);
    EXPECT_NEAR(at.y, 0.2f * 11.0f, 1e-4f);
    EXPECT_NE(floating->flags & ObjectFlags::IsSaveable, 0u);

    // Shift: standing on the ground under the cursor with its lowest point.
    templates().setActiveTemplate(b);
    // The ray falls 0.5 for each unit of z, so it meets y = -5 at z = 10. The crate's lowest
    // vertex is 1 below its centre, so the object is raised to y = -4.
    click(Vec2(0.0f, -0.5f), Mod::Shift);
    IObject* standing = newestObject();
    ASSERT_EQ(standing->getTemplate(), b);
    const Vec3 foot = (*standing->getAbsoluteMatrix())[3].xyz();
    EXPECT_NEAR(foot.y, -4.0f, 1e-4f) << "the ball's bottom on the ground at -5";
    EXPECT_NEAR(foot.z, 10.0f, 1e-3f);
    EXPECT_EQ(tool->getSelection(), tool::ObjectSelection{standing});
    EXPECT_EQ(manager().getActiveObject(), standing);

    // A, B, A: A first, then B.
    templates().setActiveTemplate(a);
    // The template used last moves to the front and is listed once, so three clicks leave two
    // entries.
    click(Vec2(0.1f, 0.1f));
    // The font keeps what was drawn since the fixture was made, so the log is emptied before the
    // render that is read.
    font.texts.clear();
    tool->render(&font, camera.get());
    const auto listed = font.templateLines();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].text, "F1: A");
    EXPECT_EQ(listed[1].text, "F2: B");
    EXPECT_EQ(listed[0].y, 40);
    EXPECT_EQ(listed[1].y, 52);
    EXPECT_EQ(listed[0].colour, 0xFF0000FFu);
    EXPECT_EQ(listed[0].x, listed[1].x);
    // The key codes make a listed template active again without reordering the list.
    tool->addKeyUp(1002, 0, nullptr);
    EXPECT_EQ(templates().getActiveTemplate(), b);
    EXPECT_EQ(create->getRecentTemplates(), (std::list<std::string>{"A", "B"}));

    // The objects made here are saved with the level.
    lines("Editor.saveAllObjects");
    // The save path loses its first six characters, as savedLevelFile is given the rest.
    const std::string saved = savedLevelFile(tool::Editor::objectsSaveFile.substr(6));
    EXPECT_NE(saved.find("Object.create A"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Object.create B"), std::string::npos) << saved;

    // Shift where no ground is hit, and any click without a camera or template: nothing.
    const std::size_t count = manager().getObjects()->size();
    // Aimed upwards, so the ray never comes down to the plane.
    click(Vec2(0.0f, 0.5f), Mod::Shift);
    click(Vec2(0.0f, 0.0f), Mod::None, Camera::None);
    templates().setActiveTemplate(nullptr);
    click(Vec2(0.0f, 0.0f));
    EXPECT_EQ(manager().getObjects()->size(), count);
}

TEST_F(PickModesTest, CreateModeListsTenTemplatesAndForgetsRemovedOnes)
{
    mode('5');
    auto* create = dynamic_cast<tool::CreateMode*>(tool->getCurrentMode());
    ASSERT_NE(create, nullptr);
    // An empty list: the first key does nothing.
    templates().setActiveTemplate(nullptr);
    tool->addKeyUp(1001, 0, nullptr);
    EXPECT_EQ(templates().getActiveTemplate(), nullptr);

    std::vector<IObjectTemplate*> made;
    for (int i = 0; i < 11; ++i)
    {
        // Creating a template makes it active, and the click puts it at the head of the list, so
        // t10 ends up first and t0 eleventh.
        lines("ObjectTemplate.create SimpleObject t" + std::to_string(i));
        made.push_back(templates().getActiveTemplate());
        click(Vec2(0.0f, 0.0f));
    }
    font.texts.clear();
    tool->render(&font, camera.get());
    const auto listed = font.templateLines();
    ASSERT_EQ(listed.size(), 10u);
    EXPECT_EQ(listed[0].text, "F1: t10");
    EXPECT_EQ(listed[9].text, "F10: t1");
    EXPECT_EQ(create->getRecentTemplates().size(), 11u) << "the eleventh is still kept";
    // t0 is in the list as the eleventh, but the keys end at 1010, so t10 stays active.
    tool->addKeyUp(1011, 0, nullptr);
    EXPECT_EQ(templates().getActiveTemplate(), made[10]) << "1011 does nothing";
    tool->addKeyUp(1010, 0, nullptr);
    EXPECT_EQ(templates().getActiveTemplate(), made[1]);

    // A removed template drops out; one made again under its name is the new one.
    tool->getSelection().clear();
    for (IObjectTemplate* gone : {made[10], made[9]})
    {
        // Collected first and destroyed afterwards, since destroying an object changes the map
        // being walked.
        std::vector<IObject*> doomed;
        for (const auto& [id, o] : *manager().getObjects())
            if (o->getTemplate() == gone) doomed.push_back(o);
        for (IObject* o : doomed)
            o->destroy();
        // Its objects are gone by now, so none is left referring to the template.
        templates().removeTemplate(gone);
    }
    // The list remembers t10 and finds this one, so names match without regard to case. t9 is not
    // made again and drops out, which brings t0 up to the tenth line.
    lines("ObjectTemplate.create SimpleObject T10");
    IObjectTemplate* again = templates().getActiveTemplate();
    templates().setActiveTemplate(nullptr);
    font.texts.clear();
    tool->render(&font, camera.get());
    const auto after = font.templateLines();
    ASSERT_EQ(after.size(), 10u);
    EXPECT_EQ(after[0].text, "F1: T10") << "the name the template has now";
    EXPECT_EQ(after[1].text, "F2: t8");
    tool->addKeyUp(1001, 0, nullptr);
    EXPECT_EQ(templates().getActiveTemplate(), again);
}
} // namespace
