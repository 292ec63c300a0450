// TreeMesh files, the template, tree geometries and sway, with trees written by the ".tm"
// writer into a temporary game folder and the renderer on the headless device.
#include "TreeTestSupport.h"

#include "foundation/Random.h"
#include "geom/collision/CollisionInterfaces.h"
#include "geom/tree/TreeMeshFile.h"
#include "geom/tree/TreeSway.h"
#include "io/MemoryStream.h"

#include <cmath>

using namespace vesk::tyr3;
using namespace vesk::tyr3::geom;
using treetest::TreeTest;

namespace
{
// Rewinds after writing, since the reader starts at the current position.
RefPtr<io::MemoryStream> streamOf(const std::string& bytes)
{
    RefPtr<io::MemoryStream> s(io::newMemoryStream());
    s->write(bytes.data(), u32(bytes.size()));
    s->seek(0, 0);
    return s;
}

// A small tree: a trunk of two triangles, a leaf cluster of one triangle in N orderings,
// optionally a sprite cluster, no collision mesh.
TreeMeshFileSpec smallTree(u32 orderings, bool sprites)
{
    // The clusters below must stay in step with the index list: each names its first index and its
    // triangles per ordering, and the tests damage one of these values at a time.
    TreeMeshFileSpec spec;
    spec.orderingCount = orderings;
    spec.boxMin = Vec3(-3, 0, -1);
    spec.boxMax = Vec3(2, 8, 4);
    spec.crownMin = Vec3(-2, 4, -1);
    spec.crownMax = Vec3(2, 8, 3);
    // Gives four vertices in the plane z = 0: (0,0), (1,0), (0,1) and (1,1). Valid indexes are
    // therefore 0 to 3.
    for (int i = 0; i < 4; ++i)
        spec.vertices.push_back(
            {Vec3(float(i % 2), float(i / 2), 0), Vec3(0, 0, 1), 0xFFFFFFFFu, 0, 0, 0, 0});
    // Two triangles use indexes 0 to 5. The trunk has a single ordering, unlike the leaves and
    // sprites.
    spec.parts[TreePartTrunk].push_back({0, 2, "bark"});
    spec.indexes = {0, 1, 2, 0, 2, 3};
    // The leaves start at 6, right behind the trunk. The count of 1 is for one ordering, and the
    // loop writes that triangle once per ordering; two orderings fill indexes 6 to 11.
    spec.parts[TreePartLeaves].push_back({6, 1, "leaf"});
    for (u32 k = 0; k < orderings; ++k)
        spec.indexes.insert(spec.indexes.end(), {0, 1, 2});
    if (sprites)
    {
        // The start is taken from the list's size before the sprite indexes are appended. With two
        // orderings it is 12, and the sprites then fill 12 to 17.
        spec.parts[TreePartSprites].push_back({u32(spec.indexes.size()), 1, "leaf"});
        for (u32 k = 0; k < orderings; ++k)
            spec.indexes.insert(spec.indexes.end(), {1, 2, 3});
    }
    return spec;
}

TEST(TreeMeshFile, TheWriterAndReaderAgreeOnEveryField)
{
    TreeMeshFileSpec spec = sampleTreeSpec({});
    TreeMeshFileData data;
    // The temporary stream lives until the read returns, so everything checked afterwards has to
    // be held by `data` itself.
    ASSERT_TRUE(readTreeMeshFile(streamOf(writeTreeMeshFile(spec)).get(), data, "test"));
    EXPECT_EQ(data.orderingCount, 4u);
    EXPECT_EQ(data.box.min, Vec3(-2.5f, 0, -2.5f));
    EXPECT_EQ(data.crownBox.max, Vec3(2.5f, 8, 2.5f));
    EXPECT_EQ(data.vertexCount(), u32(spec.vertices.size()));
    EXPECT_EQ(data.indexes, spec.indexes);
    for (u32 p = 0; p < TreeMeshPartCount; ++p)
    {
        // The sizes must match before the loop, which indexes both lists with the same `i`.
        ASSERT_EQ(data.parts[p].size(), spec.parts[p].size()) << p;
        for (std::size_t i = 0; i < data.parts[p].size(); ++i)
        {
            EXPECT_EQ(data.parts[p][i].firstIndex, spec.parts[p][i].firstIndex);
            EXPECT_EQ(data.parts[p][i].triangleCount, spec.parts[p][i].triangleCount);
            EXPECT_EQ(data.parts[p][i].textureName, spec.parts[p][i].textureName);
        }
    }
    EXPECT_EQ(data.collisionClassId, CollisionMeshSimpleClassId);
    EXPECT_TRUE(data.collision);
    // The first vertex's bytes: position, normal, colour blue-green-red-alpha, two pairs.
    std::string first;
    // The expected bytes come from the writer's own vertex function. A vertex takes 44 bytes: 12
    // for the position, 12 for the normal, 4 for the colour and 16 for the two pairs.
    appendTreeVertex(first, spec.vertices[0]);
    EXPECT_EQ(std::string(data.vertices.begin(), data.vertices.begin() + 44), first);
    // The colour starts at byte 24, behind two vectors of 12 bytes each.
    EXPECT_EQ(u8(first[24]), spec.vertices[0].colour & 0xFF); // blue first
}

TEST(TreeMeshFile, OrderingsAndBillboardHalfSize)
{
    const TreeClusterRecord leaves{30, 10, "leaf"};
    // An ordering starts at the first index plus its number times three times the triangle count.
    // Here each ordering spans 30 indexes, so ordering 3 starts at 30 + 3 x 30 = 120.
    EXPECT_EQ(treeOrderingStart(leaves, 0), 30u);       // indexes 30 .. 59
    EXPECT_EQ(treeOrderingStart(leaves, 3), 120u);      // indexes 120 .. 149
    EXPECT_EQ(treeOrderingStart(leaves, 3) + 30, 150u); // one past the last
    BoundingBox box;
    box.min = Vec3(-3, 0, -1);
    box.max = Vec3(2, 8, 4);
    // X is the farthest reach from the tree's axis in x or z, and Y is half the height. The
    // reaches here are 3, 2, 1 and 4, giving 4; the height of 8 gives 4.
    EXPECT_EQ(treeBillboardHalfSize(box), Vec3(4, 4, 0));
    box.min = Vec3(1, 2, 1); // a tree beside its own axis still reaches from it
    box.max = Vec3(2, 4, 3);
    // The farthest reach is 3, from z, and the height runs from 2 to 4, giving 1. Half the box's
    // width would be too small, because the billboard is centred on the axis.
    EXPECT_EQ(treeBillboardHalfSize(box), Vec3(3, 1, 0));
}

TEST(TreeMeshFile, DamagedFilesAreRefusedWhole)
{
    testsupport::LogCapture log;
    const std::string good = writeTreeMeshFile(smallTree(2, true));
    // Each spec is built by a lambda called on the spot. `logged` separates two kinds of refusal:
    // another version is turned down silently, while damage in a file of the right version leaves
    // a message.
    const struct
    {
        const char* what;
        TreeMeshFileSpec spec;
        bool logged;
    } cases[] = {
        {"version 2",
         []
         {
             auto s = smallTree(1, false);
             s.version = 2;
             return s;
         }(),
         false},
        {"version 4",
         []
         {
             auto s = smallTree(1, false);
             s.version = 4;
             return s;
         }(),
         false},
        {"no orderings",
         []
         {
             auto s = smallTree(1, false);
             s.orderingCount = 0;
             return s;
         }(),
         true},
        {"leaf orderings past the indexes",
         []
         {
             auto s = smallTree(2, false);
             // The index list was filled for two orderings and holds 12 entries. Three orderings
             // of leaves from index 6 would need 15.
             s.orderingCount = 3;
             return s;
         }(),
         true},
        {"trunk past the indexes",
         []
         {
             auto s = smallTree(1, false);
             // Nine triangles need 27 indexes, but a tree with one ordering and no sprites has 9.
             s.parts[TreePartTrunk][0].triangleCount = 9;
             return s;
         }(),
         true},
        {"index names no vertex",
         []
         {
             auto s = smallTree(1, false);
             // There are four vertices, so 4 is the first index out of range.
             s.indexes[0] = 4;
             return s;
         }(),
         true},
        {"a class that is no collision mesh",
         []
         {
             auto s = smallTree(1, false);
             s.collisionClassId = 0x0b02c400;
             return s;
         }(),
         true},
    };
    for (const auto& c : cases)
    {
        // All cases share one capture, so it is emptied before each; otherwise an earlier message
        // would count for a case that should be silent.
        log.clear();
        TreeMeshFileData data;
        EXPECT_FALSE(readTreeMeshFile(streamOf(writeTreeMeshFile(c.spec)).get(), data, "test")) << c.what;
        EXPECT_EQ(!log.texts().empty(), c.logged) << c.what;
    }
    // Every shorter file is refused, wherever it ends.
    for (std::size_t n = 0; n < good.size(); ++n)
    {
        TreeMeshFileData data;
        EXPECT_FALSE(readTreeMeshFile(streamOf(good.substr(0, n)).get(), data, "test")) << n;
    }
    TreeMeshFileData data;
    EXPECT_TRUE(readTreeMeshFile(streamOf(good).get(), data, "test"));
}

TEST(TreeMeshFile, ANameLengthOfZeroOrLessGivesAnEmptyName)
{
    std::string bytes = writeTreeMeshFile(smallTree(1, false));
    // The leaf list follows the 60-byte header: count, first, triangles, length, "leaf".
    const std::size_t length = 60 + 4 + 8;
    ASSERT_EQ(bytes.substr(length + 4, 4), "leaf");
    // Eight bytes, the length and the name, become four, so the file shrinks and the next list
    // follows the length directly.
    bytes.replace(length, 8, std::string("\xff\xff\xff\xff", 4)); // -1, and the name gone
    TreeMeshFileData data;
    ASSERT_TRUE(readTreeMeshFile(streamOf(bytes).get(), data, "test"));
    EXPECT_EQ(data.parts[TreePartLeaves][0].textureName, "");
    // The trunk list comes after the changed record. Its name reads correctly if the reader
    // consumed no name bytes for the negative length.
    EXPECT_EQ(data.parts[TreePartTrunk][0].textureName, "bark");
}

TEST_F(TreeTest, TheShippedSampleLoadsWithBlocksTexturesShadersAndCollision)
{
    TreeMesh* t = treeTemplate("Pine", "Samples/Pine");
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->isLoaded()); // nothing is read before the first tree
    // Creating the first tree is what makes the template read its file, so the checks on blocks,
    // parts and shaders have to come after this line.
    RefPtr<IGeometry> g(t->createGeometry());
    ASSERT_TRUE(g);
    EXPECT_TRUE(t->isLoaded());
    EXPECT_EQ(t->getOrderingCount(), 4u);
    ASSERT_TRUE(t->getVertexBlock());
    // Vertex data is counted in bytes, 44 per vertex, while the index data below is counted in
    // entries.
    EXPECT_EQ(t->getVertexBlock()->getVertexCount(), u32(t->getVertexData().size() / 44));
    ASSERT_TRUE(t->getIndexBlock());
    EXPECT_EQ(t->getIndexBlock()->getIndexCount(), u32(t->getIndexData().size()));
    for (u32 p : {TreePartLeaves, TreePartTrunk, TreePartSprites})
    {
        ASSERT_EQ(t->getPart(p).size(), 1u) << p;
        EXPECT_TRUE(t->getPart(p)[0].texture) << p;
    }
    EXPECT_TRUE(t->getSpriteShader());
    EXPECT_TRUE(t->getSpriteFogShader());
    EXPECT_EQ(t->getBillboardHalfSize(), Vec3(2.5f, 4.0f, 0.0f));
    ASSERT_EQ(t->getCollisionLodCount(), 1u);
    EXPECT_NE(t->getCollisionMeshData(0), nullptr);

