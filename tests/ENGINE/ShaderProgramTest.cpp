// Vertex and pixel shader programs of the renderer's program store: declarations built from
// vertex formats, sources assembled in-process into compiled files, compiled files read
// when they are newer, sharing by name, errors, and a program that draws and is rebuilt when
// its source is rewritten.
#include "RendererTestSupport.h"
#include "ShaderTestSupport.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/PCDX8Renderer.h"
#include "ENGINE/RendPCDX8/RenderStateSetters.h"
#include "ENGINE/RendPCDX8/ShaderProgramStore.h"
#include "io/FileManager.h"
#include "io/Win32FileSystem.h"
#include "platform/d3d8/Device.h"
#include "platform/d3d8/ShaderAssembler.h"
#include "platform/d3d8/Types.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vesk::tyr3::rend::test
{
namespace
{
namespace d3d = platform::d3d8;

TEST(ShaderProgramDeclaration, OneRegisterTokenPerFormatBit)
{
    using d3d::declEnd, d3d::declReg, d3d::declStream;
    struct Case
    {
        // One format word per stream, in stream order: the second word of a case opens stream 1.
        std::vector<u32> formats;
        std::vector<u32> tokens;
    };
    // In the first case 0x41 is bit 0 plus bit 6, which gives a three-float position in register 0
    // and a colour in register 5. Each stream opens with its own stream token, while the end token
    // comes once, after the last stream. An empty format list still gives that end token.
    const Case cases[] = {
        {{0x41}, {declStream(0), declReg(0, d3d::DeclFloat3), declReg(5, d3d::DeclColor), declEnd()}},
        // Two coordinate bits of one set give two tokens; stream 1 has the normal.
        {{0x1u | 1u << 9 | 1u << 10, 0x10},
         {declStream(0), declReg(0, d3d::DeclFloat3), declReg(7, d3d::DeclFloat1),
          declReg(7, d3d::DeclFloat2), declStream(1), declReg(3, d3d::DeclFloat3), declEnd()}},
        // Table order, not bit order: blend weights and register 13 before the normal.
        {{0x4u | 0x10u | 1u << 29 | 1u << 22 | 0x100u | 1u << 28},
         {declStream(0), declReg(0, d3d::DeclFloat4), declReg(1, d3d::DeclFloat2),
          declReg(13, d3d::DeclColor), declReg(3, d3d::DeclFloat3), declReg(6, d3d::DeclColor),
          declReg(10, d3d::DeclFloat4), declEnd()}},
        {{}, {declEnd()}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShaderProgramStore::buildDeclaration(c.formats), c.tokens);
}

// The colour of a vertex program comes from constant register `reg`.
std::string colourProgram(int reg)
{
    // The position passes through untransformed, so the vertices must already be in clip space.
    // Programs for different registers differ in their tokens: 4 gives "mov oD0, c4", 5 gives "mov
    // oD0, c5". The tests use this to tell which text a program was built from.
    return "vs.1.1\n; position as given, colour from a constant\nmov oPos, v0\nmov oD0, c" +
           std::to_string(reg) + "\n";
}

std::vector<u32> assembled(const std::string& text)
{
    std::vector<u32> tokens;
    std::string messages;
    // An EXPECT, because the ASSERT macros need a function that returns void. After a failure the
    // caller still gets whatever tokens there are.
    EXPECT_TRUE(d3d::assembleShader(text, tokens, messages)) << messages;
    return tokens;
}

// Lowest byte first, the order in which compiled files hold their tokens: 0x11223344 becomes 44 33
// 22 11.
std::string tokenBytes(const std::vector<u32>& tokens)
{
    std::string bytes;
    for (u32 t : tokens)
        for (int i = 0; i < 4; ++i)
            bytes += char(t >> (8 * i));
    return bytes;
}

class ShaderPrograms : public RendererStartedTest
{
protected:
    void TearDown() override
    {
        // The program and the forced flag are cleared while the renderer still runs, so a test
        // that stopped halfway leaves neither behind. The change manager goes last and is
        // therefore still installed during the renderer's own teardown.
        unrecorded::setVertexShader(nullptr);
        RenderStateCache::setVertexShaderForced(false);
        RendererStartedTest::TearDown();
        changes.reset();
    }
    VertexShaderProgram* vertex(const std::string& name, std::vector<u32> formats = {0x41})
    {
        // A failed request stays null through the cast. A caller that gets a program owns a
        // reference and must release it, usually through a RefPtr.
        return static_cast<VertexShaderProgram*>(renderer->createVertexShader(name, formats));
    }
    // Draws a triangle over the top-left of the screen with the program.
    void drawWith(IVertexShaderProgram* program)
    {
        // The layout must match format 0x41 of the draw call: three position floats, then a 32-bit
        // colour.
        struct V
        {
            float x, y, z;
            u32 color;
        };
        // Clip-space corners at top left, top right and bottom left, so the slanted edge runs from
        // top right to bottom left. Pixel (40, 40) lies inside and (600, 440) outside. The
        // vertices are blue, a colour no test expects, so a draw that took its colour from them
        // would show.
        const V tri[3] = {{-1, 1, 0.5f, Blue}, {1, 1, 0.5f, Blue}, {-1, -1, 0.5f, Blue}};
        const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
        d3d::Device* device = renderer->getD3DDevice();
        // Constant 4 is red and constant 5 green, so the pixel colour tells whether
        // colourProgram(4) or colourProgram(5) is running.
        device->setVertexShaderConstant(4, red, 1);
        device->setVertexShaderConstant(5, green, 1);
        renderer->beginScene();
        renderer->clear(CF_Target | CF_Depth, Black, 1.0f, 0);
        // With culling off the result does not depend on the winding of the triangle. The
        // counter-clockwise mode is put back after the draw.
        recording::setCullMode(d3d::CullNone);
        unrecorded::setVertexShader(program);
        // Flag and program are set for this one draw and both undone before the scene ends, so
        // that nothing drawn later inherits them.
        RenderStateCache::setVertexShaderForced(true);
        renderer->drawPrimitiveUser(PK_TriangleList, 1, 0x41, tri);
        RenderStateCache::setVertexShaderForced(false);
        unrecorded::setVertexShader(nullptr);
        recording::setCullMode(d3d::CullCcw);
        renderer->endScene();
    }

    // Built with the fixture, before SetUp runs, so the temporary folder is already the root of
    // the file manager by then. Being declared before the change manager, it is also destroyed
    // after it.
    ScopedDiskFiles files;
    // Null unless a test makes one; the tests without it run with no change manager of their own.
    std::unique_ptr<ScopedFileChanges> changes;
};

TEST_F(ShaderPrograms, ASourceIsAssembledIntoItsCompiledFileAndDraws)
{
    files.write("Shaders/Flat.vs", colourProgram(4));
    RefPtr<VertexShaderProgram> program(vertex("Shaders\\Flat"));
    ASSERT_TRUE(program);
    EXPECT_NE(program->getHandle(), 0u);
    EXPECT_EQ(program->getFunction(), assembled(colourProgram(4)));
    // The compiled file goes to the per-user cache (here, without a per-user folder, the
    // install's "cache/").
    EXPECT_EQ(files.dir.read("cache/Shaders/Flat.vso"), tokenBytes(assembled(colourProgram(4))));
    // The program reads c4 alone and the count is 1, so it counts the constants used and not the
    // highest register plus one, which would be 5.
    EXPECT_EQ(program->getConstantCount(), 1u);
    drawWith(program.get());
    // Red is constant 4, so the assembled program did run. The second pixel lies outside the
    // triangle and keeps the clear colour.
    EXPECT_EQ(backBufferPixel(renderer->getD3DDevice(), 40, 40), Red);
    EXPECT_EQ(backBufferPixel(renderer->getD3DDevice(), 600, 440), Black);

    // One program per name, whatever the formats of later requests.
    RefPtr<VertexShaderProgram> again(vertex("shaders/flat", {0x1, 0x10}));
    // The second request differs in case, slash and formats and still gets the same object, which
    // keeps the declaration of the first request.
    EXPECT_EQ(again.get(), program.get());
}

TEST_F(ShaderPrograms, ACompiledFileNewerThanItsSourceIsReadAsItIs)
{
    // The source is 100 seconds old and the compiled file 50, so the compiled file is the newer
    // one. It holds colour register 5 where the source says 4, which shows which of the two was
    // used.
    files.write("Shaders/Kept.vs", colourProgram(4), -100);
    files.write("Shaders/Kept.vso", tokenBytes(assembled(colourProgram(5))), -50);
    RefPtr<VertexShaderProgram> program(vertex("Shaders/Kept"));
    ASSERT_TRUE(program);
    EXPECT_EQ(program->getFunction(), assembled(colourProgram(5))) << "no assembly";
    // The last holder has to let go first: while the program lives, a request for its name hands
    // out the same object and looks at no file times.
    program.reset();

    // Equal times count as not newer; a newer source is assembled again.
    files.write("Shaders/Kept.vs", colourProgram(6), 10);
    RefPtr<VertexShaderProgram> rebuilt(vertex("Shaders/Kept"));
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(rebuilt->getFunction(), assembled(colourProgram(6)));
}

TEST_F(ShaderPrograms, FailuresGiveNoProgramAndKeepTheCompiledFile)
{
    DebugOutputCapture debug;
    EXPECT_EQ(vertex("Shaders/Nothing"), nullptr);
    EXPECT_EQ(renderer->createPixelShader("Shaders/Nothing"), nullptr);

    // The compiled file is good but 100 seconds older than the source, so the source is assembled.
    // When that fails the request fails too, with no fall back to the old compiled file, which
    // stays on disk.
    files.write("Shaders/Broken.vso", tokenBytes(assembled(colourProgram(4))), -100);
    files.write("Shaders/Broken.vs", "vs.1.1\nfoo r0, r1\n");
    EXPECT_EQ(vertex("Shaders/Broken"), nullptr);
    EXPECT_NE(debug.text().find("line 2: unknown instruction"), std::string::npos) << debug.text();
    EXPECT_TRUE(files.dir.exists("Shaders/Broken.vso"));

    LogCapture log;
    // The length is passed because the bytes contain zeros, where a plain C string would end.
    // Twelve bytes are three whole tokens, so the size alone is no ground to refuse the file.
    files.write("Shaders/Damaged.vso", std::string("\x01\x01\xFE\xFF\x55\x55\x55\x55\xFF\xFF\x00\x00", 12));
    EXPECT_EQ(vertex("Shaders/Damaged"), nullptr);
    // The text assembles without error, but it is a vertex shader under a pixel shader's name. The
    // kind is checked after assembly, and the log names the mismatch.
    files.write("Shaders/Swapped.ps", colourProgram(4));
    EXPECT_EQ(renderer->createPixelShader("Shaders/Swapped"), nullptr);
    EXPECT_TRUE(log.contains("holds a vertex shader"));
    // Three bytes do not fill even one four-byte token.
    files.write("Shaders/Tiny.vso", "abc");
    EXPECT_EQ(vertex("Shaders/Tiny"), nullptr);
}

TEST_F(ShaderPrograms, PixelProgramsAndDeclarationOnlyProgramsAreMade)
{
    files.write("Shaders/Tree/Billboard.ps", "ps.1.1\ntex t0\nmov r0, t0\n");
    RefPtr<IPixelShaderProgram> pixel(renderer->createPixelShader("Shaders/Tree/Billboard"));
    ASSERT_TRUE(pixel);
    EXPECT_NE(pixel->getHandle(), 0u);
    // Pixel programs are shared by name too, again whatever the case and the slashes. The
    // temporary RefPtr gives back the reference of this second request.
    EXPECT_EQ(RefPtr<IPixelShaderProgram>(renderer->createPixelShader("SHADERS\\tree\\billboard")).get(),
              pixel.get());

    RefPtr<VertexShaderProgram> a(vertex("", {0x41}));
    RefPtr<VertexShaderProgram> b(vertex("", {0x41}));
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    EXPECT_NE(a.get(), b.get()) << "no name, no sharing";
    // Such a program has a declaration but no function, so there are no tokens and no constants to
    // count.
    EXPECT_TRUE(a->getFunction().empty());
    EXPECT_EQ(a->getConstantCount(), 0u);
}

TEST_F(ShaderPrograms, AReleasedNameIsMadeAgainAndProgramsOutliveTheRenderer)
{
    files.write("Shaders/Once.vs", colourProgram(4));
    // A raw pointer, so that the test itself gives up the only reference. The name must then lead
    // to a new program and not to the released one.
    VertexShaderProgram* first = vertex("Shaders/Once");
    ASSERT_NE(first, nullptr);
    first->release();
    RefPtr<VertexShaderProgram> second(vertex("Shaders/Once"));
    ASSERT_TRUE(second);

    RefPtr<IPixelShaderProgram> pixel(renderer->createPixelShader("Shaders/None"));
    RefPtr<VertexShaderProgram> unnamed(vertex("", {0x41}));
    // The programs are still held here, so they lose their renderer first and are released
    // afterwards. Their tokens must stay readable in between.
    renderer->shutdown();
    EXPECT_EQ(second->getFunction(), assembled(colourProgram(4))) << "the holder keeps its program";
    second.reset();  // no store any more: nothing to tell
    unnamed.reset(); // nor for a program without a name
    // The renderer is started again so that TearDown finds it running, as after the other tests.
    ASSERT_TRUE(start());
}

TEST_F(ShaderPrograms, ACompiledProgramGoesToTheUserCacheOrStaysInMemory)
{
    auto* disk = queryInterfaceAs<io::Win32FileSystem>(io::fileManager()->getRoot());
    ASSERT_NE(disk, nullptr);
    struct Case
    {
        const char* what;
        std::string userFolder;
        bool cached;
    };
    // A path that runs through a plain file cannot be made into a folder, whatever rights the test
    // runs with.
    files.write("blocker", "a file where a folder would be\n");
    const Case cases[] = {
        {"a per-user folder", files.dir.path() + "/home", true},
        {"no folder that can be written", files.dir.path() + "/blocker/home", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        disk->setUserDirectory(c.userFolder);
        // The first case leaves a cached copy under home. Without this removal the second case
        // would find it and seem to have written to the cache.
        std::filesystem::remove_all(files.dir.path() + "/home");
        // A folder where the compiled file would go: nothing can write it.
        files.write("Shaders/Fixed.vs", colourProgram(4), -100);
        std::filesystem::create_directories(files.dir.path() + "/Shaders/Fixed.vso");
        LogCapture log;
        {
            // The inner scope releases the program before the next case, which would otherwise be
            // handed this same object and write nothing.
            RefPtr<VertexShaderProgram> program(vertex("Shaders/Fixed"));
            ASSERT_TRUE(program);
            EXPECT_EQ(program->getFunction(), assembled(colourProgram(4)));
        }
        // Both cases give a working program. They differ in whether the cache file exists, and the
        // warning is expected exactly when it does not.
        EXPECT_EQ(files.dir.exists("home/cache/Shaders/Fixed.vso"), c.cached);
        EXPECT_EQ(log.contains("Shader program Shaders/Fixed.vso could not be written; it is kept in memory"),
                  !c.cached);
        EXPECT_TRUE(log.texts(LogError).empty()) << "nothing that stops the game";
    }
    // The cached copy is read while it is not older than the source.
    disk->setUserDirectory(files.dir.path() + "/home");
    // The cached copy is 50 seconds old and the source 100, and only the copy uses register 5, so
    // the result shows that it was read.
    files.write("home/cache/Shaders/Fixed.vso", tokenBytes(assembled(colourProgram(5))), -50);
    RefPtr<VertexShaderProgram> again(vertex("Shaders/Fixed"));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->getFunction(), assembled(colourProgram(5)));
    disk->setUserDirectory("");
}

TEST_F(ShaderPrograms, ADamagedCompiledFileNewerThanItsSourceIsRefusedAndTheSourceAssembled)
{
    files.write("Shaders/Mended.vs", colourProgram(4), -100);
    // The damaged file is the newer one and would be preferred by its time. Its content is
    // refused, and because a source exists the request still succeeds.
    files.write("Shaders/Mended.vso", std::string("\x13\x57\x9b\xdf random bytes", 17), -50);
    LogCapture log;
    RefPtr<VertexShaderProgram> program(vertex("Shaders/Mended"));
    ASSERT_TRUE(program);
    EXPECT_EQ(program->getFunction(), assembled(colourProgram(4)));
    EXPECT_TRUE(log.contains("Shader program Shaders/Mended.vso is no compiled vertex shader: refused"));
    EXPECT_EQ(files.dir.read("cache/Shaders/Mended.vso"), tokenBytes(assembled(colourProgram(4))))
        << "written again to the cache";
}

TEST_F(ShaderPrograms, ARewrittenSourceRebuildsTheRunningProgram)
{
    // Made before the program, so that the change manager is in place when the source is first
    // read.
    changes = std::make_unique<ScopedFileChanges>();
    files.write("Shaders/Live.vs", colourProgram(4), -100);
    RefPtr<VertexShaderProgram> program(vertex("Shaders/Live"));
    ASSERT_TRUE(program);
    drawWith(program.get());
    EXPECT_EQ(backBufferPixel(renderer->getD3DDevice(), 40, 40), Red);

    files.write("Shaders/Live.vs", colourProgram(5));
    // Two frames, ten clock seconds apart, leave room for the change to be noticed in one and
    // acted on in the next, once it has settled.
    changes->frame();
    changes->frame();
    // The same pointer now has the new tokens. The program is rebuilt in place, so its holders
    // need not ask for it again.
    EXPECT_EQ(program->getFunction(), assembled(colourProgram(5)));
    drawWith(program.get());
    EXPECT_EQ(backBufferPixel(renderer->getD3DDevice(), 40, 40), Green);

    // A source that stops assembling leaves the running program alone.
    DebugOutputCapture debug;
    // The mov lacks its source operand. The age of 100 gives the file a time clearly different
    // from that of the last write, so that the change is noticed.
    files.write("Shaders/Live.vs", "vs.1.1\nmov oPos\n", 100);
    changes->frame();
    changes->frame();
    EXPECT_FALSE(debug.text().empty());
    drawWith(program.get());
    EXPECT_EQ(backBufferPixel(renderer->getD3DDevice(), 40, 40), Green);
}
} // namespace
} // namespace vesk::tyr3::rend::test
