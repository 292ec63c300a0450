/*
 * Checks the material manager through its console commands and its C++ interface side by side.
 * Materials carry an attack and a defence group; a pair of groups names a cell, which holds a
 * damage modifier and effect templates keyed by threshold. The tests select a material or a group
 * pair, write through that selection, then look the values up by material number. Several also
 * dump the table as a script, run it in a fresh manager and compare the text. The manager, console
 * and file manager are process-wide, so the fixture installs its own for each test and restores
 * the others.
 */
#include "WorldTestSupport.h"

#include "console/Console.h"
#include "console/IConsole.h"
#include "foundation/ClassRegistry.h"
#include "io/FileManager.h"
#include "io/ScriptFiles.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "world/MaterialManager.h"
#include "world/WorldConsoleModule.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;

namespace
{
// A fresh manager, a console, and a file manager over a temporary folder in which
// scripts run and the dump is written.
class MaterialManagerTest : public worldtest::WorldFixture
{
protected:
    MaterialManagerTest()
    {
        savedConsole = io::currentConsole;
        io::currentConsole = &console;
        savedRunner = io::getScriptFileRunner();
        io::installScriptFileRunner();
        savedFiles = io::fileManager();
        // The saved manager needs a reference of its own, because the next line installs another
        // in its place. The destructor gives it back after the reinstall.
        if (savedFiles) savedFiles->addRef();
        worldtest::installTestFiles(tmp.path());
        MaterialManager::create(MaterialManager::ClassId);
    }
    ~MaterialManagerTest() override
    {
        // One test has already destroyed the manager when this runs, and another leaves none
        // behind, so destroy has to accept that there is no manager.
        MaterialManager::destroy();
        io::setFileManager(savedFiles);
        if (savedFiles) savedFiles->release();
        io::setScriptFileRunner(savedRunner);
        io::currentConsole = savedConsole;
    }

    std::string line(const std::string& text)
    {
        std::string result;
        console.executeLine(text, result, io::ConsoleAccess::Total);
        return result;
    }
    void lines(const std::string& text)
    {
        std::string scratch;
        // The trailing newline ends the last command, so callers can join lines with newlines and
        // leave the final one off.
        console.execute(text + "\n", scratch, false, false, false, false, true);
    }
    bool runFile(const std::string& name)
    {
        std::string result;
        return console.run(name, io::ScriptArguments{}, result);
    }
    // Reads the global manager anew on each call, so it follows a replacement by create. It
    // dereferences the pointer, so it must not be used after destroy; tests then ask
    // materialManager() directly.
    IMaterialManager& m() { return *materialManager(); }
    MaterialManager& standard() { return *static_cast<MaterialManager*>(materialManager()); }
    // Makes a named template that material scripts can refer to as an effect. It has to exist
    // before the script line naming it runs, since unknown names are not entered in a cell.
    IObjectTemplate* effect(const std::string& name)
    {
        templates().createTemplateByTypeName("SimpleObject", name);
        return templates().findTemplate(name);
    }

