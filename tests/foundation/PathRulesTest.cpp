// Which paths from outside data stay inside their folder, and the normal form of names.
#include "foundation/PathRules.h"

#include <gtest/gtest.h>

using namespace vesk::tyr3;

namespace
{
// One path with two verdicts, because a leading separator or "user:/" is a fault in a relative
// name but an accepted root in a game path.
struct FaultCase
{
    const char* path;
    PathFault relative; // as a name below some folder
    PathFault game;     // as a game path named by a script
};

TEST(PathRulesTest, FaultsOfRelativeAndGamePaths)
{
    // For a game path the accepted root is taken off first and the rest is judged: "user:/../x"
    // leaves "../x", a ParentFolder fault, and "/" leaves nothing, so Empty. "user:" without a
    // separator is no root and stays a Drive fault. Where a relative path has two faults, the
    // table fixes which is reported: "/../x" is Absolute, not ParentFolder.
    const FaultCase cases[] = {
        {"Settings/Default.con", PathFault::None, PathFault::None},
        {"a\\b\\c.con", PathFault::None, PathFault::None},
        {"a..b/c...con", PathFault::None, PathFault::None}, // dots inside a name are fine
        {".hidden/x", PathFault::None, PathFault::None},
        {"", PathFault::Empty, PathFault::Empty},
        {"/", PathFault::Absolute, PathFault::Empty},
        {"..", PathFault::ParentFolder, PathFault::ParentFolder},
        {"../../../../etc/os-release", PathFault::ParentFolder, PathFault::ParentFolder},
        {"a/../../b", PathFault::ParentFolder, PathFault::ParentFolder},
        {"a\\..\\b", PathFault::ParentFolder, PathFault::ParentFolder},
        {"a/..", PathFault::ParentFolder, PathFault::ParentFolder},
        {"C:/Windows/win.ini", PathFault::Drive, PathFault::Drive},
        {"c:x", PathFault::Drive, PathFault::Drive},
        {"a/b:c", PathFault::Drive, PathFault::Drive},
        {"temp:/x", PathFault::Drive, PathFault::Drive},
        {"/etc/os-release", PathFault::Absolute, PathFault::None}, // the install root for scripts
        {"\\Settings\\x.con", PathFault::Absolute, PathFault::None},
        {"//server/share", PathFault::Absolute, PathFault::None},
        {"/../x", PathFault::Absolute, PathFault::ParentFolder},
        {"user:/Settings/x.con", PathFault::Drive, PathFault::None},
        {"USER:\\x.con", PathFault::Drive, PathFault::None},
        {"user:/../x", PathFault::Drive, PathFault::ParentFolder},
        {"user:/C:/x", PathFault::Drive, PathFault::Drive},
        {"user:", PathFault::Drive, PathFault::Drive},
        {"user:/", PathFault::Drive, PathFault::Empty},
        {"users:/x", PathFault::Drive, PathFault::Drive},
        {"a/b\tc", PathFault::ControlCharacter, PathFault::ControlCharacter},
        {"a\nb", PathFault::ControlCharacter, PathFault::ControlCharacter},
        {"a\x7f", PathFault::ControlCharacter, PathFault::ControlCharacter},
    };
    for (const FaultCase& c : cases)
    {
        EXPECT_EQ(findRelativePathFault(c.path), c.relative) << c.path;
        EXPECT_EQ(findGamePathFault(c.path), c.game) << c.path;
    }
    EXPECT_STREQ(pathFaultText(PathFault::ParentFolder), "has a \"..\" part");
}

// Normalising is no check: it drops empty and "." parts and turns backslashes into slashes, but
// keeps "..", so a path still needs the fault check.
TEST(PathRulesTest, NormalFormFoldsSeparatorsAndDotParts)
{
    // "//a//b//" loses its leading, doubled and trailing separators and becomes "a/b"; "/" has no
    // parts left and becomes empty.
    const std::pair<const char*, const char*> cases[] = {
        {"a/b", "a/b"},    {"a\\b", "a/b"}, {"//a//b//", "a/b"},
        {"/a/./b", "a/b"}, {"./a", "a"},    {"a/../b", "a/../b"}, // ".." parts are for the fault check to see
        {"", ""},          {"/", ""},       {"a/b.c/.d", "a/b.c/.d"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(normaliseRelativePath(in), out) << in;
}
} // namespace
