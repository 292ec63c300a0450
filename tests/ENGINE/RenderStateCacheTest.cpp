// The render-state cache without a device: the calls it would make are observed.
#include "RendererTestSupport.h"

#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RenderStateSetters.h"
#include "ENGINE/RendPCDX8/RendererInterfaces.h"
#include "platform/d3d8/Types.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

namespace vesk::tyr3::rend::test
{
namespace d3d = platform::d3d8;

namespace
{
// The observer is a plain function pointer and cannot carry the fixture along, so the running
// test's call list is reached through this pointer. It is null between tests, and calls that
// arrive then are dropped.
std::vector<DeviceCall>* observed = nullptr;
void observe(const DeviceCall& call)
{
    if (observed) observed->push_back(call);
}

// Float states travel to the device as their bit pattern in a u32, so expected values must be
// converted the same way: 1.0f becomes 0x3F800000, not 1. The copy through memcpy avoids reading a
// float through a u32 pointer, which C++ does not allow.
u32 bits(float f)
{
    u32 b;
    std::memcpy(&b, &f, 4);
    return b;
}

// Fixture for a cache that runs with no device at all. What it would send is collected in calls,
// so a test can check both that a value was sent and, just as important, that one was not.
class RenderStateCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setDeviceCallObserver(&observe);
        // The list is connected before initStates, which sends the defaults straight away.
        observed = &calls;
        initStates(nullptr);
        // The defaults' calls are thrown away so that each test counts only what it causes itself.
        calls.clear();
        // Scheduled restores are sent only while a scene is open. Without this, applyStates would
        // leave them waiting.
        setSceneOpen(true);
    }
    void TearDown() override
    {
        setSceneOpen(false);
        // calls is a member and dies with the fixture after TearDown, so the global pointer to it
        // has to be cleared first.
        observed = nullptr;
        setDeviceCallObserver(nullptr);
    }

    // Values sent for one render state, in order.
    std::vector<u32> sent(u32 renderState) const
    {
        // The order and the repeats are kept, so a test can tell a value sent twice from one sent
        // once. An empty result means the state never reached the device.
        std::vector<u32> values;
        for (const DeviceCall& c : calls)
            if (c.kind == DeviceCall::RenderState && c.index == renderState) values.push_back(c.value);
        return values;
    }
    size_t count(DeviceCall::Kind kind) const
    {
        size_t n = 0;
        for (const DeviceCall& c : calls)
            n += c.kind == kind;
        return n;
    }

    std::vector<DeviceCall> calls;
};

TEST_F(RenderStateCacheTest, DefaultsReachTheDeviceOnceTheCacheIsBuilt)
{
    // SetUp has cleared the list, so the cache is built a second time to observe its defaults.
    // Rebuilding sends them again, whatever the cache held before.
    initStates(nullptr);
    // The base frame counts as a level, so the depth is 1 and not 0 with no frame pushed.
    EXPECT_EQ(RenderStateCache::getDepth(), 1u);
    EXPECT_EQ(sent(d3d::RsFogEnable), std::vector<u32>{0});
    // The two fog modes exclude each other: setting one to a real mode sends None for the other.
    // Table fog is set first and vertex fog second, so table goes Linear, None while vertex goes
    // None, Linear, and vertex fog is what remains.
    EXPECT_EQ(sent(d3d::RsFogTableMode), (std::vector<u32>{d3d::FogLinear, d3d::FogNone}));
    EXPECT_EQ(sent(d3d::RsFogVertexMode), (std::vector<u32>{d3d::FogNone, d3d::FogLinear}));
    EXPECT_EQ(sent(d3d::RsRangeFogEnable), std::vector<u32>{0});
    EXPECT_EQ(sent(d3d::RsLighting), std::vector<u32>{0});
    EXPECT_EQ(sent(d3d::RsZEnable), std::vector<u32>{d3d::ZbTrue});
    EXPECT_EQ(sent(d3d::RsZWriteEnable), std::vector<u32>{1});
    EXPECT_EQ(sent(d3d::RsZFunc), std::vector<u32>{d3d::CmpLessEqual});
    EXPECT_EQ(sent(d3d::RsCullMode), std::vector<u32>{d3d::CullCcw});
    EXPECT_EQ(sent(d3d::RsAlphaBlendEnable), std::vector<u32>{0});
    EXPECT_EQ(sent(d3d::RsAlphaTestEnable), std::vector<u32>{0});
    EXPECT_EQ(sent(d3d::RsAmbient), std::vector<u32>{0xFF333333u});
    EXPECT_EQ(sent(d3d::RsFogColor), std::vector<u32>{0x00FFFFFFu});
    for (u32 source = d3d::RsDiffuseMaterialSource; source <= d3d::RsEmissiveMaterialSource; ++source)
        EXPECT_EQ(sent(source), std::vector<u32>{0}) << source;
    // Each of the eight light slots gets both its description and its enable flag once.
    EXPECT_EQ(count(DeviceCall::Light), 8u);
    EXPECT_EQ(count(DeviceCall::LightEnable), 8u);
    // The base frame holds the last material-source pair and the projection of 60 degrees.
    const StateFrame& base = RenderStateCache::frame(0);
    EXPECT_EQ(base.materialColorIndex, 3u);
    // The vertical scale is the cotangent of half the view angle: 60 / 2 = 30 degrees gives about
    // 1.732.
    EXPECT_NEAR(base.projection[1][1], 1.0f / std::tan(30.0f * Math::DegToRad), 1e-5f);
}

