// The tree renderer's fades and queues, tree drawing with sway, billboard drawing and the
// billboard pictures (of one template and of the world's trees), with the generated sample
// tree on the headless device.
#include "TreeTestSupport.h"

#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RenderView.h"
#include "KVMainNewRend/services/MeshRenderingService.h"
#include "foundation/ByteOrder.h"
#include "geom/templates/GeometryTemplateManager.h"
#include "support/FolderChanges.h"
#include "support/TextureFiles.h"
#include "world/CompositeObject.h"
#include "world/IObjectManager.h"

#include <cmath>

using namespace vesk::tyr3;
using namespace vesk::tyr3::geom;
using treetest::TreeTest;

namespace
{
// The camera looks along the unrotated axes, with its position in row 3. If no view can be
// created, the result is null.
RefPtr<rend::IRenderView> viewAt(const Vec3& camera)
{
    RefPtr<rend::IRenderView> view(classRegistry().create<rend::IRenderView>(rend::CLSID_RenderView));
    Mat4 m = Mat4::identity();
    m.rows[3] = Vec4(camera, 1.0f);
    if (view) view->setCameraMatrix(m);
    return view;
}

TEST(TreeFades, MeshBillboardAndCrossFadeByDistance)
{
    // D = 100, F = 50.
    const struct
    {
        float d;
        bool newFunction;
        bool drawMesh, drawBillboard;
        u32 billboard, mesh; // x 255, truncated
    } cases[] = {
        {40, true, true, false, 0, 255},   {75, true, true, true, 180, 180},
        {100, true, false, true, 255, 0},  {500, true, false, true, 255, 0},
        {40, false, true, false, 0, 255},  {75, false, true, true, 127, 223},
        {100, false, false, true, 255, 0},
    };
    for (const auto& c : cases)
    {
        const TreeFade f = treeBillboardFade(100.0f, 50.0f, c.d, c.newFunction);
        EXPECT_EQ(f.drawMesh, c.drawMesh) << c.d << c.newFunction;
        EXPECT_EQ(f.drawBillboard, c.drawBillboard) << c.d << c.newFunction;
        EXPECT_EQ(u32(f.billboard * 255.0f), c.billboard) << c.d << c.newFunction;
        // The mesh value is compared where a mesh is drawn; without one it has no effect.
        if (f.drawMesh)
        {
            EXPECT_EQ(u32(f.mesh * 255.0f), c.mesh) << c.d << c.newFunction;
        }
    }
    // A billboard distance of 0: billboard only, at full alpha.
    const TreeFade zero = treeBillboardFade(0.0f, 0.0f, 3.0f, true);
    EXPECT_FALSE(zero.drawMesh);
    EXPECT_EQ(zero.billboard, 1.0f);
}

TEST(TreeFades, SwayWeightFallsToNothingAtTheSwayDistance)
{
    const float D = 40.0f;
    EXPECT_EQ(treeSwayWeight(0.0f, D, 0.7f), 1.0f);
    // The first argument is a squared distance, while the second is the plain sway distance. 28
    // units are therefore passed as 28 x 28.
    EXPECT_EQ(treeSwayWeight(28.0f * 28.0f, D, 0.7f), 1.0f); // 0.714 D and nearer: full
    EXPECT_GT(treeSwayWeight(35.0f * 35.0f, D, 0.7f), 0.0f);
    EXPECT_LT(treeSwayWeight(35.0f * 35.0f, D, 0.7f), 1.0f);
    EXPECT_EQ(treeSwayWeight(D * D, D, 0.7f), 0.0f);
    // A view distance scale of 2 doubles the reach.
    EXPECT_GT(treeSwayWeight(79.0f * 79.0f, 2.0f * D, 0.7f), 0.0f);
}

TEST(TreeAtlas, CapturedViewsAreUnblendedIntoTheirColumns)
{
    // Two 2 x 1 views into a 4 x 1 atlas: texels blue, green, red, alpha.
    std::vector<u8> atlas(4 * 4, 0xEE);
    std::vector<u8> view = {10, 20,  30,  255,  // nothing drawn: black stays, alpha 0
                            64, 100, 200, 127}; // a leaf texel of alpha 128 over black
    // Captured alpha is what shows through, so coverage is 255 - 127 = 128. Colours are divided by
    // it: 100 x 255 / 128 gives 199, 64 gives 127, and 200 would give 398 and is held at 255. With
    // coverage 0 nothing is divided and the colour stays as captured.
    copyViewToAtlas(atlas.data(), 4, 1, 16, view.data(), 2, 1, 8, 1, 2);
    const std::vector<u8> expected = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
                                      10,   20,   30,   0,    127,  199,  255,  128};
    EXPECT_EQ(atlas, expected);
}

