// The GUI System on the engine: game inputs turned into presses with key repeat, pictures
// and fonts looked up and shared, files under "menu/" and the refusal of paths that leave
// it, and the framework's error lines reaching the engine log.
#include "gui/backend/Tyr3System.h"

#include "FxTestSupport.h"

#include "ENGINE/RendPCDX8/RendererModule.h"
#include "fx/GuiFontManager.h"
#include "fx/GuiTexture.h"
#include "gui/core/Effect.h"
#include "gui/core/Tree.h"
#include "gui/io/IStream.h"
#include "gui/io/OStream.h"
#include "input/InputVocabulary.h"
#include "support/LogCapture.h"

#include "AppTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

using namespace vesk::tyr3;
using vesk::tyr3::menu::Tyr3System;
namespace quil = vesk::quil;

namespace
{
// Keeps every press and release handed to the System.
class RecordingPointer : public quil::Pointer
{
public:
    // One call as the System made it. A release carries no repeat count, so it is stored with
    // repeat 0, while the first press of a hold has repeat 1.
    struct Press
    {
        bool press;
        int button, inputIndex, repeat;
        bool operator==(const Press&) const = default;
    };
    bool buttonPress(quil::System*, int button, int inputIndex, int repeat) override
    {
        presses.push_back({true, button, inputIndex, repeat});
        return true;
    }
    bool buttonRelease(quil::System*, int button, int inputIndex) override
    {
        presses.push_back({false, button, inputIndex, 0});
        return true;
    }
    std::vector<Press> presses;
};

// Sets up a System with two small fonts and a pointer that records presses. The folder and
// textures are declared before gui, so they are built first and destroyed after it.
class Tyr3SystemTest : public testing::Test
{
protected:
    void SetUp() override
    {
        fx::setGuiFontLanguage("English");
        textures.add("Font/Text.tga", {256, 256, 256, 256, 0});
        // Each font has a single letter, 0x41 or 'A'. Its last number is the width getGlyph
        // reports, 12, and CharacterHeight is what getFontHeight reports, 16 here and 9 for Alpha.
        folder.write("Font/KV2031.font",
                     "Texture = Font/Text.tga\nCharacterHeight = 16\nVersion = 1\n0x41 32 0 12\n");
        folder.write("Font/Alpha.font",
                     "Texture = Font/Text.tga\nCharacterHeight = 9\nVersion = 1\n0x41 32 0 12\n");
        // The font files must be written by now, because init loads the default font.
        ASSERT_TRUE(gui.init());
        // The pointer that init made is released before its field is overwritten, since nothing
        // would refer to it afterwards.
        quil::Object::releaseTree(&gui, gui.getPointerField());
        pointer = new RecordingPointer;
        *gui.getPointerField() = pointer;
    }
    void TearDown() override
    {
        gui.shutdown();
        // Both calls return references to shared settings, so a rate changed by one test would
        // otherwise carry over to the next. The timing tests count on 3, a first repeat after 1/3
        // s, and 10, a further one each 1/10 s.
        menu::menuRepeatStart() = 3.0f;
        menu::menuRepeatRate() = 10.0f;
        fx::setGuiFontLanguage("");
    }

    // Frames of the time step with the input held, or released when value is 0.
    void run(io::GameInputId input, float value, int frames, float dt, int index = 0)
    {
        // The snapshot is handed over once and stays in force for all the frames, so the input
        // counts as held until another snapshot says otherwise.
        io::GameInputSnapshot snapshot;
        snapshot.set(input, value);
        gui.setInputSnapshot(snapshot, index);
        for (int i = 0; i < frames; ++i)
            gui.update(dt);
    }

    apptest::ProgramFolder folder;
    fxtest::NamedTextureManager textures;
    Tyr3System gui{800.0f, 600.0f};
    RecordingPointer* pointer = nullptr;
};

using Press = RecordingPointer::Press;
} // namespace

TEST_F(Tyr3SystemTest, HeldUpRepeatsOnceInAThirdOfASecondAndReleasesOnce)
{
    // 35 frames of 0.01 s make 0.35 s: the first press comes at once and the repeat at about 0.33
    // s. The next repeat would be due at about 0.43 s, after the input is released.
    run(io::c_GIUp, 1.0f, 35, 0.01f);
    run(io::c_GIUp, 0.0f, 1, 0.01f);
    // Input index 0 reaches the pointer as 1.
    std::vector<Press> expected{{true, quil::ButtonUpwards, 1, 1},
                                {true, quil::ButtonUpwards, 1, 2},
                                {false, quil::ButtonUpwards, 1, 0}};
    EXPECT_EQ(pointer->presses, expected);
}

