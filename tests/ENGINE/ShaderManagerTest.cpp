// The shader manager: routing names to handlers by prefix, the fallback shader and its
// colour, the named parameters, the builder registry, unloadAll, and the "ShaderManager"
// console object driving a fallback draw on the headless device.
#include "RendererTestSupport.h"
#include "ShaderTestSupport.h"

#include "ENGINE/RendPCDX8/FallbackShader.h"
#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/PCDX8Renderer.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RendererModule.h"
#include "ENGINE/RendPCDX8/ShaderManager.h"
#include "ENGINE/RendPCDX8/TextureInterfaces.h"
#include "console/IConsole.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

namespace vesk::tyr3::rend::test
{
namespace
{
// A handler with a prefix that serves the names it was given and records every request.
class PrefixHandler final : public RefCounted<IShaderHandler>
{
public:
    explicit PrefixHandler(std::string prefix) : prefix(std::move(prefix)) {}
    IBase* queryInterface(u32 id) override
    {
        return id == IBase::IID || id == IShaderHandler::IID ? this : nullptr;
    }
    // The request is recorded before the lookup, so misses count too. A served shader is named
    // prefix, bar, name, as in "Tree|oak/Bark", which tells a test both who built it and what name
    // arrived.
    IShader* loadShader(const std::string& name) override
    {
        requests.push_back(name);
        return serves.contains(name) ? new NamedShader(prefix + "|" + name) : nullptr;
    }
    void touchShader(const std::string& name) override { touched.push_back(name); }
    void unloadAll() override {}
    std::string getPrefix() override { return prefix; }

    std::string prefix;
    std::set<std::string> serves;
    std::vector<std::string> requests, touched;
};

// Tells a handler's shader from the fallback by its dynamic type; null or any other type gives
// "?".
std::string builtBy(IShader* shader)
{
    auto* named = dynamic_cast<NamedShader*>(shader);
    return named ? named->name : (dynamic_cast<FallbackShader*>(shader) ? "fallback" : "?");
}

class ShaderManagerRules : public ::testing::Test
{
protected:
    // The test keeps its own reference to both handlers, so it can read their recorded requests
    // whatever the manager does with its references.
    void SetUp() override
    {
        manager = new ShaderManager;
        plain = new PrefixHandler("");
        tree = new PrefixHandler("Tree");
        manager->addHandler(plain);
        manager->addHandler(tree);
    }
    void TearDown() override
    {
        manager->release();
        plain->release();
        tree->release();
    }
    ShaderManager* manager = nullptr;
    PrefixHandler* plain = nullptr;
    PrefixHandler* tree = nullptr;
};

// The part before the colon picks the handler, ignoring case, and only the rest is passed on. A
// name without a colon, or with nothing before it, goes to the handler with the empty prefix.
TEST_F(ShaderManagerRules, NamesGoToTheHandlerOfTheirPrefix)
{
    plain->serves = {"Shaders/a/B", "rest/X"};
    tree->serves = {"oak/Bark"};
    struct Case
    {
        const char* name;
        const char* result;
    };
    // "Other:rest/X" falls back although the plain handler serves "rest/X", because an unknown
    // prefix is not passed to it. "Tree:" does reach its handler, with an empty name that it does
    // not serve.
    const Case cases[] = {
        {"Shaders/a/B", "|Shaders/a/B"}, {"tree:oak/Bark", "Tree|oak/Bark"},
        {":rest/X", "|rest/X"},          {"Other:rest/X", "fallback"},
        {"Tree:", "fallback"},
    };
    for (const Case& c : cases)
    {
        RefPtr<IShader> shader(manager->getShader(c.name));
        ASSERT_TRUE(shader) << c.name;
        EXPECT_EQ(builtBy(shader.get()), c.result) << c.name;
    }
    EXPECT_EQ(plain->requests, (std::vector<std::string>{"Shaders/a/B", "rest/X"}));
    EXPECT_EQ(tree->requests, (std::vector<std::string>{"oak/Bark", ""}));

    // Unlike a load, a touch without a prefix reaches both handlers.
    manager->touchShader("x/y");
    EXPECT_EQ(plain->touched, std::vector<std::string>{"x/y"});
    EXPECT_EQ(tree->touched, std::vector<std::string>{"x/y"});
}

// A miss is remembered under its name, and the remembered names share a single fallback object, so
// the reference counts show who holds it.
TEST_F(ShaderManagerRules, MissesShareOneFallbackUntilUnloadAll)
{
    IShader* first = manager->getShader("none/a");
    const u32 afterFirst = static_cast<FallbackShader*>(first)->getRefCount();
    IShader* second = manager->getShader("none/a");
    IShader* other = manager->getShader("none/b");
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, other);
    // The second "none/a" adds one reference for its caller; "none/b" adds one for its caller and
    // one for its new entry, which makes three.
    EXPECT_EQ(static_cast<FallbackShader*>(first)->getRefCount(), afterFirst + 3) << "two callers, one entry";
    EXPECT_EQ(plain->requests.size(), 2u) << "a name that fell back is not offered again";
    EXPECT_FALSE(first->isTransparent());
    EXPECT_EQ(first->getPassCount(), 1u);

