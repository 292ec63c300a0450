// The null renderer: what a run without graphics gets from the renderer interface.
#include "RendererTestSupport.h"
#include "ShaderTestSupport.h"

#include "io/IoTestSupport.h"

#include "ENGINE/RendPCDX8/BlockClusterManager.h"
#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/NullDevice.h"
#include "ENGINE/RendPCDX8/ShaderProgramStore.h"
#include "console/IConsole.h"
#include "foundation/ClassRegistry.h"

namespace vesk::tyr3::rend::test
{
namespace
{
// Fixture: the device comes from the class registry, as a caller of the renderer interface would
// get it, and is started with null arguments since it needs neither a window nor settings to run.
// The tests speak to it through IRenderer and cast to NullDevice only for getters they reach on
// the class itself, such as getBlockClusterManager.
class NullDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Registration comes before createInstance, which finds the class by its id in the
        // registry.
        registerRendererModule();
        IBase* made = classRegistry().createInstance(CLSID_NullDevice, IID_IRenderer);
        ASSERT_NE(made, nullptr);
        // createInstance hands back an IBase pointer. The downcast holds because IID_IRenderer was
        // the interface asked for.
        device = static_cast<IRenderer*>(made);
        ASSERT_TRUE(device->init(nullptr, nullptr));
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even after a failed ASSERT in SetUp, so the device may still be
        // null here.
        if (!device) return;
        // Shutdown expects a started device, so a test that shuts the device down itself calls
        // init again before it ends.
        device->shutdown();
        device->release();
    }
    // The query takes no reference: after several of them the first addRef in the test below still
    // answers 2. The pointer is therefore borrowed from the device and must not be released.
    IRendererStatistics* statistics() { return queryInterfaceAs<IRendererStatistics>(device); }

    IRenderer* device = nullptr;
};

TEST_F(NullDeviceTest, AnswersItsInterfacesAndRefusesAnOuterObject)
{
    // These four ids give one and the same address, while the statistics interface is found at
    // another address within the device. Comparing both as IBase pointers keeps the two apart.
    for (u32 id : {1u, u32(IID_IRenderer), u32(IID_IRendererInternal), u32(IID_NullDevice)})
        EXPECT_EQ(device->queryInterface(id), static_cast<IBase*>(device)) << id;
    IRendererStatistics* stats = statistics();
    ASSERT_NE(stats, nullptr);
    EXPECT_NE(static_cast<IBase*>(stats), static_cast<IBase*>(device));
    EXPECT_EQ(device->queryInterface(IID_PCDX8Renderer), nullptr);
    EXPECT_EQ(device->queryInterface(IID_ITexture), nullptr);
    EXPECT_EQ(device->getD3DDevice(), nullptr);

    // The statistics object shares the device's reference count.
    EXPECT_EQ(stats->addRef(), 2u);
    // The reference taken through the statistics object is given back through the device, which
    // leaves the count at 1 for TearDown's release.
    EXPECT_EQ(device->release(), 1u);

    // A non-null outer object makes the creation fail, and so does asking the class for an
    // interface it does not have. Both give null.
    EXPECT_EQ(classRegistry().createInstance(CLSID_NullDevice, IID_IRenderer, device), nullptr);
    EXPECT_EQ(classRegistry().createInstance(CLSID_NullDevice, IID_ITexture), nullptr);
}

TEST_F(NullDeviceTest, StartsWithTheDefaultViewportAndStoresWhatItIsGiven)
{
    // The starting values differ from the expected 0, 0, 800, 600, so a getter that wrote nothing
    // would be noticed.
    u32 x = 9, y = 9, w = 0, h = 0;
    device->getViewport(&x, &y, &w, &h);
    EXPECT_EQ((std::vector<u32>{x, y, w, h}), (std::vector<u32>{0, 0, 800, 600}));
    float first = -1, second = -1;
    // The getter's order is the reverse of the setter's: it gives the far value first. Below,
    // setDepthRange(0.25, 0.75) is read back as 0.75, then 0.25.
    device->getDepthRange(&first, &second);
    EXPECT_EQ(first, 1.0f) << "far first";
    EXPECT_EQ(second, 0.0f);

    device->setViewport(10, 20, 320, 240);
    device->setDepthRange(0.25f, 0.75f);
    device->getViewport(&x, &y, &w, &h);
    EXPECT_EQ((std::vector<u32>{x, y, w, h}), (std::vector<u32>{10, 20, 320, 240}));
    device->getDepthRange(&first, &second);
    EXPECT_EQ(first, 0.75f);
    EXPECT_EQ(second, 0.25f);

    // The current mode is a real record with zero in its fields, not null, so callers may read it
    // without a check. It can also be handed back to setDisplayMode, which accepts it although the
    // mode count is 0.
    const DisplayModeRecord* mode = device->getCurrentDisplayMode();
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->width + mode->height + mode->bitsPerPixel + mode->refreshRate, 0u);
    EXPECT_EQ(statistics()->getBackBufferMemory(), 0u);
    EXPECT_EQ(device->getDisplayModeCount(), 0);
    EXPECT_TRUE(device->setDisplayMode(mode));

    // Address 1 is only a marker and is never dereferenced. Finding null afterwards proves that
    // both outputs were written.
    ITexture* color = reinterpret_cast<ITexture*>(1);
    ITexture* depth = reinterpret_cast<ITexture*>(1);
    device->getRenderTarget(&color, &depth);
    EXPECT_EQ(color, nullptr);
    EXPECT_EQ(depth, nullptr);
    device->getRenderTarget(nullptr, nullptr); // null pointers are skipped
}

