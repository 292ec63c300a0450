// A screen with a list box and a rectangle written by the GUI compiler. The list box names
// the list data the program registered before loading, by path: on the tests' own System,
// injected pointer moves, clicks and keys scroll and select; on the engine's GUI System and
// a headless renderer, the drawn list matches the reference picture under tests/data/ui.
#include "GraphicsTestSupport.h"
#include "GuiTestSupport.h"
#include "ReferencePictures.h"
#include "ScreenFrames.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "KVMainNewRend/ScreenShot.h"
#include "fx/GuiFontManager.h"
#include "gui/backend/Tyr3System.h"
#include "gui/classes/ValueData.h"
#include "tools/guic/GuiCompiler.h"
#include "ui/nodes/KvListBoxData.h"
#include "ui/nodes/KvListBoxNodes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace vesk;
using namespace vesk::quil;
namespace fs = std::filesystem;

namespace
{
// The list at (100, 100), 300 x 100 with rows of 16: four row slots; the rectangle beside it.
const char* const ScreenSource = R"GUI(vesk::quil::TransformNode "Lists/Screen" {
    Width = 800
    Height = 600
    Transformed node = vesk::quil::TransformNode {
        X = 100
        Y = 100
        Width = 300
        Height = 100
        Transformed node = vesk::quil::KvNewListBoxNode {
            Listbox data = vesk::quil::KvListBoxData "Lists/Players" {
            }
            Font = "DejaVuSans14.dif"
            Focus action = vesk::quil::ModifyVariableAction {
                Variable = vesk::quil::FloatData "Lists/Focused" {
                }
                Modify value = 1
                Limit value = 100
            }
            Select action = vesk::quil::ModifyVariableAction {
                Variable = vesk::quil::FloatData "Lists/Chosen" {
                }
                Modify value = 1
                Limit value = 100
            }
            Row height = 16
            Background color alpha = 1
            Frame color alpha = 1
        }
        Next node = vesk::quil::TransformNode {
            X = 450
            Y = 100
            Width = 200
            Height = 100
            Transformed node = vesk::quil::KvRectangle {
                Thickness = 5
            }
        }
    }
}
)GUI";

// Both fixtures load the same compiled screen, one from memory and one from disk. A compile error
// is reported with EXPECT because ASSERT can't be used in a function that returns a value.
std::vector<kv::guic::CompiledFile> compiledScreen()
{
    std::vector<kv::guic::CompiledFile> files;
    std::string errors;
    EXPECT_TRUE(kv::guic::compileGuiSource(ScreenSource, "Lists.guitext", "", files, errors)) << errors;
    return files;
}

// Ten rows in three columns, as a menu page fills them.
KvListBoxData* playerList()
{
    // Neither fixture deletes the list: each hands it to registerObject and keeps a plain pointer
    // for its checks.
    auto* list = new KvListBoxData("Players");
    list->addColumn(120);
    list->addColumn(200);
    // A row is filled cell by cell from column 0 to 2; row 7 reads "Player7", "700" and "7", each
    // column in its own colour.
    for (int i = 0; i < 10; ++i)
    {
        list->addTextCell(0, "Player" + std::to_string(i), 1.0f, 1.0f, 1.0f, 1.0f);
        list->addTextCell(1, std::to_string(i * 100), 1.0f, 1.0f, 0.0f, 1.0f);
        list->addTextCell(2, std::to_string(i), 0.0f, 1.0f, 0.0f, 1.0f);
    }
    return list;
}