    // A segment from the side hits the trunk prism, moved with the tree.
    Mat4 at = Mat4::identity();
    // Row 3 of the matrix holds the translation, so the trunk's axis now stands at x = 10, z = 5.
    at.rows[3] = Vec4(10, 0, 5, 1);
    g->setTransform(at);
    // New trees get a varying scale, which would shift the hit point; a scale of 1 makes it
    // predictable.
    queryInterfaceAs<IScalable>(g.get())->setScale(Vec3(1, 1, 1));
    Vec3 normal, point;
    float extra = 0, depth = 0;
    u32 material = 0;
    auto* collision = queryInterfaceAs<ICollisionMesh>(g.get());
    ASSERT_NE(collision, nullptr);
    // The fourth argument is the segment's extent, not its end point: it runs from x = 8 to x = 12
    // and meets the trunk's near side at 9.7.
    ASSERT_TRUE(collision->intersectSegment(false, Mat4::identity(), Vec3(8, 1, 5), Vec3(4, 0, 0), normal,
                                            point, extra, depth, &material));
    EXPECT_NEAR(point.x, 10.0f - 0.3f, 1e-4f);
    // The same segment at z = 8 passes the trunk three units to the side.
    EXPECT_FALSE(collision->intersectSegment(false, Mat4::identity(), Vec3(8, 1, 8), Vec3(4, 0, 0), normal,
                                             point, extra, depth, &material));

