// The GUI file compiler: every committed compiled file equals a fresh compile of its source,
// compiled files load back into the objects they describe and save to the same bytes, and
// broken sources are refused with their line.
#include "tools/guic/GuiCompiler.h"

#include "gui/classes/LayoutNodes.h"
#include "gui/core/ButtonEvents.h"
#include "gui/core/Node.h"
#include "gui/core/System.h"
#include "gui/core/Tree.h"
#include "gui/io/ClassStreams.h"
#include "gui/io/IStream.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace quil = vesk::quil;
using kv::guic::CompiledFile;
using kv::guic::compileGuiSource;

namespace
{
namespace fs = std::filesystem;

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<CompiledFile> compile(const std::string& text, std::string* errorsOut = nullptr,
                                  const std::string& menuFolder = "")
{
    std::vector<CompiledFile> files;
    std::string errors;
    bool ok = compileGuiSource(text, "test.guitext", menuFolder, files, errors);
    if (errorsOut)
        *errorsOut = errors;
    else
        EXPECT_TRUE(ok) << errors;
    return files;
}

// A System that reads the compiled files from memory and keeps its log.
class MemorySystem : public quil::System
{
public:
    MemorySystem() : System(800.0f, 600.0f) { init(); }
    ~MemorySystem() override { shutdown(); }

    quil::IStream* openIStream(const char* name) override
    {
        auto found = files.find(name);
        if (found == files.end()) return nullptr;
        return new quil::MemoryIStream(found->second.data(), quil::u32(found->second.size()));
    }
    void closeIStream(quil::IStream* stream) override { quil::RuntimeObject::destroyObject(stream); }
    quil::Picture* findPicture(const char* name) override
    {
        return name && *name ? handle<quil::Picture>(name) : nullptr;
    }
    const char* getPictureName(quil::Picture* p) override
    {
        return p ? names[std::size_t(p) - 1].c_str() : nullptr;
    }
    quil::Font* findFont(const char* name) override
    {
        return name && *name ? handle<quil::Font>(name) : nullptr;
    }
    const char* getFontName(quil::Font* f) override
    {
        return f ? names[std::size_t(f) - 1].c_str() : nullptr;
    }

    std::map<std::string, std::vector<quil::u8>> files;

private:
    template <class T> T* handle(const char* name)
    {
        names.emplace_back(name);
        return reinterpret_cast<T*>(names.size());
    }
    std::vector<std::string> names;
};

// The sources that are committed with their compiled files: the shipped menus and the tests'.
struct SourceTree
{
    fs::path sources, menu;
};

std::vector<SourceTree> sourceTrees()
{
    return {{fs::path(KV_TEST_DATA_DIR) / "gui/source", fs::path(KV_TEST_DATA_DIR) / "gui/menu"},
            {fs::path(KV_DATA_DIR) / "Menu/source", fs::path(KV_DATA_DIR) / "Menu"}};
}
} // namespace

TEST(GuiCompiler, CommittedFilesEqualAFreshCompileOfTheirSources)
{
    int compared = 0;
    for (const SourceTree& tree : sourceTrees())
    {
        if (!fs::exists(tree.sources)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(tree.sources))
        {
            if (entry.path().extension() != ".guitext") continue;
            std::vector<CompiledFile> files;
            std::string errors;
            ASSERT_TRUE(compileGuiSource(readFile(entry.path()), entry.path().string(), tree.menu.string(),
                                         files, errors))
                << errors;
            for (const CompiledFile& file : files)
            {
                std::string committed = readFile(tree.menu / file.path);
                EXPECT_EQ(committed, std::string(file.bytes.begin(), file.bytes.end()))
                    << (tree.menu / file.path) << " differs from a fresh compile of " << entry.path()
                    << ": run kv_guic " << tree.menu << " " << entry.path();
                ++compared;
            }
        }
    }
    EXPECT_GE(compared, 1);
}

