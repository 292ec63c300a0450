/*
 * Saves a linked set of objects from one System, loads the files into another and checks that
 * values, links and bytes survive, then feeds the loader damaged or odd records. The RoundTrip
 * fixture builds the objects in SetUp; saveAll writes them and copies the files to the target, so
 * it must run before a load there. The RecordReading tests write old-layout files by hand: a root
 * class name, its body, and nested references that open with a length, a name and a class. That
 * length lets the loader skip a record or notice one that reads too far.
 */
#include "FileBytes.h"
#include "GuiTestSupport.h"

#include "gui/core/Style.h"
#include "gui/core/Tree.h"
#include "gui/io/ClassStreams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

using namespace vesk::quil;
using namespace guitest;

namespace
{
// Releases a loaded root that is not registered (actions and plain nodes cannot be named).
struct LoadedRoot
{
    explicit LoadedRoot(System& system) : system(system) {}
    // Runs also when an ASSERT leaves the test early. Declare it after its System, so that it is
    // destroyed first and the System is still alive for the release.
    ~LoadedRoot() { Object::releaseTree(&system, &field); }
    System& system;
    Object* field = nullptr;
};

// Two screens that refer to each other by path, a tree of their own, a named data used
// twice and a registered function: saved from one System and loaded into another.
class RoundTrip : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(source.init());
        ASSERT_TRUE(target.init());
        auto* exit = new CountingFunction("Exit");
        ASSERT_NE(source.registerObject(exit, "Menu"), nullptr);
        // The target gets its own instance under the same path, because a function is stored as a
        // path only and the load has to find one already registered.
        ASSERT_NE(target.registerObject(new CountingFunction("Exit"), "Menu"), nullptr);

        auto* score = new ValueTestData;
        score->setName("Score");
        score->value = 42.5f;
        score->text = quilCopyString("points");
        ASSERT_NE(source.registerObject(score, "Values"), nullptr);

        auto* tree = new Tree;
        tree->setName("Menu");
        ASSERT_NE(source.registerObject(tree, "Trees"), nullptr);
        TreeItem* middle = tree->createItem(&source, nullptr, nullptr, nullptr, nullptr);
        // Middle is handed to each new item as its next, previous or parent, and the assignment
        // sets the link the other way. The load test checks both directions.
        middle->previous = tree->createItem(&source, nullptr, nullptr, middle, nullptr);
        middle->next = tree->createItem(&source, nullptr, middle, nullptr, nullptr);
        middle->child = tree->createItem(&source, middle, nullptr, nullptr, nullptr);
        tree->setTopItem(middle);

        main = new PropertyNode;
        main->setName("Main");
        ASSERT_NE(source.registerObject(main, "Screens"), nullptr);
        // Several values fit only the right width and sign: 200 read as a signed byte would be
        // -56, and 60000 and 4000000000 would also turn negative. The floats are exact in binary,
        // so they can be compared with ==.
        main->ubyteValue = 200;
        main->byteValue = -5;
        main->ushortValue = 60000;
        main->shortValue = -300;
        main->ulongValue = 4000000000u;
        main->longValue = -2000000000;
        main->floatValue = 1.25f;
        main->boolValue = true;
        main->intValue = -7;
        main->text = quilCopyString("hello");
        main->wideText = quilCopyWideString(u"w\u00efde \u2713");
        main->character = u'\u03a9';
        main->picture = source.findPicture("pic.tga");
        main->sound = source.findSound("");
        main->enumValue = ButtonEnter;
        main->data = score;
        // The action, effect and event have no names, so they are stored inside the record of the
        // main screen, while the function in the action is stored by its path.
        auto* action = new CallTestAction;
        action->function = exit;
        main->action = action;
        auto* effect = new ShiftTestEffect;
        effect->shift = 2.0f;
        effect->tag = 9;
        main->effect = effect;
        auto* event = new ButtonEvent;
        event->inputIndex = 2;
        event->eventType = InputButtonRelease;
        event->buttonType = ButtonEnter;
        main->event = event;
        main->style = source.getDefaultStyle();
        main->tree = tree;
        auto* child = new PropertyNode;
        // A second use of the score puts its path into the same file twice, and both must end at
        // one object.
        child->data = score;
        child->intValue = 99;
        main->child = child;
        auto* listed = new ValueTestData;
        listed->value = 3.0f;
        main->list.items.push_back(listed);