    // Reloaded from a file without collision: neither the mesh nor its data stays behind.
    writeTree("plain", writeTreeMeshFile(smallTree(2, false)));
    // `setFile` gives the name and `reload` brings in the contents. The tree `g` is still alive,
    // so the template is reloaded while in use.
    t->setFile("plain");
    t->reload();
    EXPECT_EQ(t->getCollisionMesh(0), nullptr);
    EXPECT_EQ(t->getCollisionMeshData(0), nullptr);
}

TEST_F(TreeTest, LoadingRules)
{
    testsupport::LogCapture log;
    writeTree("plain", writeTreeMeshFile(smallTree(2, false)));
    writeTree("sprites", writeTreeMeshFile(smallTree(2, true)));
    TreeMeshFileSpec empty = smallTree(1, false);
    // The clusters go together with the vertices and indexes. A cluster left behind would point
    // past the empty index list, and the file would be refused as damaged instead of loading
    // without triangles.
    empty.vertices.clear();
    empty.indexes.clear();
    empty.parts[TreePartTrunk].clear();
    empty.parts[TreePartLeaves].clear();
    writeTree("empty", writeTreeMeshFile(empty));
    TreeMeshFileSpec old = smallTree(1, false);
    old.version = 2;
    writeTree("old", writeTreeMeshFile(old));

    // No sprite clusters: no sprite shaders; the collision list holds one empty entry.
    TreeMesh* plain = treeTemplate("A", "plain");
    RefPtr<IGeometry> a(plain->createGeometry());
    ASSERT_TRUE(a);
    EXPECT_FALSE(plain->getSpriteShader());
    // The list has an entry even without collision, so a count of 1 does not promise a mesh;
    // callers have to check the pointer for null.
    EXPECT_EQ(plain->getCollisionLodCount(), 1u);
    EXPECT_EQ(plain->getCollisionMesh(0), nullptr);
    EXPECT_EQ(plain->getCollisionMeshData(0), nullptr);
    TreeMesh* sprites = treeTemplate("B", "sprites");
    RefPtr<IGeometry> b(sprites->createGeometry());
    EXPECT_TRUE(sprites->getSpriteShader());
    EXPECT_TRUE(sprites->getSpriteFogShader());

    // Two templates of one file fill blocks of their own.
    TreeMesh* again = treeTemplate("C", "plain");
    RefPtr<IGeometry> c(again->createGeometry());
    ASSERT_TRUE(c);
    EXPECT_NE(again->getVertexBlock(), plain->getVertexBlock());

    // No triangles: one error naming the file setting; loaded without blocks.
    log.clear();
    TreeMesh* hollow = treeTemplate("HollowName", "empty");
    RefPtr<IGeometry> h(hollow->createGeometry());
    ASSERT_TRUE(h);
    EXPECT_TRUE(hollow->isLoaded());
    EXPECT_FALSE(hollow->getVertexBlock());
    // The whole list is compared, so a second message would fail the test as much as an absent
    // one.
    EXPECT_EQ(log.texts(), std::vector<std::string>{"TreeMesh file \"empty\" contains 0 triangles!"});

    // Another version or no file: no tree, nothing logged, the template not loaded.
    log.clear();
    // Both files are tried with the same expectations, because a caller sees no difference between
    // an unsupported version and a file that does not exist.
    for (const char* file : {"old", "missing"})
    {
        TreeMesh* t = treeTemplate(std::string("T") + file, file);
        EXPECT_EQ(t->createGeometry(), nullptr) << file;
        EXPECT_FALSE(t->isLoaded()) << file;
    }
    EXPECT_TRUE(log.texts().empty());
}