TEST_F(RenderStateCacheTest, AnUnchangedValueIsRecordedButNotSent)
{
    // Recording and sending are separate decisions. The value equals what the device already has,
    // so no call is made, yet the frame marks the state as set and the pop schedules its restore.
    pushStates();
    setDepthFunc(d3d::CmpLessEqual); // the default
    EXPECT_TRUE(sent(d3d::RsZFunc).empty());
    EXPECT_TRUE(RenderStateCache::currentFrame().changed[SDepthFunc]);
    popStates();
    EXPECT_TRUE(RenderStateCache::isPending(SDepthFunc));
    setDepthFunc(d3d::CmpLessEqual); // cancels the scheduled reset
    EXPECT_FALSE(RenderStateCache::isPending(SDepthFunc));
}

TEST_F(RenderStateCacheTest, APopRestoresLazilyAndASetAfterThePopWins)
{
    // A pop only schedules. Setting 20 before applyStates cancels the scheduled restore, so the
    // device sees 10 and then 20 and never the default in between. With the pushed frame gone, 20
    // becomes the base frame's value.
    pushStates();
    setFogStart(10.0f);
    popStates();
    setFogStart(20.0f);
    applyStates();
    EXPECT_EQ(sent(d3d::RsFogStart), (std::vector<u32>{bits(10.0f), bits(20.0f)}));
    EXPECT_EQ(RenderStateCache::frame(0).fogStart, 20.0f);
    EXPECT_EQ(rendererFogParams().start, 20.0f);
}

// Three levels hold three values: Ccw in the base frame, None in the first pushed frame, Cw in the
// second. The inner pop sends nothing by itself; the next applyStates goes back to None, the
// nearest frame's value, and only the outer pop leads back to Ccw.
TEST_F(RenderStateCacheTest, RestoresGoToTheInnermostFrameThatSetTheState)
{
    pushStates();
    rend::recording::setCullMode(d3d::CullNone);
    pushStates();
    rend::recording::setCullMode(d3d::CullCw);
    popStates();
    EXPECT_EQ(sent(d3d::RsCullMode), (std::vector<u32>{d3d::CullNone, d3d::CullCw}));
    applyStates();
    EXPECT_EQ(sent(d3d::RsCullMode).back(), u32(d3d::CullNone));
    popStates();
    applyStates();
    EXPECT_EQ(sent(d3d::RsCullMode).back(), u32(d3d::CullCcw));
}