TEST_F(NullDeviceTest, CreatesNoTextureYetCallsEveryFormatSupported)
{
    // Null is the normal answer to each creation here, for plain, volume and cube textures as for
    // depth surfaces and back buffer images. Code that runs on this device has to cope with it.
    EXPECT_EQ(device->createTexture(64, 64, 1, TF_ARGB_8888, 0, "grass", nullptr), nullptr);
    EXPECT_EQ(device->createVolumeTexture(8, 8, 8, 1, TF_ARGB_8888, 0, "fog"), nullptr);
    EXPECT_EQ(device->createCubeTexture(16, 1, TF_ARGB_8888, 0, "sky"), nullptr);
    EXPECT_EQ(device->createDepthSurface(64, 64, TF_D16, MSMNone, 0, nullptr), nullptr);
    EXPECT_EQ(device->createBackBufferImage(64, 64, 0, 0), nullptr);
    EXPECT_EQ(device->createTextureFromCache(nullptr, "grass"), nullptr);
    EXPECT_FALSE(device->copyTexture(0, 0, nullptr, nullptr));
    EXPECT_EQ(device->getDepthBuffer(), nullptr);
    device->preloadTexture(nullptr);
    // Even format 999 is called supported, so a yes here does not promise that createTexture will
    // return a texture.
    for (u32 format : {u32(TF_RGB_888), u32(TF_P_8), u32(TF_S3TC5), 999u})
        EXPECT_TRUE(device->isTextureFormatSupported(format)) << format;
    EXPECT_EQ(statistics()->getTextureCount(), 0u);
    EXPECT_EQ(statistics()->getTextureMemory(), 0u);
}

TEST_F(NullDeviceTest, FixedCapabilityAnswers)
{
    // These answers are constants that callers choose their paths by. Note the mix: hardware
    // transform and cube maps are reported as present, yet both shader versions are 0.
    EXPECT_EQ(device->getMaxTextureBlendStages(), 4u);
    EXPECT_EQ(device->getMaxSimultaneousTextures(), 2u);
    EXPECT_EQ(device->getMaxPointSize(), 10000.0f);
    EXPECT_EQ(device->getSupportedMaxVertexShaderConstants(), 512u);
    EXPECT_EQ(device->getVertexShaderVersion(), 0u);
    EXPECT_EQ(device->getPixelShaderVersion(), 0u);
    EXPECT_EQ(device->getMultiSamplePrefilter(), MSMPrefilterDefault);
    EXPECT_EQ(device->getMultiSampleMode(), MSMNone);
    EXPECT_FALSE(device->supportsNPatches());
    EXPECT_TRUE(device->supportsCubeMaps());
    EXPECT_TRUE(device->hasHardwareTransformAndLight());
    EXPECT_FALSE(device->getVSyncEnabled());
    EXPECT_EQ(device->getNumBackbuffers(), 0u);
    EXPECT_EQ(device->getFrameNumber(), 0u);
    EXPECT_EQ(device->getBackBufferD3DFormat(), 0u);
    EXPECT_EQ(device->getBackBufferFormat(), u32(TF_Unknown));
    // There is no Direct3D device to lose, so reset, restore and validation simply report success.
    EXPECT_TRUE(device->resetDevice(true));
    EXPECT_TRUE(device->restoreDevice());
    u32 passes = 7;
    EXPECT_TRUE(device->validateDevice(passes));

    // Primitive kinds 2 to 6 pass unchanged, anything else becomes a point list.
    const std::pair<u32, u32> kinds[] = {{0, 1}, {1, 1}, {2, 2}, {4, 4}, {6, 6}, {7, 1}, {100, 1}};
    for (auto [kind, expected] : kinds)
        EXPECT_EQ(device->toD3DPrimitiveType(kind), expected) << kind;
}