    testsupport::TempDir tmp{"kvmaterials"};
    io::Console console;
    io::IConsole* savedConsole = nullptr;
    io::ScriptFileRunner savedRunner = nullptr;
    io::FileManager* savedFiles = nullptr;
};

TEST_F(MaterialManagerTest, FreshManagerAnswersTheFixedFallbacks)
{
    // No material exists yet, not even number 0, so these lookups end at constants: 0 for damage
    // and the modifier, 1 for friction, elasticity and resistance.
    EXPECT_EQ(m().getDamageMod(0, 0), 0.0f);
    EXPECT_EQ(m().getDamage(5), 0.0f);
    EXPECT_EQ(m().getFriction(5), 1.0f);
    EXPECT_EQ(m().getElasticity(5), 1.0f);
    EXPECT_EQ(m().getResistance(5), 1.0f);
    EXPECT_EQ(m().getEffectTemplate(0, 0, 1.0f), nullptr);
    EXPECT_EQ(m().getMaterial(0), nullptr);
    EXPECT_EQ(m().getActiveMaterial(), NoMaterialSelection);
    EXPECT_EQ(m().getActiveCell(), nullptr);
    EXPECT_EQ(m().getAuxValue(), 0.1f);
    // The value for no selection is printed as an unsigned 32-bit number, here the largest one.
    EXPECT_EQ(line("MaterialManager.material"), "4294967295");
}

TEST_F(MaterialManagerTest, UnknownMaterialsFallBackToMaterialZero)
{
    // Selecting a number creates its record. From here on material 7, which has no record, is
    // answered from material 0: elasticity goes from the constant 1 to the record's default 0, and
    // resistance from 1 to 0.01.
    line("MaterialManager.material 0");
    const Material* zero = m().getMaterial(0);
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(zero->defGroup, -1);
    EXPECT_EQ(zero->attGroup, -1);
    EXPECT_EQ(m().getElasticity(7), 0.0f) << "material 0's elasticity, not the fixed 1.0";
    EXPECT_EQ(m().getResistance(7), 0.01f);
    EXPECT_EQ(m().getFriction(7), 1.0f);
    line("MaterialManager.materialFriction 0.25");
    EXPECT_EQ(m().getFriction(7), 0.25f);
}

TEST_F(MaterialManagerTest, SelectingAgainKeepsTheRecord)
{
    line("MaterialManager.material 3");
    // The pointer is held while another material is created and selected. Callers may therefore
    // keep a record's address as the table grows, and selecting 3 again must not reset the
    // friction of 0.35.
    Material* record = m().getActiveMaterialRecord();
    line("MaterialManager.materialFriction 0.35");
    line("MaterialManager.material 4");
    line("MaterialManager.material 3");
    EXPECT_EQ(m().getActiveMaterialRecord(), record) << "records never move";
    EXPECT_EQ(m().getFriction(3), 0.35f);
    EXPECT_EQ(line("MaterialManager.material"), "3");
}

TEST_F(MaterialManagerTest, MaterialPropertiesReadAndWrite)
{
    struct Case
    {
        const char* member;
        const char* value;
        float expected;
    };
    // Damage drops its fraction towards zero, so 2.7 reads back as 2 and -1.5 as -1. The other
    // values keep their fraction. The -1.5 row comes after the 2.7 row, which is why damage is
    // expected to be -1 after the loop.
    const Case cases[] = {
        {"materialDamage", "2.7", 2.0f},         {"materialDamage", "-1.5", -1.0f},
        {"materialFriction", "0.35", 0.35f},     {"materialElasticity", "0.5", 0.5f},
        {"materialResistance", "0.125", 0.125f},
    };
    line("MaterialManager.material 9");
    for (const Case& c : cases)
    {
        line(std::string("MaterialManager.") + c.member + " " + c.value);
        EXPECT_EQ(std::stof(line(std::string("MaterialManager.") + c.member)), c.expected) << c.member;
    }
    line("MaterialManager.materialDefGroup -4");
    line("MaterialManager.materialAttGroup 6");
    EXPECT_EQ(m().getMaterial(9)->defGroup, -4);
    EXPECT_EQ(line("MaterialManager.materialAttGroup"), "6");
    EXPECT_EQ(m().getDamage(9), -1.0f);
    EXPECT_EQ(m().getElasticity(9), 0.5f);
    EXPECT_EQ(m().getResistance(9), 0.125f);

    testsupport::LogCapture log;
    line("MaterialManager.materialFriction lots");
    EXPECT_EQ(m().getFriction(9), 0.35f) << "a value that does not read changes nothing";
    EXPECT_FALSE(log.texts(LogLog).empty());
}

TEST_F(MaterialManagerTest, MembersWithoutTheirTargetChangeNothing)
{
    // Each write lacks something: no material is selected for the friction, no group for the first
    // modifier, and only the attack group for the second modifier and the effect.
    line("MaterialManager.materialFriction 0.5");
    line("MaterialManager.damageMod 3");
    line("MaterialManager.attGroup 2");
    line("MaterialManager.damageMod 3");
    line("MaterialManager.setEffectTemplate smoke 0.5");
    EXPECT_EQ(standard().materialListText(), "") << "no record and no cell was made";

    // With the manager gone the same console names must still be harmless: they neither create a
    // manager nor write a dump file.
    MaterialManager::destroy();
    line("MaterialManager.material 1");
    line("MaterialManager.setCell 1 2");
    line("MaterialManager.dumpMaterialList");
    EXPECT_EQ(materialManager(), nullptr);
    EXPECT_FALSE(tmp.exists("Logs/materialList.con"));
}

TEST_F(MaterialManagerTest, DamageModifierComesFromTheNamedCellOnly)
{
    // The lookup takes the attack group of the first material and the defence group of the second.
    // Material 1 attacks with group 2 and material 4 defends with group 3, so the pair (1, 4)
    // needs cell (2, 3), which does not exist until setCell makes it.
    lines("MaterialManager.material 1\n"
          "MaterialManager.materialAttGroup 2\n"
          "MaterialManager.material 4\n"
          "MaterialManager.materialDefGroup 3");
    EXPECT_EQ(m().getDamageMod(1, 4), 0.0f);
    lines("MaterialManager.attGroup 2\n"
          "MaterialManager.setCell 3 0.5");
    EXPECT_EQ(m().getDamageMod(1, 4), 0.5f);
    EXPECT_EQ(line("MaterialManager.getDamageMod 1 4"), "0.5");
    EXPECT_EQ(m().getDamageMod(4, 1), 0.0f) << "the reverse pair has no cell";
    EXPECT_EQ(m().getActiveDefGroup(), NoMaterialSelection) << "setCell leaves the defence group";
    // The default stands in wherever no cell is found. It was 0 until now, which explains the
    // zeros above, and changing it affects missing pairs at once.
    m().setDefaultDamageMod(0.75f);
    EXPECT_EQ(m().getDamageMod(4, 1), 0.75f);
    EXPECT_EQ(m().getDamageMod(99, 98), 0.75f) << "no record and no material 0";
}

TEST_F(MaterialManagerTest, EffectChoiceFollowsTheThresholds)
{
    IObjectTemplate* low = effect("low");
    IObjectTemplate* mid = effect("mid");
    IObjectTemplate* high = effect("high");
    // The thresholds are entered out of order to show that the choice does not depend on entry
    // order. The template given without a number ranks above 0.5.
    lines("MaterialManager.material 0\n"
          "MaterialManager.materialAttGroup 1\n"
          "MaterialManager.materialDefGroup 1\n"
          "MaterialManager.attGroup 1\n"
          "MaterialManager.defGroup 1\n"
          "MaterialManager.setEffectTemplate high\n"
          "MaterialManager.setEffectTemplate low 0.2\n"
          "MaterialManager.setEffectTemplate mid 0.5");
    struct Case
    {
        float value;
        IObjectTemplate* expected;
    };
    // The choice is the lowest threshold that is not below the value: 0.2 still gives low, 0.5
    // gives mid, and 0.6 moves on to high. Values beyond the last threshold take the last
    // template, and so does NaN.
    const Case cases[] = {{0.1f, low},  {0.2f, low},  {0.5f, mid},  {0.6f, high},
                          {1.0f, high}, {3.0f, high}, {-4.0f, low}, {std::nanf(""), high}};
    for (const Case& c : cases)
        EXPECT_EQ(m().getEffectTemplate(0, 0, c.value), c.expected) << c.value;

    // A cell can be used without a manager. The refused entries, a repeated threshold and a NaN
    // one, must leave the count at one.
    MaterialCell single;
    single.addEffectTemplate(0.2f, low);
    EXPECT_EQ(single.pickEffectTemplate(0.9f), low) << "a single template whatever the value";
    EXPECT_FALSE(single.addEffectTemplate(0.2f, mid)) << "the first template of a threshold stays";
    EXPECT_FALSE(single.addEffectTemplate(std::nanf(""), mid));
    EXPECT_EQ(single.effects.size(), 1u);
}

TEST_F(MaterialManagerTest, SetCellKeepsTheFirstFullHitEffect)
{
    IObjectTemplate* a = effect("effectA");
    effect("effectB");
    // A second setCell on the same pair overwrites the modifier, 0.5 to 0.7, but leaves the effect
    // already held at threshold 1.0. The line with an unknown template still makes its cell and
    // sets the modifier.
    lines("MaterialManager.attGroup 2\n"
          "MaterialManager.setCell 3 0.5 effectA\n"
          "MaterialManager.setCell 3 0.7 effectB\n"
          "MaterialManager.setCell 4 0.9 noSuchTemplate");
    MaterialCell* cell = m().findCell(2, 3);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->damageMod, 0.7f);
    ASSERT_EQ(cell->effects.size(), 1u);
    EXPECT_EQ(cell->effects.at(1.0f), a);
    ASSERT_NE(m().findCell(2, 4), nullptr);
    EXPECT_TRUE(m().findCell(2, 4)->effects.empty()) << "an unknown name enters nothing";
}

