/*
 * Exercises sphere, plane and box geometries together with the template that makes them. A test
 * usually names a template through the fixture, creates geometries from it, changes either side
 * and compares script text, mesh sizes, boxes or interface answers. A geometry takes its values
 * from the template at creation; afterwards the tesselation still travels from template to live
 * geometries, while colour and type do not. Geometries are counted references, held in a RefPtr or
 * released by hand, and they leave the template's count when they go.
 */
#include "GeometryTestSupport.h"

#include "foundation/ClassRegistry.h"
#include "geom/templates/SimpleGeom.h"
#include "io/MemoryStream.h"

#include <algorithm>
#include <cmath>

using namespace vesk::tyr3;
using namespace vesk::tyr3::geom;
using geomtest::GeometryFixture;
using geomtest::templates;

namespace
{
std::string scriptOf(IBase* object)
{
    // The two marker texts keep a missing writer and a failed print apart from an empty script,
    // which is a valid result for a geometry equal to its template.
    auto* writer = queryInterfaceAs<IConScriptWriter>(object);
    if (!writer) return "<no writer>";
    io::MemoryStream* s = io::newMemoryStream();
    const bool ok = writer->printScript(s);
    // The text is copied with its explicit length, so the buffer needs no closing zero. The copy
    // must come before the release, because the buffer belongs to the stream.
    std::string text(reinterpret_cast<const char*>(s->getBuffer()), s->getSize());
    s->release();
    return ok ? text : "<failed>";
}

class SimpleGeomTest : public GeometryFixture
{
protected:
    SimpleGeomTemplate* make(const std::string& name)
    {
        // The cast is unchecked, so it holds only while the type name "SimpleGeom" yields this
        // template class.
        return static_cast<SimpleGeomTemplate*>(createTemplateByType("SimpleGeom", name));
    }
};

TEST_F(SimpleGeomTest, AFreshTemplateWritesItsFiveLines)
{
    // The whole text is compared, so line order counts, and so does the space that stays after
    // "shader" when the name is empty.
    EXPECT_EQ(scriptOf(make("Ball")), "GeometryTemplate.create SimpleGeom Ball\n"
                                      "GeometryTemplate.type Sphere\n"
                                      "GeometryTemplate.shader \n"
                                      "GeometryTemplate.color 1/1/1\n"
                                      "GeometryTemplate.scale 1/1/1\n");
}

TEST_F(SimpleGeomTest, AGeometryWritesOnlyWhatDiffersFromItsTemplate)
{
    SimpleGeomTemplate* t = make("Ball");
    RefPtr<IGeometry> g(t->createGeometry());
    EXPECT_EQ(scriptOf(g.get()), "");

    auto* s = interfaceCast<ISimpleGeom>(g->queryInterface(ISimpleGeom::IID));
    s->setShader("Shaders/Ball");
    s->setColor(Vec3(0.25f, 0.5f, 1.0f));
    queryInterfaceAs<IScalable>(g.get())->setScale(Vec3(2.0f, 1.0f, 1.5f));
    // The setters ran in the order shader, colour, scale, type, yet the script lists type, scale,
    // colour, shader: the writer has its own fixed order.
    s->setType(SimpleGeomPlane);
    EXPECT_EQ(scriptOf(g.get()), "Object.geometry.type Plane\n"
                                 "Object.geometry.scale 2/1/1.5\n"
                                 "Object.geometry.color 0.25/0.5/1\n"
                                 "Object.geometry.shader Shaders/Ball\n");
}

TEST_F(SimpleGeomTest, ALoneGeometryWritesEverythingWithTheFreshDefaults)
{
    // Made by the registry and not by a template, this geometry has nothing to be compared with,
    // so even values equal to the defaults are written.
    RefPtr<IGeometry> g(classRegistry().create<IGeometry>(SimpleGeom::ClassId));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->getTemplate(), nullptr);
    EXPECT_EQ(scriptOf(g.get()), "Object.geometry.type Sphere\n"
                                 "Object.geometry.scale 1/1/1\n"
                                 "Object.geometry.color 1/1/1\n"
                                 "Object.geometry.shader \n");
}