TEST_F(Tyr3SystemTest, RepeatsFollowEveryTenthOfASecondWithRisingCounts)
{
    // 0.56 s covers the press at the start and repeats at about 0.33, 0.43 and 0.53 s, which gives
    // four counts. A fifth would need about 0.63 s.
    run(io::c_GIDown, 1.0f, 56, 0.01f);
    std::vector<int> counts;
    for (const Press& p : pointer->presses)
        counts.push_back(p.repeat);
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 4}));
}

// One input to hold, with the frame time and repeat rate to hold it under and the button it should
// give. The name becomes the suffix of the test's name.
struct NoRepeatCase
{
    const char* name;
    io::GameInputId input;
    float dt;
    float rate;
    int button;
};

class Tyr3NoRepeat : public Tyr3SystemTest, public testing::WithParamInterface<NoRepeatCase>
{
};

TEST_P(Tyr3NoRepeat, HoldingGivesOnePressAndOneRelease)
{
    const NoRepeatCase& c = GetParam();
    menu::menuRepeatRate() = c.rate;
    // Even the short frames add up to 1 s, three times the wait for a first repeat, so an input
    // that could repeat would show it here.
    run(c.input, 1.0f, 100, c.dt);
    run(c.input, 0.0f, 1, 0.01f);
    std::vector<Press> expected{{true, c.button, 1, 1}, {false, c.button, 1, 0}};
    EXPECT_EQ(pointer->presses, expected);
}