TEST_F(NullDeviceTest, SettingsAreStoredAndReturned)
{
    // The default is read before the setter changes it, and the new value differs from it. A
    // getter with a fixed answer would fail one of the two checks.
    EXPECT_EQ(device->getDeviceBehaviour(), DBMMixedVertexProcessing);
    device->setDeviceBehaviour(DBMPureDevice);
    EXPECT_EQ(device->getDeviceBehaviour(), DBMPureDevice);
    EXPECT_TRUE(device->getHWProgramableTransformEnabled());
    device->setHWProgramableTransformEnabled(false);
    EXPECT_FALSE(device->getHWProgramableTransformEnabled());
    EXPECT_TRUE(device->getDrawEnable());
    device->setDrawEnable(false);
    EXPECT_FALSE(device->getDrawEnable());
    device->enableCenteredMultiSampling(true);
    EXPECT_TRUE(device->isMultiSamplingCentered());
    device->setGlobalLodRadius(12.5f);
    EXPECT_EQ(device->getGlobalLodRadius(), 12.5f);

    device->setGlobalLodPercent(0.5f);
    LogCapture log;
    // The range is 0 to 1. A value of 2 is logged and refused, not clamped, so the 0.5 stored
    // before it stays.
    device->setGlobalLodPercent(2.0f);
    EXPECT_TRUE(log.contains("Cannot set lod percent above 1 or below 0"));
    EXPECT_EQ(device->getGlobalLodPercent(), 0.5f);
}

TEST_F(NullDeviceTest, PresentClearsThePerFrameCounters)
{
    // The counters add up within a frame: 1000 + 24 = 1024 bytes and three texture changes. Only
    // present starts them again at zero, so they have to be read before it.
    IRendererStatistics* stats = statistics();
    device->addTextureMemoryUsed(1000);
    device->addTextureMemoryUsed(24);
    device->countTextureChange();
    device->countTextureChange();
    device->countTextureChange();
    EXPECT_EQ(stats->getTextureBytesBound(), 1024u);
    EXPECT_EQ(stats->getTextureChanges(), 3u);
    device->beginScene();
    device->drawPrimitive(PK_TriangleList, 0, 10);
    device->endScene();
    device->present();
    EXPECT_EQ(stats->getTextureBytesBound(), 0u);
    EXPECT_EQ(stats->getTextureChanges(), 0u);
    EXPECT_EQ(stats->getDrawCalls(), 0u);
    EXPECT_EQ(stats->getFlag(), 1);
}

TEST_F(NullDeviceTest, KeepsABlockClusterManagerButMakesNoBlocks)
{
    // The manager exists from init to shutdown. Opening a cluster works as usual, but block
    // creation inside it gives null and the cluster's block counter stays at 0.
    auto* null = static_cast<NullDevice*>(device);
    ASSERT_NE(null->getBlockClusterManager(), nullptr);
    device->beginBlockCluster("Dynamic:test", 0, 0, "");
    EXPECT_EQ(device->createVertexBlock(BF_Dynamic, 0x42, 16), nullptr);
    EXPECT_EQ(device->createIndexBlock(BF_Dynamic, 0, 16), nullptr);
    device->endBlockCluster();
    EXPECT_EQ(statistics()->getClusterCounter(BlockClusterManager::DynamicVertexBlocks), 0u);

    // After shutdown the manager is gone, and asking for a block must still give null. The init
    // that follows also leaves a started device for TearDown.
    EXPECT_TRUE(device->shutdown());
    EXPECT_EQ(null->getBlockClusterManager(), nullptr);
    EXPECT_EQ(device->createVertexBlock(BF_Dynamic, 0x42, 16), nullptr);
    EXPECT_TRUE(device->init(nullptr, nullptr)) << "a second start after shutdown";
}

// The null device's program store: programs of files that load, with handle 0 (there is no
// device shader), shared by name; null for files that cannot be found; none after shutdown.
TEST_F(NullDeviceTest, ItsShaderStoreMakesProgramsWithHandleZero)
{
    ScopedDiskFiles files;
    // The names passed to the device carry no extension: "Shaders/Flat" is found as Flat.vs for a
    // vertex shader, and the pixel shader's name as a .ps file.
    files.write("Shaders/Flat.vs", "vs.1.1\nmov oPos, v0\nmov oD0, c4\n");
    files.write("Shaders/Tree/Billboard.ps", "ps.1.1\ntex t0\nmov r0, t0\n");
    ASSERT_NE(static_cast<NullDevice*>(device)->getShaderProgramStore(), nullptr);
    RefPtr<IVertexShaderProgram> vertex(device->createVertexShader("Shaders/Flat", {0x41}));
    ASSERT_TRUE(vertex);
    EXPECT_EQ(*vertex->getHandlePointer(), 0u);
    EXPECT_FALSE(static_cast<VertexShaderProgram*>(vertex.get())->getFunction().empty())
        << "the source assembled";
    // A backslash in place of the slash and a different declaration still give the program made
    // first. Sharing goes by the normalised name alone, so the second declaration does not produce
    // a program of its own.
    EXPECT_EQ(RefPtr<IVertexShaderProgram>(device->createVertexShader("Shaders\\Flat", {0x142})).get(),
              vertex.get());
    RefPtr<IPixelShaderProgram> pixel(device->createPixelShader("Shaders/Tree/Billboard"));
    ASSERT_TRUE(pixel);
    EXPECT_EQ(pixel->getHandle(), 0u);
    RefPtr<IVertexShaderProgram> declarationOnly(device->createVertexShader("", {0x41}));
    EXPECT_TRUE(declarationOnly);

    EXPECT_EQ(device->createVertexShader("Shaders/Sprite", {0x142}), nullptr) << "no such files";
    EXPECT_EQ(device->createPixelShader("Shaders/Any"), nullptr);

    // Shutdown drops the store, so a name that loaded a moment ago now gives null. The program
    // held by the RefPtr lives on through its own reference, and its handle can still be read.
    EXPECT_TRUE(device->shutdown());
    EXPECT_EQ(device->createPixelShader("Shaders/Tree/Billboard"), nullptr);
    EXPECT_EQ(vertex->getHandlePointer()[0], 0u) << "the program outlives the store";
    EXPECT_TRUE(device->init(nullptr, nullptr));
}