TEST_F(MaterialManagerTest, ReadingTheModifierMakesTheActiveCell)
{
    line("MaterialManager.attGroup 5");
    EXPECT_EQ(line("MaterialManager.damageMod"), "Unknown object or method!") << "no defence group yet";
    EXPECT_EQ(m().findCell(5, 6), nullptr);
    line("MaterialManager.defGroup 6");
    // findActiveCell only looks and creates nothing, even with both groups selected. Reading
    // damageMod in the next step does create the cell, with a modifier of 1.
    EXPECT_EQ(m().findActiveCell(), nullptr);
    EXPECT_EQ(line("MaterialManager.damageMod"), "1");
    ASSERT_NE(m().findCell(5, 6), nullptr);
    line("MaterialManager.damageMod 0.25");
    EXPECT_EQ(m().findActiveCell()->damageMod, 0.25f);
    // The no-selection value is never a valid group, on either side of the pair.
    EXPECT_EQ(m().getOrCreateCell(NoMaterialSelection, 1), nullptr);
    EXPECT_EQ(m().getOrCreateCell(1, NoMaterialSelection), nullptr);
}

TEST_F(MaterialManagerTest, TemplatesOutliveTheirManagerInTheCells)
{
    IObjectTemplate* spark = effect("spark");
    lines("MaterialManager.attGroup 1\n"
          "MaterialManager.setCell 1 1 spark");
    // The template manager gives up its templates here, so the raw pointer spark stays usable only
    // because the cell holds a reference.
    templates().removeAllTemplates();
    ASSERT_NE(m().findCell(1, 1), nullptr);
    EXPECT_EQ(m().findCell(1, 1)->effects.at(1.0f), spark);
    EXPECT_EQ(spark->getName(), "spark") << "the cell's reference keeps the template";
}