        other = new PropertyNode;
        other->setName("Other");
        ASSERT_NE(source.registerObject(other, "Screens"), nullptr);
        // Together with the list entry below, this makes the two screens refer to each other, so
        // loading either file leads back to the one being loaded.
        other->child = main;
        other->intValue = 5;
        main->list.items.push_back(other);
        auto* last = new RecorderNode("last");
        main->setNext(last);
    }

    void saveAll()
    {
        // The score is missing here because a named data is not stored by path; its contents
        // travel inside the screen's file. A failed ASSERT ends only this function, and the
        // calling test goes on.
        for (const char* path : {"Screens/Main", "Screens/Other", "Trees/Menu"})
        {
            Object* field = source.findNamedObject(path);
            ASSERT_TRUE(Object::saveNamed(&source, &field)) << path << source.logLines.text;
        }
        // A copy, so tests can damage the target's files and leave the source's bytes as they
        // were.
        target.files = source.files;
    }

    TestSystem source;
    TestSystem target;
    PropertyNode* main = nullptr;
    PropertyNode* other = nullptr;
};
} // namespace

TEST_F(RoundTrip, EverythingLoadsBackEqualAndEachFileOnce)
{
    saveAll();
    Object* field = nullptr;
    ASSERT_TRUE(Object::loadNamed(&target, &field, "Screens/Main")) << target.logLines.text;
    auto* loaded = static_cast<PropertyNode*>(field);
    ASSERT_EQ(loaded->getClassInfo(), PropertyNode::classInfo());
    // One open per file, although the screens form a cycle, requires the root to be registered
    // before its body is read. Otherwise the reference back from the other screen would load this
    // file again.
    EXPECT_EQ(target.opened["Screens/Main"], 1);
    EXPECT_EQ(target.opened["Screens/Other"], 1);
    EXPECT_EQ(target.opened["Trees/Menu"], 1);

    EXPECT_EQ(loaded->ubyteValue, 200);
    EXPECT_EQ(loaded->byteValue, -5);
    EXPECT_EQ(loaded->ushortValue, 60000);
    EXPECT_EQ(loaded->shortValue, -300);
    EXPECT_EQ(loaded->ulongValue, 4000000000u);
    EXPECT_EQ(loaded->longValue, -2000000000);
    EXPECT_EQ(loaded->floatValue, 1.25f);
    EXPECT_TRUE(loaded->boolValue);
    EXPECT_EQ(loaded->intValue, -7);
    EXPECT_STREQ(loaded->text, "hello");
    EXPECT_EQ(std::u16string(loaded->wideText), u"w\u00efde \u2713");
    EXPECT_EQ(loaded->character, u'\u03a9');
    EXPECT_STREQ(target.getPictureName(loaded->picture), "pic.tga");
    EXPECT_STREQ(target.getFontName(loaded->font), "")
        << "a null handle is stored as an empty name, looked up too";
    EXPECT_STREQ(target.getSoundName(loaded->sound), "");
    EXPECT_EQ(loaded->enumValue, ButtonEnter);

    auto* score = dynamic_cast<ValueTestData*>(loaded->data);
    ASSERT_NE(score, nullptr);
    // The target never had a score of its own: reading the first record creates and registers it,
    // and later records of the path find it by name.
    EXPECT_EQ(target.findNamedObject("Values/Score"), score);
    EXPECT_EQ(score->value, 42.5f);
    EXPECT_STREQ(score->text, "points");
    auto* child = dynamic_cast<PropertyNode*>(loaded->child);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->data, score) << "the second record of the path reuses the first";
    EXPECT_EQ(child->intValue, 99);

    auto* action = dynamic_cast<CallTestAction*>(loaded->action);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->function, target.findNamedObject("Menu/Exit")) << "a function is referred to by path";
    auto* effect = dynamic_cast<ShiftTestEffect*>(loaded->effect);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->shift, 2.0f);
    EXPECT_EQ(effect->tag, 9);
    auto* event = dynamic_cast<ButtonEvent*>(loaded->event);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->inputIndex, 2);
    EXPECT_EQ(event->eventType, InputButtonRelease);
    EXPECT_EQ(event->buttonType, ButtonEnter);
    EXPECT_EQ(loaded->style, target.getDefaultStyle()) << "the registered style is used, its record skipped";

    ASSERT_NE(loaded->tree, nullptr);
    EXPECT_EQ(loaded->tree, target.findNamedObject("Trees/Menu"));
    TreeItem* top = loaded->tree->getTopItem();
    ASSERT_NE(top, nullptr);
    ASSERT_NE(top->previous, nullptr);
    ASSERT_NE(top->next, nullptr);
    ASSERT_NE(top->child, nullptr);
    EXPECT_EQ(top->child->parent, top);
    EXPECT_EQ(top->previous->next, top);
    EXPECT_EQ(top->next->previous, top);

    ASSERT_EQ(loaded->list.items.size(), 2u);
    auto* listed = dynamic_cast<ValueTestData*>(loaded->list.items[0]);
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->value, 3.0f);
    auto* loadedOther = dynamic_cast<PropertyNode*>(loaded->list.items[1]);
    ASSERT_NE(loadedOther, nullptr);
    EXPECT_EQ(loadedOther, target.findNamedObject("Screens/Other"));
    EXPECT_EQ(loadedOther->child, loaded) << "the files refer to each other";
    EXPECT_EQ(loadedOther->intValue, 5);
    ASSERT_NE(loaded->getNext(), nullptr);
    EXPECT_EQ(loaded->getNext()->getClassInfo(), RecorderNode::classInfo());
    EXPECT_EQ(target.logLines.count("Quil: Loading: Screens/Main\r\n"), 1);
    EXPECT_EQ(target.logLines.count("Quil: Loading: Screens/Other\r\n"), 1);
}