// The global cluster values come from "allocationdata.dat" in the console's working folder.
class NullDeviceGlobalClusterTest : public NullDeviceTest
{
protected:
    // The device is started first, then the file system is set up on the temporary folder, and
    // last the console is pointed at the level's folder below it.
    void SetUp() override
    {
        NullDeviceTest::SetUp();
        iotest::registerIoModules();
        iotest::installDiskFileManager(tmp.path());
        ASSERT_NE(io::mainConsole, nullptr);
        // The console is global and outlives the fixture, so its path is saved here and put back
        // in TearDown.
        savedWorkingPath = io::mainConsole->getWorkingPath();
        io::mainConsole->setWorkingPath("levels/harbour/");
    }
    void TearDown() override
    {
        io::mainConsole->setWorkingPath(savedWorkingPath);
        // The file manager works on the folder of tmp. It is removed here, before tmp is destroyed
        // along with the fixture.
        io::setFileManager(nullptr);
        NullDeviceTest::TearDown();
    }
    testsupport::TempDir tmp;
    std::string savedWorkingPath;
};

TEST_F(NullDeviceGlobalClusterTest, WithoutTheFileTheValuesAreZero)
{
    // A missing file does not stop the cluster from beginning: the name is taken and the value
    // reads 0.
    device->beginGlobalCluster("harbour");
    EXPECT_EQ(device->getGlobalClusterName(), "harbour");
    EXPECT_EQ(device->getGlobalClusterValue(), 0u);
    device->endGlobalCluster();
    EXPECT_EQ(device->getGlobalClusterName(), "");
}

// The length 12 has to be given because the data contains zero bytes. Built from the bare literal,
// the string would end after the 07, at 5 bytes.
TEST_F(NullDeviceGlobalClusterTest, ReadsTwoLittleEndianWordsAndIgnoresTheRest)
{
    // 0x01020304 and 7, then bytes nothing reads.
    tmp.write("levels/harbour/allocationdata.dat", std::string("\x04\x03\x02\x01\x07\0\0\0tail", 12));
    device->beginGlobalCluster("harbour");
    // The lowest byte comes first: 04 + 03 * 0x100 + 02 * 0x10000 + 01 * 0x1000000 = 0x01020304.
    // The next four bytes, 07 00 00 00, give 7.
    EXPECT_EQ(device->getGlobalClusterValue(), 0x01020304u);
    EXPECT_EQ(static_cast<NullDevice*>(device)->getSecondGlobalClusterValue(), 7u);
    device->endGlobalCluster();
    // Ending the cluster clears both words, so nothing is carried over into the next one.
    EXPECT_EQ(device->getGlobalClusterValue(), 0u);
    EXPECT_EQ(static_cast<NullDevice*>(device)->getSecondGlobalClusterValue(), 0u);
}

TEST_F(NullDeviceGlobalClusterTest, AShortFileLeavesBothValuesZero)
{
    // Five bytes hold the whole first word but only one byte of the second. The read is all or
    // nothing: the complete first word is not kept either, and the file is named in the log.
    tmp.write("levels/harbour/allocationdata.dat", std::string("\x04\x03\x02\x01\x07", 5));
    LogCapture log;
    device->beginGlobalCluster("harbour");
    EXPECT_EQ(device->getGlobalClusterValue(), 0u);
    EXPECT_EQ(static_cast<NullDevice*>(device)->getSecondGlobalClusterValue(), 0u);
    EXPECT_TRUE(log.contains("allocationdata.dat"));
}
} // namespace
} // namespace vesk::tyr3::rend::test