// Runs the screen on the test System with files held in memory. Each helper that moves or presses
// also runs frames, so a test can check the list's state straight after the call.
class ListBoxScreen : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(system.init());
        list = playerList();
        // The list must be registered before the screen is loaded, as the screen refers to it by
        // the path "Lists/Players" and is meant to take up this object with its rows.
        ASSERT_NE(system.registerObject(list, "Lists"), nullptr);
        for (const kv::guic::CompiledFile& file : compiledScreen())
            system.files[file.path] = file.bytes;
        ASSERT_TRUE(system.loadFile("Lists/Screen", nullptr)) << system.logLines.text;
        // Pointer positions count from the middle of the 800 x 600 screen, so the list covers x
        // from -300 to 0 and y from -200 to -100. This point lies well below it, and each test
        // starts with the pointer off the list.
        moveTo(0.0f, 250.0f);
        system.paint();
    }
    float value(const char* path)
    {
        // A path that is absent or names another class gives null; the failure is recorded and -1
        // returned, a value that the counting actions don't reach.
        auto* data = dynamic_cast<FloatData*>(system.findNamedObject(path));
        EXPECT_NE(data, nullptr) << path;
        return data ? data->value : -1.0f;
    }
    void frame(float dt = 0.016f)
    {
        system.update(dt);
        system.paint();
    }
    void moveTo(float x, float y)
    {
        // The new position is followed by a frame so that the System has worked with it before a
        // button is pressed.
        system.setPointerPosition(x, y);
        frame();
    }
    void press(int button)
    {
        uitest::pressAndRelease(system, button, [this] { frame(); });
    }
    void click(float x, float y)
    {
        moveTo(x, y);
        press(ButtonSelect);
    }
    // A point on row slot k of the list.
    static float slotY(int k) { return -200.0f + 32.0f + 16.0f * float(k) - 8.0f; }

    guitest::TestSystem system;
    KvListBoxData* list = nullptr;
};

TEST_F(ListBoxScreen, TheLoadedBoxShowsTheRegisteredData)
{
    ASSERT_NE(list->owner, nullptr);
    // The link runs both ways: the data knows the box that shows it, and that box holds this very
    // list and not a new one made by the screen file.
    EXPECT_EQ(list->owner->data, list);
    EXPECT_EQ(list->getVisibleRowCount(), 4);
    // The track is what is left of the height of 100 after 25 and 32 are taken off, 43, and the
    // thumb takes the share of rows in view: 43 * 4 / 10 = 17.2.
    EXPECT_FLOAT_EQ(list->owner->thumbHeight, (100.0f - 25.0f - 32.0f) * 4.0f / 10.0f);
}

TEST_F(ListBoxScreen, ClicksKeysAndTheWheelSelectAndScroll)
{
    // Slot 2 is clicked at y = -200 + 32 + 32 - 8 = -144, and with nothing scrolled yet it shows
    // row 2. The two variables grow by 1 each time their action runs, so their values count the
    // runs.
    click(-250.0f, slotY(2));
    EXPECT_EQ(list->selectedRow, 2);
    EXPECT_EQ(value("Lists/Focused"), 2.0f) << "at once and at the next update";
    click(-250.0f, slotY(2));
    EXPECT_EQ(value("Lists/Chosen"), 1.0f) << "a double click";
    EXPECT_EQ(value("Lists/Focused"), 3.0f);

    // Row 3 is in the last of the four slots, so selecting it needs no scrolling, and the two
    // wheel steps that follow count from 0 to 2.
    press(ButtonDownwards);
    EXPECT_EQ(list->selectedRow, 3);
    press(ButtonScrollDown);
    press(ButtonScrollDown);
    EXPECT_EQ(list->getFirstVisibleRow(), 2);
    // Ten rows with four in view leave 6 as the highest first row; the page step from 2 gets
    // there, and one more wheel step must not pass it.
    press(ButtonPageDown);
    EXPECT_EQ(list->getFirstVisibleRow(), 6) << "the last page";
    press(ButtonScrollDown);
    EXPECT_EQ(list->getFirstVisibleRow(), 6);
    // The list shrinks to one row while it is scrolled to row 6, so the first row must come back
    // to 0 once frames have run.
    list->clearRows();
    list->addTextCell(0, "again", 1, 1, 1, 1);
    frame();
    frame();
    EXPECT_EQ(list->getFirstVisibleRow(), 0);
}

// The picture of the list, in the reference's form: the 640 x 480 window's part with the list.
struct ListPicture
{
    // The screen's 800 x 600 units are drawn on 640 x 480 pixels, a factor of 0.8, so the list at
    // (100, 100) with 300 x 100 becomes (80, 80) with 240 x 80.
    static constexpr int Left = 80, Top = 80, Width = 240, Height = 80;