TEST_F(RoundTrip, SavingTheLoadedScreenGivesTheSameBytes)
{
    saveAll();
    Object* field = nullptr;
    ASSERT_TRUE(Object::loadNamed(&target, &field, "Screens/Main"));
    // A copy is needed because the saves below write to the same paths in target.files.
    auto before = target.files;
    for (const char* path : {"Screens/Main", "Screens/Other", "Trees/Menu"})
    {
        Object* named = target.findNamedObject(path);
        ASSERT_TRUE(Object::saveNamed(&target, &named));
        EXPECT_EQ(target.files[path], before[path]) << path;
    }
}

TEST_F(RoundTrip, EveryTruncatedFileFailsWithALogLineAndLeavesNothingBehind)
{
    saveAll();
    std::vector<u8> whole = source.files["Screens/Main"];
    for (std::size_t n = 0; n < whole.size(); ++n)
    {
        // A fresh System for every length, since a path that is already registered would be
        // returned without reading the shortened file.
        TestSystem cut;
        ASSERT_TRUE(cut.init());
        cut.registerObject(new CountingFunction("Exit"), "Menu");
        cut.files = source.files;
        cut.files["Screens/Main"].resize(n);
        Object* field = nullptr;
        bool loaded = Object::loadNamed(&cut, &field, "Screens/Main");
        // Cutting only the last byte may still load, so for n equal to size - 1 either result
        // passes; every shorter file must fail.
        EXPECT_FALSE(loaded && n < whole.size() - 1) << n;
        EXPECT_FALSE(cut.logLines.text.empty()) << n;
    }
}

TEST_F(RoundTrip, UnknownClassInAListIsSkippedAndTheListGoesOn)
{
    auto* third = new ValueTestData;
    third->value = 7.0f;
    // The list is now value, value, screen. Two unknown entries in a row show that the reader
    // finds the next record after each one it skips.
    main->list.items.insert(main->list.items.begin() + 1, third);
    saveAll();
    std::vector<u8>& file = target.files["Screens/Main"];
    // The class name in the string table, renamed to a class that does not exist.
    const std::string known = "guitest::ValueTestData";
    // The table holds a class name once and records refer to it by index, so changing one letter
    // there renames the class for all its records in this file. The length stays the same, so
    // nothing after it moves.
    auto at = std::search(file.begin(), file.end(), known.begin(), known.end());
    ASSERT_NE(at, file.end());
    *(at + long(known.size()) - 1) = 'X';
    Object* field = nullptr;
    ASSERT_TRUE(Object::loadNamed(&target, &field, "Screens/Main")) << target.logLines.text;
    auto* loaded = static_cast<PropertyNode*>(field);
    EXPECT_EQ(target.logLines.count("Quil: Error: Loading: Unknown class: guitest::ValueTestDatX\r\n"), 4)
        << "both records of the score (it was never registered) and both listed values";
    ASSERT_EQ(loaded->list.items.size(), 1u);
    EXPECT_EQ(loaded->list.items[0], target.findNamedObject("Screens/Other"));
    EXPECT_NE(loaded->getNext(), nullptr) << "the properties after the list are read as themselves";
}