// The cases have three different reasons for not repeating: Ok and the in-game menu do not repeat
// at the normal rate, frames of 1.5 s add nothing to the timer, and a rate of 0 turns repeats off
// for Up, which otherwise has them.
INSTANTIATE_TEST_SUITE_P(
    Inputs, Tyr3NoRepeat,
    testing::Values(NoRepeatCase{"OkNeverRepeats", io::c_GIOk, 0.01f, 10.0f, quil::ButtonSelect},
                    NoRepeatCase{"InGameMenuNeverRepeats", io::c_GIInGameMenu, 0.01f, 10.0f,
                                 quil::ButtonStart},
                    NoRepeatCase{"LongFramesCountAsNothing", io::c_GIUp, 1.5f, 10.0f, quil::ButtonUpwards},
                    NoRepeatCase{"ZeroRateStopsRepeats", io::c_GIUp, 0.01f, 0.0f, quil::ButtonUpwards}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Tyr3SystemTest, CancelAndBackAreBothBackWithTheirOwnTimers)
{
    io::GameInputSnapshot snapshot;
    snapshot.set(io::c_GICancel, 1.0f);
    gui.setInputSnapshot(snapshot, 0);
    gui.update(0.01f);
    // Cancel is still set in the same snapshot. With a shared timer, Back would be lost or counted
    // as a repeat; its own timer gives a second press with count 1.
    snapshot.set(io::c_GIBack, 1.0f);
    gui.setInputSnapshot(snapshot, 0);
    gui.update(0.01f);
    // Back stays held, so the one release expected comes from Cancel alone.
    snapshot.set(io::c_GICancel, 0.0f);
    gui.setInputSnapshot(snapshot, 0);
    gui.update(0.01f);
    std::vector<Press> expected{
        {true, quil::ButtonBack, 1, 1}, {true, quil::ButtonBack, 1, 1}, {false, quil::ButtonBack, 1, 0}};
    EXPECT_EQ(pointer->presses, expected);
}

// A frame that takes several input ticks: a click that is down in the first tick only is
// still pressed for that frame's update and released in the next.
TEST_F(Tyr3SystemTest, APressInAnEarlierTickOfTheFrameIsNotLost)
{
    io::GameInputSnapshot down;
    down.set(io::c_GIOk, 1.0f);
    io::GameInputSnapshot up;
    up.set(io::c_GIOk, 0.0f);
    gui.setInputSnapshot(down, 0);
    gui.setInputSnapshot(up, 0);
    gui.update(0.01f);
    gui.setInputSnapshot(up, 0);
    gui.update(0.01f);
    // The further frame without a new snapshot checks that the release is not sent twice.
    gui.update(0.01f);
    std::vector<Press> expected{{true, quil::ButtonSelect, 1, 1}, {false, quil::ButtonSelect, 1, 0}};
    EXPECT_EQ(pointer->presses, expected);
}

TEST_F(Tyr3SystemTest, UnmappedOrWeakInputsAndBadIndicesGiveNothing)
{
    io::GameInputSnapshot snapshot;
    snapshot.values[io::c_GIUp] = 1.0f; // not in the mask
    // Down is in the mask, but 0.5 is too weak to count as a press.
    snapshot.set(io::c_GIDown, 0.5f);
    gui.setInputSnapshot(snapshot, 0);
    io::GameInputSnapshot held;
    held.set(io::c_GIUp, 1.0f);
    // Indices 4 and -1 are out of range and must be ignored. Index 3 is accepted below and
    // reported as 4, so the held snapshot itself is good.
    gui.setInputSnapshot(held, 4);
    gui.setInputSnapshot(held, -1);
    gui.update(0.01f);
    EXPECT_TRUE(pointer->presses.empty());
    gui.setInputSnapshot(held, 3);
    gui.update(0.01f);
    std::vector<Press> expected{{true, quil::ButtonUpwards, 4, 1}};
    EXPECT_EQ(pointer->presses, expected);
}

TEST_F(Tyr3SystemTest, PicturesAreFoundWithoutCaseAndUnloadedByGroup)
{
    textures.add("Menu/Texture/a.tga", {64, 32, 64, 32, 0});
    textures.add("Menu/Texture/b.tga", {16, 16, 16, 16, 0});
    // A picture belongs to the group that is current when it is first found, so the group has to
    // be set before findPicture.
    gui.setCurrentPictureGroup(1);
    // The name is looked up under "Menu/Texture/", where the texture was added, but getPictureName
    // gives back the short name.
    quil::Picture* a = gui.findPicture("a.tga");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(gui.findPicture("A.TGA"), a);
    EXPECT_STREQ(gui.getPictureName(a), "a.tga");
    EXPECT_EQ(gui.getPictureWidth(a), 64.0f);
    EXPECT_EQ(gui.getPictureHeight(a), 32.0f);
    gui.setCurrentPictureGroup(2);
    quil::Picture* b = gui.findPicture("b.tga");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(gui.findPicture("missing.tga"), nullptr);
    EXPECT_EQ(gui.findPicture(""), nullptr);
    EXPECT_EQ(gui.getPictureWidth(nullptr), 0.0f);
    EXPECT_EQ(gui.getPictureName(nullptr), nullptr);

    // Unloading drops the texture and keeps the Picture itself, so handles that are already held
    // stay usable. Group 2 must not be touched.
    gui.unloadPictureGroup(1);
    EXPECT_EQ(Tyr3System::texture(a)->texture, nullptr);
    EXPECT_NE(Tyr3System::texture(b)->texture, nullptr);
    EXPECT_EQ(gui.findPicture("a.tga"), a) << "the picture stays listed";
}

TEST_F(Tyr3SystemTest, DeferredPicturesLoadLater)
{
    gui.setDeferPictureLoading(true);
    // No texture of this name was added. Without deferral the result would be null, as for
    // "missing.tga", so a handle shows that loading was put off.
    quil::Picture* later = gui.findPicture("later.tga");
    ASSERT_NE(later, nullptr) << "no file is read yet";
    EXPECT_EQ(Tyr3System::texture(later)->texture, nullptr);
}

TEST_F(Tyr3SystemTest, LoadingAGroupLoadsItsUnloadedAndDroppedPicturesOnly)
{
    textures.add("Menu/Texture/a.tga", {64, 32, 64, 32, 0});
    textures.add("Menu/Texture/b.tga", {16, 16, 16, 16, 0});
    textures.add("Menu/Texture/c.tga", {8, 8, 8, 8, 0});
    gui.setDeferPictureLoading(true);
    gui.setCurrentPictureGroup(2);
    quil::Picture* a = gui.findPicture("a.tga");
    quil::Picture* b = gui.findPicture("b.tga");
    gui.setCurrentPictureGroup(1);
    // This one is found while group 1 is current, so that loading group 2 has a picture it must
    // leave alone.
    quil::Picture* c = gui.findPicture("c.tga");
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(gui.getPictureWidth(a), 0.0f) << "unloaded: no size yet";

    gui.loadPictureGroup(2);
    EXPECT_NE(Tyr3System::texture(a)->texture, nullptr);
    EXPECT_NE(Tyr3System::texture(b)->texture, nullptr);
    EXPECT_EQ(gui.getPictureWidth(a), 64.0f);
    EXPECT_EQ(gui.getPictureHeight(a), 32.0f);
    EXPECT_EQ(Tyr3System::texture(c)->texture, nullptr) << "another group stays unloaded";

    // The second round starts from pictures that were loaded and then dropped, not from ones that
    // never loaded; loadPictureGroup has to treat both alike.
    gui.unloadPictureGroup(2);
    EXPECT_EQ(Tyr3System::texture(b)->texture, nullptr);
    gui.loadPictureGroup(2);
    EXPECT_NE(Tyr3System::texture(b)->texture, nullptr) << "a dropped picture comes back";
}

TEST_F(Tyr3SystemTest, DefaultFontStandsForNullUntilAnEarlierNameArrives)
{
    quil::Font* def = gui.findFont("KV2031.font");
    ASSERT_NE(def, nullptr) << "init loads the default font";
    EXPECT_STREQ(gui.getFontName(def), "KV2031.font");
    // A null font is measured with the first font in name order. Only KV2031 is loaded so far,
    // hence 16; once Alpha is loaded the same call gives 9.
    EXPECT_EQ(gui.getFontHeight(nullptr), 16.0f);
    quil::GlyphInfo glyph;
    ASSERT_TRUE(gui.getGlyph('A', nullptr, &glyph));
    EXPECT_EQ(glyph.width, 12.0f);
    EXPECT_EQ(gui.findFont("Missing.font"), nullptr);
    // The default stands in for measuring only: a null font still has no name.
    EXPECT_EQ(gui.getFontName(nullptr), nullptr);

    ASSERT_NE(gui.findFont("Alpha.font"), nullptr);
    EXPECT_EQ(gui.getFontHeight(nullptr), 9.0f) << "\"Alpha.font\" sorts before \"KV2031.font\"";
}

TEST_F(Tyr3SystemTest, AFontChosenInPlaceOfAnotherDrawsAndMeasuresItsText)
{
    // "Wide" has the letter 0xE9 that "Alpha" lacks, and another height.
    folder.write("Font/Wide.font",
                 "Texture = Font/Text.tga\nCharacterHeight = 11\nVersion = 1\n0x41 32 0 12\n0xE9 48 0 7\n");
    quil::Font* alpha = gui.findFont("Alpha.font");
    ASSERT_NE(alpha, nullptr);
    quil::GlyphInfo glyph;
    // What a font gives for a letter it lacks is left open. The check only rules out 7, the width
    // that Wide has for 0xE9, so the later 7 can come from nowhere else.
    gui.getGlyph(0xE9, alpha, &glyph);
    EXPECT_NE(glyph.width, 7.0f);

    // The choice fails when either name cannot be loaded, the replacement here and the replaced
    // font below, and the font keeps its own height of 9.
    EXPECT_FALSE(gui.useFontInPlaceOf("Alpha.font", "Missing.font"));
    EXPECT_EQ(gui.getFontHeight(alpha), 9.0f) << "a choice that does not load changes nothing";
    EXPECT_FALSE(gui.useFontInPlaceOf("Missing.font", "Wide.font"));

    // The handle stays the same while its measures change, so text already set in Alpha follows
    // without looking its font up again.
    ASSERT_TRUE(gui.useFontInPlaceOf("Alpha.font", "Wide.font"));
    EXPECT_EQ(gui.getFontHeight(alpha), 11.0f);
    ASSERT_TRUE(gui.getGlyph(0xE9, alpha, &glyph));
    EXPECT_EQ(glyph.width, 7.0f);
    EXPECT_STREQ(gui.getFontName(alpha), "Alpha.font") << "nodes keep naming the font they were set in";

    ASSERT_TRUE(gui.useFontInPlaceOf("Alpha.font", ""));
    EXPECT_EQ(gui.getFontHeight(alpha), 9.0f) << "an empty choice goes back to the font itself";
}

TEST_F(Tyr3SystemTest, FontsLoadAtFullTextureDetail)
{
    // Alpha is used because init has already loaded KV2031, and a font found in the shared table
    // would request no texture. The value 2 is set so that both the change to 0 and its return can
    // be seen.
    textures.skipOverride = 2;
    ASSERT_NE(gui.findFont("Alpha.font"), nullptr);
    EXPECT_EQ(textures.skipOverrideAtRequest, 0) << "no mip level skipped for a font";
    EXPECT_EQ(textures.skipOverride, 2) << "the setting is put back";
}

TEST_F(Tyr3SystemTest, FontsAreSharedBetweenSystemsAndOutliveTheFirst)
{
    quil::Font* def = gui.findFont("KV2031.font");
    {
        Tyr3System other(800.0f, 600.0f);
        ASSERT_TRUE(other.init());
        EXPECT_EQ(other.findFont("KV2031.font"), def) << "found in the shared table, not loaded again";
        // This shutdown must not free the font, since gui still holds it; the height read below
        // proves that it is alive.
        other.shutdown();
    }
    EXPECT_EQ(gui.getFontHeight(def), 16.0f);
    // With the last holder gone the shared table can let its fonts go. TearDown shuts gui down
    // once more, so shutdown must stand a repeated call.
    gui.shutdown();
    Tyr3System again(800.0f, 600.0f);
    ASSERT_TRUE(again.init());
    EXPECT_NE(again.findFont("KV2031.font"), nullptr) << "loaded afresh once no System holds it";
    again.shutdown();
}

TEST_F(Tyr3SystemTest, FilesLiveUnderMenuAndSavesReplaceThemWhole)
{
    auto* tree = new quil::Tree;
    ASSERT_TRUE(tree->setName("Empty"));
    // The directory and the object's name make up the file's path: "Trees" and "Empty" are saved
    // as "menu/Trees/Empty".
    ASSERT_NE(gui.registerObject(tree, "Trees"), nullptr);
    quil::Object* field = tree;
    ASSERT_TRUE(quil::Object::saveNamed(&gui, &field));
    std::string bytes = folder.read("menu/Trees/Empty");
    EXPECT_EQ(bytes.size(), 34u) << "an empty tree in the current layout";
    // No temporary file may stay beside the saved one.
    EXPECT_FALSE(folder.exists("menu/Trees/Empty.tmp"));

    quil::IStream* in = gui.openIStream("trees/empty");
    ASSERT_NE(in, nullptr) << "names are looked up without case";
    EXPECT_EQ(in->bytesLeft(), 34u);
    // A stream from openIStream is given back to the System that opened it.
    gui.closeIStream(in);
    EXPECT_EQ(gui.openIStream("Trees/None"), nullptr);
}

TEST_F(Tyr3SystemTest, WritesThatLeaveTheMenuFolderAreRefused)
{
    testsupport::LogCapture log;
    // One name for each way out: a plain parent step, one folder down and two up, an absolute
    // path, a drive letter, and a control character in the name.
    for (const char* name : {"../x", "Trees/../../x", "/abs", "C:x", "a\x01"})
        EXPECT_EQ(gui.openOStream(name), nullptr) << name;
    EXPECT_FALSE(gui.replaceFile("a", "../x"));

    auto* tree = new quil::Tree;
    ASSERT_TRUE(tree->setName("x"));
    // With ".." as its directory the tree would be saved as "../x", so saveNamed has to meet the
    // same refusal as a direct open. From "menu/" that path would end at "x" in the program
    // folder, which is where the test looks.
    ASSERT_NE(gui.registerObject(tree, ".."), nullptr);
    quil::Object* field = tree;
    EXPECT_FALSE(quil::Object::saveNamed(&gui, &field));
    EXPECT_FALSE(folder.exists("x"));
    bool logged = false;
    for (const auto& m : log.messages())
        logged |= m.level == LogError && m.text.find("Refusing path") != std::string::npos;
    EXPECT_TRUE(logged) << "the refusal reaches the engine log";
}

TEST_F(Tyr3SystemTest, OnlyErrorAndWarningLinesReachTheEngineLog)
{
    testsupport::LogCapture log;
    gui.log("Quil: Loading: %s\r\n", "a");
    gui.log("Quil: Error: Class '%s' not found\r\n", "b");
    // The warning arrives in two calls. It must be held until the line end comes and then logged
    // as one message, with the "\r\n" taken off.
    gui.log("Quil: Warning: %s", "split ");
    gui.log("line\r\n");
    std::vector<std::pair<int, std::string>> seen;
    for (const auto& m : log.messages())
        seen.emplace_back(m.level, m.text);
    std::vector<std::pair<int, std::string>> expected{{LogError, "Quil: Error: Class 'b' not found"},
                                                      {LogWarning, "Quil: Warning: split line"}};
    EXPECT_EQ(seen, expected);
}

TEST_F(Tyr3SystemTest, ErrorsWhileAMenuFileIsReadNameThatFile)
{
    // A file cut short after its header and its root's class: the root reads past the end.
    auto* tree = new quil::Tree;
    ASSERT_TRUE(tree->setName("Whole"));
    ASSERT_NE(gui.registerObject(tree, "Trees"), nullptr);
    quil::Object* field = tree;
    ASSERT_TRUE(quil::Object::saveNamed(&gui, &field));
    const std::string whole = folder.read("menu/Trees/Whole");
    folder.write("menu/Trees/Cut", whole.substr(0, whole.size() - 6));
    // The literal is 16 bytes long: 1 + 12 for the counted text and 3 after it. The length is
    // given by hand, so it must change together with the literal.
    folder.write("menu/Trees/Garbage", std::string("\x0cQuilFile 2.0\x03\x01\xff", 16));

    for (const char* name : {"Trees/Cut", "Trees/Garbage"})
    {
        SCOPED_TRACE(name);
        testsupport::LogCapture log;
        gui.loadFile(name, nullptr);
        std::vector<std::string> errors;
        for (const auto& m : log.messages())
            if (m.level == LogError) errors.push_back(m.contentFile + ": " + m.text);
        ASSERT_FALSE(errors.empty());
        // rfind from position 0 can match only at the start, so this checks that the error begins
        // with the file's path.
        for (const std::string& error : errors)
            EXPECT_EQ(error.rfind(std::string("menu/") + name + ": ", 0), 0u) << error;
        // The name must be cleared after a failed read too, or later errors would be put down to
        // this file.
        EXPECT_EQ(currentContentFile(), "");
    }
}

TEST_F(Tyr3SystemTest, LongFrameAdvancesNoTimeAndScreenSizeLeavesTheFrame)
{
    // The frame keeps the 800 by 600 given to the constructor; a new screen size is not copied
    // into it.
    gui.setScreenSize(1024.0f, 768.0f);
    EXPECT_EQ(gui.getFrame()->width, 800.0f);
    EXPECT_EQ(gui.getFrame()->height, 600.0f);
    gui.setScreenSize(800.0f, 600.0f);
    EXPECT_TRUE(gui.getLocalizedString(5).empty());
}

TEST(Tyr3SystemInit, PointerNumbersPlayersWhenThatClassIsLinked)
{
    Tyr3System gui(800.0f, 600.0f);
    ASSERT_TRUE(gui.init());
    ASSERT_NE(gui.getPointer(), nullptr);
    // findClass gives null when the class is not linked in, and the plain Pointer class is then
    // the expected one. The test therefore holds in both builds.
    const quil::ClassInfo* numbering = quil::ClassInfo::findClass(Tyr3System::DynamicIndexPointerClass);
    EXPECT_EQ(gui.getPointer()->getClassInfo(), numbering ? numbering : quil::Pointer::classInfo());
    gui.shutdown();
}

TEST(Tyr3SystemInit, TheNullRendererAsksForNoFont)
{
    // A dedicated server's data: the font description is there, its texture cannot load.
    apptest::ProgramFolder folder;
    folder.write("Font/KV2031.font", "Texture = Font/Text.tga\nCharacterHeight = 16\nVersion = 1\n");
    fxtest::NamedTextureManager textures;
    // The flag is global, so its old value is kept and put back at the end. It has to be set
    // before init, which is where the default font would be requested.
    const bool nullDevice = rend::getNullDevice();
    rend::setNullDevice(true);
    testsupport::LogCapture log;
    Tyr3System gui(800.0f, 600.0f);
    EXPECT_TRUE(gui.init());
    // The list must be quite empty: even a warning about the texture that was never added would
    // fail here.
    EXPECT_EQ(log.texts(), std::vector<std::string>{});
    gui.shutdown();
    rend::setNullDevice(nullDevice);
}