// The pairs whose names alone do not tell: the recording form marks the state in the
// current frame, the unrecorded form only reaches the device.
TEST_F(RenderStateCacheTest, RecordingAndUnrecordedSettersOfTheSameStateDiffer)
{
    // Each case pairs two setters of one state. The lambdas capture nothing, so they convert to
    // plain function pointers.
    struct Case
    {
        StateId id;
        void (*record)();
        bool (*sendOnly)(); // its answer depends on the shadow; only its effect counts
    };
    const Case cases[] = {
        {SCullMode, [] { rend::recording::setCullMode(d3d::CullNone); },
         [] { return rend::unrecorded::setCullMode(d3d::CullCw); }},
        {SAlphaTestEnable, [] { rend::recording::setAlphaTestEnable(true); },
         [] { return rend::unrecorded::setAlphaTestEnable(false); }},
        {SDepthWriteEnable, [] { rend::recording::setDepthWriteEnable(false); },
         [] { return rend::unrecorded::setDepthWriteEnable(true); }},
        {SLightingEnable, [] { rend::recording::setLightingEnable(true); },
         [] { return rend::unrecorded::setLightingEnable(false); }},
    };
    for (const Case& c : cases)
    {
        pushStates();
        // The unrecorded setter has to run first. Once the recording one has marked the state, the
        // flag stays set in this frame and could no longer show that the other left it alone.
        c.sendOnly();
        EXPECT_FALSE(RenderStateCache::currentFrame().changed[c.id]) << c.id;
        c.record();
        EXPECT_TRUE(RenderStateCache::currentFrame().changed[c.id]) << c.id;
        popStates();
        // Sending the restore at the end of each round brings the recorded state back to its base
        // value before the next case begins.
        applyStates();
    }
}

TEST_F(RenderStateCacheTest, RestoresWaitForAScene)
{
    // A frame in which nothing was recorded schedules nothing when it is popped.
    pushStates();
    popStates();
    EXPECT_EQ(RenderStateCache::getPendingCount(), 0u);

    pushStates();
    setLightingEnable(true);
    popStates();
    // With the scene closed, applyStates sends nothing and keeps the restore pending, so the list
    // still ends at 1. The same call after the scene opens sends the 0.
    setSceneOpen(false);
    applyStates();
    EXPECT_EQ(sent(d3d::RsLighting), std::vector<u32>{1});
    setSceneOpen(true);
    applyStates();
    EXPECT_EQ(sent(d3d::RsLighting), (std::vector<u32>{1, 0}));
}

struct FakePixelShader : RefCounted<IPixelShaderProgram>
{
    explicit FakePixelShader(u32 handle) : handle(handle) {}
    IBase* queryInterface(u32 id) override { return id == IID || id == 1 ? this : nullptr; }
    u32 getHandle() override { return handle; }
    u32 handle;
};

// The lock holds back restores, not direct sets: blending is still switched on at once, while its
// return to 0 waits for unlockStates. A pixel shader is let through even while locked. The held
// restore is not lost and goes out at the first applyStates after the unlock.
TEST_F(RenderStateCacheTest, LockedDrawsSendOnlyThePixelShader)
{
    RefPtr<FakePixelShader> shader(new FakePixelShader(7));
    lockStates();
    pushStates();
    setAlphaBlendEnable(true);
    popStates();
    setPixelShader(shader.get());
    applyStates();
    EXPECT_EQ(sent(d3d::RsAlphaBlendEnable), std::vector<u32>{1});
    ASSERT_EQ(count(DeviceCall::PixelShader), 1u);
    EXPECT_EQ(calls.back().value, 7u);
    unlockStates();
    applyStates();
    EXPECT_EQ(sent(d3d::RsAlphaBlendEnable), (std::vector<u32>{1, 0}));
    setPixelShader(nullptr);
    applyStates();
    // Going back to no shader is a change like any other and makes a second call.
    EXPECT_EQ(count(DeviceCall::PixelShader), 2u);
}