TEST_F(TreeTest, QueueingByDistanceAndBatches)
{
    TreeMesh* t = treeTemplate("Pine", "Samples/Pine");
    RefPtr<IGeometry> g(t->createGeometry());
    ASSERT_TRUE(g);
    TreeGeometry* tree = asTree(g.get());
    queryInterfaceAs<IScalable>(g.get())->setScale(Vec3(1, 1, 1));
    g->setTransform(Mat4::identity());
    RefPtr<rend::IRenderView> near = viewAt(Vec3(0, 2, 10));
    RefPtr<rend::IRenderView> other = viewAt(Vec3(0, 2, 12));

    // Without billboards every tree is a mesh at full alpha.
    g->render(near.get(), nullptr);
    ASSERT_EQ(trees->getMeshQueue().size(), 1u);
    EXPECT_EQ(tree->getLitColour()[3], 255);
    // `flush(false)` is used outside a scene and `flush(true)` between `beginScene` and
    // `endScene`; both leave the queues empty.
    trees->flush(false);
    EXPECT_TRUE(trees->getMeshQueue().empty());

    // A new view draws the batch so far first.
    renderer->beginScene();
    g->render(near.get(), nullptr);
    g->render(other.get(), nullptr);
    // One entry and not two: the tree queued for the first view was flushed when the second view
    // arrived, so a batch belongs to a single view.
    EXPECT_EQ(trees->getMeshQueue().size(), 1u);
    trees->flush(true);
    renderer->endScene();
    EXPECT_TRUE(trees->getMeshQueue().empty());

    // Switched off: nothing is queued.
    trees->setEnable(false);
    g->render(near.get(), nullptr);
    EXPECT_TRUE(trees->getMeshQueue().empty());
    trees->setEnable(true);

    // Billboard distance 0 with a billboard texture: billboard only, alpha 255.
    writeFile("TreeMesh/Billboards/Pine.tga", readFile("TreeMesh/Samples/leaf.tga"));
    line("GeometryTemplate.billboardDistance 0");
    line("GeometryTemplate.billboard 1");
    ASSERT_TRUE(t->getBillboardTexture());
    g->render(near.get(), nullptr);
    EXPECT_TRUE(trees->getMeshQueue().empty());
    ASSERT_EQ(trees->getBillboardQueue().size(), 1u);
    EXPECT_EQ(trees->getBillboardQueue()[0].alpha, 255);
    // A tree that goes away leaves the batch.
    g.reset();
    EXPECT_TRUE(trees->getBillboardQueue().empty());
}