TEST_F(TreeTest, TheTemplateLoadsWithItsFirstTreeAndUnloadsWithItsLast)
{
    writeTree("plain", writeTreeMeshFile(smallTree(1, false)));
    TreeMesh* t = treeTemplate("A", "plain");
    // Plain pointers are used because the moment of each release matters here. Each tree starts
    // with one reference, which the `release` calls below give up.
    IGeometry* first = t->createGeometry();
    IGeometry* second = t->createGeometry();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(t->getInstances().size(), 2u);
    EXPECT_EQ(trees->getTrees().size(), 2u);
    first->release();
    // One of two trees is gone, so the shared blocks have to stay for the other.
    EXPECT_TRUE(t->isLoaded());
    second->release();
    EXPECT_FALSE(t->isLoaded());
    EXPECT_TRUE(trees->getTrees().empty());
    EXPECT_FALSE(t->getVertexBlock());
    // The file setting is read again by the next load.
    writeTree("other", writeTreeMeshFile(smallTree(3, false)));
    line("GeometryTemplate.file other");
    // The template is empty at this point, so this tree triggers a new load, which takes the
    // changed file with its three orderings.
    RefPtr<IGeometry> third(t->createGeometry());
    ASSERT_TRUE(third);
    EXPECT_EQ(t->getOrderingCount(), 3u);
    // A tree the template never made changes nothing but unloads an empty template again.
    EXPECT_EQ(t->removeGeometry(nullptr), 1u);
    // The tree `third` still exists, so the removal of an unknown tree must not unload the
    // template.
    EXPECT_TRUE(t->isLoaded());
}

