// The in-game chat on the menu host: the boxes, the typed line with its editing keys and
// skipped characters, the sending through the game client or server with the own echo, the
// console members and the loading guard.
#include "HudRadioFixture.h"

#include "KVMainNewRend/FrameLoop.h"
#include "console/ConsoleRegistry.h"
#include "console/GameInputSnapshot.h"
#include "input/InputVocabulary.h"

#include <gtest/gtest.h>

namespace
{
using radiotest::RadioFixture;
using radiotest::RecordingGameLink;
using Call = RecordingGameLink::Call;
using vesk::tyr3::u8;

// Typing goes through the program's character queue and one editChatLine call per frame, while the
// recording link shows what was sent and the message list shows the echo. The local player Bravo
// is in team 2, which decides the label of team chat.
class MenuChat : public RadioFixture
{
protected:
    MenuChat()
    {
        // The queue is shared by the whole program, so characters left by another test would be
        // typed into this one. The destructor clears it again for the same reason.
        kv::characterQueue().clear();
        bravo = addPlayer("Bravo", 2);
        players().setLocalPlayer(bravo);
    }
    ~MenuChat() override { kv::characterQueue().clear(); }
    // One frame of typing.
    bool type(std::initializer_list<int> characters, vesk::tyr3::io::GameInputSnapshot* input = nullptr)
    {
        for (int c : characters)
            kv::characterQueue().push(u8(c));
        // All characters are queued before this single call, so they count as one frame. 0xA7 is
        // passed as the character to ignore, and the result is true when enter ended the line.
        return menu->editChatLine(input ? *input : empty, 0xA7);
    }
    std::string call(const char* member, std::string argument)
    {
        vesk::tyr3::io::ConsoleMethod* method = vesk::tyr3::io::consoleRegistry().findMethod("game", member);
        // A missing member gives a text of its own, because a call that worked can answer with an
        // empty string.
        if (!method) return "<none>";
        return method->invoke(&argument, 1);
    }
    vesk::tyr3::io::GameInputSnapshot empty;
    KVPlayer* bravo = nullptr;
};

// Back space (8) takes the i from "hi", the o makes it "ho" and enter (13) sends it. Sending also
// closes the box, empties the line and ends the typing state in the setup.
TEST_F(MenuChat, TypedLineWithBackSpaceIsSentByEnter)
{
    menu->openSayAllChat();
    EXPECT_TRUE(menu->isChatBoxOpen());
    EXPECT_TRUE(menu->chatBoxSayAll);
    EXPECT_TRUE(setup->chatTyping);
    EXPECT_FALSE(type({'h', 'i'}));
    EXPECT_EQ(menu->chatEdit.text(), "hi");
    EXPECT_TRUE(type({8, 'o', 13}));
    EXPECT_EQ(link.calls, (std::vector<Call>{{"chat all", -2, 0, "ho"}}));
    EXPECT_EQ(messageLines(), (std::vector<std::u16string>{u"Bravo: ho"}));
    EXPECT_FALSE(menu->isChatBoxOpen());
    EXPECT_FALSE(setup->chatTyping);
    EXPECT_EQ(menu->chatEdit.text(), "");
}

TEST_F(MenuChat, TabAndTheIgnoredCharacterNeverReachTheBox)
{
    menu->openSayAllChat();
    type({'a', 9, 0xA7, 'b'});
    EXPECT_EQ(menu->chatEdit.text(), "ab");
    // A zero byte ends the frame's characters.
    type({0, 'c'});
    EXPECT_EQ(menu->chatEdit.text(), "ab");
}

// The first enter sends the line and closes the box, so the second one in the same frame must not
// send it again or add another echo.
TEST_F(MenuChat, TwoEntersInOneFrameSendOnce)
{
    menu->openSayAllChat();
    EXPECT_TRUE(type({'x', 13, 13}));
    EXPECT_EQ(link.calls.size(), 1u);
    EXPECT_EQ(messageLines().size(), 1u);
}

// Left moves the cursor from behind "ac" to between its letters, and b gives "abc". Right then
// moves it from behind b to the end, where d gives "abcd". The key has to act before the frame's
// characters, otherwise the first step would give "acb".
TEST_F(MenuChat, CursorKeysMoveTheInsertPoint)
{
    menu->openSayTeamChat();
    EXPECT_TRUE(menu->chatBoxSayTeam);
    type({'a', 'c'});
    vesk::tyr3::io::GameInputSnapshot left;
    left.set(vesk::tyr3::io::c_GILeft, 1.0f);
    type({'b'}, &left);
    EXPECT_EQ(menu->chatEdit.text(), "abc");
    vesk::tyr3::io::GameInputSnapshot right;
    right.set(vesk::tyr3::io::c_GIRight, 1.0f);
    type({'d', 13}, &right);
    EXPECT_EQ(link.calls, (std::vector<Call>{{"chat team", -2, 0, "abcd"}}));
}

TEST_F(MenuChat, SayTeamEchoesTheTeamLabel)
{
    EXPECT_EQ(call("sayTeam", "hello"), "");
    EXPECT_EQ(link.calls, (std::vector<Call>{{"chat team", -2, 0, "hello"}}));
    EXPECT_EQ(messageLines(), (std::vector<std::u16string>{u"Bravo:  [" + text("TEAM_CHAT_ALLIES") + u"]: hello"}));
    // Team 1 takes the other label; another team the name only.
    bravo->setTeam(1);
    menu->sayTeamText("a");
    bravo->setTeam(0);
    menu->sayTeamText("b");
    EXPECT_EQ(messageLines()[1], u"Bravo:  [" + text("TEAM_CHAT_AXIS") + u"]: a");
    EXPECT_EQ(messageLines()[2], u"Bravo: ");
}

// What is sent and what the sender's own echo shows are the line the receivers show: control
// characters dropped, at most 63 characters.
TEST_F(MenuChat, TheSentLineAndItsEchoAreCleanedAndCut)
{
    const std::string long70(70, 'x');
    struct Case
    {
        bool team;
        std::string text;
        std::string sent; // empty: nothing sent
    };
    // In the first case the line breaks, escape and delete go, while the printable "[2J" stays.
    // The third shows that dropping comes before cutting: cutting "\x01" and 70 x to 63 characters
    // first would leave only 62 x.
    const Case cases[] = {
        {false, "a\nquit\r\x1b[2J\x7f b", "aquit[2J b"},
        {false, long70, std::string(63, 'x')},
        {true, "\x01" + long70, std::string(63, 'x')},
        {false, "\x01\x02\t", ""},
    };
    const std::u16string label = u" [" + text("TEAM_CHAT_ALLIES") + u"]: ";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Both records are emptied on each pass, so the comparisons see one line's effects alone.
        link.calls.clear();
        menu->clearMessageList();
        if (c.team)
            menu->sayTeamText(c.text);
        else
            menu->sayAllText(c.text);
        // A line made of control characters only is empty once cleaned, and then neither a send
        // nor an echo may happen.
        if (c.sent.empty())
        {
            EXPECT_TRUE(link.calls.empty());
            EXPECT_TRUE(messageLines().empty());
            continue;
        }
        EXPECT_EQ(link.calls, (std::vector<Call>{{c.team ? "chat team" : "chat all", -2, 0, c.sent}}));
        std::u16string echo = u"Bravo: " + (c.team ? label : u"");
        for (char ch : c.sent)
            echo.push_back(char16_t(ch));
        EXPECT_EQ(messageLines(), std::vector<std::u16string>{echo});
    }
}

