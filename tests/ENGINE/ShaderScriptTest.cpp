// Shader script files: the tokenizer's rules, the parser's calls on the sub-shader builders
// and its error messages, and the standard handler loading, caching and reloading files
// from disk.
#include "RendererTestSupport.h"
#include "ShaderTestSupport.h"

#include "ENGINE/RendPCDX8/RendererModule.h"
#include "ENGINE/RendPCDX8/ShaderHandler.h"
#include "ENGINE/RendPCDX8/ShaderManager.h"
#include "ENGINE/RendPCDX8/ShaderScriptParser.h"
#include "foundation/ClassRegistry.h"
#include "platform/d3d8/ShaderAssembler.h"
#include "platform/d3d8/ShaderTokens.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace vesk::tyr3::rend::test
{
namespace
{
// ---- tokenizer ----

struct TokenCase
{
    const char* text;
    std::vector<std::pair<std::string, u32>> tokens; // text, line
};

TEST(ShaderScriptTokenizer, FollowsTheScriptRules)
{
    const TokenCase cases[] = {
        {"a b\tc", {{"a", 1}, {"b", 1}, {"c", 1}}},
        {"\"x y\";z", {{"x y", 1}, {";", 1}, {"z", 1}}},
        {"\"a;b\"", {{"a", 1}, {";", 1}, {"b", 1}}},
        {"x{y}z|w", {{"x", 1}, {"{", 1}, {"y", 1}, {"}", 1}, {"z", 1}, {"|", 1}, {"w", 1}}},
        {"ab// note ; {\nd", {{"ab", 1}, {"d", 2}}},
        {"a\r\nb\r\n\r\nc", {{"a", 1}, {"b", 2}, {"c", 4}}},
        {"ab/*x\ny*/cd e", {{"abcd", 2}, {"e", 2}}},
        {"a/*/b", {{"ab", 1}}},
        {"\"unclosed\nb", {{"unclosed", 1}, {"b", 2}}},
        {"\"\" a \"\"", {{"a", 1}}},
        {"Textures/a.dds", {{"Textures/a.dds", 1}}},
        {"x /* never closed\n;", {{"x", 1}}},
        {"end//", {{"end", 1}}},
        {"", {}},
    };
    for (const TokenCase& c : cases)
    {
        // Text and line are gathered as pairs, so one comparison covers content, line, order and
        // number of tokens.
        std::vector<std::pair<std::string, u32>> got;
        for (const ShaderToken& t : tokenizeShaderScript(c.text))
            got.emplace_back(t.text, t.line);
        EXPECT_EQ(got, c.tokens) << c.text;
    }
}

// ---- parser ----

class RecordingSink final : public ShaderScriptSink
{
public:
    // The sink owns one reference to each builder from here until its destructor.
    RecordingSink() : mesh(new RecordingBuilder("StandardMesh")), patch(new RecordingBuilder("PatchTerrain"))
    {
    }
    ~RecordingSink() override
    {
        for (auto& [name, shader] : shaders)
            shader->release();
        mesh->release();
        patch->release();
    }
    // Two names are known. For any other the null answer makes the parser report that no such
    // builder was found.
    ISubShaderBuilder* findSubShaderBuilder(const std::string& name) override
    {
        if (name == "StandardMesh") return mesh;
        if (name == "PatchTerrain") return patch;
        return nullptr;
    }
    // The sink takes over the reference it is handed. A second shader of the same name replaces
    // the first, which has to be released here or it would leak.
    void addShader(const std::string& fullName, IShader* shader) override
    {
        if (shaders.contains(fullName)) shaders[fullName]->release();
        shaders[fullName] = shader;
    }

    // Tests read the recorded calls here and switch accept or produce before a parse.
    RecordingBuilder* mesh;
    RecordingBuilder* patch;
    // Keyed by the file's name and the block's name, as in "f/A". Each entry owns one reference,
    // given back in the destructor.
    std::map<std::string, IShader*> shaders;
};

TEST(ShaderScriptParser, ValuesReachTheBuilderByKind)
{
    RecordingSink sink;
    ShaderScriptParser parser(sink);
    // The form of the value picks the setter. True and false in any case go to setBool, one number
    // to setFloat, three or four numbers to setVector, and everything else to setString.
    parser.parseText("subshader \"Body\" StandardMesh/Default {\n"
                     "  lighting true; twosided FALSE;\n"
                     "  alphaTestRef 0.5;\n"
                     "  materialDiffuse 1 0.5 0.25;\n"
                     "  materialSpecular 1 2 3 4;\n"
                     "  texture \"Textures/tank body\";\n"
                     "  blendSrc sourceAlpha;\n"
                     "}\n"
                     "subshader Ground PatchTerrain/Single { }\n"
                     "subshader Plain StandardMesh { }\n",
                     "Shaders\\tank");
    // Three numbers get a fourth component of 1. The argument of a block is the part after the
    // slash, "Default" here; with no slash the builder's own name is passed, as for Plain.
    const std::vector<std::string> meshCalls = {"begin Body Default",
                                                "bool lighting 1",
                                                "bool twosided 0",
                                                "float alphaTestRef 0.5",
                                                "vector materialDiffuse 1 0.5 0.25 1",
                                                "vector materialSpecular 1 2 3 4",
                                                "string texture Textures/tank body",
                                                "string blendSrc sourceAlpha",
                                                "end Body",
                                                "begin Plain StandardMesh",
                                                "end Plain"};
    EXPECT_EQ(sink.mesh->calls, meshCalls);
    EXPECT_EQ(sink.patch->calls, (std::vector<std::string>{"begin Ground Single", "end Ground"}));
    ASSERT_EQ(sink.shaders.size(), 3u);
    // The backslash of the given file name has become a forward slash in the shader's full name.
    EXPECT_TRUE(sink.shaders.contains("Shaders/tank/Body"));
    EXPECT_TRUE(sink.shaders.contains("Shaders/tank/Ground"));
    EXPECT_EQ(static_cast<NamedShader*>(sink.shaders["Shaders/tank/Plain"])->name, "StandardMesh:Plain");
}

TEST(ShaderScriptParser, StrayTokensAfterTheLastBlock)
{
    RecordingSink sink;
    ShaderScriptParser parser(sink);
    // One token left at the end of the text is let through, while two of them start a statement
    // that fails.
    EXPECT_NO_THROW(parser.parseText("subshader A StandardMesh { }\nleftover\n", "f"));
    EXPECT_EQ(sink.shaders.size(), 1u);
    EXPECT_THROW(parser.parseText("subshader A StandardMesh { }\nleft over\n", "f"), ParserException);
}

// One script with a single error, and what the exception must say about it.
struct ErrorCase
{
    const char* text;
    std::string message;
    int line;
    // The offending line as put together from its tokens with single spaces: " k v;" is reported
    // as "k v ;".
    std::string sourceLine;
};

TEST(ShaderScriptParser, ErrorsNameTheTokenAndItsLine)
{
    const ErrorCase cases[] = {
        {"subshader A StandardMesh {\n  texture a\n}\n", "Unexpected token \"}\" found when expected \";\"",
         3, "}"},
        {"subshader A StandardMesh { k v } x y", "Unexpected token \"}\" found when expected \";\"", 1,
         "subshader A StandardMesh { k v } x y"},
        {"shader A StandardMesh { }\n", "Unexpected token \"shader\"", 1, "shader A StandardMesh { }"},
        {"subshader A StandardMesh\n k v;\n}", "Unexpected token \"k\" found when expected \"{\"", 2,
         "k v ;"},
        {"// header\n\nsubshader A Water/Deep { }\n", "No subshader builder called \"Water\" found", 3,
         "subshader A Water/Deep { }"},
    };
    for (const ErrorCase& c : cases)
    {
        RecordingSink sink;
        ShaderScriptParser parser(sink);
        try
        {
            parser.parseText(c.text, "f");
            ADD_FAILURE() << "no error for " << c.text;
        }
        catch (const Exception& e)
        {
            // The cast to a reference throws if the exception is of another kind, so a wrong type
            // fails the test as well.
            const auto& p = dynamic_cast<const ParserException&>(e);
            EXPECT_EQ(p.getName(), "ParserException");
            EXPECT_EQ(p.getMessage(), c.message) << c.text;
            EXPECT_EQ(p.getLine(), c.line) << c.text;
            EXPECT_EQ(p.getSourceLine(), c.sourceLine) << c.text;
        }
    }
}

TEST(ShaderScriptParser, ABuilderThatRefusesTheBlockStopsTheParse)
{
    RecordingSink sink;
    // beginSubShader now answers false. The parser turns that into an exception carrying the line
    // of the block, which is 2 because the text starts with a line break.
    sink.mesh->accept = false;
    ShaderScriptParser parser(sink);
    try
    {
        parser.parseText("\nsubshader B StandardMesh { k 1; }\n", "f");
        ADD_FAILURE() << "no error";
    }
    catch (const ParserException& e)
    {
        EXPECT_EQ(e.getMessage(), "Urk");
        EXPECT_EQ(e.getLine(), 2);
    }
    // A refused block leaves no shader behind.
    EXPECT_TRUE(sink.shaders.empty());
}

TEST(ShaderScriptParser, BlocksBeforeAnErrorStayAndANullShaderAddsNothing)
{
    RecordingSink sink;
    ShaderScriptParser parser(sink);
    // Block A is complete and handed to the sink before B fails, and the error does not take it
    // back.
    EXPECT_THROW(parser.parseText("subshader A StandardMesh { }\nsubshader B StandardMesh { k v }\n", "f"),
                 ParserException);
    EXPECT_EQ(sink.shaders.size(), 1u);
    EXPECT_TRUE(sink.shaders.contains("f/A"));

    // The builder returns null from endSubShader from now on. That is no error for the parser: it
    // goes on and passes nothing to the sink, so the count stays at the one shader of A.
    sink.mesh->produce = false;
    parser.parseText("subshader C StandardMesh { }\n", "f");
    EXPECT_EQ(sink.shaders.size(), 1u);
}

// ---- the standard handler over files ----

// A fresh shader manager as the "ShaderManager" singleton with the two recording builders,
// a fresh handler, and files on disk.
class ShaderHandlerFiles : public ::testing::Test
{
protected:
    // The members are built by now, so the fresh manager is already the singleton when the handler
    // is created.
    void SetUp() override
    {
        mesh = new RecordingBuilder("StandardMesh");
        manager->addSubShaderBuilder(mesh);
        handler = classRegistry().create<IShaderHandler>(CLSID_ShaderHandler);
        ASSERT_NE(handler, nullptr);
        manager->addHandler(handler);
    }
    void TearDown() override
    {
        // The change manager goes first, so no file change can reach the handler while it is taken
        // down. The handler leaves the manager before its reference is given back. The singleton
        // variable keeps pointing to the released manager until the member that set it is
        // destroyed, so nothing may use it in between.
        changes.reset();
        manager->removeHandler(handler);
        handler->release();
        mesh->release();
        manager->release();
    }
    // Counts the blocks begun, not the files read: a file with two blocks adds 2 for each parse.
    size_t parses() const
    {
        size_t n = 0;
        for (const std::string& call : mesh->calls)
            n += call.rfind("begin", 0) == 0 ? 1 : 0;
        return n;
    }
    std::string shaderName(IShader* shader) const
    {
        // A null pointer also fails this cast, so "fallback" stands for no shader as well as for
        // one that no recording builder made.
        auto* named = dynamic_cast<NamedShader*>(shader);
        return named ? named->name : "fallback";
    }

    // The module's singletons exist before this test puts its own manager in their place.
    bool registered = (registerRendererModule(), true);
    // The order of these members matters: the module is registered first, then the manager is
    // made, then it is put into the singleton variable.
    ShaderManager* manager = new ShaderManager;
    // The cast makes the variable hold the IBase reached through IShaderManager, whatever other
    // bases the class has.
    ScopedSingleton singleton{shaderManagerSingletonVariable(), static_cast<IShaderManager*>(manager)};
    RecordingBuilder* mesh = nullptr;
    IShaderHandler* handler = nullptr;
    ScopedDiskFiles files;
    std::unique_ptr<ScopedFileChanges> changes;
};

TEST_F(ShaderHandlerFiles, NamesPickTheBlockOfTheirFile)
{
    files.write("Shaders/tank.rs", "subshader Body StandardMesh { }\nsubshader Tracks StandardMesh { }\n");
    // Asking for one block parses the whole file, so both blocks are begun and the count below is
    // 2.
    RefPtr<IShader> body(handler->loadShader("Shaders\\tank\\Body"));
    ASSERT_TRUE(body);
    EXPECT_EQ(shaderName(body.get()), "StandardMesh:Body");
    EXPECT_EQ(parses(), 2u);
    RefPtr<IShader> again(handler->loadShader("shaders/TANK/body"));
    EXPECT_EQ(again.get(), body.get());
    EXPECT_EQ(parses(), 2u) << "a parsed file is not parsed again";
    // The file is loaded but has no such block. The handler answers null, where the manager would
    // give its fallback shader.
    EXPECT_EQ(RefPtr<IShader>(handler->loadShader("Shaders/tank/Turret")).get(), nullptr);
    EXPECT_EQ(handler->loadShader("tank"), nullptr) << "a name without a folder names no file";
    EXPECT_EQ(handler->loadShader("Missing/Body"), nullptr);
}

TEST_F(ShaderHandlerFiles, AFileNameEndingInRsKeepsItsExtension)
{
    files.write("Shaders/upper.RS", "subshader X StandardMesh { }\n");
    // The test needs the concrete class to call loadFile directly.
    auto* standard = dynamic_cast<ShaderHandler*>(handler);
    ASSERT_NE(standard, nullptr);
    // The extension is recognised in upper case and not added a second time. The same name without
    // it leads to the same file, so the next call finds it already loaded. A path leading out of
    // the root is refused.
    EXPECT_TRUE(standard->loadFile("Shaders/upper.RS", false));
    EXPECT_FALSE(standard->loadFile("Shaders/upper", false)) << "already loaded";
    EXPECT_FALSE(standard->loadFile("../outside", false));
}

TEST_F(ShaderHandlerFiles, ASyntaxErrorIsReportedAndTheFileTriedAgain)
{
    files.write("Shaders/bad.rs",
                "subshader Good StandardMesh { }\n\nsubshader Bad StandardMesh {\n  k v\n}\n");
    DebugOutputCapture debug;
    // Asked through the manager, which covers the handler's failure with a fallback shader.
    RefPtr<IShader> bad(manager->getShader("Shaders/bad/Bad"));
    EXPECT_EQ(shaderName(bad.get()), "fallback");
    std::string fullPath = files.dir / "Shaders/bad.rs";
    EXPECT_EQ(debug.text(),
              fullPath + "(5): Shader Error: Unexpected token \"}\" found when expected \";\"\n");
    // Taken as a measured value because only the change matters: a name already held adds no
    // parse, while an unknown name makes the failed file be read again.
    const size_t first = parses();
    // The block completed before the error is served; the file is parsed again for a name
    // not held yet.
    RefPtr<IShader> good(manager->getShader("Shaders/bad/Good"));
    EXPECT_EQ(shaderName(good.get()), "StandardMesh:Good");
    EXPECT_EQ(parses(), first);
    RefPtr<IShader> other(manager->getShader("Shaders/bad/Other"));
    EXPECT_GT(parses(), first);
}

TEST_F(ShaderHandlerFiles, AChangedFileReplacesItsShaders)
{
    changes = std::make_unique<ScopedFileChanges>();
    files.write("Shaders/live.rs", "subshader A StandardMesh { }\n", -100);
    RefPtr<IShader> before(handler->loadShader("Shaders/live/A"));
    ASSERT_TRUE(before);
    files.write("Shaders/live.rs", "subshader A StandardMesh { version 2; }\n");
    changes->frame();
    changes->frame();
    RefPtr<IShader> after(handler->loadShader("Shaders/live/A"));
    ASSERT_TRUE(after);
    // The old shader is still held, so its address cannot have been reused and the comparison of
    // pointers means something.
    EXPECT_NE(after.get(), before.get());
    EXPECT_EQ(mesh->calls.back(), "end A");
    EXPECT_NE(std::find(mesh->calls.begin(), mesh->calls.end(), "float version 2"), mesh->calls.end());

    // After unloadAll the watch stays, but a change of a file no longer loaded is refused.
    handler->unloadAll();
    // The file changes once more after this, but the handler no longer has it loaded, so the
    // builder must hear nothing new.
    const size_t calls = mesh->calls.size();
    files.write("Shaders/live.rs", "subshader A StandardMesh { version 3; }\n", 100);
    changes->frame();
    changes->frame();
    EXPECT_EQ(mesh->calls.size(), calls);
}

// ---- the sample data ----

// Every builder name is known; every block is kept.
class AnyBuilderSink final : public ShaderScriptSink
{
public:
    ~AnyBuilderSink() override
    {
        for (auto& [name, builder] : builders)
            builder->release();
        for (auto& [name, shader] : shaders)
            shader->release();
    }
    ISubShaderBuilder* findSubShaderBuilder(const std::string& name) override
    {
        // The lookup inserts a null entry for a new name, and the reference lets the next line
        // fill it in place. Later blocks with that name get the same builder.
        RecordingBuilder*& b = builders[name];
        if (!b) b = new RecordingBuilder(name);
        return b;
    }
    void addShader(const std::string& fullName, IShader* shader) override
    {
        // As in the other sink, a repeated name releases the shader it replaces.
        if (shaders.contains(fullName)) shaders[fullName]->release();
        shaders[fullName] = shader;
    }
    std::map<std::string, RecordingBuilder*> builders;
    std::map<std::string, IShader*> shaders;
};

std::string readDataFile(const std::filesystem::path& path)
{
    // Binary mode keeps the line ends as they are on disk. A file that cannot be opened gives an
    // empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ShaderSampleData, ScriptsParseAndProgramsAssemble)
{
    size_t scripts = 0, programs = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(KV_DATA_DIR))
    {
        if (!entry.is_regular_file()) continue;
        const std::string extension = entry.path().extension().string();
        const std::string text = readDataFile(entry.path());
        if (extension == ".rs")
        {
            // A fresh sink for each script, so that shaders of one file cannot hide that another
            // gave none.
            AnyBuilderSink sink;
            ShaderScriptParser parser(sink);
            try
            {
                parser.parseText(text, "data");
            }
            catch (const ParserException& e)
            {
                ADD_FAILURE() << entry.path() << "(" << e.getLine() << "): " << e.getMessage();
            }
            EXPECT_FALSE(sink.shaders.empty()) << entry.path();
            ++scripts;
        }
        else if (extension == ".vs" || extension == ".ps")
        {
            std::vector<u32> tokens;
            std::string messages;
            EXPECT_TRUE(platform::d3d8::assembleShader(text, tokens, messages))
                << entry.path() << ": " << messages;
            // The emptiness test guards the read of the first token. That token tells a vertex
            // from a pixel program, and it must agree with the file's extension.
            const bool vertex = !tokens.empty() && platform::d3d8::isVertexShaderVersion(tokens[0]);
            EXPECT_EQ(vertex, extension == ".vs") << entry.path();
            ++programs;
        }
    }
    // Without these lower bounds an empty folder would pass with nothing checked.
    EXPECT_GE(scripts, 1u);
    EXPECT_GE(programs, 3u);
}
} // namespace
} // namespace vesk::tyr3::rend::test