TEST_F(MaterialManagerTest, DumpWritesTheTableInAscendingOrder)
{
    effect("spark");
    effect("smoke");
    // Material 3 is entered before 0 and attack group 1 before 0, so the ascending order in the
    // dump cannot come from entry order.
    lines("MaterialManager.material 3\n"
          "MaterialManager.materialDefGroup 2\n"
          "MaterialManager.materialAttGroup 1\n"
          "MaterialManager.materialDamage 2.7\n"
          "MaterialManager.materialFriction 0.35\n"
          "MaterialManager.material 0\n"
          "MaterialManager.attGroup 1\n"
          "MaterialManager.setCell 2 0.5 spark\n"
          "MaterialManager.defGroup 2\n"
          "MaterialManager.setEffectTemplate smoke 0.25\n"
          "MaterialManager.attGroup 0\n"
          "MaterialManager.setCell 7 1.25\n"
          "MaterialManager.dumpMaterialList");
    // Materials come first, then cells by attack group. A defGroup line appears only for a cell
    // with effects, because setEffectTemplate needs both groups selected while setCell names its
    // defence group itself. Hence cell (0, 7) has none. Effects follow by rising threshold, smoke
    // at 0.25 before spark at 1, and the damage of 2.7 shows as 2.
    const std::string expected = "MaterialManager.material 0\n"
                                 "MaterialManager.materialDefGroup -1\n"
                                 "MaterialManager.materialAttGroup -1\n"
                                 "MaterialManager.materialDamage 0.000000\n"
                                 "MaterialManager.materialFriction 1.000000\n"
                                 "MaterialManager.materialElasticity 0.000000\n"
                                 "MaterialManager.materialResistance 0.010000\n"
                                 "MaterialManager.material 3\n"
                                 "MaterialManager.materialDefGroup 2\n"
                                 "MaterialManager.materialAttGroup 1\n"
                                 "MaterialManager.materialDamage 2.000000\n"
                                 "MaterialManager.materialFriction 0.350000\n"
                                 "MaterialManager.materialElasticity 0.000000\n"
                                 "MaterialManager.materialResistance 0.010000\n"
                                 "MaterialManager.attGroup 0\n"
                                 "MaterialManager.setCell 7 1.250000\n"
                                 "MaterialManager.attGroup 1\n"
                                 "MaterialManager.setCell 2 0.500000\n"
                                 "MaterialManager.defGroup 2\n"
                                 "MaterialManager.setEffectTemplate smoke 0.250000\n"
                                 "MaterialManager.setEffectTemplate spark 1.000000\n";
    EXPECT_EQ(tmp.read("Logs/materialList.con"), expected);

    // Read back into a fresh manager: the same table.
    MaterialManager::create(MaterialManager::ClassId);
    ASSERT_TRUE(runFile("Logs/materialList.con"));
    EXPECT_EQ(standard().materialListText(), expected);
    // The value 0.1 lies below the first threshold, 0.25, so smoke is picked. The templates
    // survived the change of material manager because the template manager owns them separately.
    EXPECT_EQ(m().findCell(1, 2)->pickEffectTemplate(0.1f), templates().findTemplate("smoke"));
}