TEST(RecordReading, NewerClassWithExtraBytesIsReadAndSkipped)
{
    TestSystem system;
    ASSERT_TRUE(system.init());
    FileBytes f;
    // The root has no length of its own, but the reference after it does: 4 for the length, 1 for
    // an empty name, 21 for the class name with its zero and 4 extra bytes make 30. The loader
    // uses it to step over the extra bytes.
    f.text("guitest::CallTestAction");
    // The action's function: an unnamed base Function with four bytes more than it reads.
    f.u32(4 + 1 + 21 + 4).u8(0).text("vesk::quil::Function").u32(0xDEADBEEF);
    system.files["Old"] = f.bytes;
    LoadedRoot root(system);
    Object*& field = root.field;
    ASSERT_TRUE(Object::loadNamed(&system, &field, "Old"));
    auto* action = static_cast<CallTestAction*>(field);
    ASSERT_NE(action->function, nullptr);
    EXPECT_EQ(
        system.logLines.count("Quil: Warning: Reading differs from saved file \"vesk::quil::Function\"\r\n"),
        1);
}

TEST(RecordReading, BodyReadingPastItsRecordFails)
{
    TestSystem system;
    ASSERT_TRUE(system.init());
    FileBytes f;
    f.text("guitest::RecorderNode");
    // The next node's record claims 10 bytes, but its class reads two references more.
    f.u32(10).u8(0).text("guitest::RecorderNode");
    // Two empty references of six bytes for the inner node; the next line gives the root its own
    // second one. All the data the classes ask for is present, so only the stated length of 10 can
    // make the load fail.
    f.u32(6).u8(0).u8(0).u32(6).u8(0).u8(0);
    f.u32(6).u8(0).u8(0);
    system.files["Past"] = f.bytes;
    LoadedRoot root(system);
    Object*& field = root.field;
    EXPECT_FALSE(Object::loadNamed(&system, &field, "Past"));
    EXPECT_EQ(system.logLines.count("Quil: Error: Record of \"guitest::RecorderNode\" read past its end\r\n"),
              1);
}

TEST(RecordReading, UnnamedBodyFailureLeavesTheFieldEmpty)
{
    TestSystem system;
    ASSERT_TRUE(system.init());
    int before = ValueTestData::classInfo()->getInstanceCount();
    FileBytes f;
    f.text("guitest::CallTestAction");
    // The body holds 3 bytes where this class reads 8, a float and a string length, and the file
    // ends there too, so the read fails inside the nested object.
    f.u32(4 + 1 + 23 + 3).u8(0).text("guitest::ValueTestData").u8(1).u8(2).u8(3);
    system.files["Short"] = f.bytes;
    LoadedRoot root(system);
    Object*& field = root.field;
    EXPECT_FALSE(Object::loadNamed(&system, &field, "Short"));
    EXPECT_EQ(system.logLines.count("Quil: Error: Reading from istream \"guitest::ValueTestData\"\r\n"), 1);
    auto* action = static_cast<CallTestAction*>(field);
    ASSERT_NE(action, nullptr) << "the root stays in the field";
    EXPECT_EQ(action->function, nullptr) << "the value data was no function and is gone";
    EXPECT_EQ(ValueTestData::classInfo()->getInstanceCount(), before);
}

TEST(RecordReading, ReferenceOfTheWrongKindIsDropped)
{
    TestSystem system;
    ASSERT_TRUE(system.init());
    FileBytes f;
    f.text("guitest::CallTestAction");
    // Here the body is complete, 4 bytes of value and 4 of string length, for a record of 36. The
    // object is read in full and only then found to be of the wrong class, so the field stays null
    // but the load succeeds.
    f.u32(4 + 1 + 23 + 8).u8(0).text("guitest::ValueTestData").u32(0).u32(0);
    system.files["Wrong"] = f.bytes;
    LoadedRoot root(system);
    Object*& field = root.field;
    ASSERT_TRUE(Object::loadNamed(&system, &field, "Wrong"));
    EXPECT_EQ(static_cast<CallTestAction*>(field)->function, nullptr);
    EXPECT_EQ(system.logLines.count(
                  "Quil: Error: Loading: guitest::ValueTestData is not a vesk::quil::Function\r\n"),
              1);
}