    // Serving the name is not enough by itself: the remembered fallback would still answer for
    // "none/a" until unloadAll drops the entry.
    plain->serves = {"none/a"};
    manager->unloadAll();
    RefPtr<IShader> served(manager->getShader("none/a"));
    EXPECT_EQ(builtBy(served.get()), "|none/a");
    RefPtr<IShader> fresh(manager->getShader("none/c"));
    // The old fallback is still referenced here, so its address cannot have been reused and
    // comparing the pointers is meaningful.
    EXPECT_NE(fresh.get(), first) << "the next miss makes a new fallback shader";
    // The users' references kept the old one alive.
    EXPECT_EQ(static_cast<FallbackShader*>(first)->getRefCount(), 3u);
    first->release();
    second->release();
    other->release();
}

// Builders are registered under their name without regard to case, one per name. Each starts with
// the test's single reference, and the manager adds one while it holds the builder.
TEST_F(ShaderManagerRules, BuildersAreKeptByNameAndOnlyTheManagersReferenceGoes)
{
    auto* one = new RecordingBuilder("StandardMesh");
    auto* two = new RecordingBuilder("StandardMesh");
    manager->addSubShaderBuilder(one);
    EXPECT_EQ(one->getRefCount(), 2u);
    manager->addSubShaderBuilder(two);
    EXPECT_EQ(one->getRefCount(), 1u) << "the replaced builder is released";
    EXPECT_EQ(manager->getSubShaderBuilder("standardmesh"), two);
    EXPECT_EQ(manager->getSubShaderBuilder("PatchTerrain"), nullptr);
    RefPtr<RecordingBuilder> absent(new RecordingBuilder("PatchTerrain"));
    EXPECT_FALSE(manager->removeSubShaderBuilder(absent.get()));

    manager->unloadAll();
    // The count of 1 also shows that the earlier getSubShaderBuilder call handed out no reference:
    // creation and adding made 2, and unloadAll took one away.
    EXPECT_EQ(two->getRefCount(), 1u) << "the holder's own reference survives unloadAll";
    EXPECT_EQ(manager->getSubShaderBuilder("StandardMesh"), nullptr);
    manager->addSubShaderBuilder(two);
    EXPECT_TRUE(manager->removeSubShaderBuilder(two));
    // A second removal finds nothing and returns false, and the count stays at 1 because no
    // further reference is dropped.
    EXPECT_FALSE(manager->removeSubShaderBuilder(two));
    EXPECT_EQ(two->getRefCount(), 1u);
    one->release();
    two->release();

    EXPECT_TRUE(manager->removeHandler(tree));
    EXPECT_FALSE(manager->removeHandler(tree));
    manager->addHandler(tree); // TearDown releases the test's reference only
}

// A parameter gets its position at the first request for its name, counting from 0, and later
// requests in any case return the same position.
TEST_F(ShaderManagerRules, ParametersAreFoundByNameInAnyCase)
{
    const u32 envmap = manager->getParamIndex("envmap");
    EXPECT_EQ(envmap, 0u);
    EXPECT_EQ(manager->getParamIndex("ENVMAP"), envmap);
    EXPECT_EQ(manager->getParamIndex("water"), 1u);
    const Vec4* vector = manager->getParamVector(envmap);
    // Adds p0 to p99 at positions 2 to 101, enough growth to show whether a pointer taken earlier
    // still refers to its record.
    for (int i = 0; i < 100; ++i)
    {
        std::string name = "p";
        name += std::to_string(i);
        manager->getParamIndex(name);
    }
    EXPECT_EQ(manager->getParamVector(envmap), vector) << "records never move";

    // The float, integer and vector are separate values of one record: all three are set first and
    // read afterwards, so one overwriting another would show.
    manager->setParamFloat(envmap, 2.5f);
    manager->setParamInteger(envmap, -7);
    manager->setParamVector(envmap, Vec4(1, 2, 3, 4));
    EXPECT_EQ(manager->getParamFloat(envmap), 2.5f);
    EXPECT_EQ(manager->getParamInteger(envmap), -7);
    // Reading through the pointer taken before the additions shows that it leads to the live
    // record and not to a copy.
    EXPECT_EQ(vector->z, 3.0f);
    EXPECT_EQ(manager->getParam(envmap)->name, "envmap");
    EXPECT_EQ(manager->getParam(5000), nullptr);
    EXPECT_EQ(manager->getParamFloat(5000), 0.0f) << "an unknown position reads as zero";

    // The object's count goes from 1 to 2 when the parameter holds it and back to 1 when null
    // replaces it.
    auto* object = new NamedShader("held");
    manager->setParamObject(envmap, object);
    EXPECT_EQ(object->getRefCount(), 2u);
    manager->setParamObject(envmap, nullptr);
    EXPECT_EQ(object->getRefCount(), 1u);
    manager->setParamObject(envmap, object);
    object->release(); // the manager's release frees it with the record
}

TEST_F(ShaderManagerRules, ModeAndStandardMeshSwitchAreStored)
{
    EXPECT_EQ(manager->getMode(), 2);
    manager->setMode(0);
    EXPECT_EQ(manager->getMode(), 0);
    EXPECT_FALSE(manager->isStandardMeshShaderDisabled());
    manager->setStandardMeshShaderDisabled(true);
    EXPECT_TRUE(manager->isStandardMeshShaderDisabled());
    EXPECT_EQ(manager->queryInterface(500039), static_cast<IShaderManager*>(manager));
    EXPECT_EQ(manager->queryInterface(500038), nullptr);
}

// ---- on the device ----

struct TexturedVertex
{
    float x, y, z, rhw;
    u32 color;
    float u, v;
};
constexpr u32 TexturedFormat = 0x444; // transformed position, diffuse, one pair of coordinates

// The manager is created with the fixture, before SetUp starts the renderer, and stands in as the
// singleton so that console commands reach it.
class ShaderManagerDevice : public RendererStartedTest
{
protected:
    void TearDown() override
    {
        // The manager goes before the renderer shuts down, since its fallback shader holds a
        // texture.
        manager->release();
        RendererStartedTest::TearDown();
    }
    // Texel (x, y) of level 0 as red, green, blue.
    std::array<u8, 3> texel(ITexture* texture, u32 x, u32 y)
    {
        ITexture2D* t = queryInterfaceAs<ITexture2D>(texture);
        LockInfo info;
        // The value {1, 2, 3} marks a failed read; it equals none of the colours the tests expect,
        // so a failure cannot pass as a match.
        if (!t || !t->lock(nullptr, TF_ARGB_8888, 0, &info, TextureLockReadOnly)) return {1, 2, 3};
        // The pitch is in bytes and the index in 4-byte texels: with a pitch of 512, texel (5, 9)
        // is at 9 * 512 / 4 + 5 = 1157. It is read before unlock, while the pointer is valid.
        u32 argb = static_cast<u32*>(info.bits)[y * u32(info.pitch) / 4 + x];
        t->unlock(0);
        return {u8(argb >> 16), u8(argb >> 8), u8(argb)};
    }
    // Covers the 640 x 480 screen with two triangles. The vertices are blue and the clear colour
    // is black, so any other colour in the back buffer has to come from the shader.
    void drawWith(IShader* shader)
    {
        const TexturedVertex v[6] = {{0, 0, 0.5f, 1, Blue, 0, 0},     {640, 0, 0.5f, 1, Blue, 1, 0},
                                     {0, 480, 0.5f, 1, Blue, 0, 1},   {640, 0, 0.5f, 1, Blue, 1, 0},
                                     {640, 480, 0.5f, 1, Blue, 1, 1}, {0, 480, 0.5f, 1, Blue, 0, 1}};
        renderer->beginScene();
        renderer->clear(CF_Target | CF_Depth, Black, 1.0f, 0);
        // Each pass is closed before the next begins, because endPass restores the render states
        // that beginPass changed.
        for (u32 pass = 0; pass < shader->getPassCount(); ++pass)
        {
            shader->beginPass(pass);
            renderer->drawPrimitiveUser(PK_TriangleList, 2, TexturedFormat, v);
            shader->endPass(pass);
        }
        renderer->endScene();
    }