TEST_F(TreeTest, TheFieldOfViewMovesTheChangeOver)
{
    TreeMesh* t = treeTemplate("Pine", "Samples/Pine");
    writeFile("TreeMesh/Billboards/Pine.tga", readFile("TreeMesh/Samples/leaf.tga"));
    RefPtr<IGeometry> g(t->createGeometry());
    queryInterfaceAs<IScalable>(g.get())->setScale(Vec3(1, 1, 1));
    g->setTransform(Mat4::identity());
    line("GeometryTemplate.billboardDistance 100");
    line("GeometryTemplate.billboard 1");
    RefPtr<rend::IRenderView> view = viewAt(Vec3(0, 0, 150));
    // The change-over works on distance times view angle. The expectation is calculated from the
    // view's actual angle, so the test does not depend on its default.
    const float fov = view->getFieldOfView();
    // 150 units times the view's angle against D = 100, F = 50.
    const TreeFade expected = treeBillboardFade(100.0f, 50.0f, 150.0f * fov, true);
    g->render(view.get(), nullptr);
    EXPECT_EQ(trees->getMeshQueue().size(), expected.drawMesh ? 1u : 0u);
    EXPECT_EQ(trees->getBillboardQueue().size(), expected.drawBillboard ? 1u : 0u);
    // Empties the queues, so the sizes counted after the zoom belong to the second render.
    trees->flush(false);
    // Zoomed in to half the angle, the same tree stays a mesh twice as far.
    ASSERT_TRUE(view->setFieldOfView(fov * 0.5f));
    // Half the angle has the same effect as half the distance: 150 units now count as 75 times the
    // original angle.
    const TreeFade zoomed = treeBillboardFade(100.0f, 50.0f, 150.0f * fov * 0.5f, true);
    g->render(view.get(), nullptr);
    EXPECT_EQ(trees->getMeshQueue().size(), zoomed.drawMesh ? 1u : 0u);
}

TEST_F(TreeTest, TheSampleTreeDrawsAndSwaysOverTime)
{
    TreeMesh* t = treeTemplate("Pine", "Samples/Pine");
    line("GeometryTemplate.swayEnable 1");
    RefPtr<IGeometry> g(t->createGeometry());
    ASSERT_TRUE(g);
    TreeGeometry* tree = asTree(g.get());
    g->setTransform(Mat4::identity());
    RefPtr<rend::IRenderView> view = viewAt(Vec3(0, 4, 15));
    // Sway is switched on both for the template, by the console line above, and for the renderer
    // as a whole.
    trees->setSwayEnable(true);

    std::vector<Mat4> worlds;
    // The steps add up, so the frames are drawn at 0, 0.4 and 0.8 after the start. The first step
    // of 0 gives the starting pose.
    for (float step : {0.0f, 0.4f, 0.4f})
    {
        trees->addTime(step);
        renderer->beginScene();
        g->render(view.get(), nullptr);
        trees->flush(true);
        renderer->endScene();
        // Copied after each flush, since the tree overwrites its matrix in later frames.
        worlds.push_back(tree->getWorld());
    }
    EXPECT_FALSE(worlds[0] == worlds[1]);
    EXPECT_FALSE(worlds[1] == worlds[2]);
    // The tilt stays within the template's range (1 degree) and the foot stays put.
    EXPECT_LE(std::fabs(tree->lastTilt.x), 1.0f);
    EXPECT_LE(std::fabs(tree->lastTilt.z), 1.0f);
    EXPECT_NEAR(worlds[2].rows[3].x, 0.0f, 1e-5f);

    // At the sway distance the wind stops; beyond it the world matrix is kept.
    RefPtr<rend::IRenderView> far = viewAt(Vec3(0, 0, 40));
    renderer->beginScene();
    g->render(far.get(), nullptr);
    trees->flush(true);
    EXPECT_EQ(tree->lastTilt.x, 0.0f);
    EXPECT_EQ(tree->lastTilt.z, 0.0f);
    const Mat4 kept = tree->getWorld();
    // The clock moves on, so a matrix recalculated with sway could differ; at 41 units it has to
    // stay as it was.
    trees->addTime(0.3f);
    RefPtr<rend::IRenderView> beyond = viewAt(Vec3(0, 0, 41));
    g->render(beyond.get(), nullptr);
    trees->flush(true);
    renderer->endScene();
    EXPECT_EQ(tree->getWorld(), kept);
}