TEST(GuiCompiler, CompiledFileLoadsIntoTheDescribedObjectsAndSavesToTheSameBytes)
{
    std::vector<CompiledFile> files = compile(R"(# a comment line
vesk::quil::TransformNode "Pages/Main" {
    X = -12.5      # a comment after a value
    Y = 0x10
    Width = 300
    Transformed node = vesk::quil::SliderNode {
        Maximum value = 4
        Cursor node = vesk::quil::PictureNode {
            Picture = "Knob.tga"
        }
    }
    Next node = @"Pages/Other" vesk::quil::NameNode
}
)");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].path, "Pages/Main");

    MemorySystem system;
    system.files["Pages/Main"] = files[0].bytes;
    auto* other = new quil::NameNode;
    ASSERT_TRUE(system.setObjectPath(other, "Pages/Other"));
    quil::Object* root = nullptr;
    ASSERT_TRUE(quil::Object::loadNamed(&system, &root, "Pages/Main"));
    auto* transform = dynamic_cast<quil::TransformNode*>(root);
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(transform->x, -12.5f);
    EXPECT_EQ(transform->y, 16.0f);
    EXPECT_EQ(transform->width, 300.0f);
    EXPECT_EQ(transform->height, 20.0f) << "a property not given keeps its default";
    EXPECT_EQ(transform->getNext(), other) << "a reference by path finds the registered object";
    auto* slider = dynamic_cast<quil::SliderNode*>(transform->child);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->maximum, 4.0f);
    auto* knob = dynamic_cast<quil::PictureNode*>(slider->cursor);
    ASSERT_NE(knob, nullptr);
    EXPECT_STREQ(system.getPictureName(knob->picture), "Knob.tga");

    std::vector<quil::u8> saved;
    ASSERT_TRUE(quil::writeRootFile(&system, root, saved));
    EXPECT_EQ(saved, files[0].bytes);
    quil::Object::releaseTree(&system, &root);
}

TEST(GuiCompiler, EnumerationsByNameAndRepeatedPropertiesInTheirOrder)
{
    std::vector<CompiledFile> files = compile(R"(
vesk::quil::Tree "Lists/Tree" {
    Item = true
    Item = false
    Next = true
    Item = false
    Next = false
    Previous = false
}
)");
    ASSERT_EQ(files.size(), 1u);
    MemorySystem system;
    system.files["Lists/Tree"] = files[0].bytes;
    quil::Object* root = nullptr;
    ASSERT_TRUE(quil::Object::loadNamed(&system, &root, "Lists/Tree"));
    auto* tree = dynamic_cast<quil::Tree*>(root);
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(tree->getTopItem(), nullptr);
    EXPECT_NE(tree->getTopItem()->next, nullptr)
        << "the second \"Item\" and the first \"Next\" were read in order";
    EXPECT_EQ(tree->getTopItem()->child, nullptr);

    std::vector<CompiledFile> events = compile(R"(
vesk::quil::ExtendedButtonEvent "Events/Up" {
    Event type = ButtonPress
    Button type = "Scroll up"
    Repeat count = 2
}
)");
    ASSERT_EQ(events.size(), 1u);
    system.files["Events/Up"] = events[0].bytes;
    quil::Object* event = nullptr;
    ASSERT_TRUE(quil::Object::loadNamed(&system, &event, "Events/Up"));
    auto* button = dynamic_cast<quil::ExtendedButtonEvent*>(event);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->eventType, quil::InputButtonPress);
    EXPECT_EQ(button->buttonType, quil::ButtonScrollUp);
    EXPECT_EQ(button->repeatCount, 2);
    quil::Object::releaseTree(&system, &event);
}

TEST(GuiCompiler, NamedReferenceObjectsBecomeFilesOfTheirOwn)
{
    std::vector<CompiledFile> files = compile(R"(
vesk::quil::TransformNode "Pages/Root" {
    Transformed node = vesk::quil::NameNode "Pages/Shared" {
        Next node = vesk::quil::PictureNode {
            Picture = "a.tga"
        }
    }
    Next node = @"Pages/Shared"
}
)");
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[1].path, "Pages/Shared");
    MemorySystem system;
    for (const CompiledFile& f : files)
        system.files[f.path] = f.bytes;
    quil::Object* root = nullptr;
    ASSERT_TRUE(quil::Object::loadNamed(&system, &root, "Pages/Root"));
    auto* transform = dynamic_cast<quil::TransformNode*>(root);
    ASSERT_NE(transform, nullptr);
    quil::Object* shared = system.findNamedObject("Pages/Shared");
    ASSERT_NE(shared, nullptr) << "loaded from its own file";
    EXPECT_EQ(transform->child, shared);
    EXPECT_EQ(transform->getNext(), shared);
    ASSERT_NE(transform->child->getNext(), nullptr);
    quil::Object::releaseTree(&system, &root);
}

TEST(GuiCompiler, NestingWithoutEndIsRefused)
{
    std::string text = "vesk::quil::TransformNode \"A/B\" {\n";
    for (int i = 0; i < 5000; ++i)
        text += "Next node = vesk::quil::TransformNode {\n";
    std::string errors;
    EXPECT_TRUE(compile(text, &errors).empty());
    EXPECT_NE(errors.find("nested deeper than 200"), std::string::npos) << errors.substr(0, 200);
}