    ShaderManager* manager = new ShaderManager;
    // Has to be declared after manager: members are initialised in declaration order, and this one
    // uses the pointer.
    ScopedSingleton singleton{shaderManagerSingletonVariable(), static_cast<IShaderManager*>(manager)};
};

TEST_F(ShaderManagerDevice, TheFallbackIsOpaqueBlackThenTakesTheSolidColour)
{
    RefPtr<IShader> shader(manager->getShader("nothing/here"));
    auto* fallback = dynamic_cast<FallbackShader*>(shader.get());
    ASSERT_NE(fallback, nullptr);
    ASSERT_NE(fallback->getTexture(), nullptr);
    EXPECT_EQ(texel(fallback->getTexture(), 5, 9), (std::array<u8, 3>{0, 0, 0}));
    // The colour is written into the texture of the fallback already handed out, so its holders
    // see the change without asking again. The 0.5 becomes 127, as 0.5 * 255 = 127.5 loses its
    // fraction.
    manager->setDefaultShaderSolidColor(1.0f, 0.5f, 0.0f);
    EXPECT_EQ(texel(fallback->getTexture(), 127, 127), (std::array<u8, 3>{255, 127, 0}));
    EXPECT_EQ(texel(fallback->getTexture(), 0, 0), (std::array<u8, 3>{255, 127, 0}));
}

// Here the colour is set before the first miss, so the manager has to keep it for the fallback it
// makes later. The checks are all EXPECTs, so a failed one still reaches the line that restores
// the console's access level.
TEST_F(ShaderManagerDevice, AnUnknownNameDrawsTheColourTheConsoleSet)
{
    const u32 access = io::mainConsole->getAccessLevel();
    io::mainConsole->setAccessLevel(3);
    std::string out;
    io::mainConsole->execute("ShaderManager.setDefaultShaderSolidColor 1/0.5/0\n", out, false, false, false,
                             false, false);
    RefPtr<IShader> shader(manager->getShader("Levels/none/Water"));
    // Taken before the draw, so that a state the pass leaves pushed shows up as a different depth
    // afterwards.
    const u32 depth = RenderStateCache::getDepth();
    drawWith(shader.get());
    // 1/0.5/0 gives red 0xFF, green 0x7F and blue 0x00, with the alpha byte always set by
    // backBufferPixel.
    EXPECT_EQ(backBufferPixel(renderer->getD3DDevice(), 320, 240), 0xFFFF7F00u);
    EXPECT_EQ(backBufferPixel(renderer->getD3DDevice(), 10, 470), 0xFFFF7F00u);
    // The pass put the cull mode and the stage-0 colour operation back.
    EXPECT_EQ(RenderStateCache::getDepth(), depth);

    io::mainConsole->execute(
        "ShaderManager.setFloatParam fog 0.25\nShaderManager.disableStandardMeshShader 1\n"
        "ShaderManager.setVectorParam sun 1/2/3/4\n",
        out, false, false, false, false, false);
    // The console stored the value under "fog"; finding it as "FOG" shows that both paths use the
    // same record.
    EXPECT_EQ(manager->getParamFloat(manager->getParamIndex("FOG")), 0.25f);
    EXPECT_TRUE(manager->isStandardMeshShaderDisabled());
    EXPECT_EQ(manager->getParamVector(manager->getParamIndex("sun"))->w, 4.0f);
    // Emptied so that the search below can only match text printed by the getter.
    out.clear();
    io::mainConsole->execute("ShaderManager.getFloatParam fog\n", out, false, false, false, false, false);
    EXPECT_NE(out.find("0.25"), std::string::npos) << out;
    io::mainConsole->setAccessLevel(access);
}
} // namespace
} // namespace vesk::tyr3::rend::test