TEST_F(SimpleGeomTest, DefaultMeshesHaveTheGridSizesOfFortyByForty)
{
    RefPtr<IGeometry> g(make("Ball")->createGeometry());
    auto* s = static_cast<SimpleGeom*>(g.get());
    EXPECT_EQ(s->getSphereVertices().size(), 39u * 39u * 6u); // 9126: two triangles per grid cell
    // The plane shares its 40 x 40 = 1600 vertices through an index list, while the sphere repeats
    // vertices per triangle; hence 9126 appears once as a vertex count and once as an index count.
    EXPECT_EQ(s->getPlaneVertices().size(), 1600u);
    EXPECT_EQ(s->getPlaneIndices().size(), 9126u);
}

TEST_F(SimpleGeomTest, SphereVerticesLieOnRadiusHalfWithUnitNormalsAndThePlaneFacesUp)
{
    RefPtr<IGeometry> g(make("Ball")->createGeometry());
    auto* s = static_cast<SimpleGeom*>(g.get());
    for (const SimpleGeomVertex& v : s->getSphereVertices())
    {
        EXPECT_NEAR(v.position.length(), 0.5f, 1e-5f);
        EXPECT_NEAR(v.normal.length(), 1.0f, 1e-5f);
        // For a unit normal and a point at radius 0.5, the dot product reaches 0.5 only when the
        // normal points straight outwards; an inward normal would give -0.5.
        EXPECT_NEAR(v.normal.dot(v.position), 0.5f, 1e-5f);
    }
    // The pole rows: s = 0 is the top (latitude -pi/2 gives y = +0.5).
    EXPECT_NEAR(s->getSphereVertices()[0].position.y, 0.5f, 1e-6f);
    for (const SimpleGeomVertex& v : s->getPlaneVertices())
    {
        EXPECT_EQ(v.normal, Vec3(0, 1, 0));
        EXPECT_EQ(v.position.y, 0.0f);
        EXPECT_LE(std::fabs(v.position.x), 1.0f);
        EXPECT_LE(std::fabs(v.position.z), 1.0f);
    }
    // The first and last vertices fix the direction in which the grid is filled, from the (-1, -1)
    // corner to the (1, 1) corner.
    EXPECT_EQ(s->getPlaneVertices().front().position, Vec3(-1, 0, -1));
    EXPECT_EQ(s->getPlaneVertices().back().position, Vec3(1, 0, 1));
    for (u16 i : s->getPlaneIndices())
        EXPECT_LT(i, 1600u);
}

