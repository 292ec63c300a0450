/*
 * Checks the file handle's reading of lines, values and text on real files in a temporary
 * directory, opened through the process-wide file manager. The handle owns one stream at a time:
 * opening again lets go of the old one first, even if the new file is missing. Without a stream,
 * reads and writes give 0 or false, and without a file manager nothing can be opened.
 */
#include "IoTestSupport.h"

#include "io/FileHandle.h"
#include "io/FileManager.h"
#include "io/Win32FileSystem.h"

#include <gtest/gtest.h>

using namespace iotest;

namespace
{
// Installs a file manager over a temporary directory as the process-wide one.
class FileHandleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerIoModules();
        installDiskFileManager(tmp.path());
    }
    void TearDown() override { setFileManager(nullptr); }

    TempDir tmp;
};

TEST_F(FileHandleTest, ReadLineSplitsAtTheDelimiterOnly)
{
    tmp.write("lines.txt", std::string("ab\n\ncd\r\nef", 10));
    FileHandle f;
    ASSERT_TRUE(f.open("lines.txt", OpenExisting, Read, 0));
    std::string line = "unchanged";
    EXPECT_TRUE(f.readLine(line, '\n'));
    EXPECT_EQ(line, "ab");
    // The empty line is consumed although the result is false, so the next call goes on with "cd".
    // A loop that runs until readLine returns false would stop here, in the middle of the file.
    EXPECT_FALSE(f.readLine(line, '\n')) << "an empty line looks like the end";
    EXPECT_EQ(line, "ab");
    EXPECT_TRUE(f.readLine(line, '\n'));
    EXPECT_EQ(line, "cd\r");
    EXPECT_TRUE(f.readLine(line, '\n'));
    // The last line needs no delimiter after it; only the next call fails. The "\r" above stayed
    // because only the given delimiter is cut off.
    EXPECT_EQ(line, "ef");
    EXPECT_FALSE(f.readLine(line, '\n'));
}

TEST_F(FileHandleTest, ReadLineStopsTheTextAtAZeroByteAndBoundsLongLines)
{
    std::string longLine(FileHandle::MaxLineLength + 10, 'x');
    // The length of 4 keeps the zero byte in the string. "a\0b;" is read up to the ";" but yields
    // only "a", and the "b" does not turn up in the next line.
    tmp.write("odd.txt", std::string("a\0b;", 4) + longLine + ";");
    FileHandle f;
    ASSERT_TRUE(f.open("odd.txt", OpenExisting, Read, 0));
    std::string line;
    EXPECT_TRUE(f.readLine(line, ';'));
    EXPECT_EQ(line, "a");
    EXPECT_TRUE(f.readLine(line, ';'));
    EXPECT_EQ(line.size(), FileHandle::MaxLineLength);
    EXPECT_TRUE(f.readLine(line, ';'));
    EXPECT_EQ(line, std::string(10, 'x')) << "the rest of a long line comes next";
}

TEST_F(FileHandleTest, ValuesAndTextRoundTrip)
{
    {
        FileHandle f;
        ASSERT_TRUE(f.open("values.dat", CreateAlways, Write, 0));
        EXPECT_TRUE(f.writeU32(0x11223344u));
        EXPECT_TRUE(f.writeString("text"));
        std::ostringstream text;
        text << "n=" << 5;
        EXPECT_EQ(f.writeText(text), 3u);
    }
    // Four bytes of the number with the lowest first, four of "text" and three of "n=5" make 11.
    // Neither text is stored with a length or an end mark.
    EXPECT_EQ(tmp.read("values.dat"), std::string("\x44\x33\x22\x11textn=5", 11));

    FileHandle f;
    ASSERT_TRUE(f.open("VALUES.DAT", OpenExisting, Read, 0));
    EXPECT_EQ(f.getSize(), 11u);
    u32 v = 0;
    EXPECT_TRUE(f.readU32(&v));
    EXPECT_EQ(v, 0x11223344u);
    u8 b = 0;
    EXPECT_TRUE(f.readU8(&b));
    EXPECT_EQ(b, 't');
    // Of the 11 bytes four went to the number and one to the "t", which leaves 6.
    EXPECT_EQ(f.bytesLeft(), 6u);
    char rest[6];
    EXPECT_EQ(f.read(rest, 6), 6u);
    EXPECT_FALSE(f.readU8(&b));
    EXPECT_FALSE(f.readU32(&v));
}

TEST_F(FileHandleTest, OpenReleasesThePreviousStreamEvenWhenItFails)
{
    tmp.write("a.txt", "a");
    FileHandle f;
    ASSERT_TRUE(f.open("a.txt", OpenExisting, Read, 0));
    Stream* first = f.getStream();
    // This extra reference keeps the stream alive once the handle drops its own. The release at
    // the end then returns 0 only if no other reference is left.
    first->addRef();
    EXPECT_FALSE(f.open("missing.txt", OpenExisting, Read, 0));
    EXPECT_FALSE(f.isOpen());
    EXPECT_EQ(first->release(), 0u) << "the handle let go of its stream";
}

TEST_F(FileHandleTest, ClosedHandleAnswersNothing)
{
    FileHandle f;
    char c;
    u32 v;
    std::string line;
    EXPECT_EQ(f.read(&c, 1), 0u);
    EXPECT_EQ(f.write(&c, 1), 0u);
    EXPECT_FALSE(f.readU32(&v));
    EXPECT_FALSE(f.readLine(line, '\n'));
    EXPECT_FALSE(f.writeString("x"));
    setFileManager(nullptr);
    EXPECT_FALSE(f.open("a.txt", OpenExisting, Read, 0));
}
} // namespace