TEST_F(TreeTest, ConsoleSettingsOfTheActiveTemplate)
{
    TreeMesh* t = treeTemplate("Pine", "Samples/Pine");
    ASSERT_NE(t, nullptr);
    // Read before anything is set, so these are the defaults. Console lines act on the template
    // created last.
    EXPECT_EQ(line("GeometryTemplate.billboardResolution"), "128/128/8");
    EXPECT_EQ(line("GeometryTemplate.specularPower"), "10");
    EXPECT_EQ(line("GeometryTemplate.swayEnable"), "0");
    EXPECT_EQ(line("GeometryTemplate.file"), "Samples/Pine");
    // 'x' is accepted as a separator as well as the '/' used in the printed form.
    line("GeometryTemplate.billboardResolution 256x256x16");
    EXPECT_EQ(t->getBillboardResolution(), (TreeBillboardResolution{256, 256, 16}));
    // A blank is skipped before each separator, so the digit after it is taken as one.
    line("GeometryTemplate.billboardResolution 64 64 4");
    // Inequality is all that is checked, so the values this spelling does give are not fixed here.
    EXPECT_NE(t->getBillboardResolution(), (TreeBillboardResolution{64, 64, 4}));
    line("GeometryTemplate.swayDirection 3/-4");
    // The vector 3/-4 has length 5 and is stored normalised, as 0.6/-0.8.
    EXPECT_NEAR(t->getSwayDirection().x, 0.6f, 1e-6f);
    EXPECT_NEAR(t->getSwayDirection().y, -0.8f, 1e-6f);
    line("GeometryTemplate.swayEnable 1");
    EXPECT_TRUE(t->getSwayEnable());
    line("GeometryTemplate.swayForceLengthSeconds 4");
    EXPECT_EQ(t->getSwayParams().getForceLength(), 4.0f);
    line("GeometryTemplate.color 0.5/0.5/0.5");
    EXPECT_EQ(t->getColor(), Vec3(0.5f, 0.5f, 0.5f));
    // The billboard switch on a template that has not loaded loads no texture.
    line("GeometryTemplate.billboard 1");
    EXPECT_TRUE(t->getBillboard());
    EXPECT_FALSE(t->getBillboardTexture());
}

