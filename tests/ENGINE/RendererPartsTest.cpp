// The renderer's smaller parts: the window, render views and frustums, memory blocks, vertex
// formats, the console types and the renderer module's console objects driven by script.
#include "RendererTestSupport.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/MemoryBlocks.h"
#include "ENGINE/RendPCDX8/RenderView.h"
#include "ENGINE/RendPCDX8/RendererConsoleTypes.h"
#include "ENGINE/RendPCDX8/RendererModule.h"
#include "ENGINE/RendPCDX8/TextureFormats.h"
#include "ENGINE/RendPCDX8/Win32Window.h"
#include "console/IConsole.h"
#include "foundation/ClassRegistry.h"
#include "platform/win32/MessagePump.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowMessages.h"

#include <cmath>
#include <cstdint>
#include <sstream>

namespace vesk::tyr3::rend::test
{
namespace win = platform::win32;

namespace
{
// ---- window ----

std::vector<u32> seenMessages;
// Appends each message to a list shared by the tests here, so a test clears the list before the
// stretch it wants to measure.
i64 recordMessage(void*, u32 message, u64, i64)
{
    seenMessages.push_back(message);
    return 0;
}

// Empties the message queue after a window has gone, so that messages left behind do not reach the
// next test.
void drainQueue()
{
    win::WindowMessage m;
    // The call itself removes the message, which is why the loop has no body.
    while (win::peekMessage(m, true))
    {
    }
}

// Sends messages straight to the window procedure and checks both its answers and what the
// listeners hear. Focus, visibility and closing follow on the same window.
TEST(GameWindow, ProcedureSwallowsSystemCommandsAndTellsListeners)
{
    // Each test that needs the module registers it itself and can so run alone. In a full run the
    // call is repeated and must do no harm.
    registerRendererModule();
    RefPtr<IWindow> window(classRegistry().create<IWindow>(CLSID_Win32Window));
    ASSERT_TRUE(window);
    EXPECT_NE(window->queryInterface(IWin32Window::IID), nullptr);
    EXPECT_EQ(window->queryInterface(IID_IRenderer), nullptr);
    // The same function may be registered twice. The result is the number of listeners, and each
    // registration is called separately.
    EXPECT_EQ(window->addMessageListener(&recordMessage), 1u);
    EXPECT_EQ(window->addMessageListener(&recordMessage), 2u);
    ASSERT_TRUE(window->open("KV2031 window test", 320, 200, false, true));
    EXPECT_TRUE(window->isOpen());
    EXPECT_EQ(window->getTitle(), "KV2031 window test");
    EXPECT_NE(window->getHandle(), nullptr);

    win::Window* platformWindow = queryInterfaceAs<IWin32Window>(window.get())->getPlatformWindow();
    // Opening the window has already sent messages to the listeners; they must not count towards
    // the total below.
    seenMessages.clear();
    struct Case
    {
        u32 message;
        u64 wParam;
        i64 expected;
    };
    // An answer of 0 means the command was handled and the system's own action, such as moving the
    // window or entering the menu on F10, does not take place.
    const Case cases[] = {
        {win::WM_NCHITTEST, 0, 1},       // client area everywhere, no listener
        {win::WM_SYSCOMMAND, 0xF010, 0}, // move
        {win::WM_SYSCOMMAND, 0xF000, 0}, // size
        {win::WM_SYSCOMMAND, 0xF030, 0}, // maximise
        {win::WM_SYSCOMMAND, 0xF170, 0}, // monitor power
        {win::WM_SYSKEYDOWN, win::VK_F10, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platformWindow->sendMessage(c.message, c.wParam, 0), c.expected) << c.message;
    EXPECT_EQ(seenMessages.size(), 10u); // two listeners, five messages past the hit test

    // Focus is tracked from these messages alone, so sending them by hand is enough to change the
    // answer of hasFocus().
    platformWindow->sendMessage(win::WM_KILLFOCUS);
    EXPECT_FALSE(window->hasFocus());
    platformWindow->sendMessage(win::WM_SETFOCUS);
    EXPECT_TRUE(window->hasFocus());

    // One call removes both registrations of the function; a single one left over would record the
    // next message.
    window->removeMessageListener(&recordMessage);
    seenMessages.clear();
    platformWindow->sendMessage(win::WM_SETFOCUS);
    EXPECT_TRUE(seenMessages.empty());

    // Registered again to catch the end of the window: closing must still reach the listeners,
    // with the destroy message as the last one.
    window->addMessageListener(&recordMessage);
    window->setVisible(false);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isOpen());
    // Closing a window that is no longer open reports false and does nothing else.
    EXPECT_FALSE(window->close());
    ASSERT_FALSE(seenMessages.empty());
    EXPECT_EQ(seenMessages.back(), win::WM_DESTROY);
    drainQueue();
}

// Opening a window that is already open needs no close() first and leaves the object with one open
// window.
TEST(GameWindow, ReopeningAnOpenWindowReplacesIt)
{
    registerRendererModule();
    RefPtr<IWindow> window(classRegistry().create<IWindow>(CLSID_Win32Window));
    ASSERT_TRUE(window->open("KV2031 reopen", 200, 100, false, false));
    // Kept but not compared: the system may give a new window the handle value of a destroyed one,
    // so equal handles would prove nothing.
    void* first = window->getHandle();
    ASSERT_TRUE(window->open("KV2031 reopen", 240, 120, false, false));
    EXPECT_TRUE(window->isOpen());
    (void)first;
    // The window is still open when its reference goes. Draining comes after this, so messages
    // from its destruction are removed as well.
    window.reset();
    drainQueue();
}

// The renderer does not make a sound output itself but asks a factory for it. Without a factory,
// creation reports false.
TEST(GameWindow, SoundOutputNeedsTheSoundLayer)
{
    registerRendererModule();
    EXPECT_FALSE(createSoundOutput());
    struct Output : SoundOutput
    {
        void* getSoundDevice() override { return nullptr; }
    };
    // The factory hands over a new object, and destroySoundOutput() ends its use. A null sound
    // device inside it does not make the creation fail.
    setSoundOutputFactory([]() -> SoundOutput* { return new Output; });
    EXPECT_TRUE(createSoundOutput());
    SoundOutput* first = getSoundOutput();
    // A second call succeeds but keeps the existing object, so pointers obtained earlier stay
    // valid.
    EXPECT_TRUE(createSoundOutput());
    EXPECT_EQ(getSoundOutput(), first);
    destroySoundOutput();
    EXPECT_EQ(getSoundOutput(), nullptr);
    // The factory is process-wide and would otherwise still be set for code that expects no sound.
    setSoundOutputFactory(nullptr);
}

// ---- render view and frustum ----

TEST(RenderViews, DefaultsZoomAndDirtyFlags)
{
    registerRendererModule();
    // The reference angle is shared by all views and is taken from the first setFieldOfView()
    // call. An earlier test may have set it, so it is cleared here and again at the end.
    resetReferenceFieldOfView();
    RefPtr<IRenderView> view(classRegistry().create<IRenderView>(CLSID_RenderView));
    ASSERT_TRUE(view);
    EXPECT_NEAR(view->getFieldOfView(), 3.14159265f / 3.0f, 1e-6f);
    EXPECT_EQ(view->getNearPlane(), 0.1f);
    EXPECT_EQ(view->getFarPlane(), 1000.0f);
    EXPECT_EQ(view->getAspect(), 0.75f);
    EXPECT_EQ(view->getProjectionType(), 0u);
    // The far clip lies at near + far.
    const Mat4& p = *view->getProjectionMatrix();
    // The matrix stores -near * q in [3][2] and q in [2][2], so the quotient gives back the near
    // distance. With far at 1000.1, q is 1000.1 / (1000.1 - 0.1), or 1.0001.
    EXPECT_NEAR(-p[3][2] / p[2][2], 0.1f, 1e-5f);
    EXPECT_NEAR(p[2][2], 1000.1f / 1000.0f, 1e-6f); // far clip at 1000.1 from the eye
    const Mat4& t = *view->getProjectionMatrixTransposed();
    EXPECT_EQ(t[2][3], p[3][2]);

    EXPECT_TRUE(view->setFieldOfView(1.0f)); // the first call takes the reference
    EXPECT_EQ(view->getZoom(), 1.0f);
    // Zoom compares the tangents of the half angles, not the angles. Halving tan(0.5) gives an
    // angle of about 0.533, for which zoom is 2, although the angle itself did not shrink to half.
    float half = std::atan(std::tan(0.5f) / 2.0f) * 2.0f;
    view->setFieldOfView(half);
    EXPECT_NEAR(view->getZoom(), 2.0f, 1e-4f);
    EXPECT_NEAR(view->getInverseZoom(), 0.5f, 1e-4f);
    // Only the first call sets the reference; later ones change the zoom against it.
    EXPECT_EQ(view->getReferenceFieldOfView(), 1.0f);

    // The clone serves below as a snapshot of the perspective matrix, so it must not follow later
    // changes to the original.
    RefPtr<IRenderView> copy(view->clone());
    EXPECT_TRUE(*copy->getProjectionMatrix() == *view->getProjectionMatrix());
    EXPECT_EQ(copy->getZoom(), view->getZoom());
    view->setProjectionType(2); // any type but 1 is perspective
    EXPECT_TRUE(*view->getProjectionMatrix() == *copy->getProjectionMatrix());
    view->setProjectionType(1);
    view->setOrthoWidth(800.0f);
    view->setOrthoHeight(600.0f);
    // The matrix has to reflect the setters called just before: 2 / 800 = 0.0025 for the width. In
    // [3][3] an orthographic matrix has 1, where a perspective one has 0.
    EXPECT_NEAR((*view->getProjectionMatrix())[0][0], 2.0f / 800.0f, 1e-9f);
    EXPECT_EQ((*view->getProjectionMatrix())[3][3], 1.0f);
    resetReferenceFieldOfView();
}

// Moves the camera to x = 10 and checks that the world-space planes and the view matrix move with
// it.
TEST(RenderViews, FrustumFollowsTheCamera)
{
    registerRendererModule();
    RefPtr<IRenderView> view(classRegistry().create<IRenderView>(CLSID_RenderView));
    Mat4 camera = Mat4::identity();
    camera[3] = Vec4(10.0f, 0.0f, 0.0f, 1.0f);
    view->setCameraMatrix(camera);
    const ViewFrustum* f = view->getFrustum();
    EXPECT_TRUE(f->contains(Vec3(10.0f, 0.0f, 50.0f)));
    EXPECT_FALSE(f->contains(Vec3(10.0f, 0.0f, -1.0f)));
    // The point lies well within the side planes, so only the far plane at 1000.1 can reject it.
    EXPECT_FALSE(f->contains(Vec3(0.0f, 0.0f, 1001.0f)));
    // The view matrix is the inverse of the camera matrix, so the camera's +10 turns into -10.
    EXPECT_EQ((*view->getViewMatrix())[3][0], -10.0f);

    BoundingBox behind;
    behind.min = Vec3(9, -1, -5);
    behind.max = Vec3(11, 1, -1);
    BoxCorners corners;
    corners.setFromAABB(behind);
    // All eight corners lie behind the near plane, and one plane with every corner outside it is
    // enough to reject the box.
    EXPECT_FALSE(intersectsFrustum(corners, *f));
    BoundingBox around;
    // No corner of this box is inside the frustum, yet the box encloses it. A test that looked for
    // a corner inside would wrongly cull large objects around the camera.
    around.min = Vec3(-5000, -5000, -5000);
    around.max = Vec3(5000, 5000, 5000);
    corners.setFromAABB(around);
    EXPECT_TRUE(intersectsFrustum(corners, *f));
}

TEST(Frustums, OrthographicPlanesCornersAndSphere)
{
    registerRendererModule();
    ViewFrustum f;
    f.nearDistance = 1.0f;
    f.farDistance = 9.0f;
    f.setOrthographic(4.0f, 2.0f, 1.0f, 9.0f);
    f.transform(Mat4::identity());
    EXPECT_TRUE(f.contains(Vec3(0, 0, 5)));
    // A positive distance means outside. The point (4, 0, 5) is past the right plane only: its
    // height is 0, and its depth of 5 lies between 1 and 9.
    for (int i = 0; i < Frustum::PlaneCount; ++i)
        EXPECT_EQ(f.worldPlanes[i].distance(Vec3(4, 0, 5)) > 0.0f, i == Frustum::Right) << i;
    f.computeCorners();
    for (const Vec3& c : f.localCorners)
        EXPECT_TRUE(c.x == 0.0f && c.y == 0.0f); // side planes do not pass through the eye

    ViewFrustum p;
    p.setPerspective(1.2f, 0.75f, 1.0f, 10.0f);
    // Near and far distances of zero or less are ignored, so the frustum keeps 1 and 10. Taking a
    // near distance of 0 would collapse the projection.
    p.setNearPlane(0.0f);
    p.setNearPlane(-1.0f);
    p.setFarPlane(0.0f);
    EXPECT_EQ(p.nearDistance, 1.0f);
    EXPECT_EQ(p.farDistance, 10.0f);
    // The plane normals point outwards: the near plane measures 1 - z and the far plane z - 20.
    // This explains the opposite signs of the two distances.
    EXPECT_EQ(p.localPlanes[Frustum::Near].d, 1.0f);
    p.setFarPlane(20.0f);
    EXPECT_EQ(p.localPlanes[Frustum::Far].d, -20.0f);
    p.transform(Mat4::identity());
    Vec3 centre;
    float radius = 0;
    p.getBoundingSphere(centre, radius);
    EXPECT_NEAR(centre.x, 0.0f, 1e-4f);
    EXPECT_NEAR(centre.y, 0.0f, 1e-4f);
    // From near 1 to far 20 the frustum is 19 units deep. A sphere around it must have a radius
    // above half of that, 9.5, because the corners also lie off the axis.
    EXPECT_GT(radius, 9.5f);
    EXPECT_LT(p.localCorners[0].x, 0.0f);
    EXPECT_GT(p.localCorners[3].y, 0.0f);
    EXPECT_EQ(p.localCorners[7].z, 20.0f);
    // A corner exactly on a plane counts as inside it.
    BoundingBox onPlane;
    onPlane.min = Vec3(-0.1f, -0.1f, 20.0f);
    onPlane.max = Vec3(0.1f, 0.1f, 25.0f);
    BoxCorners corners;
    corners.setFromAABB(onPlane);
    EXPECT_TRUE(intersectsFrustum(corners, p));
}

// ---- memory blocks and vertex formats ----

TEST(MemoryBlocks, IndexBlocksAlignGrowAndStayInside)
{
    registerRendererModule();
    RefPtr<IIndexBlockMemory> fixed(classRegistry().create<IIndexBlockMemory>(CLSID_IndexBlockMemory));
    ASSERT_TRUE(fixed);
    EXPECT_NE(fixed->queryInterface(IndexBlock::IID), nullptr);
    fixed->init(0, 0, 100);
    // 100 indices of two bytes each.
    EXPECT_EQ(fixed->getByteSize(), 200u);
    EXPECT_EQ(fixed->getIndexSize(), 2u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(fixed->getData()) % 16, 0u);
    std::vector<u16> source(100, 7);
    EXPECT_TRUE(fixed->write(source.data(), 0, 0)); // the whole block
    // Reading the last index proves that size 0 copied the whole block and not nothing.
    EXPECT_EQ(static_cast<u16*>(fixed->getData())[99], 7);
    LogCapture log;
    void* out = nullptr;
    // 150 + 100 reaches byte 250 of 200, so the lock is refused.
    EXPECT_FALSE(fixed->lock(&out, 150, 100));
    // Size 0 still means all 200 bytes, which would end at 202 when started at 2. The remainder is
    // not copied instead; the call fails.
    EXPECT_FALSE(fixed->write(source.data(), 2, 0)); // a whole-block copy that starts late
    EXPECT_TRUE(log.contains("outside"));

    RefPtr<IIndexBlockMemory> dynamic(classRegistry().create<IIndexBlockMemory>(CLSID_IndexBlockMemory));
    dynamic->init(2, 1, 0);
    // No memory exists until the first lock asks for some, so callers must expect null here.
    EXPECT_EQ(dynamic->getData(), nullptr);
    EXPECT_TRUE(dynamic->is32Bit());
    // 64 bytes hold 16 indices of four bytes. The smaller lock that follows must not shrink the
    // block again.
    ASSERT_TRUE(dynamic->lock(&out, 0, 64));
    EXPECT_EQ(dynamic->getIndexCount(), 16u);
    ASSERT_TRUE(dynamic->lock(&out, 0, 16));
    EXPECT_EQ(dynamic->getIndexCount(), 16u);
    // The end of the lock counts, not its length: 64 + 64 = 128 bytes, or 32 indices.
    ASSERT_TRUE(dynamic->lock(&out, 64, 64)); // the offset counts too
    EXPECT_EQ(dynamic->getIndexCount(), 32u);
    static_cast<u32*>(out)[15] = 1; // last entry of the lock
}

TEST(MemoryBlocks, VertexBlocksKeepTheirSize)
{
    registerRendererModule();
    RefPtr<IVertexBlockMemory> block(classRegistry().create<IVertexBlockMemory>(CLSID_VertexBlockMemory));
    ASSERT_TRUE(block);
    // Format 65 is 0x41, whose vertices take 16 bytes, so ten of them need 160.
    block->init(0, 65, 10);
    EXPECT_EQ(block->getStride(), 16u);
    EXPECT_EQ(block->getByteSize(), 160u);
    void* out = nullptr;
    // 16 + 144 ends exactly at byte 160 and is allowed. One byte more is refused, and the block
    // does not grow.
    EXPECT_TRUE(block->lock(&out, 16, 144));
    LogCapture log;
    EXPECT_FALSE(block->lock(&out, 16, 145));
    std::vector<u8> bytes(160, 3);
    EXPECT_TRUE(block->write(bytes.data(), 0, 0));
    EXPECT_EQ(static_cast<u8*>(block->getData())[159], 3);
}

// Checks two calculations against each other: the size from the engine's format bits, and the
// Direct3D vertex code with its stride. A mismatch would make the device step through vertices at
// the wrong distance.
TEST(VertexFormats, SizesAndDeviceCodes)
{
    registerRendererModule();
    struct Case
    {
        u32 format;
        u32 size;
        u32 fvf;
        u32 stride;
    };
    // For 0x41 the size is 12 bytes of position plus 4 of colour. For 0x2401 it is 12 plus two
    // texture sets of 8, giving 28, and the code 0x202 counts the two sets in its third hex digit.
    const Case cases[] = {
        {0x41, 16, 0x042, 16},
        {0x1, 12, 0x002, 12},
        {0x2401, 28, 0x202, 28},
        {0x404, 24, 0x104, 24},
        {0x444, 28, 0x144, 28},
        {0x1 | 0x400 | 0x200, 16, 0x30102, 16}, // set 0: the one-coordinate bit comes first
        {0x1 | (1u << 22), 20, 0x008, 20},      // two blend weights: XYZB2
        {0x1 | (1u << 24), 28, 0x00C, 28},      // four blend weights: XYZB4
        {0x11 | (1u << 25), 40, 0x20112, 40},   // normal and a four-coordinate set
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(vertexSizeOfFormat(c.format), c.size) << std::hex << c.format;
        FVFInfo info = vertexFormatToFVF(c.format);
        EXPECT_EQ(info.fvf, c.fvf) << std::hex << c.format;
        EXPECT_EQ(info.stride, c.stride) << std::hex << c.format;
    }
}

// ---- console types ----

TEST(RendererConsoleTypes, NamesReadAndWritten)
{
    registerRendererModule();
    std::istringstream in("MSMNone msmnone MSMPrefilter_XRBG_8888");
    MultiSampleMode a{}, b{}, c{};
    in >> a >> b >> c;
    EXPECT_EQ(a, MSMNone);
    // Multisample names are case-sensitive. An unmatched one does not fail the stream but gives
    // 65536, a value that has no name of its own.
    EXPECT_EQ(u32(b), 65536u);
    EXPECT_EQ(c, MSMPrefilter_XRBG_8888);
    // Goes through the sixteen single-bit values; each needs a distinct name, or reading it back
    // would give another bit.
    for (u32 bit = 1; bit <= 32768; bit <<= 1)
    {
        std::ostringstream out;
        out << MultiSampleMode(bit);
        std::istringstream back(out.str());
        MultiSampleMode read{};
        back >> read;
        EXPECT_EQ(u32(read), bit) << out.str();
    }
    // 3 combines two bits and 65536 stands past the last one, so neither has a name and both write
    // nothing.
    for (u32 nameless : {3u, 65536u})
    {
        std::ostringstream out;
        out << MultiSampleMode(nameless);
        EXPECT_EQ(out.str(), "");
    }

    // Starts from a different value, so that the pure device below can only come from the text.
    // Unlike the multisample names, this one is found in lower case.
    DeviceBehaviourMode mode = DBMMixedVertexProcessing;
    std::istringstream pure("dbmpuredevice");
    pure >> mode;
    EXPECT_EQ(mode, DBMPureDevice);
    std::istringstream shortened("DBMPure");
    shortened >> mode;
    EXPECT_EQ(mode, DBMPureDevice);

    EXPECT_EQ(textureFormatName(7), "RGB 555");
    EXPECT_EQ(textureFormatName(11), "Unknown format");
    EXPECT_EQ(textureFormatName(17), "Unknown format");
    EXPECT_EQ(textureFormatName(16), "DXT5");
    EXPECT_EQ(textureFormatBitsPerPixel(12), 4u);
    EXPECT_EQ(textureFormatBitsPerPixel(18), 16u);
    LogCapture log;
    // An unknown format has 0 bits per pixel, which callers must not divide by. The log repeats
    // the words because the name of such a format is itself "Unknown format".
    EXPECT_EQ(textureFormatBitsPerPixel(11), 0u);
    EXPECT_TRUE(log.contains("Unknown format: Unknown format"));
}

// ---- the renderer's console objects from a script ----

std::string run(const std::string& lines)
{
    std::string out;
    io::mainConsole->execute(lines, out, false, false, false, false, false);
    return out;
}

TEST(RendererConsole, ScriptsReadAndSetRendererSettings)
{
    registerRendererModule();
    IRenderer* renderer = getRenderer();
    ASSERT_NE(renderer, nullptr);
    // The access level belongs to the shared console. It is saved here, raised to allow every
    // setting used below, and put back at the end.
    u32 access = io::mainConsole->getAccessLevel();
    io::mainConsole->setAccessLevel(3);

    run("renderer.globalLodPercent 0.5\n"
        "renderer.globalLodRadius 12\n"
        "renderer.drawEnable 0\n"
        "renderer.deviceBehaviour DBMPureDevice\n"
        "renderer.multiSampleMode MSM4SamplesMultiSampleLinear\n"
        "renderer.hWProgramableTransformEnabled 0\n");
    EXPECT_EQ(renderer->getGlobalLodPercent(), 0.5f);
    EXPECT_EQ(renderer->getGlobalLodRadius(), 12.0f);
    EXPECT_FALSE(renderer->getDrawEnable());
    EXPECT_EQ(renderer->getDeviceBehaviour(), DBMPureDevice);
    EXPECT_FALSE(renderer->getHWProgramableTransformEnabled());

    struct Case
    {
        const char* line;
        const char* result;
    };
    // The multisample mode reads as MSMNone although the script asked for four samples: the
    // renderer does not take the request over.
    const Case cases[] = {
        {"renderer.globalLodPercent\n", "0.5"},
        {"renderer.deviceBehaviour\n", "DBMPureDevice"},
        {"renderer.multiSampleMode\n", "MSMNone"},
        {"renderer.multiSamplePrefilter\n", "MSMPrefilterDefault"},
        {"renderer.isMultiSamplingCentered\n", "0"},
        {"renderer.getVSyncEnabled\n", "1"},
        // The console answers a member whose object does not exist as an unknown one.
        {"textureList.printNames\n", "Unknown object or method!"},
    };
    // The second run() is evaluated only when the check fails, so a passing line is executed once.
    for (const Case& c : cases)
        EXPECT_NE(run(c.line).find(c.result), std::string::npos) << c.line << " gave " << run(c.line);

    {
        LogCapture log;
        run("renderer.globalLodPercent 2\n");
        EXPECT_TRUE(log.contains("Cannot set lod percent above 1 or below 0"));
        // The refused value leaves the earlier 0.5 in place, just as a direct call would.
        EXPECT_EQ(renderer->getGlobalLodPercent(), 0.5f);
    }

    // End users reach only the vertical-sync pair.
    io::mainConsole->setAccessLevel(1);
    EXPECT_NE(run("renderer.globalLodPercent 1\n").find("Unauthorised method!"), std::string::npos);
    // Only the absence of a refusal is checked, as the call may print other text.
    EXPECT_EQ(run("renderer.setVSyncEnabled 1 0\n").find("Unauthorised"), std::string::npos);
    EXPECT_EQ(renderer->getGlobalLodPercent(), 0.5f);

    // The higher level has to come back first, since the lower one would refuse these resets. The
    // renderer is shared, so its settings must not leak into other tests.
    io::mainConsole->setAccessLevel(3);
    run("renderer.globalLodPercent 1\nrenderer.globalLodRadius 5\nrenderer.drawEnable 1\n"
        "renderer.deviceBehaviour DBMMixedVertexProcessing\nrenderer.hWProgramableTransformEnabled 1\n");
    io::mainConsole->setAccessLevel(access);
}

TEST(RendererModuleObject, SingletonsFollowTheNullDeviceSwitch)
{
    registerRendererModule();
    ClassModule* module = rendererModule();
    EXPECT_EQ(module->queryInterface(40000), module);
    EXPECT_EQ(module->queryInterface(500000), nullptr);
    std::vector<SingletonListEntry> list;
    module->getSingletonList(list);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].name, "Renderer");
    EXPECT_EQ(list[0].classId, CLSID_PCDX8Renderer);
    EXPECT_EQ(list[1].name, "RenderView");
    EXPECT_EQ(list[2].classId, CLSID_TextureManager);
    EXPECT_EQ(list[3].classId, CLSID_ShaderManager);
    // The switch is consulted whenever the list is built. It replaces the class behind the first
    // entry, so code that asks for the renderer by its singleton name needs no change.
    setNullDevice(true);
    // Emptied so that the first entry checked below comes from the second call.
    list.clear();
    module->getSingletonList(list);
    EXPECT_EQ(list[0].classId, CLSID_NullDevice);
    // The switch is process-wide; left on, a renderer made later from the list would be the null
    // device.
    setNullDevice(false);
    std::string name;
    EXPECT_TRUE(classRegistry().getClassName(CLSID_PCDX8Renderer, name));
    EXPECT_EQ(name, "vesk.tyr3.rend.Renderer.PC.DirectX8");
    EXPECT_TRUE(classRegistry().getClassName(CLSID_Win32Window, name));
    EXPECT_EQ(name, "vesk.tyr3.rend.Window.Win32");
    EXPECT_NE(getMainRenderView(), nullptr);
}
} // namespace
} // namespace vesk::tyr3::rend::test
