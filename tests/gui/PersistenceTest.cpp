/*
 * Pins the byte layout of saved object files, and the results and log lines of loads and saves
 * that succeed or fail. Hand-built bytes go into the file map of a TestSystem, where
 * Object::loadNamed reads them, and the bytes that Object::saveNamed puts there are compared with
 * expected ones. Two layouts are covered: the newer one opens with a version text and a string
 * table that records index into, while the old one keeps its strings inline. Other tests drive
 * single properties through memory streams without a whole file.
 */
#include "FileBytes.h"
#include "GuiTestSupport.h"

#include "gui/core/Style.h"
#include "gui/core/Tree.h"
#include "gui/io/ClassStreams.h"

#include <gtest/gtest.h>

#include <string>

using namespace vesk::quil;
using namespace guitest;

namespace
{
std::vector<u8> header(const std::vector<std::string>& table)
{
    // Each text takes its characters plus one zero byte, so the lone zero after the table reads as
    // an empty string and ends it. With no strings the header is 13 + 1 = 14 bytes.
    FileBytes f;
    f.text("QuilFile 2.0");
    for (const std::string& s : table)
        f.text(s);
    f.u8(0);
    return f.bytes;
}

// "s0", "s1", ...: distinct table strings.
std::string tableString(int i)
{
    std::string text(1, 's');
    text.append(std::to_string(i));
    return text;
}

class Persistence : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(system.init()); }
    // Loads the path into a fresh field; the loaded root stays registered.
    Object* load(System& into, const char* path)
    {
        Object* field = nullptr;
        // A failed load can still leave a registered root in the field, so the result decides, and
        // callers see null for a failure.
        return Object::loadNamed(&into, &field, path) ? field : nullptr;
    }
    TestSystem system;
};
} // namespace

TEST_F(Persistence, EmptyNamedTreeIsThirtyFourBytes)
{
    auto* tree = new Tree;
    tree->setName("Empty");
    ASSERT_NE(system.registerObject(tree, "Trees"), nullptr);
    Object* field = tree;
    ASSERT_TRUE(Object::saveNamed(&system, &field));
    FileBytes expected;
    // Table strings are numbered from 1, so the u16 picks the Tree class; the last byte stands for
    // a tree without items. The version text takes 13 bytes, the class name 17, the table end 1,
    // the index 2 and the body 1, which makes 34.
    expected.raw(header({"vesk::quil::Tree"})).u16(1).u8(0);
    ASSERT_EQ(expected.size(), 34u);
    EXPECT_EQ(system.files["Trees/Empty"], expected.bytes);
    EXPECT_EQ(system.files.count("Trees/Empty.tmp"), 0u);
}

TEST_F(Persistence, OldLayoutLoadsAfterTheVersionMessages)
{
    FileBytes old;
    old.text("vesk::quil::Tree").u8(0);
    ASSERT_EQ(old.size(), 18u);
    system.files["Old"] = old.bytes;
    Object* loaded = load(system, "Old");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->getClassInfo(), Tree::classInfo());
    EXPECT_EQ(static_cast<Tree*>(loaded)->getTopItem(), nullptr);
    EXPECT_EQ(system.findNamedObject("Old"), loaded);
    EXPECT_EQ(
        system.logLines.lines(),
        (std::vector<std::string>{"Quil: Error: Wrong file version(vesk::quil::Tree)\r\n",
                                  "Quil: Info: Trying old format \"Old\"\r\n", "Quil: Loading: Old\r\n"}));
    EXPECT_EQ(system.opened["Old"], 2) << "the old layout is read from a newly opened stream";
    EXPECT_EQ(load(system, "Old"), loaded) << "a registered path is not loaded again";
    EXPECT_EQ(system.opened["Old"], 2);
}

TEST_F(Persistence, FileEndingInTheTableIsReadAsTheOldLayoutWithoutVersionMessage)
{
    FileBytes cut;
    // No zero byte ends the table, so the newer layout runs out of data although its version text
    // matched. The second attempt takes the first string as the root's class name, which is why
    // the log speaks of a class 'QuilFile 2.0'.
    cut.text("QuilFile 2.0").text("vesk::quil::Tree");
    system.files["Cut"] = cut.bytes;
    EXPECT_EQ(load(system, "Cut"), nullptr);
    EXPECT_EQ(system.logLines.lines(),
              (std::vector<std::string>{"Quil: Info: Trying old format \"Cut\"\r\n",
                                        "Quil: Error: Class 'QuilFile 2.0' not found\r\n"}));
}

// One broken file and the last log line its load must leave. Earlier lines are not compared, since
// an attempt at the old layout logs its own messages first.
struct RootFailureCase
{
    const char* what;
    std::vector<u8> file;
    const char* lastLine;
};

