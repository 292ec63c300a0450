/*
 * Runs ObjectGrid console commands as typed lines and compares their text replies. The fixture
 * makes its own console the current one, so a line goes through the console's parsing and argument
 * checks, and the objects placed by the tests supply the positions that the commands measure.
 */
#include "WorldTestSupport.h"

#include "console/Console.h"
#include "console/ConsoleMethod.h"
#include "console/IConsole.h"
#include "support/LogCapture.h"
#include "world/GeometryContracts.h"

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;

namespace
{
// A geometry that only has a box.
class BoxOnlyGeometry final : public RefCounted<geom::IGeometry>
{
public:
    BoxOnlyGeometry(const Vec3& min, const Vec3& max)
    {
        box.min = min;
        box.max = max;
    }
    IBase* queryInterface(u32 iid) override
    {
        return iid == IBase::IID || iid == geom::IGeometry::IID ? this : nullptr;
    }
    void render(IBase*, IBase*) override {}
    i32 getRenderPass() override { return 0; }
    bool acceptsRenderer(IBase*) override { return false; }
    geom::IGeometryTemplate* getTemplate() override { return nullptr; }
    const BoundingBox& getBoundingBox() override { return box; }
    float getRadius() override { return 1.0f; }
    void setTransform(const Mat4&) override {}
    void setTransformLocked(bool) override {}
    void setLightLevel(float, float) override {}

private:
    BoundingBox box;
};

class ObjectGridConsoleTest : public worldtest::WorldFixture
{
protected:
    ObjectGridConsoleTest()
    {
        // The global console is shared with other code, so the one found here is put back in the
        // destructor.
        savedConsole = io::currentConsole;
        io::currentConsole = &console;
    }
    ~ObjectGridConsoleTest() override { io::currentConsole = savedConsole; }

    std::string line(const std::string& text)
    {
        std::string result;
        console.executeLine(text, result, io::ConsoleAccess::Total);
        return result;
    }
    IObject* place(const std::string& name, const Vec3& p, bool saveable)
    {
        IObject* o = makeObject(name);
        o->setAbsolutePosition(p);
        if (saveable) o->setFlags(ObjectFlags::IsSaveable, 0);
        return o;
    }

    io::Console console;
    io::IConsole* savedConsole = nullptr;
};

// An object that is not saveable does not count, so the start values show: the minimum at 100000
// and the maximum at -100000, so that the first counted position replaces both.
TEST_F(ObjectGridConsoleTest, ExtentStartsAtTheOppositeLimits)
{
    place("loose", Vec3(1, 2, 3), false);
    EXPECT_EQ(line("ObjectGrid.getMinMaxObject"), "100000/100000/100000 -100000/-100000/-100000");
}

TEST_F(ObjectGridConsoleTest, ExtentCoversTheSaveableObjects)
{
    place("a", Vec3(1, 20, -3), true);
    place("b", Vec3(-4, 5, 6), true);
    place("loose", Vec3(900, 900, 900), false);
    // The box is taken axis by axis: y 5 comes from b and z -3 from a, so no single object need
    // stand on a corner.
    EXPECT_EQ(line("ObjectGrid.getMinMaxObject"), "-4/5/-3 1/20/6");
}

TEST_F(ObjectGridConsoleTest, TrackBoxIsMovedButNotTurned)
{
    EXPECT_EQ(line("ObjectGrid.getMinMaxTrack"), "No Track");
    IObject* track = place("Track", Vec3(10, 0, 20), false); // found whatever the case
    EXPECT_EQ(line("ObjectGrid.getMinMaxTrack"), "No Track"); // no geometry to measure
    auto* g = new BoxOnlyGeometry(Vec3(-1, -2, -3), Vec3(4, 5, 6));
    track->setComponent(ComponentId::Geometry, g);
    // The track now holds its own reference, so the test gives up the one from new.
    g->release();
    // Track position plus box corners: 10 - 1, 0 - 2 and 20 - 3 give 9/-2/17.
    EXPECT_EQ(line("ObjectGrid.getMinMaxTrack"), "9/-2/17 14/5/26");
}

TEST_F(ObjectGridConsoleTest, ObjectsOnTheBoxAreInside)
{
    place("edge", Vec3(10, 0, 10), false);
    place("inside", Vec3(5, 5, 5), true);
    // Without a name it is listed by id; x 10.5 is just past the box, whose limits themselves
    // count as inside.
    IObject* out = place("", Vec3(10.5f, 0, 0), false);
    place("far", Vec3(0, -1, 0), false);
    EXPECT_EQ(line("ObjectGrid.listObjectsOutsideMinMax 0/0/0 10/10/10"),
              "id" + std::to_string(out->getObjectId()) + "\nfar\n");
    EXPECT_EQ(line("ObjectGrid.listObjectsOutsideMinMax 0/0/0"), "Too few arguments, the min no of arguments is 2!");
}

TEST_F(ObjectGridConsoleTest, AutoInitHandsTheExtentToTheGrid)
{
    testsupport::LogCapture log;
    EXPECT_EQ(line("ObjectGrid.autoInit"), "");
    // Nothing saved and no track: the untouched limits, which the grid refuses.
    EXPECT_TRUE(log.contains("initGrid: refused corners (100000, 100000) and (-100000, -100000)"));

    place("a", Vec3(-100, 3, -200), true);
    place("b", Vec3(300, 7, 400), true);
    // A second capture, so that the refusal logged above is not found here.
    testsupport::LogCapture quiet;
    EXPECT_EQ(line("ObjectGrid.autoInit 3"), "");
    EXPECT_FALSE(quiet.contains("refused corners"));
}

TEST_F(ObjectGridConsoleTest, PhysicsIsUnknownWithoutThePhysicsSystem)
{
    EXPECT_EQ(line("Physics.gravity"), "Unknown object or method!");
}
} // namespace