TEST_F(SimpleGeomTest, TemplateChangesReachEarlierGeometriesOnlyThroughTheTesselation)
{
    SimpleGeomTemplate* t = make("Ball");
    RefPtr<IGeometry> g(t->createGeometry());
    auto* s = static_cast<SimpleGeom*>(g.get());
    // The geometry already exists here, so these two changes can be seen only by one created
    // afterwards, such as "later" below.
    t->setColor(Vec3(0.5f, 0.5f, 0.5f));
    t->setType(SimpleGeomBox);
    EXPECT_EQ(s->getColor(), Vec3(1, 1, 1));
    EXPECT_EQ(s->getType(), SimpleGeomSphere);
    // Five columns and four rows leave 4 x 3 cells, so the live sphere is rebuilt with 4 x 3 x 6 =
    // 72 vertices. The plane is first asked for after this call and still has 1600, so it cannot
    // be built on demand from the current tesselation.
    t->setTesselation({5, 4});
    EXPECT_EQ(s->getTesselation(), (Tesselation{5, 4}));
    EXPECT_EQ(s->getSphereVertices().size(), 4u * 3u * 6u);
    EXPECT_EQ(s->getPlaneVertices().size(), 1600u); // the plane keeps its first grid
    RefPtr<IGeometry> later(t->createGeometry());
    EXPECT_EQ(static_cast<SimpleGeom*>(later.get())->getColor(), Vec3(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(static_cast<SimpleGeom*>(later.get())->getPlaneVertices().size(), 20u);
}

TEST_F(SimpleGeomTest, TesselationsThatBreakTheMeshesAreClamped)
{
    const struct
    {
        // Each side is held within 2 to 256 on its own: {3, 1} keeps its 3 and raises only the 1.
        // Below 2 there is no grid cell at all, and 256 x 256 = 65536 vertices is the most that a
        // 16-bit index can address.
        Tesselation given, kept;
    } cases[] = {{{0, 0}, {2, 2}},
                 {{1, 40}, {2, 40}},
                 {{3, 1}, {3, 2}},
                 {{100000, 300}, {256, 256}},
                 {{256, 256}, {256, 256}}};
    SimpleGeomTemplate* t = make("Ball");
    RefPtr<IGeometry> g(t->createGeometry());
    auto* s = static_cast<SimpleGeom*>(g.get());
    for (const auto& c : cases)
    {
        t->setTesselation(c.given);
        EXPECT_EQ(t->getTesselation(), c.kept);
        // The same geometry is rebuilt in each round; the largest case gives 255 x 255 x 6 =
        // 390150 vertices.
        EXPECT_EQ(s->getSphereVertices().size(), std::size_t(c.kept.columns - 1) * (c.kept.rows - 1) * 6);
        for (const SimpleGeomVertex& v : s->getSphereVertices())
            ASSERT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.normal.y));
    }
    // The plane grid is fixed at creation, so a new geometry is needed to see the large one. It
    // relies on the last case of the table leaving the template at 256 x 256.
    RefPtr<IGeometry> big(t->createGeometry());
    for (u16 i : static_cast<SimpleGeom*>(big.get())->getPlaneIndices())
        ASSERT_LT(i, 65536u);
    const auto& indices = static_cast<SimpleGeom*>(big.get())->getPlaneIndices();
    EXPECT_EQ(*std::max_element(indices.begin(), indices.end()), 65535u); // the last of 256 x 256
}

TEST_F(SimpleGeomTest, TheScaleSetsTheBoxTheRadiusAndTheAxisRowsOfTheTransform)
{
    RefPtr<IGeometry> g(make("Ball")->createGeometry());
    queryInterfaceAs<IScalable>(g.get())->setScale(Vec3(2, 1, 1));
    const BoundingBox& box = g->getBoundingBox();
    EXPECT_EQ(box.min, Vec3(-1, -0.5f, -0.5f));
    EXPECT_EQ(box.max, Vec3(1, 0.5f, 0.5f));
    // The radius is the largest half extent, 0.5 x 2 = 1, and not the distance to the box corner,
    // which would be about 1.22.
    EXPECT_FLOAT_EQ(g->getRadius(), 1.0f);

    // A quarter turn about y, placed at (10, 0, 0): the object's x axis becomes -z.
    Mat4 m;
    m.setRotationY(90.0f);
    m.rows[3] = Vec4(10, 0, 0, 1);
    g->setTransform(m);
    Vec3 p;
    static_cast<SimpleGeom*>(g.get())->getTransform().transformPoint(Vec3(0.5f, 0, 0), p);
    // Scaled first (x 2 in object space), then turned: (1, 0, 0) -> (0, 0, -1).
    EXPECT_NEAR(p.x, 10.0f, 1e-5f);
    EXPECT_NEAR(p.y, 0.0f, 1e-5f);
    // The absolute value leaves the direction of the turn open; what counts is the doubled length
    // of the object's x axis. The z axis checked next keeps its half unit and now lies along world
    // x.
    EXPECT_NEAR(std::fabs(p.z), 1.0f, 1e-5f);
    static_cast<SimpleGeom*>(g.get())->getTransform().transformPoint(Vec3(0, 0, 0.5f), p);
    EXPECT_NEAR(std::fabs(p.x - 10.0f), 0.5f, 1e-5f);
}

