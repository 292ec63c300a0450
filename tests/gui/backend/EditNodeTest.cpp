// The framework's edit node: Select toggles editing with the System's lock, the buttons that
// move, step and erase, typed characters, and the blinking cursor.
#include "PeripherySupport.h"

#include "gui/classes/ValueData.h"
#include "gui/core/Input.h"
#include "ui/nodes/EditNode.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
namespace quil = vesk::quil;

class EditNodeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gui.load(R"src(vesk::quil::EditNode "Edit/Box" {
    String = vesk::quil::StringData {
    }
    Font = "edit.font"
    "Max characters(-1 = no limit)" = 5
}
)src",
                             "Edit/Box", &loaded));
        edit = dynamic_cast<quil::EditNode*>(loaded);
        ASSERT_NE(edit, nullptr);
    }
    void TearDown() override { quil::Object::releaseTree(&gui, &loaded); }

    bool press(int button, int inputIndex = 1)
    {
        return edit->onButtonPress(&gui, &frame, gui.getState(), button, inputIndex, 1);
    }
    std::string text() { return edit->text(&gui); }
    void startEditing(const char* content, int cursor)
    {
        edit->string->setString(&gui, content);
        if (!edit->isEditing()) press(quil::ButtonSelect);
        edit->cursor = cursor;
    }

    kvtest::PeripherySystem gui;
    quil::Object* loaded = nullptr;
    quil::EditNode* edit = nullptr;
    quil::Frame frame{0.0f, 0.0f, 400.0f, 20.0f, 0.0f};
};
} // namespace

TEST_F(EditNodeTest, LoadsItsPropertiesAndStartsIdle)
{
    EXPECT_EQ(edit->maxCharacters, 5);
    EXPECT_EQ(gui.getFontName(edit->font), std::string("edit.font"));
    EXPECT_FALSE(edit->isEditing());
    EXPECT_EQ(edit->blinkTimer, -0.4f);
}

TEST_F(EditNodeTest, TwoSelectPressesStartAndStopEditingAndGiveTheLockBack)
{
    EXPECT_TRUE(press(quil::ButtonSelect)) << "starting to edit takes the press";
    EXPECT_TRUE(edit->isEditing());
    EXPECT_EQ(gui.getLockCount(), 1);
    EXPECT_FALSE(press(quil::ButtonSelect));
    EXPECT_FALSE(edit->isEditing());
    EXPECT_EQ(gui.getLockCount(), 0);

    EXPECT_FALSE(press(quil::ButtonSelect, 2)) << "another input index";
    EXPECT_FALSE(edit->isEditing());
    EXPECT_FALSE(press(quil::ButtonLeftwards)) << "not editing";

    press(quil::ButtonSelect);
    quil::Object::releaseTree(&gui, &loaded);
    edit = nullptr;
    EXPECT_EQ(gui.getLockCount(), 0) << "a released box gives its count back";
}

TEST_F(EditNodeTest, ButtonsMoveStepAndEraseWhileEditing)
{
    struct Case
    {
        const char* before;
        int cursor;
        int button;
        const char* after;
        int cursorAfter;
    };
    const Case cases[] = {
        {"ab", 2, quil::ButtonUpwards, "abz", 2},     {"ab", 2, quil::ButtonDownwards, "abA", 2},
        {"az", 1, quil::ButtonDownwards, "a ", 1},    {"a b", 1, quil::ButtonUpwards, "azb", 1},
        {"abc", 1, quil::ButtonLeftwards, "abc", 0},  {"abc", 0, quil::ButtonLeftwards, "abc", 0},
        {"abc", 2, quil::ButtonRightwards, "abc", 3}, {"abc", 3, quil::ButtonRightwards, "abc", 3},
        {"abc", 1, quil::ButtonDelete, "ac", 1},      {"abc", 3, quil::ButtonDelete, "abc", 3},
        {"abc", 2, quil::ButtonBackspace, "ac", 1},   {"abc", 0, quil::ButtonBackspace, "abc", 0},
        {"abc", 1, quil::ButtonHome, "abc", 1},
    };
    for (const Case& c : cases)
    {
        startEditing(c.before, c.cursor);
        EXPECT_TRUE(press(c.button)) << c.before << " " << c.button << ": every press is taken while editing";
        EXPECT_EQ(text(), c.after) << c.before << " " << c.button;
        EXPECT_EQ(edit->cursor, c.cursorAfter) << c.before << " " << c.button;
    }
    EXPECT_FALSE(press(quil::ButtonBackspace, 2)) << "another input index";
    EXPECT_EQ(gui.getLockCount(), 1);
}

TEST_F(EditNodeTest, TypedCharactersGoInAtTheCursorWithoutALimit)
{
    EXPECT_FALSE(edit->onUnicodePress(&gui, &frame, gui.getState(), 'x', 1, 1)) << "not editing";
    startEditing("abcde", 2);
    EXPECT_TRUE(edit->onUnicodePress(&gui, &frame, gui.getState(), 'X', 3, 1)) << "any input index";
    EXPECT_EQ(text(), "abXcde") << "the maximum is not consulted";
    EXPECT_EQ(edit->cursor, 3);
    EXPECT_TRUE(edit->onUnicodePress(&gui, &frame, gui.getState(), 0x141, 1, 1));
    EXPECT_EQ(text(), "abXAcde") << "the low eight bits";
    EXPECT_FALSE(edit->onUnicodePress(&gui, &frame, gui.getState(), 0x100, 1, 1))
        << "a zero byte would end the text";
    EXPECT_EQ(text(), "abXAcde");

    quil::Object::releaseTree(&gui, &edit->string);
    EXPECT_FALSE(edit->onUnicodePress(&gui, &frame, gui.getState(), 'y', 1, 1)) << "no string";
    EXPECT_FALSE(press(quil::ButtonLeftwards)) << "no string";
}

TEST_F(EditNodeTest, CursorBlinksEveryFourTenthsWhileEditing)
{
    startEditing("ab", 2);
    struct Step
    {
        float dt;
        float timer;
        bool cursorShown;
    };
    edit->blinkTimer = -0.4f;
    for (const Step& s : {Step{0.3f, -0.1f, false}, Step{0.2f, 0.1f, true}, Step{0.3f, -0.4f, false}})
    {
        EXPECT_TRUE(edit->update(&gui, gui.getState(), &frame, s.dt));
        EXPECT_NEAR(edit->blinkTimer, s.timer, 1e-5);
        gui.drawn.clear();
        edit->paint(&gui, gui.getState(), &frame, nullptr, nullptr);
        std::size_t bars = 0;
        for (const auto& d : gui.drawn)
            bars += d.character == 0 ? 1 : 0;
        EXPECT_EQ(bars, s.cursorShown ? 1u : 0u) << s.timer;
        EXPECT_EQ(gui.drawn.size() - bars, 2u) << "the text";
    }
}
