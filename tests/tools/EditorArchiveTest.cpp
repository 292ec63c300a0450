// Packing a data folder into an archive beside it (in the per-user copy of its place), in
// process over the editor fixture's install folder with the flat archive handler added.
#include "EditorTestSupport.h"

#include "io/FileManager.h"
#include "io/FlatArchive.h"
#include "support/LogCapture.h"

#include <filesystem>

#include <unistd.h>

using namespace vesk::tyr3;

namespace
{
// Puts a flat archive handler into the global file manager for the life of each test, so that an
// archive the editor has just written can be opened again through the same manager and asked for
// names. The tests then compare what lies on disk, what the archive holds and what was logged.
class EditorArchiveTest : public editortest::EditorFixture
{
protected:
    // The member flat is initialised before this body runs, so get() already has a handler to
    // pass. The destructor body in turn runs before flat is destroyed, which takes the handler out
    // of the manager while the fixture still holds it.
    EditorArchiveTest() { io::fileManager()->addArchiveHandler(flat.get()); }
    ~EditorArchiveTest() override { io::fileManager()->removeArchiveHandler(flat.get()); }

    // Answers false both for an archive that cannot be opened and for a name that is not in it. A
    // false answer therefore says something about the name only beside a true answer for the same
    // archive.
    bool archiveHas(const std::string& archive, const std::string& name)
    {
        io::FileSystem* fs = io::fileManager()->openArchive(archive, 0);
        if (!fs) return false;
        const bool has = fs->exists(name);
        fs->release();
        return has;
    }

    static bool logged(const testsupport::LogCapture& log, const std::string& part)
    {
        for (const std::string& text : log.texts(LogWarning))
            if (text.find(part) != std::string::npos) return true;
        return false;
    }

    RefPtr<io::ArchiveHandler> flat{io::makeFlatArchiveHandler()};
};

TEST_F(EditorArchiveTest, RecursionEmptyFoldersAndLinks)
{
    writeData("Pack/top.con", "top");
    writeData("Pack/sub/inner.con", "inner");
    writeData("Pack/empty.con", "");
    std::filesystem::create_directories(tmp / "data/Hollow");
    ASSERT_EQ(::symlink((tmp / "data/Pack/top.con").c_str(), (tmp / "data/Pack/link.con").c_str()), 0);

    testsupport::LogCapture log;
    // The second argument is the recursion switch: without it the file in sub stays out. The link
    // is left out as well and leaves a warning.
    EXPECT_EQ(editor().saveFolderToArchive("Pack", false, true), 1);
    EXPECT_TRUE(std::filesystem::exists(tmp / "user/Pack.tya"));
    EXPECT_FALSE(std::filesystem::exists(tmp / "data/Pack.tya")) << "nothing is written into the install";
    // Names inside the archive keep the folder's own name in front.
    EXPECT_TRUE(archiveHas("user:/Pack.tya", "Pack/top.con"));
    EXPECT_FALSE(archiveHas("user:/Pack.tya", "Pack/sub/inner.con"));
    EXPECT_FALSE(archiveHas("user:/Pack.tya", "Pack/link.con"));
    EXPECT_TRUE(logged(log, "is a symbolic link"));
    // Recursive into the same archive: only the new name is added.
    EXPECT_EQ(editor().saveFolderToArchive("Pack", true, false), 1);
    EXPECT_TRUE(archiveHas("user:/Pack.tya", "Pack/sub/inner.con"));

    // Starts at -1, so the 0 checked below must have been written by the call.
    i32 added = -1;
    EXPECT_TRUE(tool::buildFolderArchive("Hollow", true, true, &added));
    EXPECT_EQ(added, 0);
    EXPECT_FALSE(std::filesystem::exists(tmp / "data/Hollow.tya") ||
                 std::filesystem::exists(tmp / "user/Hollow.tya"));

    // A folder that is not there, a path climbing out of the data folder and an absolute path are
    // among the names that must fail.
    for (const char* bad : {"Missing", "../Pack", "/etc", ""})
        EXPECT_FALSE(tool::buildFolderArchive(bad, true, true, &added)) << bad;
}

TEST_F(EditorArchiveTest, EffectFoldersWithATemplateAreSaved)
{
    for (const char* folder : {"smoke", ".spark", "nothing"})
        std::filesystem::create_directories(tmp / (std::string("data/Objects/Effects/") + folder));
    // The folder .spark gets a template with the same settings as smoke, so the missing file
    // checked at the end comes from its name and not from a lack of something to save.
    lines("ObjectTemplate.create SimpleObject smoke\nObjectTemplate.saveInSeparateFile 1\n"
          "ObjectTemplate.create SimpleObject .spark\nObjectTemplate.saveInSeparateFile 1");
    editor().saveAllEffects();
    EXPECT_NE(readUser("Objects/smoke.con").find("ObjectTemplate.create SimpleObject smoke"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(tmp / "user/Objects/.spark.con"));
}
} // namespace