TEST_F(TreeTest, TheProgramPreparesTheTreesAndRunsTheirSwayClock)
{
    // The shell reaches the trees through its mesh-rendering slot, which this library fills.
    trees->setBillboardPath("");
    trees->setSwayEnable(false);
    kv::meshRendering().prepareTrees();
    EXPECT_EQ(trees->getBillboardPath(), "TreeMesh/Billboards");
    EXPECT_TRUE(trees->getSwayEnable());
    // The clock may already have run, so the advance is measured against its present value.
    const float before = trees->getTime();
    kv::meshRendering().advanceTrees(0.25f);
    EXPECT_FLOAT_EQ(trees->getTime(), before + 0.25f);
}

TEST_F(TreeTest, TheMipmapBiasOfTheApplicationComesBack)
{
    TreeMesh* t = treeTemplate("Pine", "Samples/Pine");
    RefPtr<IGeometry> g(t->createGeometry());
    g->setTransform(Mat4::identity());
    RefPtr<rend::IRenderView> view = viewAt(Vec3(0, 4, 15));
    // The values of both stages are saved before the renderer gets a bias of its own, and compared
    // after the scene is over.
    const float before0 = rend::RenderStateCache::currentFrame().mipmapBias[0];
    const float before1 = rend::RenderStateCache::currentFrame().mipmapBias[1];
    trees->setMipmapBias(-1.5f);
    renderer->beginScene();
    g->render(view.get(), nullptr);
    trees->flush(true);
    renderer->endScene();
    // Resets the tree renderer's own setting, which is separate from the device state checked
    // next.
    trees->setMipmapBias(0.0f);
    EXPECT_EQ(rend::RenderStateCache::currentFrame().mipmapBias[0], before0);
    EXPECT_EQ(rend::RenderStateCache::currentFrame().mipmapBias[1], before1);
}

TEST_F(TreeTest, BillboardsOfAlternatingTemplatesRebindForEveryItem)
{
    writeFile("TreeMesh/Billboards/Pine.tga", readFile("TreeMesh/Samples/leaf.tga"));
    writeFile("TreeMesh/Billboards/Fir.tga", readFile("TreeMesh/Samples/bark.tga"));
    TreeMesh* pine = treeTemplate("Pine", "Samples/Pine");
    // The console lines act on the template just created, so each template has to be set up before
    // the next is made.
    line("GeometryTemplate.billboardDistance 0");
    line("GeometryTemplate.billboard 1");
    TreeMesh* fir = treeTemplate("Fir", "Samples/Pine");
    line("GeometryTemplate.billboardDistance 0");
    line("GeometryTemplate.billboard 1");
    std::vector<RefPtr<IGeometry>> all;
    for (int i = 0; i < 4; ++i)
    {
        // Even trees are pines and odd ones firs. Both use the same mesh file and differ in their
        // billboard picture.
        all.emplace_back((i % 2 ? fir : pine)->createGeometry());
        all.back()->setTransform(Mat4::identity());
    }
    ASSERT_TRUE(pine->getBillboardTexture() && fir->getBillboardTexture());
    RefPtr<rend::IRenderView> view = viewAt(Vec3(0, 4, 30));
    renderer->beginScene();
    for (auto& g : all)
        g->render(view.get(), nullptr);
    trees->flush(true);
    EXPECT_EQ(trees->lastBillboardsDrawn, 4u);
    // The queue runs pine, fir, pine, fir and is drawn in that order, so each item needs a
    // different texture from the one before.
    EXPECT_EQ(trees->lastBillboardBinds, 4u);
    // Trees of one template in a row share the binding.
    all[1]->render(view.get(), nullptr);
    all[3]->render(view.get(), nullptr);
    all[0]->render(view.get(), nullptr);
    trees->flush(true);
    renderer->endScene();
    EXPECT_EQ(trees->lastBillboardsDrawn, 3u);
    // Fir, fir, pine: the second fir keeps the binding, which leaves two.
    EXPECT_EQ(trees->lastBillboardBinds, 2u);
}