TEST_F(MaterialManagerTest, TheDumpGoesToThePerUserFolderWhenThereIsOne)
{
    // Replaces the constructor's file manager with one that also has a home folder. The dump must
    // then go there and leave the main folder untouched.
    worldtest::installTestFiles(tmp.path(), tmp / "home");
    line("MaterialManager.dumpMaterialList");
    EXPECT_TRUE(tmp.exists("home/Logs/materialList.con"));
    EXPECT_FALSE(tmp.exists("Logs/materialList.con"));
}

TEST_F(MaterialManagerTest, DumpOfAFreshManagerIsEmptyAndLargeNumbersReadBack)
{
    line("MaterialManager.dumpMaterialList");
    ASSERT_TRUE(tmp.exists("Logs/materialList.con"));
    EXPECT_EQ(tmp.read("Logs/materialList.con"), "");

    // The numbers exceed the largest signed 32-bit value, 2147483647, so any signed step in
    // parsing or printing would show up as a negative number. 4294967294 is one below the
    // no-selection value and is still an ordinary group.
    lines("MaterialManager.material 4000000000\n"
          "MaterialManager.attGroup 3000000000\n"
          "MaterialManager.setCell 4294967294 2");
    const std::string text = standard().materialListText();
    EXPECT_NE(text.find("MaterialManager.material 4000000000\n"), std::string::npos);
    EXPECT_NE(text.find("MaterialManager.attGroup 3000000000\n"), std::string::npos);
    EXPECT_NE(text.find("MaterialManager.setCell 4294967294 2.000000\n"), std::string::npos);
    line("MaterialManager.dumpMaterialList");
    MaterialManager::create(MaterialManager::ClassId);
    ASSERT_TRUE(runFile("Logs/materialList.con"));
    EXPECT_EQ(standard().materialListText(), text);
}

TEST_F(MaterialManagerTest, DumpWithoutAWritableFileWritesNothing)
{
    // Without a file manager the dump cannot open a file. It must report this in the log and
    // return; the destructor later restores the saved manager.
    io::setFileManager(nullptr);
    testsupport::LogCapture log;
    line("MaterialManager.material 1");
    line("MaterialManager.dumpMaterialList");
    EXPECT_FALSE(tmp.exists("Logs/materialList.con"));
    EXPECT_FALSE(log.texts().empty());
}