TEST_F(RenderStateCacheTest, MultiPartStatesAreSentWhole)
{
    // The device keeps the address mode of each axis as a state of its own, so one setter call
    // becomes three device calls, in the order U, V, W.
    setTextureAddressMode(1, d3d::TaddressWrap, d3d::TaddressClamp, d3d::TaddressWrap);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].state, u32(d3d::TssAddressU));
    EXPECT_EQ(calls[1].state, u32(d3d::TssAddressV));
    EXPECT_EQ(calls[2].state, u32(d3d::TssAddressW));
    calls.clear();
    // A combine likewise splits into three calls, for the operation and its two arguments.
    rend::recording::setColorCombine(0, d3d::TopModulate, d3d::TaTexture, d3d::TaCurrent);
    EXPECT_EQ(calls.size(), 3u);
    calls.clear();
    setBlendMode(d3d::BlendOne, d3d::BlendOne);
    EXPECT_EQ(sent(d3d::RsSrcBlend).size(), 1u);
    EXPECT_EQ(sent(d3d::RsDestBlend).size(), 1u);
}

TEST_F(RenderStateCacheTest, FogModesKeepEachOthersShadowHonest)
{
    // The mode and its range flag are restored as a pair. The inner frame changed both, Linear to
    // Exp and true to false, so its pop must bring back Linear together with range fog 1.
    pushStates();
    setFogVertexMode(d3d::FogLinear, true);
    pushStates();
    setFogVertexMode(d3d::FogExp, false);
    popStates();
    applyStates();
    EXPECT_EQ(sent(d3d::RsFogVertexMode).back(), u32(d3d::FogLinear));
    EXPECT_EQ(sent(d3d::RsRangeFogEnable).back(), 1u);
    popStates();
    applyStates();

    calls.clear();
    // Each setter must also correct the shadow of the other mode. The vertex call in the middle
    // sends None for table fog; if the table's shadow still said Linear after that, the third call
    // would look unchanged and be skipped, leaving table fog off.
    setFogTableMode(d3d::FogLinear);
    setFogVertexMode(d3d::FogLinear, false);
    setFogTableMode(d3d::FogLinear);
    EXPECT_EQ(sent(d3d::RsFogTableMode), (std::vector<u32>{d3d::FogLinear, d3d::FogNone, d3d::FogLinear}));
    EXPECT_EQ(sent(d3d::RsFogVertexMode).back(), u32(d3d::FogNone));
}

// NaN is unequal even to itself, so comparing it with the shadow always finds a change and the
// call is made again. Fog end shows the usual case: 0 is already its shadow value, so the setter
// answers false.
TEST_F(RenderStateCacheTest, NotANumberIsSentEveryTime)
{
    float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(setFogDensityUnrecorded(nan));
    EXPECT_TRUE(setFogDensityUnrecorded(nan));
    EXPECT_FALSE(setFogEndUnrecorded(0.0f));
}

// The unrecorded setters answer true when they sent something and false when the shadow already
// held the value. The recording setters compare with the same shadow: alpha function 5, sent
// unrecorded, is not sent again but is still marked in the frame, and the alpha reference shows
// the same the other way round.
TEST_F(RenderStateCacheTest, ChangeOnlySettersShareOneShadow)
{
    EXPECT_TRUE(setTextureFactor(Color32(0xFF000000u)));
    EXPECT_FALSE(setTextureFactor(Color32(0xFF000000u)));
    EXPECT_TRUE(setAlphaTestFunc(5));
    setAlphaTestFuncRecorded(5);
    EXPECT_EQ(sent(d3d::RsAlphaFunc).size(), 1u);
    EXPECT_TRUE(RenderStateCache::currentFrame().changed[SAlphaTestFunc]);
    setAlphaRefRecorded(9);
    EXPECT_FALSE(setAlphaRef(9));
    EXPECT_TRUE(setTexCoordIndex(2, 1));
    EXPECT_FALSE(setTexCoordIndex(2, 1));

    u32 before = RenderStateCache::getPendingCount();
    // A state that is already pending is not added twice, so two requests raise the count by one.
    scheduleStateReset(SDepthBias);
    scheduleStateReset(SDepthBias);
    EXPECT_EQ(RenderStateCache::getPendingCount(), before + 1);
}

