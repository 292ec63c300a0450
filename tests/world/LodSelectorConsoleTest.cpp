/*
 * Drives the LodSelectorTemplate console commands as text and checks the answers, the printed
 * scripts and the saved files. Most commands act on one active template, which a successful create
 * sets, so the order of the lines in a script decides which template gets a value. Answers come
 * back as strings, with "1" or "0" for a save that worked or was refused. Direct calls to
 * lodTemplates() look at the same manager the commands change, which lets a test confirm state
 * that the text answers do not show.
 */
#include "LodTestSupport.h"

#include "foundation/ClassRegistry.h"
#include "io/MemoryStream.h"
#include "support/LogCapture.h"
#include "support/PerUserFolder.h"
#include "world/LodSelectorTemplateManager.h"
#include "world/LodSelectorTemplates.h"
#include "world/LodSwitches.h"

#include <string>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;

namespace
{
using LodSelectorConsoleTest = worldtest::LodFixture;

// What create answers when it refuses, and what active answers when nothing is active.
const std::string NoTemplate = "No lod selector template";
// What a command answers when its member is not offered, because no template is active or the
// active one is of another kind.
const std::string Unknown = "Unknown object or method!";

// The file of the two-template example, byte for byte: Bridge before Tank.
const std::string ExampleFile = "rem\r\n"
                                "rem *** Bridge ***\r\n"
                                "rem\r\n"
                                "\n"
                                "\n"
                                "rem *** Bridge ***\n"
                                "LodSelectorTemplate.create DistCompareSelector2 Bridge\n"
                                "LodSelectorTemplate.hasDestroyedLod 1\n"
                                "LodSelectorTemplate.addLodDistance 200\r\n"
                                "LodSelectorTemplate.addLodDistance 800\r\n"
                                "rem\r\n"
                                "rem *** Tank ***\r\n"
                                "rem\r\n"
                                "LodSelectorTemplate.create DistanceSelector Tank\r\n"
                                "LodSelectorTemplate.addLodDistance 50\r\n"
                                "LodSelectorTemplate.addLodDistance 150\r\n";

// Tank is made before Bridge and the distances go in descending, so the expected file proves that
// saving orders by name and that values are kept ascending. Bridge's name stands there twice:
// saveAll puts a "rem" heading before each template, and this kind prints a heading of its own as
// well. The mix of "\r\n" and "\n" is part of the comparison.
TEST_F(LodSelectorConsoleTest, SaveAllWritesTheTemplatesInNameOrderWithTheirLineEnds)
{
    // Create answers with the new name and makes the template active, so the distances that follow
    // need not name it.
    EXPECT_EQ(line("LodSelectorTemplate.create DistanceSelector Tank"), "Tank");
    lines("LodSelectorTemplate.addLodDistance 150\nLodSelectorTemplate.addLodDistance 50");
    // From here Bridge is active: the 800 and 200 below go to it and leave Tank alone.
    EXPECT_EQ(line("LodSelectorTemplate.create DistCompareSelector2 Bridge"), "Bridge");
    lines("LodSelectorTemplate.hasDestroyedLod 1\nLodSelectorTemplate.addLodDistance 800\n"
          "LodSelectorTemplate.addLodDistance 200");
    // Without an argument saveAll writes LodSelectorTemplates.con.
    EXPECT_EQ(line("LodSelectorTemplate.saveAll"), "1");
    EXPECT_EQ(tmp.read("LodSelectorTemplates.con"), ExampleFile);
}

// With a per-user folder the file goes there: the install keeps its own.
TEST_F(LodSelectorConsoleTest, SaveAllWritesIntoThePerUserFolder)
{
    testsupport::PerUserFolder home;
    // A file of the same name with known text stands in the install first, so that the last check
    // can tell it was not overwritten.
    tmp.write("LodSelectorTemplates.con", "rem shipped\n");
    line("LodSelectorTemplate.create DistanceSelector Tank");
    line("LodSelectorTemplate.addLodDistance 50");
    EXPECT_EQ(line("LodSelectorTemplate.saveAll"), "1");
    EXPECT_NE(
        home.dir.read("LodSelectorTemplates.con").find("LodSelectorTemplate.create DistanceSelector Tank"),
        std::string::npos);
    EXPECT_EQ(tmp.read("LodSelectorTemplates.con"), "rem shipped\n");
}

// Compares the whole printScript answer, line ends included. The plain kinds print no heading,
// while the DistCompare kinds begin with two blank lines and a "rem" line. Engine shows a fixed
// order of output: its distance comes before the comparisons although the script gave 0.7 first,
// and the comparisons come out ascending.
TEST_F(LodSelectorConsoleTest, EachKindWritesItsOwnLines)
{
    const struct
    {
        // Commands without their object name, one per line; the loop below puts the name in front.
        const char* script;
        const char* text;
    } cases[] = {
        {"create CompareSelector Gear\naddLodComparison 0.75\naddLodComparison 0.25",
         "LodSelectorTemplate.create CompareSelector Gear\r\nLodSelectorTemplate.addLodComparison 0.25\r\n"
         "LodSelectorTemplate.addLodComparison 0.75\r\n"},
        {"create DistCompareSelector Seat\naddLodComparison 0.5",
         "\n\nrem *** Seat ***\nLodSelectorTemplate.create DistCompareSelector Seat\n"
         "LodSelectorTemplate.addLodComparison 0.5\r\n"},
        {"create DistCompareSelector Engine\naddLodComparison 0.7\naddLodDistance 10000\naddLodComparison "
         "0.2",
         "\n\nrem *** Engine ***\nLodSelectorTemplate.create DistCompareSelector Engine\n"
         "LodSelectorTemplate.addLodDistance 10000\r\nLodSelectorTemplate.addLodComparison 0.2\r\n"
         "LodSelectorTemplate.addLodComparison 0.7\r\n"},
        {"create DistCompareSelector2 Wall\naddLodDistance 1e-05\naddLodComparison 2.5",
         "\n\nrem *** Wall ***\nLodSelectorTemplate.create DistCompareSelector2 Wall\n"
         "LodSelectorTemplate.addLodDistance 1e-05\r\nLodSelectorTemplate.addLodComparison 2.5\n"},
        {"create DistanceSelector Empty", "LodSelectorTemplate.create DistanceSelector Empty\r\n"},
    };
    // Templates of earlier cases stay in the manager. They do not show up in later answers because
    // printScript prints the active template, which is the one the case has just created.
    for (const auto& c : cases)
    {
        std::string script = c.script, prefixed;
        for (std::size_t start = 0; start < script.size();)
        {
            std::size_t end = script.find('\n', start);
            // The last command has no newline after it. If end stayed npos, start would wrap round
            // to 0 below and the loop would never finish.
            if (end == std::string::npos) end = script.size();
            prefixed += "LodSelectorTemplate." + script.substr(start, end - start) + "\n";
            // Steps over the newline. After the last command start is size + 1, which ends the
            // loop: "create DistanceSelector Empty" has 29 characters, so start becomes 30.
            start = end + 1;
        }
        lines(prefixed);
        EXPECT_EQ(line("LodSelectorTemplate.printScript"), c.text) << c.script;
    }
}

// Saves, deletes, runs the file and saves again: equal bytes mean that nothing the file can hold
// was lost or altered on the way.
TEST_F(LodSelectorConsoleTest, SavedFileRunsBackIntoTheSameTemplatesAndASecondRunChangesNothing)
{
    // One template of each kind, so that the lines of all four are read back. Tank also gets a
    // path, which the saved file is expected to leave out.
    lines("LodSelectorTemplate.create DistanceSelector Tank\nLodSelectorTemplate.addLodDistance 50\n"
          "LodSelectorTemplate.addLodDistance 150\nLodSelectorTemplate.path ../hull\n"
          "LodSelectorTemplate.create DistCompareSelector2 Bridge\nLodSelectorTemplate.hasDestroyedLod 1\n"
          "LodSelectorTemplate.addLodDistance 200\nLodSelectorTemplate.addLodDistance 800\n"
          "LodSelectorTemplate.create DistCompareSelector Seat\nLodSelectorTemplate.addLodDistance 300\n"
          "LodSelectorTemplate.addLodComparison 0.5\n"
          "LodSelectorTemplate.create CompareSelector Gear\nLodSelectorTemplate.addLodComparison 2");
    ASSERT_EQ(line("LodSelectorTemplate.saveAll saved/lod.con"), "1") << "missing folders are made";
    const std::string saved = tmp.read("saved/lod.con");

    // The names must be free again, or each create in the file would be refused as in the second
    // run below.
    lodTemplates().deleteAll();
    ASSERT_TRUE(runFile("saved/lod.con"));
    EXPECT_EQ(line("LodSelectorTemplate.active"), "Tank") << "the last one in name order";
    ASSERT_EQ(line("LodSelectorTemplate.saveAll again.con"), "1");
    EXPECT_EQ(tmp.read("again.con"), saved);
    // The pointer is borrowed from the manager. It stays good through the second run because that
    // run replaces no template.
    auto* tank = queryInterfaceAs<IDistanceSelectorTemplate>(lodTemplates().getTemplate("tank"));
    ASSERT_NE(tank, nullptr);
    EXPECT_EQ(tank->getPath(), "") << "paths are not saved";
    // Two distances divide the range into three levels: up to 50, up to 150, and beyond.
    EXPECT_EQ(tank->getLodLevelCount(), 3);

    // Every "create" finds its name taken: nothing is added twice.
    ASSERT_TRUE(runFile("saved/lod.con"));
    // A refused create leaves nothing active, so the value lines after it have no template to act
    // on. Had Tank stayed active, its 50 and 150 would have been added again and the count would
    // be 5.
    EXPECT_EQ(line("LodSelectorTemplate.active"), NoTemplate);
    EXPECT_EQ(tank->getLodLevelCount(), 3);
    ASSERT_EQ(line("LodSelectorTemplate.saveAll again.con"), "1");
    EXPECT_EQ(tmp.read("again.con"), saved);
}

TEST_F(LodSelectorConsoleTest, SaveAllOfNothingMakesAnEmptyFile)
{
    EXPECT_EQ(line("LodSelectorTemplate.saveAll"), "1");
    ASSERT_TRUE(tmp.exists("LodSelectorTemplates.con"));
    EXPECT_EQ(tmp.read("LodSelectorTemplates.con"), "");
}

// Each name leaves the root in its own way: by a parent step, an absolute path, a drive prefix,
// and a path that goes down one folder and up two.
TEST_F(LodSelectorConsoleTest, SaveAllStaysBelowTheFileRoot)
{
    lines("LodSelectorTemplate.create DistanceSelector Tank");
    // Starts after the create so that the count below covers the saves alone, one message for each
    // refused name.
    testsupport::LogCapture log;
    for (const char* name : {"../outside.con", "/tmp/kvlod-outside.con", "c:lod.con", "a/../../b.con"})
        EXPECT_EQ(line(std::string("LodSelectorTemplate.saveAll ") + name), "0") << name;
    EXPECT_EQ(log.texts().size(), 4u);
    EXPECT_FALSE(tmp.exists("../outside.con"));
}

TEST_F(LodSelectorConsoleTest, NamesAreOneWithoutRegardToCase)
{
    EXPECT_EQ(line("LodSelectorTemplate.create DistanceSelector Tank"), "Tank");
    // The same name in another case is taken, and the refusal also clears the active template.
    EXPECT_EQ(line("LodSelectorTemplate.create DistanceSelector tank"), NoTemplate);
    EXPECT_EQ(lodTemplates().getActiveTemplate(), nullptr);
    EXPECT_EQ(line("LodSelectorTemplate.name"), Unknown) << "no active template";
    // Setting the active template answers with an empty string whether or not the name was found,
    // so the next line asks for the name to see what happened.
    EXPECT_EQ(line("LodSelectorTemplate.active TANK"), "");
    EXPECT_EQ(line("LodSelectorTemplate.name"), "Tank");
    EXPECT_EQ(lodTemplates().getTemplate("tAnK"), lodTemplates().getActiveTemplate());
}

// An unknown type gets the same answer as a taken name but differs in effect: Gear stays active.
// The refused calls also leave the name Tank free for the last create.
TEST_F(LodSelectorConsoleTest, CreateRefusesUnknownTypesAndLeavesTheActiveTemplate)
{
    lines("LodSelectorTemplate.create CompareSelector Gear");
    EXPECT_EQ(line("LodSelectorTemplate.create Distance Tank"), NoTemplate);
    EXPECT_EQ(line("LodSelectorTemplate.create LodObject Tank"), NoTemplate);
    EXPECT_EQ(line("LodSelectorTemplate.name"), "Gear");
    EXPECT_EQ(line("LodSelectorTemplate.create distanceselector Tank"), "Tank") << "type names without case";
}

// A name that no template has is tried as a type name before it is given up. One that is neither,
// such as "nothing", clears the active template.
TEST_F(LodSelectorConsoleTest, ActiveWithATypeNameMakesAnEmptyTemplateOfThatName)
{
    EXPECT_EQ(line("LodSelectorTemplate.active DistanceSelector"), "");
    EXPECT_EQ(line("LodSelectorTemplate.active"), "DistanceSelector");
    // The level count is one more than the number of distances, so a template without any has one
    // level.
    EXPECT_EQ(line("LodSelectorTemplate.getLodLevelCount"), "1");
    EXPECT_EQ(lodTemplates().getActiveTemplate()->getClassId(), DistanceSelectorTemplate::ClassId);
    EXPECT_EQ(line("LodSelectorTemplate.active nothing"), "");
    EXPECT_EQ(line("LodSelectorTemplate.active"), NoTemplate);
}

TEST_F(LodSelectorConsoleTest, KindMembersAreOfferedForTheActiveKindOnly)
{
    const std::string count = "LodSelectorTemplate.getLodLevelCount";
    // The comparisons are sorted to 0.2 and 0.7, so index 1 gives 0.7. They make three levels; the
    // distance of 300 adds none.
    lines("LodSelectorTemplate.create DistCompareSelector Seat\nLodSelectorTemplate.addLodComparison 0.7\n"
          "LodSelectorTemplate.addLodComparison 0.2\nLodSelectorTemplate.addLodDistance 300");
    EXPECT_EQ(line(count), "3");
    EXPECT_EQ(line("LodSelectorTemplate.getLodComparison 1"), "0.7");
    EXPECT_EQ(line("LodSelectorTemplate.getLodComparison 7"), "0") << "out of range";
    // This kind accepts addLodDistance but offers no way to read a distance by index.
    EXPECT_EQ(line("LodSelectorTemplate.getLodDistance 0"), Unknown);
    EXPECT_EQ(line("LodSelectorTemplate.hasDestroyedLod"), Unknown);

    // Making Bridge active changes which members are offered: getLodDistance now answers and
    // getLodComparison no longer does.
    lines("LodSelectorTemplate.create DistCompareSelector2 Bridge\nLodSelectorTemplate.addLodDistance 200");
    EXPECT_EQ(line("LodSelectorTemplate.getLodDistance 0"), "200");
    EXPECT_EQ(line("LodSelectorTemplate.getLodDistance -1"), "0");
    EXPECT_EQ(line("LodSelectorTemplate.getLodComparison 0"), Unknown);
    // Without an argument the member reads the flag, with one it sets it.
    EXPECT_EQ(line("LodSelectorTemplate.hasDestroyedLod"), "0");
    lines("LodSelectorTemplate.hasDestroyedLod 1");
    EXPECT_EQ(line("LodSelectorTemplate.hasDestroyedLod"), "1");
    EXPECT_EQ(line("LodSelectorTemplate.path"), "");
    lines("LodSelectorTemplate.path ../hull");
    EXPECT_EQ(line("LodSelectorTemplate.path"), "../hull");

    // Deleting the templates also leaves none active, so members that belong to a template are no
    // longer found.
    lines("LodSelectorTemplate.deleteAll");
    for (const char* member : {"name", "path", "getLodLevelCount", "addLodDistance 5", "hasDestroyedLod"})
        EXPECT_EQ(line(std::string("LodSelectorTemplate.") + member), Unknown) << member;
    EXPECT_EQ(line("LodSelectorTemplate.printScript"), "") << "always offered";
    EXPECT_EQ(lodTemplates().getTemplate("Bridge"), nullptr);
}

TEST_F(LodSelectorConsoleTest, AddTemplateTakesTheNameAndReplacesWhatItHeld)
{
    // The RefPtr takes over the reference that createInstance hands out, which the count further
    // down relies on.
    RefPtr<ILodSelectorTemplate> first(interfaceCast<ILodSelectorTemplate>(
        classRegistry().createInstance(CompareSelectorTemplate::ClassId, ILodSelectorTemplate::IID)));
    RefPtr<ILodSelectorTemplate> second(interfaceCast<ILodSelectorTemplate>(
        classRegistry().createInstance(DistanceSelectorTemplate::ClassId, ILodSelectorTemplate::IID)));
    // Adding gives the template its name, makes it active and takes a reference for the manager.
    lodTemplates().addTemplate(first.get(), "Slot");
    EXPECT_EQ(first->getName(), "Slot");
    EXPECT_EQ(lodTemplates().getActiveTemplate(), first.get());
    lodTemplates().addTemplate(second.get(), "SLOT");
    EXPECT_EQ(lodTemplates().getTemplate("slot"), second.get());
    // addRef returns the new count. A manager that still held the replaced template would make it
    // 3.
    EXPECT_EQ(first->addRef(), 2u) << "ours and the one just taken: the manager let go";
    // Gives back the reference taken for the count, so that the RefPtr's is the last one.
    first->release();
    // A null template is ignored: it does not empty the slot.
    lodTemplates().addTemplate(nullptr, "slot");
    EXPECT_EQ(lodTemplates().getTemplate("slot"), second.get());
}

// The console name and the C++ variable are the same storage, so a value set as text is seen by
// the selectors. The first check counts on the factor being 1 when a test begins.
TEST_F(LodSelectorConsoleTest, DistanceFactorIsARendererVariable)
{
    EXPECT_EQ(line("Renderer.lodObjectDistanceLodFactor"), "1");
    lines("Renderer.lodObjectDistanceLodFactor 2.5");
    EXPECT_EQ(lodObjectDistanceLodFactor, 2.5f);
}

TEST_F(LodSelectorConsoleTest, AWriteThatFailsIsReported)
{
    lines("LodSelectorTemplate.create DistanceSelector Tank\nLodSelectorTemplate.addLodDistance 50");
    auto* writer = queryInterfaceAs<IConScriptWriter>(&lodTemplates());
    ASSERT_NE(writer, nullptr);
    // The same script in a stream without a limit shows that the failure below comes from the
    // limit alone.
    RefPtr<io::MemoryStream> roomy(io::newMemoryStream());
    EXPECT_TRUE(writer->printScript(roomy.get()));
    RefPtr<io::MemoryStream> small(io::newMemoryStream());
    // The header is "rem" with its line end (5 bytes), the name line (18) and "rem" again (5). The
    // write therefore fails inside the template's own output, and the manager has to pass that
    // failure on.
    small->setSizeLimit(28); // the 28-byte header fits, the template's lines do not
    EXPECT_FALSE(writer->printScript(small.get()));
    EXPECT_FALSE(writer->printScript(nullptr));
}
} // namespace
