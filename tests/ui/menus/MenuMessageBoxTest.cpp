// The menus' message boxes are modal: OK (a click on the box's button), Return and Escape close
// a box the player closes; while one is up no button or character reaches the page beneath,
// and the release of the closing press stays with the box. A wait box stays up.
#include "MenuHostFixture.h"

#include "gui/core/Input.h"

#include <gtest/gtest.h>

namespace
{
struct BoxCase
{
    const char* name;
    bool errorBox;
    float x, y; // the pointer, in the menu's 800 x 600 frame
    int button; // pressed; -1: Escape
    bool closes;
};

// Each box, each way of closing it and presses that must not close it.
constexpr BoxCase BoxCases[] = {
    {"info box, click on OK", false, 400, 357, quil::ButtonSelect, true},
    {"error box, click on OK", true, 281, 378, quil::ButtonSelect, true},
    {"info box, Return", false, 10, 10, quil::ButtonEnter, true},
    {"error box, Return", true, 10, 10, quil::ButtonEnter, true},
    {"info box, Escape", false, 10, 10, -1, true},
    {"error box, Escape", true, 10, 10, -1, true},
    {"info box, click beside OK", false, 279, 357, quil::ButtonSelect, false},
    {"error box, click below OK", true, 400, 380, quil::ButtonSelect, false},
    {"info box, Tab", false, 400, 357, quil::ButtonTab, false},
};

TEST_F(MenuHostFixture, AMessageBoxClosesOnOkReturnAndEscapeAndKeepsInputFromThePageBeneath)
{
    for (const BoxCase& c : BoxCases)
    {
        SCOPED_TRACE(c.name);
        if (c.errorBox)
            menu->showErrorText(u"Broken");
        else
            menu->showNotAvailableBox();
        ASSERT_TRUE(menu->closableBoxShown());
        // The pointer is measured from the screen's centre.
        gui()->setPointerXY(c.x - 400.0f, c.y - 300.0f);
        if (c.button < 0)
            EXPECT_TRUE(menu->closeBoxOnEscape());
        else
            EXPECT_FALSE(menu->boxLetsInputThrough(quil::InputButtonPress, float(c.button)))
                << "the press reached the page beneath";
        EXPECT_EQ(menu->closableBoxShown(), !c.closes);
        if (c.button >= 0)
        {
            EXPECT_FALSE(menu->boxLetsInputThrough(quil::InputButtonRelease, float(c.button)))
                << "the release reached the page beneath";
        }
        // Characters and other buttons wait for the box, then pass again.
        EXPECT_EQ(menu->boxLetsInputThrough(quil::InputUnicodePress, float('a')), c.closes);
        menu->closeMessageBox();
        menu->errorTextMode = 0;
        EXPECT_TRUE(menu->boxLetsInputThrough(quil::InputButtonPress, float(quil::ButtonSelect)));
        EXPECT_TRUE(menu->boxLetsInputThrough(quil::InputButtonRelease, float(quil::ButtonSelect)));
        EXPECT_FALSE(menu->closeBoxOnEscape()) << "Escape without a box does what it does without one";
    }
}

TEST_F(MenuHostFixture, AWaitBoxStaysUpWhateverIsPressed)
{
    menu->showWaitMessage("INFO_MESSAGE_NOT_AVAILABLE");
    EXPECT_FALSE(menu->closableBoxShown());
    EXPECT_FALSE(menu->closeBoxOnEscape());
    EXPECT_TRUE(menu->boxLetsInputThrough(quil::InputButtonPress, float(quil::ButtonEnter)));
    EXPECT_EQ(menu->showInfoText, 2);
}
} // namespace