// The fixture already brings testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class RootFailures : public Persistence, public testing::WithParamInterface<RootFailureCase>
{
};

TEST_P(RootFailures, FailWithALogLine)
{
    const RootFailureCase& c = GetParam();
    if (!c.file.empty()) system.files["Bad"] = c.file;
    EXPECT_EQ(load(system, "Bad"), nullptr) << c.what;
    ASSERT_FALSE(system.logLines.lines().empty());
    EXPECT_EQ(system.logLines.lines().back(), c.lastLine) << c.what;
}

// With a one-string table, index 1 is the root class and index 2 is already out of range. The
// truncated case stops right after the class index, leaving the tree's body no byte to read. The
// file of one zero byte has no version text, and in the old layout that zero reads as an empty
// class name.
INSTANTIATE_TEST_SUITE_P(
    Cases, RootFailures,
    testing::Values(
        RootFailureCase{"missing file", {}, "Quil: Error: Unable to open istream \"Bad\"\r\n"},
        RootFailureCase{"unknown root class", FileBytes().raw(header({"no::SuchClass"})).u16(1).bytes,
                        "Quil: Error: Class 'no::SuchClass' not found\r\n"},
        RootFailureCase{
            "root class not an object", FileBytes().raw(header({"vesk::quil::IStream"})).u16(1).bytes,
            "Quil: Error: Loading class 'vesk::quil::IStream' need to be inherited from object\r\n"},
        RootFailureCase{"root class index beyond the table", FileBytes().raw(header({"a"})).u16(2).bytes,
                        "Quil: Error: Reading from istream \"Bad\"\r\n"},
        RootFailureCase{"truncated root body", FileBytes().raw(header({"vesk::quil::Tree"})).u16(1).bytes,
                        "Quil: Error: Reading from istream \"vesk::quil::Tree(Bad)\"\r\n"},
        RootFailureCase{"empty file", FileBytes().u8(0).bytes, "Quil: Error: Class '' not found\r\n"}));

TEST_F(Persistence, IndexBeyondTheTableIsLogged)
{
    system.files["Bad"] = FileBytes().raw(header({"a"})).u16(7).bytes;
    EXPECT_EQ(load(system, "Bad"), nullptr);
    EXPECT_EQ(system.logLines.count("Quil: Error: String index 7 beyond the table of 1\r\n"), 1);
}

TEST_F(Persistence, TooLongTableStringFailsItsBuffer)
{
    std::string longName(70, 'c');
    system.files["Bad"] = FileBytes().raw(header({longName})).u16(1).bytes;
    EXPECT_EQ(load(system, "Bad"), nullptr);
    EXPECT_EQ(system.logLines.count("Quil: Error: String \"" + longName + "\" longer than 63 characters\r\n"),
              1);
}

TEST_F(Persistence, OverlongTableIsRefused)
{
    FileBytes f;
    f.text("QuilFile 2.0");
    // Writes s0 to s511, one string more than the table takes. The index after it is valid, so the
    // count alone makes the load fail.
    for (int i = 0; i < 512; ++i)
        f.text(tableString(i));
    f.u8(0).u16(1);
    system.files["Bad"] = f.bytes;
    EXPECT_EQ(load(system, "Bad"), nullptr);
    EXPECT_EQ(system.logLines.count("Quil: Error: String table longer than 511 strings\r\n"), 1);
}

// One property kind read from hand-made bytes (old layout: no table).
struct KindCase
{
    const char* what;
    std::vector<u8> bytes;
    bool reads;
    std::string expected; // the value as text
};

class PropertyKinds : public testing::TestWithParam<KindCase>
{
};