TEST_F(RenderStateCacheTest, AFullPendingListLosesNoRestore)
{
    // Every round leaves a stale entry behind: the pop schedules, the recording setter cancels.
    for (int round = 0; round < 200; ++round)
    {
        pushStates();
        setDepthBias(u32(round + 1));
        popStates();
        // With the frame popped, this set lands in the base frame and cancels the restore just
        // scheduled. After the last round the base frame therefore holds 199 + 1 = 200.
        setDepthBias(u32(round + 1));
    }
    // Two real restores now have to find room after all the cancelled ones: the bias goes from 999
    // back to 200, and the shade mode from 0 back to Gouraud. Clearing out stale entries must keep
    // the count within StateCount without dropping either.
    pushStates();
    setDepthBias(999);
    setShadeMode(0);
    popStates();
    EXPECT_LE(RenderStateCache::getPendingCount(), StateCount);
    applyStates();
    EXPECT_EQ(sent(d3d::RsZBias).back(), 200u);
    EXPECT_EQ(sent(d3d::RsShadeMode).back(), u32(d3d::ShadeGouraud));
}

TEST_F(RenderStateCacheTest, UnbalancedFramesAreRefused)
{
    LogCapture log;
    // The base frame can't be popped. It holds the values that restores finally fall back on, so
    // the call is logged and the depth stays at 1.
    popStates();
    EXPECT_TRUE(log.contains("popStates without a matching pushStates refused"));
    EXPECT_EQ(RenderStateCache::getDepth(), 1u);

    // The depth ends at MaxStateFrames after the pushes and at 1 after the pops. The state set in
    // the topmost frame still gets its restore, so lighting is sent as 1 and then 0.
    for (int i = 0; i < 20; ++i)
        pushStates();
    EXPECT_EQ(RenderStateCache::getDepth(), MaxStateFrames);
    setLightingEnable(true);
    for (int i = 0; i < 20; ++i)
        popStates();
    EXPECT_EQ(RenderStateCache::getDepth(), 1u);
    applyStates();
    EXPECT_EQ(sent(d3d::RsLighting), (std::vector<u32>{1, 0}));
}

TEST_F(RenderStateCacheTest, AStateWithoutAValueIsReportedAtItsRestore)
{
    LogCapture log;
    pushStates();
    // recordState marks the state without giving it a value, which the ordinary setters never do.
    RenderStateCache::recordState(SBackMaterial);
    popStates();
    RenderStateCache::recordState(SBackMaterial); // the base frame now names it
    pushStates();
    RenderStateCache::recordState(SBackMaterial);
    popStates();
    // The restore looks for the value in the frame that names the state, here the base frame,
    // where only the mark exists. Nothing can be sent for it, so the state is reported by name and
    // number.
    applyStates();
    EXPECT_TRUE(log.contains("Missing default state SBackMaterial (27)"));
}

struct FakeTexture : RefCounted<ITexture2D, INativeTexture>
{
    explicit FakeTexture(d3d::BaseTexture* handle) : handle(handle) {}
    IBase* queryInterface(u32 id) override
    {
        // The two interfaces lie at different addresses within the object, so each id needs a cast
        // to its own base. Returning one pointer for both would make the caller use the wrong
        // virtual table.
        if (id == 1 || id == ITexture::IID || id == ITexture2D::IID) return static_cast<ITexture2D*>(this);
        if (id == INativeTexture::IID) return static_cast<INativeTexture*>(this);
        return nullptr;
    }
    u32 getKind() override { return ITexture2D::IID; }
    u32 getFormat() override { return TF_ARGB_8888; }
    u32 getFlags() override { return 0; }
    u32 getTag() override { return 0; }
    void setTag(u32) override {}
    u32 getLevelCount() override { return 1; }
    i32 computeDetailLevel() override { return -1; }
    bool lock(const TextureRect*, u32, u32, LockInfo*, u32) override { return false; }
    bool unlock(u32) override { return false; }
    u32 getWidth() override { return 16; }
    u32 getHeight() override { return 8; }
    u32 getBitsPerPixel() override { return 32; }
    bool lockNative(u32, const TextureRect*, LockInfo*, u32) override { return false; }
    bool unlockNative(u32) override { return false; }
    void setLevelCount(u32) override {}
    u32 getDeviceBytes() override { return 0; }
    u32 getDeviceFormat() override { return 0; }
    // The caller gets the address of the member and reads the device texture through it, so the
    // pointer is valid only as long as this object lives.
    d3d::BaseTexture** getNativeHandle() override { return &handle; }
    d3d::BaseTexture* handle;
};