TEST(RecordReading, DeeplyNestedRecordsFailInsteadOfOverflowing)
{
    TestSystem system;
    ASSERT_TRUE(system.init());
    // Each node's next node record opens before the last one ends.
    FileBytes f;
    f.text("guitest::RecorderNode");
    // Each record claims 0xFFFFFF bytes, far more than the whole file of 22 + 1000 * 27 = 27022,
    // so no record ends before the nesting limit is reached. Without that limit the depth of
    // recursion would be set by the file.
    for (int i = 0; i < 1000; ++i)
        f.u32(0xFFFFFF).u8(0).text("guitest::RecorderNode");
    system.files["Deep"] = f.bytes;
    LoadedRoot root(system);
    Object*& field = root.field;
    EXPECT_FALSE(Object::loadNamed(&system, &field, "Deep"));
    EXPECT_EQ(system.logLines.count("Quil: Error: Records nested deeper than 200\r\n"), 1);
}

TEST(RecordReading, UnregisteredFunctionPathLogsTheMissingFile)
{
    TestSystem system;
    ASSERT_TRUE(system.init());
    FileBytes f;
    f.text("guitest::CallTestAction");
    // A reference with a name and an empty class is a path alone: 4 for the length, 10 for
    // "Menu/Gone" with its zero and 1 for the class. Nothing is registered there, so the loader
    // tries a file, and its absence costs only this field.
    f.u32(4 + 10 + 1).text("Menu/Gone").u8(0);
    system.files["Calls"] = f.bytes;
    LoadedRoot root(system);
    Object*& field = root.field;
    ASSERT_TRUE(Object::loadNamed(&system, &field, "Calls"));
    EXPECT_EQ(static_cast<CallTestAction*>(field)->function, nullptr);
    EXPECT_EQ(system.logLines.count("Quil: Error: Unable to open istream \"Menu/Gone\"\r\n"), 1);
}

TEST_F(RoundTrip, KeptFuzzSeedsStillLoad)
{
    saveAll();
    namespace fs = std::filesystem;
    // With the variable set, the files just saved are also written out as new seeds. Slashes
    // become underscores because each path has to be a single file name.
    if (const char* dir = std::getenv("KV_FUZZ_SEED_DIR"))
    {
        fs::create_directories(dir);
        for (const auto& [path, bytes] : source.files)
        {
            std::string name = path;
            std::replace(name.begin(), name.end(), '/', '_');
            std::ofstream(fs::path(dir) / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
    }
    fs::path kept = fs::path(KV_TEST_DATA_DIR) / ".." / "fuzz" / "corpus" / "gui";
    int seeds = 0;
    for (const auto& entry : fs::directory_iterator(kept))
    {
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<u8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        TestSystem system;
        ASSERT_TRUE(system.init());
        system.registerObject(new CountingFunction("Exit"), "Menu");
        // Each seed is stored under this one path whatever its root class is; the result is never
        // cast, so any class that loads will do.
        system.files["Screens/Main"] = bytes;
        LoadedRoot root(system);
        EXPECT_TRUE(Object::loadNamed(&system, &root.field, "Screens/Main")) << entry.path();
        ++seeds;
    }
    // Keeps the test from passing on an empty directory; a missing one already makes the directory
    // iterator throw.
    EXPECT_GE(seeds, 3);
}

TEST(RecordReading, HostileStringLengthFailsTheLoadWithALogLine)
{
    TestSystem system;
    ASSERT_TRUE(system.init());
    FileBytes f;
    f.text("guitest::PropertyNode");
    f.u32(6).u8(0).u8(0); // no next node
    // The fields before the first string take 1 + 1 + 2 + 2 + 4 + 4 + 4 + 1 + 4 = 23 bytes, so a
    // number added to PropertyNode ahead of its text changes this count.
    for (int i = 0; i < 23; ++i)
        f.u8(0); // the numbers and the bool
    // The length claims nearly 4 GiB while one byte follows, so the reader has to refuse it
    // instead of allocating or reading that much.
    f.u32(0xFFFFFFFF).u8('x');
    system.files["Hostile"] = f.bytes;
    Object* field = nullptr;
    EXPECT_FALSE(Object::loadNamed(&system, &field, "Hostile"));
    EXPECT_EQ(
        system.logLines.count("Quil: Error: Reading from istream \"guitest::PropertyNode(Hostile)\"\r\n"), 1);
    EXPECT_EQ(system.findNamedObject("Hostile"), field) << "the root stays registered";
}