TEST_F(TreeTest, SavedTemplatesComeBackWithTheirSettings)
{
    TreeMesh* t = treeTemplate("Pine", "Samples/Pine");
    line("GeometryTemplate.billboardDistance 120");
    line("GeometryTemplate.swayDirection 0/1");
    line("GeometryTemplate.swayEnable 1");
    line("GeometryTemplate.shadowColor 0.1/0.2/0.3");
    line("GeometryTemplate.billboardResolution 64/32/4");
    const std::string saved = line("GeometryTemplate.printScript");
    // `rfind` with position 0 tests for a prefix. The create line must come first, because the
    // settings after it apply to the template it makes active.
    EXPECT_EQ(saved.rfind("GeometryTemplate.create TreeMesh Pine\nGeometryTemplate.file Samples/Pine\n", 0),
              0u)
        << saved;
    // This destroys the template, so `t` must not be used again until it is looked up anew below.
    geomtest::templates().deleteAll();
    ASSERT_TRUE(runScript("trees.con", saved));
    // The manager hands out an interface. The cast down to TreeMesh holds because the saved script
    // created a template of that kind.
    t = static_cast<TreeMesh*>(
        queryInterfaceAs<ITreeMeshTemplate>(geomtest::templates().getTemplate("Pine")));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getFile(), "Samples/Pine");
    EXPECT_EQ(t->getBillboardDistance(), 120.0f);
    EXPECT_EQ(t->getSwayDirection(), Vec2(0, 1));
    EXPECT_TRUE(t->getSwayEnable());
    EXPECT_EQ(t->getShadowColor(), Vec3(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(t->getBillboardResolution(), (TreeBillboardResolution{64, 32, 4}));
    // A template with every default writes its create line only.
    line("GeometryTemplate.create TreeMesh Fresh");
    EXPECT_EQ(line("GeometryTemplate.printScript"), "GeometryTemplate.create TreeMesh Fresh\n");
}

TEST_F(TreeTest, NewTreesScaleColourLightAndScript)
{
    TreeMesh* t = treeTemplate("Pine", "Samples/Pine");
    // The scale varies from tree to tree, so several are made, and each axis is checked by itself.
    for (int i = 0; i < 20; ++i)
    {
        RefPtr<IGeometry> g(t->createGeometry());
        const Vec3& s = queryInterfaceAs<IScalable>(g.get())->getScale();
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_GE(s[k], 0.820706f - 1e-6f);
            EXPECT_LE(s[k], 1.0f);
        }
    }
    line("GeometryTemplate.color 0.5/0.5/0.5");
    RefPtr<IGeometry> g(t->createGeometry());
    TreeGeometry* tree = asTree(g.get());
    // 0.5 x 255 = 127.5 is truncated to 127. Bytes run blue, green, red, so index 2 is red.
    EXPECT_EQ(tree->getColourBytes()[2], 127);
    queryInterfaceAs<IScalable>(g.get())->setScale(Vec3(1, 1, 1));
    RefPtr<io::MemoryStream> out(io::newMemoryStream());
    ASSERT_TRUE(queryInterfaceAs<IConScriptWriter>(g.get())->printScript(out.get()));
    // The script is written from the stored byte and not from the value set: 127 / 255 = 0.498039.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out->getBuffer()), out->getSize()),
              "Object.geometry.color 0.498039/0.498039/0.498039\n");

    // A colour above 1 is held at the byte's top; the lit colour follows only the light level.
    auto* treeInterface = queryInterfaceAs<ITreeGeometry>(g.get());
    treeInterface->setColor(Vec3(2, 0, 0));
    EXPECT_EQ(tree->getColourBytes()[2], 255);
    EXPECT_EQ(tree->getLitColour()[2], 255);
    treeInterface->setColor(Vec3(1, 1, 1));
    // At full light the lit bytes may fall anywhere from 251 to 255, so a range is checked over
    // repeated calls.
    for (int i = 0; i < 10; ++i)
    {
        g->setLightLevel(255.0f, -1.0f);
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_GE(tree->getLitColour()[c], 251);
            EXPECT_LE(tree->getLitColour()[c], 255);
        }
    }
    g->setLightLevel(0.0f, -1.0f);
    EXPECT_EQ(tree->getLitColour()[0], 0);
    EXPECT_NEAR(tree->getBillboardColour().x, 0.0f, 1e-6f);

    // A scale with a zero component keeps the boxes finite and comes back.
    auto* scalable = queryInterfaceAs<IScalable>(g.get());
    // The second scale must be applied to the original box. Rescaling the flattened box by 2 / 0
    // would not give a finite result; from the original, x reaches 2.5 x 2 = 5.
    scalable->setScale(Vec3(0, 1, 1));
    scalable->setScale(Vec3(2, 1, 1));
    EXPECT_EQ(g->getBoundingBox().max, Vec3(5, 8, 2.5f));
    EXPECT_TRUE(std::isfinite(g->getRadius()));
}

TEST_F(TreeTest, CollisionLodsLiveInTheTemplate)
{
    testsupport::LogCapture log;
    TreeMesh* t = treeTemplate("Pine", "Samples/Pine");
    RefPtr<IGeometry> a(t->createGeometry());
    RefPtr<IGeometry> b(t->createGeometry());
    auto* data = queryInterfaceAs<ICollisionMeshData>(a.get());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->getCollisionLodCount(), 1);
    EXPECT_EQ(data->getVertexCount(), 8u);
    EXPECT_EQ(data->getFaceCount(), 12u);
    // Valid levels run from 0 to the count less one, so with a single level 1 is already out of
    // range.
    data->setCollisionLod(1); // equal to the count
    EXPECT_TRUE(log.contains("Cannot set lod 1 that exceeds the total number of lods 1"));
    // Asked through the other tree: the level belongs to the shared template, and the refused call
    // left it at 0.
    EXPECT_EQ(queryInterfaceAs<ICollisionMeshData>(b.get())->getCollisionLod(), 0);
}

// ---- sway ----

TEST(TreeSway, DirectionsAreNormalisedAndTheSecondaryAxisIsPerpendicular)
{
    const struct
    {
        // The pair {0, 0} must stay zero; dividing by its length would give values that are not
        // numbers.
        Vec2 in, out;
    } cases[] = {{{3, -4}, {0.6f, -0.8f}}, {{0, 0}, {0, 0}}, {{0, 2}, {0, 1}}, {{-1, 0}, {-1, 0}}};
    for (const auto& c : cases)
    {
        TreeSwayParams p;
        // `setDirection` writes to its argument, so it gets a copy and not the constant table
        // entry.
        Vec2 d = c.in;
        p.setDirection(d);
        EXPECT_NEAR(p.getDirection().x, c.out.x, 1e-6f);
        EXPECT_NEAR(p.getDirection().y, c.out.y, 1e-6f);
        EXPECT_EQ(d, p.getDirection()); // the caller's vector is normalised in place
        EXPECT_NEAR(p.getSecondaryAxis().dot(p.getDirection()), 0.0f, 1e-6f);
        // The secondary axis has the direction's own length: 1 for a real direction, 0 for the
        // zero vector.
        EXPECT_NEAR(p.getSecondaryAxis().lengthSquared(), c.out.lengthSquared(), 1e-6f);
    }
}