struct FakeViewTexture : RefCounted<ITexture, IViewTexture>
{
    explicit FakeViewTexture(ITexture* target) : target(target) {}
    IBase* queryInterface(u32 id) override
    {
        if (id == 1 || id == ITexture::IID) return static_cast<ITexture*>(this);
        if (id == IViewTexture::IID) return static_cast<IViewTexture*>(this);
        return nullptr;
    }
    u32 getKind() override { return ITexture2D::IID; }
    u32 getFormat() override { return 0; }
    u32 getFlags() override { return 0; }
    u32 getTag() override { return 0; }
    void setTag(u32) override {}
    u32 getLevelCount() override { return 0; }
    i32 computeDetailLevel() override { return -1; }
    ITexture* getViewedTexture() override { return target; }
    ITexture* target;
};

TEST_F(RenderStateCacheTest, TexturesBindThroughTheirDeviceTexture)
{
    auto* deviceTexture = reinterpret_cast<d3d::BaseTexture*>(std::uintptr_t(0x1000));
    RefPtr<FakeTexture> texture(new FakeTexture(deviceTexture));
    RefPtr<FakeViewTexture> view1(new FakeViewTexture(texture.get()));
    RefPtr<FakeViewTexture> view2(new FakeViewTexture(texture.get()));
    EXPECT_EQ(getTextureHandle(view1.get()), deviceTexture);
    EXPECT_EQ(getTextureHandle(nullptr), nullptr);

    // Two views and the texture itself are three different objects with one device texture. The
    // comparison is made on that device texture, so only the first bind is sent, while the frame
    // still remembers the object given last.
    setTexture(0, view1.get());
    setTexture(0, view2.get());
    setTexture(0, texture.get());
    EXPECT_EQ(count(DeviceCall::Texture), 1u);
    EXPECT_EQ(RenderStateCache::currentFrame().textures[0], texture.get());

    pushStates();
    setTexture(1, texture.get());
    popStates();
    applyStates();
    // The calls add up to three: the bind on stage 0, the bind on stage 1, and the restore of
    // stage 1.
    ASSERT_EQ(count(DeviceCall::Texture), 3u);
    EXPECT_EQ(calls.back().index, 1u);
    EXPECT_EQ(calls.back().value, 0u); // stage 1 back to no texture
}

TEST_F(RenderStateCacheTest, StagesAndSlotsOutsideTheirRangeAreRefused)
{
    // Each index is outside its range: textures have stages 0 to 3, lights slots 0 to 7. The
    // setters check before they touch the cache, so no device call is made and the refusal shows
    // only in the log or in the false result.
    LogCapture log;
    setTexture(4, nullptr);
    setLight(8, LightDesc());
    EXPECT_FALSE(setTexCoordIndex(9, 0));
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(log.contains("stages 0 to 3 exist"));
    EXPECT_TRUE(log.contains("slots 0 to 7 exist"));
}

TEST(RenderStateNames, NamesAndUnknownIds)
{
    struct Case
    {
        u32 id;
        const char* name;
    };
    // The ids are not a closed sequence: 36, 53 and 61 lie between named states and yet have no
    // name of their own. They print as unknown with their number, just as 200 does beyond the last
    // name tested.
    const Case cases[] = {{4, "SBlendMode"},
                          {38, "SFogVertexMode"},
                          {52, "SLight"},
                          {53, "Unknown State 53"},
                          {60, "SLightEnable"},
                          {61, "Unknown State 61"},
                          {36, "Unknown State 36"},
                          {72, "STexture3"},
                          {97, "STextureAddressMode0"},
                          {124, "SBumpEnvDuDvMatrix3"},
                          {127, "SLineAntialiasingEnable"},
                          {200, "Unknown State 200"}};
    for (const Case& c : cases)
    {
        std::ostringstream out;
        printStateName(out, c.id);
        EXPECT_EQ(out.str(), c.name) << c.id;
    }
}