    // Copies four bytes a pixel without checking bounds; the caller must make sure that the screen
    // is at least 320 x 160.
    static kv::ScreenPicture crop(const kv::ScreenPicture& screen)
    {
        kv::ScreenPicture out;
        out.width = Width;
        out.height = Height;
        out.pixels.assign(std::size_t(Width) * Height * 4, 0);
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x)
                for (int c = 0; c < 4; ++c)
                    out.pixels[(std::size_t(y) * Width + std::size_t(x)) * 4 + std::size_t(c)] =
                        screen.pixels[(std::size_t(y + Top) * screen.width + std::size_t(x + Left)) * 4 +
                                      std::size_t(c)];
        return out;
    }
    // Pixels with a colour channel more than 40 apart.
    static int differing(const kv::ScreenPicture& a, const kv::ScreenPicture& b)
    {
        int n = 0;
        // The loop ends with the shorter picture, so a difference in size is not counted here and
        // the caller compares the sizes itself. The fourth byte of a pixel is ignored.
        for (std::size_t i = 0; i + 3 < a.pixels.size() && i + 3 < b.pixels.size(); i += 4)
            for (std::size_t c = 0; c < 3; ++c)
                if (std::abs(int(a.pixels[i + c]) - int(b.pixels[i + c])) > 40)
                {
                    ++n;
                    // Leaves the channels of this pixel, so it counts once even if all three are
                    // off.
                    break;
                }
        return n;
    }
};

class ListBoxPixels : public graphicstest::RendererFixture
{
protected:
    void SetUp() override
    {
        // The base class comes first, since the folder that the fonts and menu files go into
        // belongs to it.
        RendererFixture::SetUp();
        fs::copy(std::string(KV_DATA_DIR) + "/Font", folder->path() + "/Font", fs::copy_options::recursive);
        tyr3::fx::setGuiFontLanguage("English");
        for (const kv::guic::CompiledFile& file : compiledScreen())
            folder->write("menu/" + file.path, std::string(file.bytes.begin(), file.bytes.end()));
        // The size equals the Width and Height of the screen's outer node, on which the scale of
        // the cropped picture rests.
        gui = std::make_unique<vesk::tyr3::menu::Tyr3System>(800.0f, 600.0f);
        ASSERT_TRUE(gui->init());
        list = playerList();
        ASSERT_NE(gui->registerObject(list, "Lists"), nullptr);
        ASSERT_TRUE(gui->loadFile("Lists/Screen", nullptr));
    }
    void TearDown() override
    {
        // The GUI is taken down before the base class ends the renderer under it. TearDown also
        // runs after a SetUp that stopped early, hence the test for null. The font language is
        // shared beyond this fixture and is set back for later tests.
        if (gui) gui->shutdown();
        gui.reset();
        tyr3::fx::setGuiFontLanguage("");
        RendererFixture::TearDown();
    }
    kv::ScreenPicture frame()
    {
        uitest::renderGuiFrame(*gui);
        kv::ScreenPicture screen;
        EXPECT_TRUE(kv::readBackBuffer(screen));
        return screen;
    }

    std::unique_ptr<vesk::tyr3::menu::Tyr3System> gui;
    KvListBoxData* list = nullptr;
};

TEST_F(ListBoxPixels, TheListLooksLikeItsReferencePicture)
{
    list->setSelectedRow(1);
    // The picture of this first frame is dropped; the one compared comes from the second, drawn
    // after the selection has been through a whole frame.
    frame();
    const kv::ScreenPicture screen = frame();
    // These two checks keep crop within the pixels of the screen.
    ASSERT_GE(screen.width, unsigned(ListPicture::Left + ListPicture::Width));
    ASSERT_GE(screen.height, unsigned(ListPicture::Top + ListPicture::Height));
    const kv::ScreenPicture shot = ListPicture::crop(screen);

    const fs::path reference = fs::path(KV_TEST_DATA_DIR) / "ui" / "ListBox.tga";
    const fs::path fresh = levelimages::freshPictureOf(reference);
    kv::ScreenPicture expected;
    const bool known = levelimages::readPicture(reference, expected);
    const int off = known ? ListPicture::differing(shot, expected) : -1;
    // Without a reference, off is -1 and would pass the limit, so known has to be tested as well.
    // Up to 40 of the 19,200 pixels may differ; this limit is separate from the 40 steps allowed
    // in a colour channel.
    if (known && expected.width == shot.width && expected.height == shot.height && off <= 40)
    {
        // A picture left by an earlier failing run is removed, so one that exists belongs to a
        // failure; removing a file that isn't there is no error.
        fs::remove(fresh);
        return;
    }
    // The new picture is kept beside the failure message, to be looked at or compared with the
    // reference.
    levelimages::writePicture(fresh, shot);
    ADD_FAILURE() << (known ? std::to_string(off) + " pixels differ" : "no reference") << "; the picture is "
                  << fresh;
}
} // namespace