TEST(TreeSway, TheWindSwingAndItsWeight)
{
    TreeSwayParams p;
    Vec2 d(1, 0);
    p.setDirection(d);
    // With a wind factor of 0 the expected tilt below is a plain sine along the direction, with
    // nothing on z.
    p.setWindFactor(0.0f);
    TreeSway sway;
    // Phase and speed are set by hand so that the swing can be calculated for a given time.
    sway.firstPhase = 0.0f;
    sway.speed = 1.0f;
    // Disabled: no tilt.
    TreeSwayTilt tilt = sway.compute(0.25f, p, 1.0f);
    EXPECT_EQ(tilt.x, 0.0f);
    p.setEnabled(true);
    // period 0.2: sin(0.2 x 2pi x t); a quarter swing at t = 1.25.
    tilt = sway.compute(1.25f, p, 1.0f);
    EXPECT_NEAR(tilt.x, 1.0f, 1e-5f);
    EXPECT_NEAR(tilt.z, 0.0f, 1e-6f);
    tilt = sway.compute(1.25f, p, 0.5f);
    EXPECT_NEAR(tilt.x, 0.5f, 1e-5f);
    // A zero direction stills both swings.
    Vec2 zero(0, 0);
    p.setDirection(zero);
    p.setWindFactor(1.0f);
    tilt = sway.compute(1.25f, p, 1.0f);
    EXPECT_EQ(tilt.x, 0.0f);
    EXPECT_EQ(tilt.z, 0.0f);
}

TEST(TreeSway, PushesSwingDieAwayAndStaticPushesLean)
{
    TreeSwayParams p;
    Vec2 d(1, 0);
    p.setDirection(d);
    // The wind is off while pushes are on, so all tilt measured below comes from the push.
    p.setEnabled(false);
    p.setForceEnabled(true);
    TreeForcedSway sway;
    // `applySwayForce` uses the direction already stored here, whereas `applySway` further down
    // takes one in world space and converts it.
    sway.forceDirection = Vec2(0, 1);
    sway.applySwayForce(1.0f, 0.0f, p); // force length 2.5, period 1
    EXPECT_EQ(sway.forceEndTime, 2.5f);
    // Without this call the clock would start at 0.25, and the swing checked next would still be
    // at sin(0).
    sway.compute(0.0f, p, 1.0f); // the push starts its clock
    TreeSwayTilt tilt = sway.compute(0.25f, p, 0.0f);
    // sin(2pi x 0.25) x force x range 10 about Z, unweighted; the force then falls linearly.
    EXPECT_NEAR(tilt.z, 10.0f, 1e-4f);
    EXPECT_NEAR(sway.force, (2.5f - 0.25f) / 2.5f, 1e-6f);
    // A second push while one runs is ignored.
    sway.applySway(Vec2(1, 0), 5.0f, Mat4::identity(), 0.3f, p);
    // Had the second push been taken, the end would have moved to 0.3 + 2.5 = 2.8.
    EXPECT_EQ(sway.forceEndTime, 2.5f);
    // Past its end the push stops.
    sway.compute(3.0f, p, 1.0f);
    EXPECT_EQ(sway.force, 0.0f);
    tilt = sway.compute(3.25f, p, 1.0f);
    EXPECT_EQ(tilt.z, 0.0f);

    // A world direction turns into the tree's frame: a tree turned 90 degrees about y.
    Mat4 turned;
    turned.setRotationY(90.0f);
    sway.applySway(Vec2(1, 0), 0.5f, turned, 4.0f, p);
    // The absolute values add up to 1 when the unit vector lies along one axis; the sign of the
    // turn is left open.
    EXPECT_NEAR(std::fabs(sway.forceDirection.x) + std::fabs(sway.forceDirection.y), 1.0f, 1e-5f);
    EXPECT_EQ(sway.forceEndTime, 6.5f);

    // Static mode: a force of 1 leans the tree 90 degrees along the force direction.
    TreeForcedSway leaning;
    p.setStaticForceMode(true);
    leaning.forceDirection = Vec2(1, 0);
    leaning.applySwayForce(1.0f, 0.0f, p);
    // Time plays no part in static mode: at 10 the tree still leans fully, although a swinging
    // push would have ended at 2.5. The weight of 0 does not reduce the lean either.
    for (float t : {0.0f, 1.0f, 10.0f})
    {
        tilt = leaning.compute(t, p, 0.0f);
        EXPECT_EQ(tilt.x, 90.0f) << t;
    }
}