TEST(GuiCompiler, ReferencesToCompiledFilesAreLookedUpInTheMenuFolder)
{
    testsupport::TempDir menu{"guic"};
    std::string errors;
    std::vector<CompiledFile> shared = compile(R"(vesk::quil::NameNode "Common/Back" {
})");
    ASSERT_EQ(shared.size(), 1u);
    menu.write("Common/Back", std::string(shared[0].bytes.begin(), shared[0].bytes.end()));
    std::vector<CompiledFile> files = compile(R"(vesk::quil::TransformNode "Pages/A" {
    Next node = @"Common/Back"
})",
                                              &errors, menu.path());
    EXPECT_EQ(files.size(), 1u) << errors;
    compile(R"(vesk::quil::TransformNode "Pages/A" {
    Next node = @"Common/Missing"
})",
            &errors, menu.path());
    EXPECT_NE(errors.find("test.guitext:2: no object \"Common/Missing\""), std::string::npos) << errors;
}

struct BrokenSource
{
    const char* name;
    const char* text;
    const char* error;
};

class GuiCompilerErrors : public testing::TestWithParam<BrokenSource>
{
};

TEST_P(GuiCompilerErrors, AreRefusedWithTheirLine)
{
    std::string errors;
    std::vector<CompiledFile> files = compile(GetParam().text, &errors);
    EXPECT_TRUE(files.empty());
    EXPECT_NE(errors.find(GetParam().error), std::string::npos) << errors;
}

INSTANTIATE_TEST_SUITE_P(
    Sources, GuiCompilerErrors,
    testing::Values(
        BrokenSource{"UnknownClass", "vesk::quil::NoSuchNode \"A/B\" {\n}\n",
                     "test.guitext:1: unknown class"},
        BrokenSource{"UnknownProperty", "vesk::quil::PictureNode \"A/B\" {\n  Colour = 1\n}\n",
                     "test.guitext:2: vesk::quil::PictureNode has no property \"Colour\""},
        BrokenSource{"NotANumber", "vesk::quil::TransformNode \"A/B\" {\n  X = 1.2.3\n}\n",
                     "test.guitext:2: \"1.2.3\" is no number"},
        BrokenSource{"OutOfRange", "vesk::quil::ExtendedButtonEvent \"A/B\" {\n\n Repeat count = 2.5\n}\n",
                     "test.guitext:3: \"Repeat count\" is a whole number"},
        BrokenSource{"UnknownEnumName", "vesk::quil::ButtonEvent \"A/B\" {\n Button type = Jump\n}\n",
                     "\"Jump\" is no value of \"Button type\""},
        BrokenSource{"WrongKind",
                     "vesk::quil::TransformNode \"A/B\" {\n Transformed node = vesk::quil::Style {\n }\n}\n",
                     "test.guitext:2: vesk::quil::Style is not a vesk::quil::Node"},
        BrokenSource{"Unclosed", "vesk::quil::TransformNode \"A/B\" {\n X = 1\n", "is not closed"},
        BrokenSource{"NoRootPath", "vesk::quil::TransformNode {\n}\n", "the root object needs its path"},
        BrokenSource{"PathLeavesTheMenus", "vesk::quil::TransformNode \"../x\" {\n}\n", "is refused"},
        BrokenSource{"TextAfterTheRoot", "vesk::quil::TransformNode \"A/B\" {\n}\nmore\n",
                     "text after the root"},
        BrokenSource{"TwoValuesOnALine", "vesk::quil::TransformNode \"A/B\" {\n X = 1 2\n}\n",
                     "one property a line"},
        BrokenSource{"PathDefinedTwice",
                     "vesk::quil::TransformNode \"A/B\" {\n Next node = vesk::quil::NameNode \"A/C\" {\n }\n"
                     " Transformed node = vesk::quil::NameNode \"A/C\" {\n }\n}\n",
                     "test.guitext:4: the path \"A/C\" is defined twice"},
        BrokenSource{"RootReferredTo", "vesk::quil::TransformNode \"A/B\" {\n Next node = @\"A/B\"\n}\n",
                     "test.guitext:2: the root \"A/B\" cannot be named"},
        BrokenSource{"UndefinedReference", "vesk::quil::TransformNode \"A/B\" {\n Next node = @\"A/C\"\n}\n",
                     "no object \"A/C\""},
        BrokenSource{
            "ReferenceWrittenWhole",
            "vesk::quil::TransformNode \"A/B\" {\n Next node = @\"A/C\" vesk::quil::PictureNode\n}\n",
            "would be written whole"},
        BrokenSource{
            "LongPictureName",
            "vesk::quil::PictureNode \"A/B\" {\n Picture = "
            "\"0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890"
            "1234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234"
            "56789012345678901234567890123456789012345678901234567890123456789012345678901234567890\"\n}\n",
            "at most 255 bytes"}),
    [](const auto& info) { return std::string(info.param.name); });