TEST_F(TreeTest, CreateBillboardsWritesTheAtlasAndTheTemplateLoadsIt)
{
    TreeMesh* t = treeTemplate("Pine", "Samples/Pine");
    // Four views of 32 x 16 are placed side by side, giving an atlas of 128 x 16.
    line("GeometryTemplate.billboardResolution 32/16/4");
    // Off: nothing happens.
    trees->createBillboards(t);
    EXPECT_TRUE(readFile("TreeMesh/Billboards/Pine.tga").empty());
    EXPECT_FALSE(t->getBillboard());

    line("GeometryTemplate.billboard 1");
    trees->createBillboards(t);
    const std::string tga = readFile("TreeMesh/Billboards/Pine.tga");
    ASSERT_GE(tga.size(), 18u);
    // A TGA header takes 18 bytes, with the width at byte 12, the height at 14 and the bits per
    // pixel at 16, low byte first.
    const u8* h = reinterpret_cast<const u8*>(tga.data());
    EXPECT_EQ(readLE16(h + 12), 32u * 4u); // x times N views across
    EXPECT_EQ(readLE16(h + 14), 16u);
    EXPECT_EQ(h[16], 32);
    EXPECT_TRUE(t->getBillboard());
    EXPECT_TRUE(t->getBillboardTexture());
    EXPECT_FALSE(t->isLoaded()); // the photographed tree is gone again
    EXPECT_TRUE(trees->getTrees().empty());
    // The tree was drawn: some texels are covered, the corners are empty.
    ASSERT_GE(tga.size(), 18u + 128u * 16u * 4u);
    u32 covered = 0;
    for (u32 i = 0; i < 128u * 16u; ++i)
        covered += h[18 + 4 * i + 3] != 0 ? 1 : 0;
    EXPECT_GT(covered, 0u);
    EXPECT_LT(covered, 128u * 16u);
    EXPECT_EQ(h[18 + 3], 0); // a corner: nothing drawn
}

// On a player's machine the atlas goes into the per-user copy of the billboard folder, and the
// template shows that picture, not the one the install holds.
TEST_F(TreeTest, AnAtlasMadeWithAPerUserFolderIsWrittenThereAndShown)
{
    const testsupport::TempDir& home = usePerUserFolder();
    namespace tf = testsupport::texturefiles;
    // The installed picture is 8 x 8, a size the new atlas cannot have, so the width alone tells
    // which of the two is shown.
    tf::TgaSpec old;
    old.depth = 32;
    old.width = old.height = 8;
    old.pixels.assign(8 * 8 * 4, 0x40);
    const tf::Bytes oldFile = tf::tgaFile(old);
    writeFile("TreeMesh/Billboards/Pine.tga", std::string(oldFile.begin(), oldFile.end()));

    TreeMesh* t = treeTemplate("Pine", "Samples/Pine");
    line("GeometryTemplate.billboardResolution 32/16/4");
    line("GeometryTemplate.billboard 1");
    // Listed after the old picture was written and before the atlas is made, so any difference
    // found below comes from `createBillboards`.
    const testsupport::FolderListing installed = testsupport::listFolder(files->path());
    trees->createBillboards(t);
    EXPECT_EQ(testsupport::folderChanges(installed, testsupport::listFolder(files->path())), "");
    const std::string tga = home.read("TreeMesh/Billboards/Pine.tga");
    ASSERT_GE(tga.size(), 18u);
    EXPECT_EQ(readLE16(reinterpret_cast<const u8*>(tga.data()) + 12), 32u * 4u);
    auto* shown = queryInterfaceAs<rend::ITexture2D>(t->getBillboardTexture());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->getWidth(), 32u * 4u) << "the new picture, not the installed one of 8 x 8";
}