// "hi" and 61 y make 63 characters, so the other 9 of the 70 y are refused. Back space frees one
// place, z takes it, and the line sent is again 63 long.
TEST_F(MenuChat, TheTypedLineTakesNoControlCharacterAndNoMoreThanCanBeSent)
{
    menu->openSayAllChat();
    type({'h', 27, 'i', 1, 127});
    EXPECT_EQ(menu->chatEdit.text(), "hi");
    for (int i = 0; i < 70; ++i)
        type({'y'});
    EXPECT_EQ(menu->chatEdit.text(), "hi" + std::string(61, 'y'));
    type({8, 'z', 13});
    EXPECT_EQ(link.calls, (std::vector<Call>{{"chat all", -2, 0, "hi" + std::string(60, 'y') + "z"}}));
}

// Without a local player the server's sayAll goes out under the id -1, while sayTeamText has no
// team to address and sends nothing. With Bravo as the local player the team text carries his id.
// The menu adds no line itself in either case.
TEST_F(MenuChat, TheServerBroadcastsWithoutEcho)
{
    link.sideAnswered = RecordingGameLink::Server;
    players().setLocalPlayer(nullptr);
    call("sayAll", "hi");
    menu->sayTeamText("team");
    EXPECT_EQ(link.calls, (std::vector<Call>{{"broadcast chat all", -1, 0, "hi"}}));
    players().setLocalPlayer(bravo);
    menu->sayTeamText("team");
    EXPECT_EQ(link.calls.back(), (Call{"broadcast chat team", bravo->getPlayerId(), 0, "team"}));
    EXPECT_TRUE(messageLines().empty());
}

TEST_F(MenuChat, EmptyLinesAndTheLoadingTextSendNothing)
{
    menu->openSayAllChat();
    EXPECT_TRUE(type({13}));
    EXPECT_FALSE(menu->isChatBoxOpen()) << "enter closes the box anyway";
    // The loading text blocks both ways in: the box doesn't open, and the console member sends
    // nothing although it has a text.
    menu->showLoadingText = true;
    menu->openSayTeamChat();
    EXPECT_FALSE(menu->isChatBoxOpen());
    call("sayAll", "blocked");
    EXPECT_TRUE(link.calls.empty());
    EXPECT_TRUE(messageLines().empty());
}

// A letter is typed first, so the test shows that cancel throws away a line that enter would have
// sent.
TEST_F(MenuChat, CancelClosesWithoutSending)
{
    menu->openSayAllChat();
    type({'z'});
    EXPECT_TRUE(menu->cancelChat());
    EXPECT_FALSE(menu->isChatBoxOpen());
    EXPECT_FALSE(setup->chatTyping);
    EXPECT_EQ(menu->chatEdit.text(), "");
    EXPECT_TRUE(link.calls.empty());
}
} // namespace