TEST_F(SimpleGeomTest, InterfacesAndCreatorsFollowTheKinds)
{
    SimpleGeomTemplate* t = make("Ball");
    for (u32 iid : {1u, 2u, 0x17701fffu, 0x6a48b0feu, 0xebc881fau, 0x3709a4ffu})
        EXPECT_NE(t->queryInterface(iid), nullptr) << std::hex << iid;
    // The geometry answers this id in the list below, which tells the two kinds apart.
    EXPECT_EQ(t->queryInterface(0x6c543cfd), nullptr);
    RefPtr<IGeometry> g(t->createGeometry());
    for (u32 iid : {1u, 0xadcbf4fcu, 0x492fe0feu, 0x6c543cfdu, 0xebc881fau, 0x3709a4ffu})
        EXPECT_NE(g->queryInterface(iid), nullptr) << std::hex << iid;
    EXPECT_EQ(g->getRenderPass(), 2);
    EXPECT_TRUE(g->acceptsRenderer(nullptr));
    EXPECT_FALSE(g->acceptsRenderer(t));

    IBase* outer = t;
    for (u32 classId : {0x6b6b8ffdu, 0x53ea10feu, 0x72f091fdu, 0x5e5beefeu, 0x173be5ffu, 0xeb97c2fau,
                        0x62fcc2feu, 0x99c3c2fcu})
    {
        // Creation inside an outer object is refused for each class here, although the same class
        // and interface ids succeed without one on the next line.
        EXPECT_EQ(classRegistry().createInstance(classId, 1, outer), nullptr) << std::hex << classId;
        IBase* made = classRegistry().createInstance(classId, 1);
        EXPECT_NE(made, nullptr) << std::hex << classId;
        // The caller owns what the registry creates and has to release it.
        if (made) made->release();
        EXPECT_EQ(classRegistry().createInstance(classId, 0x12345678), nullptr) << std::hex << classId;
    }
}

TEST_F(SimpleGeomTest, GeometriesLeaveTheirTemplateWhenTheyGo)
{
    SimpleGeomTemplate* t = make("Ball");
    // Raw pointers are used so that the test decides when each geometry dies. The count must fall
    // at once, which shows that the template does not keep its geometries alive.
    IGeometry* a = t->createGeometry();
    IGeometry* b = t->createGeometry();
    EXPECT_EQ(t->getGeometryCount(), 2u);
    a->release();
    EXPECT_EQ(t->getGeometryCount(), 1u);
    t->setTesselation({3, 3}); // reaches only the live geometry
    EXPECT_EQ(static_cast<SimpleGeom*>(b)->getTesselation(), (Tesselation{3, 3}));
    b->release();
    EXPECT_EQ(t->getGeometryCount(), 0u);
}

TEST_F(SimpleGeomTest, TypeAndTesselationTextsReadAndWrite)
{
    const std::pair<const char*, SimpleGeomType> words[] = {
        {"plane", SimpleGeomPlane},  {"PLANE", SimpleGeomPlane}, {"Plane", SimpleGeomPlane},
        {"box", SimpleGeomBox},      {"Cube", SimpleGeomSphere}, {"2", SimpleGeomSphere},
        {"Sphere", SimpleGeomSphere}};
    for (const auto& [word, type] : words)
    {
        // Starting from Box makes the fallback visible: unknown words such as "Cube" or "2" still
        // succeed, but overwrite the value with Sphere. Case does not matter.
        SimpleGeomType t = SimpleGeomBox;
        EXPECT_TRUE(readSimpleGeomType(word, t));
        EXPECT_EQ(t, type) << word;
    }
    std::string text = "x";
    // A value outside the known types clears the text, so the earlier "x" must be gone.
    writeSimpleGeomType(SimpleGeomType(7), text);
    EXPECT_EQ(text, "");

    Tesselation t;
    // Reading takes an "x" between the numbers, while writing uses a slash. A missing second
    // number or letters in place of numbers make the read fail.
    EXPECT_TRUE(readTesselation("12x7", t));
    EXPECT_EQ(t, (Tesselation{12, 7}));
    EXPECT_FALSE(readTesselation("12", t));
    EXPECT_FALSE(readTesselation("a/b", t));
    writeTesselation(Tesselation{}, text);
    EXPECT_EQ(text, "40/40");
}
} // namespace