TEST(RenderStateDefaults, PerspectiveMatrix)
{
    // The nines are a filling that no valid result contains, so it shows at once whether a refused
    // call has written to the matrix.
    Mat4 m(Vec4(9, 9, 9, 9), Vec4(9, 9, 9, 9), Vec4(9, 9, 9, 9), Vec4(9, 9, 9, 9));
    Mat4 before = m;
    // Near and far are both 5, so the depth scale far / (far - near) would divide by zero. The
    // call answers -20000 and leaves the matrix as it was.
    EXPECT_EQ(setPerspective(m, 1.0f, 0.75f, 5.0f, 5.0f), -20000);
    EXPECT_TRUE(m == before);
    // A near plane at 0 is accepted: q = 100 / (100 - 0) = 1, and the offset -q * near becomes 0.
    EXPECT_EQ(setPerspective(m, 1.0f, 0.75f, 0.0f, 100.0f), 0);
    EXPECT_TRUE(m[2] == Vec4(0, 0, 1, 1));
    EXPECT_TRUE(m[3] == Vec4(0, 0, 0, 0));
    // A view of 1 radian: cot 0.5 = 1.8304877, times the aspect 0.75 = 1.3728658.
    EXPECT_NEAR(m[0][0], 1.3728658f, 1e-5f);
    EXPECT_NEAR(m[1][1], 1.8304877f, 1e-5f);

    // A quarter turn (cot 45 degrees = 1) from 1 to 101: q = 101 / 100. A point on the near
    // plane gets depth 0 and one on the far plane depth 1 once divided by w = z.
    ASSERT_EQ(setPerspective(m, 1.57079633f, 0.5f, 1.0f, 101.0f), 0);
    EXPECT_NEAR(m[0][0], 0.5f, 1e-6f);
    EXPECT_NEAR(m[1][1], 1.0f, 1e-6f);
    EXPECT_NEAR(m[2][2], 1.01f, 1e-6f);
    EXPECT_NEAR(m[3][2], -1.01f, 1e-6f);
    for (float z : {1.0f, 101.0f})
    {
        // The point is a row vector (0, 0, z, 1), so depth uses the third column and w the fourth.
        // At z = 1 depth is 1.01 - 1.01 = 0; at z = 101 it is 102.01 - 1.01 = 101, and divided by
        // w = 101 that gives 1.
        const float depth = z * m[2][2] + m[3][2];
        const float w = z * m[2][3] + m[3][3];
        EXPECT_NEAR(depth / w, z == 1.0f ? 0.0f : 1.0f, 1e-5f) << z;
    }
}

TEST(RenderStateDefaults, LightConversionGivesEachTypeOnlyItsFields)
{
    // All fields are filled in once and only the type changes afterwards, so a zero in the result
    // means that the conversion left the field out for that type.
    LightDesc light;
    light.position = Vec3(1, 2, 3);
    light.direction = Vec3(0, -1, 0);
    light.range = 50.0f;
    light.theta = 0.5f;
    d3d::Light out;

    light.type = 0;
    lightDescToDevice(light, out);
    EXPECT_EQ(out.type, u32(d3d::LightDirectional));
    EXPECT_EQ(out.position.x, 0.0f);
    EXPECT_EQ(out.direction.y, -1.0f);

    light.type = 1;
    lightDescToDevice(light, out);
    EXPECT_EQ(out.type, u32(d3d::LightPoint));
    // out is used again without being cleared and held -1 here from the directional light. The
    // conversion itself has to reset the fields a type does not use, or values of an earlier light
    // would reach the device.
    EXPECT_EQ(out.direction.y, 0.0f);
    EXPECT_EQ(out.position.z, 3.0f);
    EXPECT_EQ(out.range, 50.0f);

    light.type = 2;
    lightDescToDevice(light, out);
    EXPECT_EQ(out.type, u32(d3d::LightSpot));
    EXPECT_EQ(out.range, 50.0f); // a spot light lights its range
    EXPECT_EQ(out.theta, 0.5f);
    EXPECT_EQ(out.diffuse.r, 1.0f);
}
} // namespace
} // namespace vesk::tyr3::rend::test