TEST_F(TreeTest, TheShippedDefaultResolutionMakesAnAtlasOf1024By128)
{
    TreeMesh* t = treeTemplate("Pine", "Samples/Pine");
    line("GeometryTemplate.billboard 1");
    trees->createBillboards(t);
    const std::string tga = readFile("TreeMesh/Billboards/Pine.tga");
    ASSERT_GE(tga.size(), 18u);
    const u8* h = reinterpret_cast<const u8*>(tga.data());
    // The default of 128/128/8 puts eight views of 128 texels next to each other: 8 x 128 = 1024.
    EXPECT_EQ(readLE16(h + 12), 1024u);
    EXPECT_EQ(readLE16(h + 14), 128u);
}

TEST_F(TreeTest, ABillboardPathLeavingTheGameFoldersIsRefused)
{
    testsupport::LogCapture log;
    TreeMesh* t = treeTemplate("Pine", "Samples/Pine");
    line("GeometryTemplate.billboard 1");
    trees->setBillboardPath("../outside");
    trees->createBillboards(t);
    EXPECT_TRUE(log.contains("refused"));
    // The refusal leaves the template's switch on; what fails is the making of the picture.
    EXPECT_TRUE(t->getBillboard());
}
} // namespace

namespace
{
// The world's trees: every TreeMesh template the objects of both of the object manager's lists
// use, each once; then each gets its pictures (game.createBillboards).
TEST_F(TreeTest, TheWorldsTreeTemplatesEachGetTheirBillboardsOnce)
{
    TreeMesh* pine = treeTemplate("Pine", "Samples/Pine");
    line("GeometryTemplate.billboardResolution 16/16/2");
    line("GeometryTemplate.billboard 1");
    TreeMesh* fir = treeTemplate("Fir", "Samples/Pine");
    line("GeometryTemplate.billboardResolution 16/16/2");
    line("GeometryTemplate.billboard 1");
    // A template that is not a TreeMesh; its object below must not add an entry to the list.
    line("GeometryTemplate.create SimpleGeom ball");
    ASSERT_TRUE(pine && fir);
    const struct
    {
        const char* geometry;
        bool collision;
    } placed[] = {{"Pine", true}, {"ball", true},  {nullptr, true},
                  {"Fir", false}, {"Pine", false}, {"Fir", true}};
    std::vector<world::IObject*> objects;
    for (const auto& p : placed)
    {
        auto* o = new world::PlayerObject(nullptr);
        if (p.geometry)
        {
            ASSERT_TRUE(setObjectGeometry(o, p.geometry)) << p.geometry;
        }
        // The flag is set before the object is added, because it decides which of the manager's
        // two lists takes it.
        o->setFlags(p.collision ? world::ObjectFlags::HasCollision : 0, 0);
        world::objectManager()->addGridObject(o);
        objects.push_back(o);
    }
    // Objects with collision give Pine, then Fir; the others give Fir, then Pine. The expected
    // order therefore also shows which list is read first.
    EXPECT_EQ(worldTreeMeshes(), (std::vector<TreeMesh*>{pine, fir})) << "the collision grid's first";

    createWorldTreeBillboards();
    for (const char* name : {"Pine", "Fir"})
    {
        const std::string tga = readFile(std::string("TreeMesh/Billboards/") + name + ".tga");
        ASSERT_GE(tga.size(), 18u) << name;
        // Two views of 16 texels each make the atlas 32 wide.
        EXPECT_EQ(readLE16(reinterpret_cast<const u8*>(tga.data()) + 12), 32u) << name;
    }
    EXPECT_TRUE(pine->getBillboardTexture());
    for (world::IObject* o : objects)
    {
        // Taken out of the manager before being destroyed, so its lists do not keep a pointer to a
        // dead object.
        world::objectManager()->removeGridObject(o);
        o->destroy();
    }
    EXPECT_TRUE(worldTreeMeshes().empty());
}
} // namespace