TEST(TreeSway, PushesOfTwoTreesKeepTheirOwnClocks)
{
    TreeSwayParams p;
    p.setForceEnabled(true);
    TreeForcedSway a, b;
    a.forceDirection = b.forceDirection = Vec2(1, 0);
    a.applySwayForce(1.0f, 0.0f, p);
    a.compute(0.0f, p, 1.0f);
    // Pushed at 0.1, `b` reaches its top a quarter period later, at 0.35, with 10 x 0.5 = 5
    // degrees. The parameters are shared, but each sway keeps its own clock.
    b.applySwayForce(0.5f, 0.1f, p);
    b.compute(0.1f, p, 1.0f);
    // b's swing starts at its own push: sin(0) at its start, a quarter period later the top.
    EXPECT_NEAR(b.compute(0.35f, p, 1.0f).x, 10.0f * 0.5f, 1e-4f);
    // Asked for an earlier time than `b` was just given, which works because neither sway touches
    // the other's state.
    EXPECT_NEAR(a.compute(0.25f, p, 1.0f).x, 10.0f, 1e-4f);
}

TEST(TreeSway, TheParameterBlockRoundTripsIn39Bytes)
{
    TreeSwayParams p;
    Vec2 d(0, -2);
    // The direction is stored normalised, so the block holds 0/-1 and not the 0/-2 passed in.
    p.setDirection(d);
    p.setRange(3.0f);
    p.setWindFactor(0.25f);
    p.setForceLength(4.0f);
    p.setEnabled(true);
    p.setStaticForceMode(true);
    RefPtr<io::MemoryStream> s(io::newMemoryStream());
    ASSERT_TRUE(p.write(s.get()));
    EXPECT_EQ(s->getSize(), 39u);
    s->seek(0, 0);
    TreeSwayParams q;
    ASSERT_TRUE(q.read(s.get()));
    EXPECT_EQ(q.getDirection(), Vec2(0, -1));
    EXPECT_EQ(q.getSecondaryAxis(), p.getSecondaryAxis());
    EXPECT_EQ(q.getRange(), 3.0f);
    EXPECT_EQ(q.getWindFactor(), 0.25f);
    EXPECT_EQ(q.getForceLength(), 4.0f);
    EXPECT_EQ(q.getSecondRate(), p.getSecondRate());
    EXPECT_TRUE(q.getEnabled());
    // Left at its default, unlike the two switches beside it, so a mix-up of the flags would show.
    EXPECT_FALSE(q.getForceEnabled());
    EXPECT_TRUE(q.getStaticForceMode());
    s->seek(0, 0);
    // Cut to 20 of 39 bytes, the block must be refused, and the range of `r` stays at its default
    // of 1.
    s->setSize(20);
    TreeSwayParams r;
    EXPECT_FALSE(r.read(s.get()));
    EXPECT_EQ(r.getRange(), 1.0f);
}

TEST(TreeViewAngle, FractionsAndOrderingsRoundTheTree)
{
    const Mat4& m = Mat4::identity(); // forward +z, right +x
    const Vec2 forward = treeForwardDirection(m);
    // The fraction grows from forward through +x: a quarter turn at +x, three quarters at -x. The
    // two cameras almost straight behind lie on either side of one half, where ordering 1 gives
    // way to 2.
    const struct
    {
        Vec3 camera;
        float fraction;
        u32 ordering; // of four
    } cases[] = {{{0, 0, 10}, 0.000025f, 0},
                 {{10, 0, 0}, 0.25f, 1},
                 {{0.001f, 0, -10}, 0.499975f, 1},
                 {{-0.001f, 0, -10}, 0.500025f, 2},
                 {{-10, 0, 0}, 0.75f, 3}};
    for (const auto& c : cases)
    {
        const float f = treeViewAngleFraction(m, forward, c.camera);
        EXPECT_NEAR(f, c.fraction, 1e-5f) << c.camera.x << " " << c.camera.z;
        EXPECT_EQ(treeOrderingFor(f, 4), c.ordering);
    }
    // Without any orderings the answer is 0, whatever the angle.
    EXPECT_EQ(treeOrderingFor(0.99f, 0), 0u);
    // 0.9999999 x 4 is just below 4. Rounding up would name a fifth ordering, past the cluster's
    // last one.
    EXPECT_EQ(treeOrderingFor(0.9999999f, 4), 3u);
}
} // namespace