TEST_P(PropertyKinds, ReadFromBytes)
{
    const KindCase& c = GetParam();
    TestSystem system;
    MemoryIStream in(c.bytes.data(), u32(c.bytes.size()));
    std::string what = c.what;
    std::string got;
    bool ok = false;
    // A search from position 0 backwards can match only at the start, so the first word of the
    // case name picks the property and "wstring" is not taken for "string".
    if (what.rfind("bool", 0) == 0)
    {
        bool b = true;
        ok = in.boolProperty(&b, "Bool");
        got = b ? "true" : "false";
    }
    else if (what.rfind("string", 0) == 0)
    {
        char* s = quilCopyString("old");
        ok = in.stringProperty(&s, "String");
        got = s ? s : "null";
        quilFreeAndNull(&s);
    }
    else if (what.rfind("wstring", 0) == 0)
    {
        char16_t* s = nullptr;
        ok = in.wstringProperty(&s, "Wstring");
        // The text is the length and the first unit: bytes 0x41 0x01 form the little-endian unit
        // 0x0141, which gives "1:321".
        got = s ? std::to_string(quilWideLength(s)) + ":" + std::to_string(int(s[0])) : "null";
        quilFreeAndNull(&s);
    }
    else if (what.rfind("wchar", 0) == 0)
    {
        char16_t ch = 0;
        ok = in.wcharProperty(&ch, "Wchar");
        got = std::to_string(int(ch));
    }
    else if (what.rfind("picture", 0) == 0)
    {
        Picture* p = nullptr;
        ok = in.pictureProperty(&system, &p, "Picture");
        const char* name = system.getPictureName(p);
        got = name ? std::string("'") + name + "'" : "null";
        // The count shows that even an empty picture name is looked up in the System once.
        got += " lookups " + std::to_string(system.handleLookups);
    }
    EXPECT_EQ(ok, c.reads) << c.what;
    if (ok)
    {
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

// Lengths are little-endian u32 counts, except for a picture name, which has one length byte. The
// huge ones probe 32-bit overflow: 0xFFFFFFFF plus one for a closing zero wraps to 0, and so do
// 0x80000000 units of two bytes each. A wchar takes four bytes, of which the low two, 0x03A9 =
// 937, are kept.
INSTANTIATE_TEST_SUITE_P(
    Table, PropertyKinds,
    testing::Values(KindCase{"bool 2", {2}, true, "true"}, KindCase{"bool 0", {0}, true, "false"},
                    KindCase{"bool missing", {}, false, ""},
                    KindCase{"string length 0", {0, 0, 0, 0}, true, "null"},
                    KindCase{"string abc", {3, 0, 0, 0, 'a', 'b', 'c'}, true, "abc"},
                    KindCase{"string short", {5, 0, 0, 0, 'a', 'b'}, false, ""},
                    KindCase{"string length 0xFFFFFFFF", {0xFF, 0xFF, 0xFF, 0xFF, 'a'}, false, ""},
                    KindCase{"string length negative", {0xFE, 0xFF, 0xFF, 0x7F}, false, ""},
                    KindCase{"wstring length 0", {0, 0, 0, 0}, true, "null"},
                    KindCase{"wstring one unit", {1, 0, 0, 0, 0x41, 0x01}, true, "1:321"},
                    KindCase{"wstring odd bytes", {1, 0, 0, 0, 0x41}, false, ""},
                    KindCase{"wstring length 0x80000000", {0, 0, 0, 0x80, 0, 0}, false, ""},
                    KindCase{"wchar keeps the low 16 bits", {0xA9, 0x03, 0x01, 0x00}, true, "937"},
                    KindCase{"picture of length 0", {0}, true, "'' lookups 1"},
                    KindCase{"picture named", {3, 'a', '.', 't'}, true, "'a.t' lookups 1"},
                    KindCase{"picture cut", {3, 'a'}, false, ""}));

TEST(PropertyWrites, EncodingsOfTheKinds)
{
    TestSystem system;
    // Runs one write on a new stream and returns the bytes up to its position, not the whole
    // buffer. A failed write is reported with EXPECT because ASSERT cannot leave a function that
    // returns a value.
    auto bytesOf = [](auto write)
    {
        MemoryOStream out(64);
        EXPECT_TRUE(write(out));
        return std::vector<u8>(out.data(), out.data() + out.tell());
    };
    EXPECT_EQ(bytesOf(
                  [](OStream& o)
                  {
                      bool b = true;
                      return o.boolProperty(&b, "Bool");
                  }),
              (std::vector<u8>{1}));
    EXPECT_EQ(bytesOf(
                  [](OStream& o)
                  {
                      char16_t c = u'\u03a9';
                      return o.wcharProperty(&c, "Wchar");
                  }),
              (std::vector<u8>{0xA9, 0x03, 0, 0}));
    EXPECT_EQ(bytesOf(
                  [](OStream& o)
                  {
                      char* s = nullptr;
                      return o.stringProperty(&s, "String");
                  }),
              (std::vector<u8>{0, 0, 0, 0}));
    // Null and "" write the same four bytes, and a read of length 0 gives null, so an empty string
    // comes back as null.
    EXPECT_EQ(bytesOf(
                  [](OStream& o)
                  {
                      char empty[] = "";
                      char* s = empty;
                      return o.stringProperty(&s, "String");
                  }),
              (std::vector<u8>{0, 0, 0, 0}));
    EXPECT_EQ(bytesOf(
                  [](OStream& o)
                  {
                      float f = 1.0f;
                      return o.floatProperty(&f, "Float");
                  }),
              (std::vector<u8>{0, 0, 0x80, 0x3F}));
    EXPECT_EQ(bytesOf(
                  [&](OStream& o)
                  {
                      Object* none = nullptr;
                      // The length 6 counts its own four bytes plus two empty strings, name and
                      // class, of one zero byte each.
                      return o.objectProperty(&system, &none, "Object", nullptr);
                  }),
              (std::vector<u8>{6, 0, 0, 0, 0, 0}))
        << "an empty reference in the old layout";
    EXPECT_EQ(bytesOf(
                  [](OStream& o)
                  {
                      Picture* none = nullptr;
                      return o.pictureProperty(nullptr, &none, "Picture");
                  }),
              (std::vector<u8>{0}));
    // The write succeeds but keeps 300 - 256 = 44 characters, so the result is 1 + 44 = 45 bytes.
    std::string name300(300, 'n');
    std::vector<u8> cut =
        bytesOf([&](OStream& o) { return o.writeStaticString(nullptr, name300.c_str(), "x"); });
    EXPECT_EQ(cut.size(), 45u) << "the length byte holds 300 modulo 256";
    EXPECT_EQ(cut[0], 44);
}

TEST_F(Persistence, EmptyReferenceInAQuilFileIsEightBytes)
{
    auto* target = new MemoryOStream(4096);
    ClassOStream out(target);
    Object* none = nullptr;
    ASSERT_TRUE(out.objectProperty(&system, &none, "Object", nullptr));
    EXPECT_EQ(out.tell(), 8u);
    // New strings can join the table until the last record is written, so the header reaches the
    // target only here, ahead of the 8 bytes written before. Name and class are u16 indexes with 0
    // for an empty string, hence 4 + 2 + 2 = 8.
    ASSERT_TRUE(out.finish(&system));
    FileBytes expected;
    expected.raw(header({})).u32(8).u16(0).u16(0);
    EXPECT_EQ(std::vector<u8>(target->data(), target->data() + target->tell()), expected.bytes);
}

TEST_F(Persistence, ClassOStreamRefusesA512thStringAndOverlongNames)
{
    ClassOStream out(new MemoryOStream(1 << 20));
    for (int i = 0; i < 511; ++i)
        ASSERT_TRUE(out.writeStaticString(&system, tableString(i).c_str(), "Class name"));
    EXPECT_TRUE(out.writeStaticString(&system, "s7", "Class name")) << "a known string";
    EXPECT_FALSE(out.writeStaticString(&system, "new", "Class name"));
    EXPECT_EQ(system.logLines.count("Quil: Error: String table full at 511 strings\r\n"), 1);
    EXPECT_FALSE(out.writeStaticString(&system, std::string(256, 'x').c_str(), "Object name"));
    // An empty string is stored as index 0 and needs no table slot, so it passes even when the
    // table is full.
    EXPECT_TRUE(out.writeStaticString(&system, "", "Object name"));
}

TEST_F(Persistence, SaveOfUnnamedOrPlainObjectsWritesNothing)
{
    Object* none = nullptr;
    // Having nothing to store counts as success; saveNamed returns false when a write was due and
    // failed, as FailedSaveKeepsTheOldFile shows.
    EXPECT_TRUE(Object::saveNamed(&system, &none));
    auto* data = new ValueTestData;
    data->setName("Plain");
    ASSERT_NE(system.registerObject(data, nullptr), nullptr);
    Object* field = data;
    EXPECT_TRUE(Object::saveNamed(&system, &field)) << "a named data is not stored by path";
    Tree unnamed;
    field = &unnamed;
    EXPECT_TRUE(Object::saveNamed(&system, &field));
    EXPECT_TRUE(system.files.empty());
}

TEST_F(Persistence, FailedSaveKeepsTheOldFile)
{
    auto* tree = new Tree;
    tree->setName("T");
    ASSERT_NE(system.registerObject(tree, nullptr), nullptr);
    system.files["T"] = {1, 2, 3};
    // Ten bytes end inside the 13-byte version text, so this save fails after its stream was
    // created.
    system.writeLimit = 10;
    Object* field = tree;
    EXPECT_FALSE(Object::saveNamed(&system, &field));
    EXPECT_EQ(system.logLines.count("Quil: Error: Writing to stream \"T\"\r\n"), 1);
    EXPECT_EQ(system.files["T"], (std::vector<u8>{1, 2, 3}));
    // Lifting the limit leaves creating the stream as the one step that can fail in the second
    // save.
    system.writeLimit = 0xFFFFFFFFu;
    system.refuseWrites = true;
    EXPECT_FALSE(Object::saveNamed(&system, &field));
    EXPECT_EQ(system.logLines.count("Quil: Error: Creating ostream \"T\"\r\n"), 1);
    EXPECT_EQ(system.files["T"], (std::vector<u8>{1, 2, 3}));
}