TEST_F(MaterialManagerTest, ShippedSettingsDumpAndReadBackToTheSameTable)
{
    // The script is copied into the temporary folder because the console resolves script names
    // through the file manager rooted there. Binary mode on reading keeps its line ends as they
    // are.
    std::ifstream in(std::string(KV_DATA_DIR) + "/Kv2031/Game/MaterialManagerSettings.con", std::ios::binary);
    ASSERT_TRUE(in) << "the shipped settings script";
    tmp.write("Kv2031/Game/MaterialManagerSettings.con",
              std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    // These must exist before the script runs, otherwise its effect lines enter nothing and the
    // expected threshold lines would be absent from the dump.
    for (const char* name : {"e_sparks", "e_shellMetal", "e_shellGlance", "e_splash"})
        effect(name);

    ASSERT_TRUE(runFile("Kv2031/Game/MaterialManagerSettings.con"));
    line("MaterialManager.dumpMaterialList");
    const std::string dump = tmp.read("Logs/materialList.con");
    for (const char* expected : {"MaterialManager.material 51\n"
                                 "MaterialManager.materialDefGroup 6\n"
                                 "MaterialManager.materialAttGroup 3\n"
                                 "MaterialManager.materialDamage 60.000000\n",
                                 "MaterialManager.attGroup 3\n",
                                 "MaterialManager.setCell 4 0.600000\n"
                                 "MaterialManager.defGroup 4\n"
                                 "MaterialManager.setEffectTemplate e_shellGlance 0.300000\n"
                                 "MaterialManager.setEffectTemplate e_shellMetal 1.000000\n",
                                 "MaterialManager.setCell 5 1.500000\n"})
        EXPECT_NE(dump.find(expected), std::string::npos) << expected;

    // A shell (51) on heavy armour (21): the modifier, a glancing and a full hit.
    EXPECT_EQ(m().getDamageMod(51, 21), 0.6f);
    EXPECT_EQ(m().getDamage(51), 60.0f);
    // The thresholds of this cell are 0.3 and 1.0: a value of 0.2 falls under the first, and 1.0
    // reaches the second.
    EXPECT_EQ(m().getEffectTemplate(51, 21, 0.2f)->getName(), "e_shellGlance");
    EXPECT_EQ(m().getEffectTemplate(51, 21, 1.0f)->getName(), "e_shellMetal");
    EXPECT_EQ(m().getFriction(1), 0.05f);

    MaterialManager::create(MaterialManager::ClassId);
    ASSERT_TRUE(runFile("Logs/materialList.con"));
    EXPECT_EQ(standard().materialListText(), dump);
}

TEST_F(MaterialManagerTest, RegistryMakesTheManagerAndRefusesAnOuterObject)
{
    // A non-null outer object is refused even though the class and interface are right, and so is
    // an interface id the class does not answer.
    IBase* outer = materialManager();
    EXPECT_EQ(classRegistry().createInstance(MaterialManager::ClassId, IMaterialManager::IID, outer),
              nullptr);
    EXPECT_EQ(classRegistry().createInstance(MaterialManager::ClassId, 12345), nullptr);
    IBase* named = classRegistry().createInstanceByName("vesk.tyr3.world.MaterialManager", IBase::IID);
    ASSERT_NE(named, nullptr);
    EXPECT_NE(named->queryInterface(IMaterialManager::IID), nullptr);
    named->release();

    line("MaterialManager.material 2");
    MaterialManager::create(MaterialManager::ClassId);
    EXPECT_EQ(m().getMaterial(2), nullptr) << "create replaces the manager";
    // An id without a class still removes the current manager, so the global pointer ends up null
    // instead of keeping the old one.
    MaterialManager::create(1);
    EXPECT_EQ(materialManager(), nullptr) << "no class of that id";
}
} // namespace
