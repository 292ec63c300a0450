// The sub-shader builders: the typed description parameters and their getters, the
// StandardMesh builder's shaders (defaults, sharing by name, the material table, alpha
// reference, blend names, the states a pass sends and what a batch schedules for reset), and
// the PatchTerrain builder (variants, passes, scrolling, the half-vector cube map, the fog
// share, texture names).
#include "RendererTestSupport.h"
#include "ShaderTestSupport.h"

#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "ENGINE/RendPCDX8/PCDX8Renderer.h"
#include "ENGINE/RendPCDX8/PatchSubShaderBuilder.h"
#include "ENGINE/RendPCDX8/RenderStateSetters.h"
#include "ENGINE/RendPCDX8/RenderView.h"
#include "ENGINE/RendPCDX8/RendererModule.h"
#include "ENGINE/RendPCDX8/ShaderScriptParser.h"
#include "ENGINE/RendPCDX8/StandardMeshSubShaderBuilder.h"
#include "ENGINE/RendPCDX8/TextureInterfaces.h"
#include "foundation/ClassRegistry.h"
#include "platform/d3d8/Device.h"
#include "platform/d3d8/Resources.h"

#include <gtest/gtest.h>

#include <map>

namespace vesk::tyr3::rend::test
{
namespace
{
namespace d3d = platform::d3d8;

// A plain builder over the common base, to look at the description alone.
class ProbeBuilder final : public RefCounted<SubShaderBuilder>
{
public:
    // The overrides are stubs, so anything a test learns from this class comes from the setters,
    // getters and parameter map of the base.
    IBase* queryInterface(u32) override { return nullptr; }
    std::string getName() override { return "Probe"; }
    bool beginSubShader(const std::string&, const std::string&) override { return true; }
    IShader* endSubShader() override { return nullptr; }
};

// Reads the reference count without changing it: the addRef is paired with the release, whose
// return value is the count left. The object must still be alive when this is called.
u32 ssbCountOf(IBase* object)
{
    object->addRef();
    return object->release();
}

// Runs one whole description, with the setters between begin and end, and hands the caller a
// reference. Callers put it in a RefPtr, which takes it over without adding one, or release it
// themselves.
StandardMeshShader* ssbBuild(StandardMeshSubShaderBuilder* builder, const std::string& name,
                             const std::map<std::string, std::string>& texts = {},
                             const std::map<std::string, float>& floats = {})
{
    builder->beginSubShader(name, "Default");
    // Texts go in before floats. A key given in both maps would end up as a float, because a
    // parameter takes the kind of its last setter.
    for (const auto& [key, value] : texts)
        builder->setString(key, value);
    for (const auto& [key, value] : floats)
        builder->setFloat(key, value);
    return static_cast<StandardMeshShader*>(builder->endSubShader());
}
} // namespace

// ---- the description ----

TEST(ShaderDescription, BoolsAcceptZeroAndOneOfAnyNumberKindAndLeaveOtherValuesAlone)
{
    RefPtr<ProbeBuilder> b(new ProbeBuilder);
    struct Case
    {
        const char* what;
        void (*set)(SubShaderBuilder&);
        // What getBool returns, kept apart from `written`, which tells whether the caller's
        // variable changed. The two differ for text and vectors: the call answers true and leaves
        // the variable as it was.
        bool answers;
        bool value; // when answered and written
        bool written;
    } cases[] = {
        {"bool true", [](SubShaderBuilder& s) { s.setBool("on", true); }, true, true, true},
        {"integer 1", [](SubShaderBuilder& s) { s.setInteger("on", 1); }, true, true, true},
        {"integer 0", [](SubShaderBuilder& s) { s.setInteger("on", 0); }, true, false, true},
        {"integer 2", [](SubShaderBuilder& s) { s.setInteger("on", 2); }, false, false, false},
        {"float 1.0", [](SubShaderBuilder& s) { s.setFloat("on", 1.0f); }, true, true, true},
        {"float 0.0", [](SubShaderBuilder& s) { s.setFloat("on", 0.0f); }, true, false, true},
        {"float 0.5", [](SubShaderBuilder& s) { s.setFloat("on", 0.5f); }, false, false, false},
        {"text", [](SubShaderBuilder& s) { s.setString("on", "yes"); }, true, false, false},
        {"vector", [](SubShaderBuilder& s) { s.setVector("on", Vec4(1, 1, 1, 1)); }, true, false, false},
    };
    for (const Case& c : cases)
    {
        b->beginSubShader("x", "y");
        ProbeBuilder& probe = *b;
        probe.getParams(); // the map starts empty for each case
        c.set(probe);
        // Both starting values are needed to tell a write from no write. Integer 0 turns a
        // starting true into false, which shows a write; starting from false alone, it would look
        // the same as being ignored.
        for (bool start : {false, true})
        {
            bool value = start;
            // The value was stored under "on" and is asked for as "ON", so the lookup has to
            // ignore case as well.
            EXPECT_EQ(probe.getBool("ON", value), c.answers) << c.what;
            EXPECT_EQ(value, c.written ? c.value : start) << c.what << " from " << start;
        }
    }
    // Starts as true so that a getter clearing its output for an absent name would be noticed.
    bool untouched = true;
    EXPECT_FALSE(b->getBool("missing", untouched));
    EXPECT_TRUE(untouched);
}

TEST(ShaderDescription, NamesIgnoreCaseAndEachGetterAcceptsOnlyItsKind)
{
    RefPtr<ProbeBuilder> b(new ProbeBuilder);
    b->setFloat("AlphaTestRef", 0.25f);
    // Differs from the name above in case alone, so it overwrites that entry: one parameter
    // remains, holding 0.75.
    b->setFloat("alphatestref", 0.75f);
    EXPECT_EQ(b->getParams().size(), 1u);
    float f = 0.0f;
    EXPECT_TRUE(b->getFloat("ALPHATESTREF", f));
    EXPECT_FLOAT_EQ(f, 0.75f);

    b->setInteger("power", 3);
    // Set to a value that neither the old 0.75 nor a converted 3 could produce, so any write by
    // the refused getter shows.
    f = -1.0f;
    EXPECT_FALSE(b->getFloat("power", f)) << "an integer is not converted";
    EXPECT_FLOAT_EQ(f, -1.0f);

    b->setString("texture", "a/b");
    std::string text;
    Vec4 v(9, 9, 9, 9);
    EXPECT_TRUE(b->getString("Texture", text));
    EXPECT_EQ(text, "a/b");
    EXPECT_FALSE(b->getVec4("texture", v));
    EXPECT_FALSE(b->getString("power", text));
    // Reuses the key that held text. The entry changes kind, so the vector getter starts to accept
    // it and the string getter stops.
    b->setVector("texture", Vec4(1, 2, 3, 4));
    EXPECT_TRUE(b->getVec4("texture", v));
    EXPECT_EQ(v, Vec4(1, 2, 3, 4));
    EXPECT_FALSE(b->getString("texture", text)) << "the kind follows the last setter";
}

TEST(ShaderDescription, ColoursFromVectorsTruncateAndStayInRange)
{
    // 0.5 * 255 is 127.5, cut to 127 (0x7F); rounding would give 0x80. The vector has no alpha,
    // and the result is opaque.
    EXPECT_EQ(Color32::fromVec3(Vec3(1.0f, 0.5f, 0.0f)).value, 0xFFFF7F00u);
    // Out-of-range components are held to the ends rather than wrapped to their low byte.
    EXPECT_EQ(Color32::fromVec3(Vec3(1.5f, -0.25f, 2.0f)).value, 0xFFFF00FFu);
}

// ---- interfaces and creation ----

TEST(SubShaderBuilders, TheRegistryMakesBothByNameAndTheyAnswerTheirInterfacesWithoutReferences)
{
    // The registry can find the builders by class name once the module has registered them, so
    // this comes before the loop.
    registerRendererModule();
    struct Case
    {
        const char* className;
        const char* name;
        u32 ownInterface;
    } cases[] = {
        {"vesk.tyr3.rend.SubShaderBuilder.StandardMesh", "StandardMesh", IStandardMeshSubShaderBuilder::IID},
        {"vesk.tyr3.rend.SubShaderBuilder.Patch", "PatchTerrain", IPatchSubShaderBuilder::IID},
    };
    for (const Case& c : cases)
    {
        // The new object arrives with one reference, which belongs to the test. The release at the
        // end of the loop body must therefore return 0.
        IBase* created = classRegistry().createInstanceByName(c.className, ISubShaderBuilder::IID);
        ASSERT_NE(created, nullptr) << c.className;
        auto* builder = interfaceCast<ISubShaderBuilder>(created);
        EXPECT_EQ(builder->getName(), c.name);
        EXPECT_EQ(ssbCountOf(builder), 1u);
        EXPECT_EQ(builder->queryInterface(ISubShaderBuilder::IID), created);
        EXPECT_EQ(builder->queryInterface(IBase::IID), created);
        // Checked for presence alone, not compared with `created`: a class with several interface
        // bases can answer this one with a different address.
        EXPECT_NE(builder->queryInterface(c.ownInterface), nullptr);
        EXPECT_EQ(builder->queryInterface(IShader::IID), nullptr);
        EXPECT_EQ(ssbCountOf(builder), 1u) << "queries add no reference";
        EXPECT_EQ(builder->release(), 0u);
    }
}

// ---- StandardMesh: building ----

class StandardMeshBuild : public ::testing::Test
{
protected:
    void SetUp() override { registerRendererModule(); }
    // Gives up the reference from `new`. RefPtrs local to a test body are gone by now, and with
    // them the references their shaders held on the builder.
    void TearDown() override { builder->release(); }
    // GoogleTest makes a new fixture object for each test, so the shader list and material table
    // start empty. The tests count on this when they expect the first material at index 0.
    StandardMeshSubShaderBuilder* builder = new StandardMeshSubShaderBuilder;
};

TEST_F(StandardMeshBuild, AnEmptyDescriptionGivesALitOpaqueShaderWithTheDefaultMaterial)
{
    RefPtr<StandardMeshShader> s(ssbBuild(builder, "Plain"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->getPassCount(), 1u);
    EXPECT_FALSE(s->isTransparent());
    EXPECT_TRUE(s->lighting);
    EXPECT_TRUE(s->depthWrite);
    EXPECT_FALSE(s->twosided || s->envmap || s->textureFade || s->lightingSpecular);
    EXPECT_EQ(s->sourceBlend, u32(d3d::BlendSrcAlpha));
    EXPECT_EQ(s->destinationBlend, u32(d3d::BlendInvSrcAlpha));
    EXPECT_EQ(s->alphaReference, 0u);
    EXPECT_EQ(s->texture, nullptr);
    // Has to hold before the table is read: an unlit shader has index -1, and the lines below look
    // at entry 0.
    ASSERT_EQ(s->materialIndex, 0);
    const Material& m = builder->getMaterials()[0];
    EXPECT_EQ(m.diffuse.r, 1.0f);
    EXPECT_EQ(m.ambient.g, 1.0f);
    EXPECT_EQ(m.specular.b, 1.0f);
    EXPECT_EQ(m.emissive.a, 0.0f);
    EXPECT_EQ(m.power, 20.0f);
    EXPECT_TRUE(builder->getParams().empty()) << "the description is emptied by the build";
}

TEST_F(StandardMeshBuild, ADescriptionOfAKnownNameGivesTheFirstShaderUnchanged)
{
    RefPtr<StandardMeshShader> first(ssbBuild(builder, "Hull", {}, {{"twosided", 1.0f}}));
    // Same name in another case, with two values opposite to those in force. If the second
    // description were applied, `twosided` and `lighting` would both change.
    RefPtr<StandardMeshShader> second(
        ssbBuild(builder, "HULL", {}, {{"twosided", 0.0f}, {"lighting", 0.0f}}));
    EXPECT_EQ(first.get(), second.get());
    // One reference for each RefPtr. Ending a description of a known name adds a reference to the
    // shader found, and the builder's list accounts for none.
    EXPECT_EQ(ssbCountOf(first.get()), 2u);
    EXPECT_TRUE(first->twosided);
    EXPECT_TRUE(first->lighting);
    EXPECT_EQ(builder->getShaders().size(), 1u);
    EXPECT_TRUE(builder->getParams().empty());
}

TEST_F(StandardMeshBuild, LitShadersShareEqualMaterialsAndAnyDifferenceAddsOne)
{
    // States the default power outright, so this material equals the one B gets without naming
    // any.
    RefPtr<StandardMeshShader> a(ssbBuild(builder, "A", {}, {{"materialSpecularPower", 20.0f}}));
    RefPtr<StandardMeshShader> b(ssbBuild(builder, "B"));
    // The next float above 20, a step of about 0.0000019. It still gets an entry of its own, so
    // materials are compared exactly and not within a tolerance.
    RefPtr<StandardMeshShader> c(ssbBuild(builder, "C", {}, {{"materialSpecularPower", 20.000002f}}));
    // Without lighting no material is looked up or added; the index stays -1 and the table does
    // not grow.
    RefPtr<StandardMeshShader> unlit(ssbBuild(builder, "D", {}, {{"lighting", 0.0f}}));
    // Written out by hand because ssbBuild passes on strings and floats, not vectors.
    builder->beginSubShader("E", "");
    builder->setVector("materialDiffuse", Vec4(1.0f, 0.5f, 0.25f, 1.0f));
    RefPtr<StandardMeshShader> e(static_cast<StandardMeshShader*>(builder->endSubShader()));
    EXPECT_EQ(a->materialIndex, 0);
    EXPECT_EQ(b->materialIndex, 0);
    EXPECT_EQ(c->materialIndex, 1);
    EXPECT_EQ(unlit->materialIndex, -1);
    EXPECT_EQ(e->materialIndex, 2);
    // One entry shared by A and B, one for C and one for E.
    EXPECT_EQ(builder->getMaterials().size(), 3u);
    EXPECT_EQ(builder->getMaterials()[2].diffuse.g, 0.5f);
}

TEST_F(StandardMeshBuild, BoolParametersTakeZeroOrOneAndIgnoreOtherNumbers)
{
    RefPtr<StandardMeshShader> one(ssbBuild(builder, "One", {}, {{"transparent", 1.0f}}));
    RefPtr<StandardMeshShader> half(ssbBuild(builder, "Half", {}, {{"transparent", 0.5f}}));
    builder->beginSubShader("Two", "");
    // The default is true, and 2 is neither 0 nor 1, so the parameter is passed over. Treating it
    // as false would turn depth writing off.
    builder->setInteger("depthWrite", 2);
    builder->setInteger("twosided", 1);
    RefPtr<StandardMeshShader> two(static_cast<StandardMeshShader*>(builder->endSubShader()));
    EXPECT_TRUE(one->isTransparent());
    EXPECT_FALSE(half->isTransparent());
    EXPECT_TRUE(two->depthWrite) << "the default stays";
    EXPECT_TRUE(two->twosided);
}

TEST_F(StandardMeshBuild, TheAlphaReferenceRoundsToTheNearestByteHalvesToEven)
{
    struct Case
    {
        // The reference is scaled by 255. 0.5 gives 127.5, which goes to its even neighbour 128
        // where truncation would give 127; 0.502 gives 128.01, also 128. 2.0 and -1.0 are held to
        // 255 and 0.
        float ref;
        u32 expected;
    } cases[] = {{0.5f, 128}, {1.0f, 255}, {0.0f, 0}, {0.2f, 51}, {0.502f, 128}, {2.0f, 255}, {-1.0f, 0}};
    int i = 0;
    for (const Case& c : cases)
    {
        // Names run 'a', 'b', 'c' and so on, so no case can be answered with a shader built for
        // another.
        RefPtr<StandardMeshShader> s(
            ssbBuild(builder, std::string(1, char('a' + i++)), {}, {{"alphaTestRef", c.ref}}));
        EXPECT_EQ(s->alphaReference, c.expected) << c.ref;
    }
}

TEST_F(StandardMeshBuild, BlendNamesGiveTheirFactorsAndAnUnknownNameKeepsTheDefault)
{
    // The numbers are Direct3D 8 blend factors. The table goes by name, colour before alpha, which
    // is why 9 and 10 stand before 7 and 8. The mixed spelling shows that case is ignored.
    const std::pair<const char*, u32> names[] = {{"zero", 1},           {"ONE", 2},
                                                 {"sourceColor", 3},    {"invSourceColor", 4},
                                                 {"sourcealpha", 5},    {"invSourceAlpha", 6},
                                                 {"destColor", 9},      {"invDestColor", 10},
                                                 {"destAlpha", 7},      {"invDestAlpha", 8},
                                                 {"sourceAlphaSat", 11}};
    int i = 0;
    for (const auto& [name, factor] : names)
    {
        // One name goes to both keys, so source and destination are shown to read the same set of
        // names.
        RefPtr<StandardMeshShader> s(
            ssbBuild(builder, std::string(1, char('a' + i++)), {{"blendSrc", name}, {"blendDest", name}}));
        EXPECT_EQ(s->sourceBlend, factor) << name;
        EXPECT_EQ(s->destinationBlend, factor) << name;
    }
    // Set up before the build, so that the message about the unknown name falls within the
    // capture.
    LogCapture log;
    RefPtr<StandardMeshShader> odd(ssbBuild(builder, "Odd", {{"blendSrc", "sideways"}, {"blendDest", ""}}));
    EXPECT_EQ(odd->sourceBlend, u32(d3d::BlendSrcAlpha));
    EXPECT_EQ(odd->destinationBlend, u32(d3d::BlendInvSrcAlpha));
    EXPECT_TRUE(log.contains("sideways"));
}

TEST_F(StandardMeshBuild, AReleasedShaderLeavesTheListAndKeepsItsBuilderAliveUntilThen)
{
    StandardMeshShader* a = ssbBuild(builder, "A");
    StandardMeshShader* b = ssbBuild(builder, "B");
    StandardMeshShader* c = ssbBuild(builder, "C");
    // The fixture's reference plus one held by each of the three shaders. The cast settles which
    // interface is used to reach IBase.
    EXPECT_EQ(ssbCountOf(static_cast<ISubShaderBuilder*>(builder)), 4u);
    // Zero while the shader was still listed: the list owns no reference, and a dying shader takes
    // itself out.
    EXPECT_EQ(b->release(), 0u);
    ASSERT_EQ(builder->getShaders().size(), 2u);
    // Removing the middle entry closes the gap and keeps the order of the others.
    EXPECT_EQ(builder->getShaders()[0], a);
    EXPECT_EQ(builder->getShaders()[1], c);
    builder->addRef(); // the fixture's reference goes first below
    builder->release();
    a->release();
    c->release();
    EXPECT_TRUE(builder->getShaders().empty());
    // All three shaders have given back their references on the builder, so the fixture's own is
    // what remains.
    EXPECT_EQ(ssbCountOf(static_cast<ISubShaderBuilder*>(builder)), 1u);
}

TEST_F(StandardMeshBuild, TheScriptParserDrivesTheBuilderThroughItsTypedSetters)
{
    // Plays the shader manager's part for the parser: it supplies the builder a script names and
    // collects the finished shaders by full name.
    struct Sink final : ShaderScriptSink
    {
        ISubShaderBuilder* mesh = nullptr;
        std::map<std::string, IShader*> shaders;
        ISubShaderBuilder* findSubShaderBuilder(const std::string& name) override
        {
            return equalsNoCase(name, "StandardMesh") ? mesh : nullptr;
        }
        // Stores the bare pointer without adding a reference; the test ends with the matching
        // release.
        void addShader(const std::string& fullName, IShader* shader) override { shaders[fullName] = shader; }
    } sink;
    sink.mesh = static_cast<ISubShaderBuilder*>(builder);
    ShaderScriptParser parser(sink);
    // Mixes the kinds of value a script can hold: a word for a bool, a number for a bool, a
    // fraction, a blend name and a list of three numbers.
    parser.parseText("subshader Glass StandardMesh/Default {\n"
                     "  transparent true; twosided 1; alphaTestRef 0.5;\n"
                     "  blendDest one; materialDiffuse 1 0.5 0.25;\n"
                     "  materialSpecularPower 8;\n"
                     "}\n",
                     "Shaders/tank");
    ASSERT_EQ(sink.shaders.size(), 1u);
    // The full name is the path passed to parseText, a slash and the name in the script.
    auto* glass = static_cast<StandardMeshShader*>(sink.shaders["Shaders/tank/Glass"]);
    EXPECT_TRUE(glass->isTransparent());
    EXPECT_TRUE(glass->twosided);
    EXPECT_EQ(glass->alphaReference, 128u);
    EXPECT_EQ(glass->destinationBlend, u32(d3d::BlendOne));
    const Material& m = builder->getMaterials()[size_t(glass->materialIndex)];
    EXPECT_EQ(m.diffuse.b, 0.25f);
    // The script gives three numbers for the colour; alpha is filled in as 1.
    EXPECT_EQ(m.diffuse.a, 1.0f);
    EXPECT_EQ(m.power, 8.0f);
    glass->release();
}

// ---- StandardMesh: passes on the device ----

std::vector<DeviceCall>* ssbCalls = nullptr;
// A plain function, since the observer is set as a function pointer and cannot carry captures. The
// destination comes from `ssbCalls`, and calls are dropped while that is null.
void ssbObserve(const DeviceCall& call)
{
    if (ssbCalls) ssbCalls->push_back(call);
}

// Runs passes on a started renderer inside an open scene and reads the outcome from the device's
// shadowed state. It also puts back the static shader switches a test may change.
class StandardMeshPasses : public RendererStartedTest
{
protected:
    void SetUp() override
    {
        RendererStartedTest::SetUp();
        // A failed ASSERT in the base SetUp leaves that function alone, not this one, so the
        // failure is checked here before `renderer` is used.
        if (HasFatalFailure()) return;
        renderer->beginScene();
    }
    void TearDown() override
    {
        // Removed before anything else, so that device calls made during teardown are not written
        // to a vector belonging to a test body that has ended.
        setDeviceCallObserver(nullptr);
        ssbCalls = nullptr;
        // These two are static and shared by all StandardMesh shaders. Left changed, they would
        // alter the passes of later tests.
        StandardMeshShader::blendForFade = false;
        StandardMeshShader::depthWriteAllowed = true;
        if (renderer) renderer->endScene();
        builder->release();
        // Kept by the fixture so it is released even when an assertion ends the test early, and
        // while the renderer is still running.
        if (lightmap) lightmap->release();
        RendererStartedTest::TearDown();
    }
    const StateFrame& device() { return RenderStateCache::deviceShadow(); }
    // Whether the device's stage holds the texture's device object.
    bool bound(u32 stage, ITexture* texture)
    {
        d3d::BaseTexture* held = nullptr;
        if (renderer->getD3DDevice()->getTexture(stage, &held) != d3d::Ok) return false;
        // The device's getTexture adds a reference for the caller, which has to be given back.
        // After that the pointer serves for comparison alone.
        if (held) held->release();
        return held == getTextureHandle(texture);
    }

    StandardMeshSubShaderBuilder* builder = new StandardMeshSubShaderBuilder;
    ITexture* lightmap = nullptr;
};

TEST_F(StandardMeshPasses, ATransparentShaderWithTransparencyOffDrawsAsAnOpaqueOne)
{
    RefPtr<StandardMeshShader> s(
        ssbBuild(builder, "Glass", {{"blendDest", "one"}}, {{"transparent", 1.0f}, {"alphaTestRef", 0.5f}}));
    builder->beginBatch(getMainRenderView(), false);
    builder->setTransparencyEnable(true);
    // With transparency on, the shader's own blend factors apply and its alpha reference of 128 is
    // not used: the device gets 0.
    s->beginPass(0);
    EXPECT_TRUE(device().alphaBlendEnable);
    EXPECT_EQ(device().destBlend, u32(d3d::BlendOne));
    EXPECT_EQ(device().alphaRef, 0u);
    s->endPass(0);

    // Takes effect at the next beginPass. The shader then falls back to the default destination
    // factor and sends its alpha reference, 0.5 * 255 rounded to 128.
    builder->setTransparencyEnable(false);
    s->beginPass(0);
    EXPECT_FALSE(device().alphaBlendEnable);
    EXPECT_EQ(device().destBlend, u32(d3d::BlendInvSrcAlpha));
    EXPECT_EQ(device().alphaRef, 128u);
    // Turns blending on even though transparency is still off for the batch.
    StandardMeshShader::blendForFade = true;
    s->beginPass(0);
    EXPECT_TRUE(device().alphaBlendEnable);
    s->endPass(0);
    builder->endBatch();
}

TEST_F(StandardMeshPasses, AFadingShaderNeverWritesDepthAndObjectsMayForbidIt)
{
    // Asks for depth writing outright, to show that the fade overrides the request.
    RefPtr<StandardMeshShader> fade(
        ssbBuild(builder, "Fade", {}, {{"textureFade", 1.0f}, {"depthWrite", 1.0f}}));
    RefPtr<StandardMeshShader> solid(ssbBuild(builder, "Solid"));
    builder->beginBatch(getMainRenderView(), false);
    fade->beginPass(0);
    EXPECT_FALSE(device().depthWriteEnable);
    EXPECT_TRUE(device().alphaBlendEnable);
    // Stage 1 picks its first alpha argument, the texture factor, so the factor sets the alpha
    // that leaves this stage.
    EXPECT_EQ(device().alphaOp[1], u32(d3d::TopSelectArg1));
    EXPECT_EQ(device().alphaArg1[1], u32(d3d::TaTFactor));
    fade->endPass(0);
    solid->beginPass(0);
    EXPECT_TRUE(device().depthWriteEnable);
    // Overrules a shader whose own depthWrite is true. It is read when a pass begins, so the same
    // shader gives a different result on the second call.
    StandardMeshShader::depthWriteAllowed = false;
    solid->beginPass(0);
    EXPECT_FALSE(device().depthWriteEnable);
    solid->endPass(0);
    builder->endBatch();
}

TEST_F(StandardMeshPasses, ALightMapReplacesLightingAndLeavesTheLaterStagesAlone)
{
    lightmap = renderer->createTexture(4, 4, 1, TF_ARGB_8888, 0, "", nullptr);
    ASSERT_NE(lightmap, nullptr);
    RefPtr<StandardMeshShader> s(ssbBuild(builder, "Wall"));
    builder->beginBatch(getMainRenderView(), false);
    // Plants operations in stage 1 alpha and stage 2 colour that a normal pass would replace.
    // Finding them again afterwards shows that the light-map path did not write there.
    unrecorded::setAlphaCombine(1, d3d::TopAdd, d3d::TaDiffuse, d3d::TaCurrent);
    unrecorded::setColorCombine(2, d3d::TopSubtract, d3d::TaDiffuse, d3d::TaCurrent);
    builder->setLightmapTexture(lightmap);
    s->beginPass(0);
    EXPECT_FALSE(device().lightingEnable);
    EXPECT_TRUE(bound(1, lightmap));
    EXPECT_EQ(device().colorOp[1], u32(d3d::TopModulate2x));
    EXPECT_EQ(device().alphaOp[1], u32(d3d::TopAdd));
    EXPECT_EQ(device().colorOp[2], u32(d3d::TopSubtract));
    s->endPass(0);

    // The texture stays set and the switch alone turns the light map off. The ordinary path
    // returns: lighting on, stage 1 modulating, and stage 2 disabled in place of the planted
    // subtraction.
    builder->setLightmapEnable(false);
    s->beginPass(0);
    EXPECT_TRUE(device().lightingEnable);
    EXPECT_EQ(device().colorOp[1], u32(d3d::TopModulate));
    EXPECT_EQ(device().colorOp[2], u32(d3d::TopDisable));
    s->endPass(0);
    // Taken out of the builder before TearDown gives up the test's reference to the texture.
    builder->setLightmapTexture(nullptr);
    builder->endBatch();
}

TEST_F(StandardMeshPasses, EqualMaterialsAreSentOncePerBatch)
{
    RefPtr<StandardMeshShader> a(ssbBuild(builder, "A"));
    RefPtr<StandardMeshShader> b(ssbBuild(builder, "B"));
    RefPtr<StandardMeshShader> c(ssbBuild(builder, "C", {}, {{"materialSpecularPower", 5.0f}}));
    std::vector<DeviceCall> calls;
    ssbCalls = &calls;
    // Installed before the batch opens, so a material sent by beginBatch would be counted too.
    setDeviceCallObserver(&ssbObserve);
    auto materialsSent = [&]
    {
        int n = 0;
        for (const DeviceCall& call : calls)
            n += call.kind == DeviceCall::SetMaterial ? 1 : 0;
        return n;
    };
    builder->beginBatch(getMainRenderView(), false);
    // A and B have different names but share material 0, so three passes send it once.
    for (StandardMeshShader* s : {a.get(), b.get(), a.get()})
    {
        s->beginPass(0);
        s->endPass(0);
    }
    EXPECT_EQ(materialsSent(), 1);
    // C brings a second material and A then returns to the first: 1 + 1 + 1 = 3. The comparison is
    // with the material sent last, so going back to an earlier one sends it again.
    c->beginPass(0);
    a->beginPass(0);
    EXPECT_EQ(materialsSent(), 3);
    builder->endBatch();
}

TEST_F(StandardMeshPasses, ABatchWithoutMaterialBindsOnlyTexturesAndResetsOnlyThoseStates)
{
    // Two-sided, because a pass that did set the cull mode would then visibly change it.
    RefPtr<StandardMeshShader> s(ssbBuild(builder, "Sided", {}, {{"twosided", 1.0f}}));
    const u32 depthBefore = RenderStateCache::getDepth();
    builder->beginBatch(getMainRenderView(), true);
    // A batch pushes one level of state and endBatch pops it, so the two must be paired.
    EXPECT_EQ(RenderStateCache::getDepth(), depthBefore + 1);
    EXPECT_TRUE(RenderStateCache::isLocked());
    const u32 cullBefore = device().cullMode;
    s->beginPass(0);
    s->endPass(0);
    EXPECT_EQ(device().cullMode, cullBefore);
    builder->endBatch();
    EXPECT_FALSE(RenderStateCache::isLocked());
    EXPECT_EQ(RenderStateCache::getDepth(), depthBefore);
    // Ending the batch schedules states for reset rather than setting them at once. Here these are
    // the ones a texture-only batch can touch; cull mode and material stay off the list.
    EXPECT_TRUE(RenderStateCache::isPending(STexture0));
    EXPECT_TRUE(RenderStateCache::isPending(SWorldMatrix));
    EXPECT_FALSE(RenderStateCache::isPending(SCullMode));
    EXPECT_FALSE(RenderStateCache::isPending(SMaterial));
    // Flushes the pending resets, so that those found after the second batch come from that batch.
    applyStates();

    builder->beginBatch(getMainRenderView(), false);
    s->beginPass(0);
    EXPECT_EQ(device().cullMode, u32(d3d::CullNone));
    s->endPass(0);
    // The pass restores culling itself in endPass, without waiting for the end of the batch.
    EXPECT_EQ(device().cullMode, u32(d3d::CullCcw));
    builder->endBatch();
    // Per-stage states have consecutive ids, so adding 1 or 2 to the stage 0 id names stage 1 or
    // 2.
    for (u32 id : {u32(STextureFactor), STexture0 + 1, u32(SCullMode), u32(SMaterial), SColorCombine0 + 2,
                   u32(SProjectionMatrix)})
        EXPECT_TRUE(RenderStateCache::isPending(id)) << id;
}

TEST_F(StandardMeshPasses, TheBatchTakesTheSharedEnvMapAndItsMatrixFromTheView)
{
    RefPtr<ITexture> env(renderer->createCubeTexture(4, 1, TF_ARGB_8888, 0, ""));
    ASSERT_TRUE(env);
    IShaderManager* shaders = getShaderManager();
    ASSERT_NE(shaders, nullptr);
    const u32 slot = shaders->getParamIndex("envmap");
    // Must be set before beginBatch, which is where the builder picks up the shared texture.
    shaders->setParamTexture(slot, env.get());
    RefPtr<StandardMeshShader> chrome(
        ssbBuild(builder, "Chrome", {}, {{"envmap", 1.0f}, {"lighting", 0.0f}}));

    // A copy, so that turning the camera does not disturb the main view other tests use.
    RefPtr<IRenderView> view(getMainRenderView()->clone());
    Mat4 camera;
    camera.setRotationY(90.0f);
    // A position other than zero, so that the later check for an empty translation row means
    // something: reflection directions need the rotation, not the place.
    camera.rows[3] = Vec4(5.0f, 6.0f, 7.0f, 1.0f);
    view->setCameraMatrix(camera);
    builder->beginBatch(view.get(), false);
    EXPECT_EQ(builder->envMapTexture, env.get());
    // The camera's rotation (the transposed view rotation) turned a half turn about y.
    Mat4 expected;
    // The camera's 90 degrees plus the half turn of 180.
    expected.setRotationY(270.0f);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(builder->getEnvMapMatrix().rows[r][c], expected.rows[r][c], 1e-5f) << r << c;
    EXPECT_EQ(builder->getEnvMapMatrix().rows[3].xyz(), Vec3(0, 0, 0));

    chrome->beginPass(0);
    EXPECT_TRUE(bound(1, env.get()));
    EXPECT_EQ(device().texCoordIndex[1], u32(d3d::TciCameraSpaceReflectionVector));
    EXPECT_EQ(device().colorOp[1], u32(d3d::TopBlendCurrentAlpha));
    chrome->endPass(0);
    // endPass gives stage 1 its own coordinate set again and turns the transform off. Otherwise
    // the next draw would keep using generated reflection coordinates.
    EXPECT_EQ(device().texCoordIndex[1], 1u);
    EXPECT_EQ(device().textureTransformFlags[1], u32(d3d::TtffDisable));

    // A switch for all shaders that TearDown does not restore, so the test turns it back on
    // itself.
    StandardMeshShader::setEnvMapsEnabled(false);
    chrome->beginPass(0);
    EXPECT_EQ(device().colorOp[1], u32(d3d::TopModulate)) << "reflections off for the program";
    chrome->endPass(0);
    StandardMeshShader::setEnvMapsEnabled(true);
    builder->endBatch();
    // The manager outlives this test, so the slot is cleared before the local reference to the
    // cube map goes.
    shaders->setParamTexture(slot, nullptr);
}

// ---- PatchTerrain ----

class PatchBuilderTest : public RendererStartedTest
{
protected:
    void TearDown() override
    {
        // A test may have installed a source that lives on its own stack, which is gone by now.
        setTerrainLevelSource(nullptr);
        // Comes before the base TearDown because the builder can hold a cube map made with the
        // running renderer.
        builder->release();
        RendererStartedTest::TearDown();
    }
    const StateFrame& device() { return RenderStateCache::deviceShadow(); }
    // Always uses the Water variant and passes the caller a reference to own.
    PatchTerrainShader* build(const std::string& name)
    {
        EXPECT_TRUE(builder->beginSubShader(name, "Water"));
        return static_cast<PatchTerrainShader*>(builder->endSubShader());
    }

    PatchSubShaderBuilder* builder = new PatchSubShaderBuilder;
};

TEST_F(PatchBuilderTest, OnlyTheThreeVariantsAreAcceptedAndNamesIgnoreCase)
{
    for (const char* variant : {"Mask", "single", "WATER"})
        EXPECT_TRUE(builder->beginSubShader("x", variant)) << variant;
    builder->setFloat("kept", 1.0f);
    // "Waters" shows that the whole word has to match, not just its beginning.
    for (const char* variant : {"", "Default", "Waters"})
        EXPECT_FALSE(builder->beginSubShader("x", variant)) << variant;
    EXPECT_EQ(builder->getParams().size(), 1u) << "a refused description changes nothing";

    RefPtr<PatchTerrainShader> a(build("Lake"));
    RefPtr<PatchTerrainShader> b(build("LAKE"));
    RefPtr<PatchTerrainShader> c(build("Sea"));
    EXPECT_EQ(a.get(), b.get());
    EXPECT_NE(a.get(), c.get());
    EXPECT_EQ(builder->getShaderCount(), 2u);
    EXPECT_FALSE(a->isTransparent());
    // Drops the last reference to Sea, which takes the shader off the builder's list.
    c.reset();
    EXPECT_EQ(builder->getShaderCount(), 1u);
}

TEST_F(PatchBuilderTest, PassesFollowTheSwitchesAndPassOneIsTheReflectionWithoutSpecular)
{
    RefPtr<PatchTerrainShader> s(build("Lake"));
    struct Case
    {
        bool specular, env;
        u32 passes;
    } cases[] = {{false, false, 1}, {true, false, 2}, {false, true, 2}, {true, true, 3}};
    // The count is 1 plus one for each switch that is on. It is worked out when asked for, so a
    // shader built earlier follows later changes.
    for (const Case& c : cases)
    {
        builder->setSpecularEnable(c.specular);
        builder->setEnvMapEnable(c.env);
        EXPECT_EQ(s->getPassCount(), c.passes) << c.specular << c.env;
    }
    renderer->beginScene();
    builder->setSpecularEnable(false);
    builder->setEnvMapEnable(true);
    // Each channel is multiplied by 255 and cut: 0.5 gives 127 (0x7F), 0.25 gives 63 (0x3F) and
    // 1.0 gives 255 (0xFF).
    builder->setEnvmapColor(Vec3(0.5f, 0.25f, 1.0f));
    builder->beginFrame(getMainRenderView());
    s->beginPass(1);
    EXPECT_EQ(RenderStateCache::currentFrame().textureFactor.value, 0xFF7F3FFFu);
    // One and one add the reflection to what the first pass drew.
    EXPECT_EQ(device().srcBlend, u32(d3d::BlendOne));
    EXPECT_EQ(device().destBlend, u32(d3d::BlendOne));
    EXPECT_EQ(device().texCoordIndex[0], u32(d3d::TciCameraSpaceReflectionVector));
    s->endPass(1);
    const u32 before = device().colorOp[0];
    s->beginPass(3); // sets nothing
    EXPECT_EQ(device().colorOp[0], before);
    builder->endFrame();
    renderer->endScene();
}

TEST_F(PatchBuilderTest, ScrollOffsetsWrapAtTenAndDirectionsStayNormalised)
{
    struct Case
    {
        // Below ten in size a value is kept, as with 9.9. From ten on, the whole part is dropped
        // and the sign stays: -12.5 becomes -0.5, not the -2.5 of a remainder by ten. Whole steps
        // shift a repeating texture by full tiles, so the picture does not jump.
        float in, out;
    } wraps[] = {{10.25f, 0.25f}, {9.9f, 9.9f}, {-10.0f, 0.0f}, {-12.5f, -0.5f}, {0.0f, 0.0f}};
    for (const Case& c : wraps)
        EXPECT_FLOAT_EQ(wrapWaterScroll(c.in), c.out) << c.in;

    // The length is 5, so (3, 4) is stored as (0.6, 0.8).
    builder->setScrollDirection1(Vec2(3.0f, 4.0f));
    EXPECT_FLOAT_EQ(builder->getScrollDirection1().x, 0.6f);
    EXPECT_FLOAT_EQ(builder->getScrollDirection1().y, 0.8f);
    // Has no length to divide by and is kept as zero.
    builder->setScrollDirection2(Vec2(0.0f, 0.0f));
    EXPECT_EQ(builder->getScrollDirection2(), Vec2(0.0f, 0.0f));
    builder->setScrollDirectionNormalmap(Vec2(0.0f, -1.0f));
    EXPECT_EQ(builder->getScrollDirectionNormalmap(), Vec2(0.0f, -1.0f));
}

TEST_F(PatchBuilderTest, EachFrameAdvancesTheLayersByTheirSpeedTimesTheFrameTime)
{
    renderer->beginScene();
    builder->setSpecularEnable(false);
    builder->setFrameTime(0.5f);
    builder->setScrollLayer1(1.0f);
    builder->setTileLayer1(2.0f);
    builder->setScrollLayer2(3.0f);
    builder->setScrollDirection2(Vec2(0.0f, -1.0f));
    builder->setScrollNormalmap(1.0f);
    // Offsets build up over frames as speed * time * direction. Layer 1 moves 1 * 0.5 twice,
    // giving 1 along its default x direction; layer 2 moves 3 * 0.5 twice along -y, giving -3.
    for (int frame = 0; frame < 2; ++frame)
    {
        builder->beginFrame(getMainRenderView());
        builder->endFrame();
    }
    const Mat4& one = builder->getLayerMatrix(0);
    // Row 2 holds the offset and the diagonal of rows 0 and 1 the tiling. The offset is not
    // multiplied by the tiling: it is 1 here although the layer repeats twice.
    EXPECT_FLOAT_EQ(one.rows[2].x, 1.0f);
    EXPECT_FLOAT_EQ(one.rows[2].y, 0.0f);
    EXPECT_FLOAT_EQ(one.rows[0].x, 2.0f);
    EXPECT_FLOAT_EQ(one.rows[1].y, 2.0f);
    const Mat4& two = builder->getLayerMatrix(1);
    EXPECT_FLOAT_EQ(two.rows[2].y, -3.0f);
    EXPECT_FLOAT_EQ(two.rows[0].x, 1.0f);
    EXPECT_EQ(builder->getLayerMatrix(2), Mat4::identity()) << "the normal map moves only with specular on";
    renderer->endScene();
}

TEST_F(PatchBuilderTest, TheCubeMapIsRebuiltOnlyWhenTheLightOrStreakChanges)
{
    EXPECT_EQ(builder->getHalfVectorCubeMap(), nullptr);
    // A zero direction has no half vector to build from, so neither this nor the streak factor
    // after it makes a cube map.
    builder->setLightDirection(Vec3(0.0f, 0.0f, 0.0f));
    builder->setSpecularStreakFactor(1.0f);
    EXPECT_EQ(builder->getCubeMapBuilds(), 0u);
    builder->setLightDirection(Vec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(builder->getCubeMapBuilds(), 1u);
    ASSERT_NE(builder->getHalfVectorCubeMap(), nullptr);
    EXPECT_EQ(builder->getLightDirection(), Vec3(0.0f, 1.0f, 0.0f))
        << "the stored direction is kept as given";
    // Equal to the stored direction, so the costly rebuild is skipped.
    builder->setLightDirection(Vec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(builder->getCubeMapBuilds(), 1u);
    builder->setSpecularStreakFactor(2.0f);
    EXPECT_EQ(builder->getCubeMapBuilds(), 2u);
    EXPECT_EQ(builder->reset(), 0u);
    EXPECT_EQ(builder->getLightDirection(), Vec3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(builder->getFrameTime(), 0.0f);
}

TEST_F(PatchBuilderTest, TheExtraPassesTakeTheirShareOfTheFogColour)
{
    renderer->beginScene();
    struct Case
    {
        bool specular, env;
        // The fog colour is divided by the number of passes, because the extra passes are added on
        // top and each brings fog: 90 / 3 = 30 (0x1E), 90 / 2 = 45 (0x2D), and 90 (0x5A) for one
        // pass. Alpha stays at 255.
        u32 expected;
    } cases[] = {{true, true, 0xFF1E1E1Eu}, {true, false, 0xFF2D2D2Du}, {false, false, 0xFF5A5A5Au}};
    for (const Case& c : cases)
    {
        // Set anew for each case, since beginFrame replaces the device's fog colour with the
        // share.
        setFogColorUnrecorded(Color32(90, 90, 90, 255));
        builder->setSpecularEnable(c.specular);
        builder->setEnvMapEnable(c.env);
        builder->beginFrame(getMainRenderView());
        EXPECT_EQ(device().fogColor.value, c.expected) << c.specular << c.env;
        builder->endFrame();
        // Carries out the resets the frame left pending, so they do not fall into the next case.
        applyStates();
    }
    renderer->endScene();
}

TEST_F(PatchBuilderTest, TheCameraHeightIsMeasuredFromTheGroundUnderTheOrigin)
{
    struct Ground final : ITerrainLevelSource
    {
        // The two levels tell the places apart. The camera stands at (30, 2, 40): measured from
        // the origin's level 5 the height is 3, while the level under the camera, -100, would give
        // 102.
        float getTerrainLevel(float x, float z) override { return x == 0.0f && z == 0.0f ? 5.0f : -100.0f; }
    } ground;
    IRenderView* main = getMainRenderView();
    const Mat4 saved = *main->getCameraMatrix();
    Mat4 camera = Mat4::identity();
    camera.rows[3] = Vec4(30.0f, 2.0f, 40.0f, 1.0f);
    main->setCameraMatrix(camera);
    renderer->beginScene();
    builder->beginFrame(main);
    builder->endFrame();
    // With no source set the ground counts as level 0, so the height is the camera's own y.
    EXPECT_FLOAT_EQ(builder->getCameraHeight(), 2.0f);
    setTerrainLevelSource(&ground);
    builder->beginFrame(main);
    builder->endFrame();
    // 2 - 5 is -3, and the height is reported without the sign.
    EXPECT_FLOAT_EQ(builder->getCameraHeight(), 3.0f);
    renderer->endScene();
    // The main view is shared, so its camera is put back as it was.
    main->setCameraMatrix(saved);
}
} // namespace vesk::tyr3::rend::test
