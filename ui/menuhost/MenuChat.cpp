// The in-game chat: the say-all and say-team boxes, the typed line with its editing keys,
// the sending through the game client or server with the sender's own echo, and the chat
// page's list scrolling.
#include "ui/menuhost/KVMenu.h"

#include "KVMainNewRend/FrameLoop.h"
#include "KVMainNewRend/Setup.h"
#include "console/GameInputSnapshot.h"
#include "game/Game.h"
#include "input/InputVocabulary.h"
#include "net/replication/ChatManager.h"
#include "ui/menuhost/MenuGameLink.h"
#include "ui/menuhost/MenuServices.h"
#include "ui/nodes/KvEditNodes.h"
#include "ui/nodes/KvListBoxData.h"

namespace kv::ui
{
namespace
{
namespace net = vesk::tyr3::net;

constexpr u8 BackSpaceCharacter = 8;
constexpr u8 TabCharacter = 9;
constexpr u8 EnterCharacter = 13;

// Without a setup object the flag is simply not stored.
void setChatInputFlag(bool on)
{
    if (theSetup) theSetup->chatTyping = on;
}

void setChatBoxActive(vesk::quil::KvEditData* box, bool on)
{
    if (box) box->setFocus(on);
}
} // namespace

// Answers the team box whenever say-all is off, even with no box open, so a caller has to ask
// isChatBoxOpen first, as processChatInput does.
vesk::quil::KvEditData* KVMenu::openChatBox() const
{
    return chatBoxSayAll ? sayAllData : sayTeamData;
}

void KVMenu::startSayAll()
{
    // No box opens while the loading text is up. The two flags set below exclude each other, since
    // openChatBox and the Enter key look at chatBoxSayAll alone.
    if (showLoadingText) return;
    setChatBoxActive(sayAllData, true);
    chatBoxSayAll = true;
    chatBoxSayTeam = false;
    setChatInputFlag(true);
}

void KVMenu::startSayTeam()
{
    if (showLoadingText) return;
    setChatBoxActive(sayTeamData, true);
    chatBoxSayTeam = true;
    chatBoxSayAll = false;
    setChatInputFlag(true);
}

// Takes the arrow keys from the input snapshot and the typed characters from the queue. True means
// that Enter closed the box during this call, even if the line was empty and nothing went out.
bool KVMenu::processChatInput(vesk::tyr3::io::GameInputSnapshot* input, i32 ignoredChar)
{
    if (input)
    {
        if (input->isPressed(vesk::tyr3::io::c_GILeft))
            chatEdit.left();
        else if (input->isPressed(vesk::tyr3::io::c_GIRight))
            chatEdit.right();
    }
    bool sent = false;
    CharacterQueue& queue = characterQueue();
    u8 c = 0;
    // A zero character ends the loop just as an empty queue does; whatever is queued behind it
    // waits for the next call.
    while (queue.pop(c) && c != 0)
    {
        // The character is compared as an i32, so an ignoredChar outside 0 to 255, such as -1,
        // filters nothing.
        if (i32(c) == ignoredChar || c == TabCharacter) continue;
        if (c == EnterCharacter)
        {
            // The sending has to come before closeChat, which clears both the flag tested here and
            // the line that is read.
            if (chatBoxSayAll)
                sayAll();
            else
                sayTeam();
            closeChat();
            sent = true;
            // Skips the copy at the end of the loop, as closeChat has already emptied the shown
            // string.
            continue;
        }
        // Backspace is handled ahead of the length test, so a full line can still be shortened.
        if (c == BackSpaceCharacter)
            chatEdit.backspace();
        else if (net::ChatMessage::isShownCharacter(char(c)) &&
                 chatEdit.text().size() < net::ChatMessage::MaxTextLength)
            chatEdit.insert(char(c)); // the box holds what can be sent

        // Written after each edit because sayAll and sayTeam read the line from this string, not
        // from chatEdit: after "h" and "i", Enter sends the "hi" stored here.
        setStringData(chatBoxData, chatEdit.text());
    }
    // The open box shows its cursor where the line's is.
    if (vesk::quil::KvEditData* box = isChatBoxOpen() ? openChatBox() : nullptr)
        if (vesk::quil::KvEditNode* node = box->getCurrentNode()) node->cursor = chatEdit.cursor();
    return sent;
}

void KVMenu::closeChat()
{
    chatEdit.reset();
    setStringData(chatBoxData, std::string());
    // Both boxes are emptied, whichever was open. Without a GUI system this step is skipped, but
    // the flags and the focus below are still reset.
    if (guiSystem)
        for (vesk::quil::KvEditData* box : {sayAllData, sayTeamData})
            if (box) box->clearText(guiSystem.get());
    chatBoxSayAll = false;
    chatBoxSayTeam = false;
    setChatBoxActive(sayAllData, false);
    setChatBoxActive(sayTeamData, false);
    setChatInputFlag(false);
}

bool KVMenu::cancelChat()
{
    // The typed line is dropped without being sent.
    closeChat();
    return true;
}

void KVMenu::readChatLine()
{
    readDataString(chatBoxData, chatBox);
    // What is sent and echoed is what the receivers show.
    chatBox = net::ChatMessage::cleanText(chatBox);
}

// Returns true on each path, so the result does not tell whether a line went out.
bool KVMenu::sayAll()
{
    if (showLoadingText) return true;
    readChatLine();
    // Tested after the cleaning, so a line of which cleanText leaves nothing is not sent either.
    if (chatBox.empty()) return true;
    MenuGameLink& link = menuGameLink();
    vesk::tyr3::IPlayer* local = game::getLocalPlayer();
    switch (link.side())
    {
    case MenuGameLink::Client:
        link.sendChatAll(chatBox);
        // A client writes its own echo, as in "Name: hello" in the colour of its team. The line is
        // sent even without a local player; only the echo needs one.
        if (local) addGameMessage(widenBytes(local->getName() + ": " + chatBox), local->getTeam());
        break;
    case MenuGameLink::Server:
        // The server shows the line on this machine itself.
        link.broadcastChat(local ? local->getPlayerId() : -1, chatBox, false);
        break;
    case MenuGameLink::None: break;
    }
    return true;
}

bool KVMenu::sayTeam()
{
    if (showLoadingText) return true;
    readChatLine();
    if (chatBox.empty()) return true;
    const std::u16string red = u" [" + lexiconText("TEAM_CHAT_AXIS") + u"]: ";
    const std::u16string blue = u" [" + lexiconText("TEAM_CHAT_ALLIES") + u"]: ";
    MenuGameLink& link = menuGameLink();
    vesk::tyr3::IPlayer* local = game::getLocalPlayer();
    switch (link.side())
    {
    case MenuGameLink::Client:
        link.sendChatTeam(chatBox);
        if (local)
        {
            std::u16string line = widenBytes(local->getName() + ": ");
            // The label sits between name and text, so a team 1 line reads as the name, a colon,
            // the bracketed Axis text, another colon and the message.
            if (local->getTeam() == 1)
                line += red + widenBytes(chatBox);
            else if (local->getTeam() == 2)
                line += blue + widenBytes(chatBox);
            addGameMessage(line, local->getTeam());
        }
        break;
    case MenuGameLink::Server:
        // A team line needs a sender whose team is known, so nothing goes out without a local
        // player, whereas sayAll falls back to id -1.
        if (local) link.broadcastChat(local->getPlayerId(), chatBox, true);
        break;
    case MenuGameLink::None: break;
    }
    return true;
}

// Sends a ready text instead of a typed one. It has to be stored in chatBoxData first, because
// sayAll reads chatBox anew from there.
void KVMenu::sayAllText(std::string text)
{
    if (showLoadingText) return;
    chatBox = text;
    setStringData(chatBoxData, chatBox);
    sayAll();
}

void KVMenu::sayTeamText(std::string text)
{
    if (showLoadingText) return;
    chatBox = text;
    setStringData(chatBoxData, chatBox);
    sayTeam();
}

// This and the other scroll methods return true even when their list does not exist.
bool KVMenu::scrollUpChatList()
{
    if (serverChatList) serverChatList->scrollUp();
    return true;
}

bool KVMenu::scrollDownChatList()
{
    if (serverChatList) serverChatList->scrollDown();
    return true;
}

bool KVMenu::scrollUpUserList()
{
    if (userOnlineList) userOnlineList->scrollUp();
    return true;
}

bool KVMenu::scrollDownUserList()
{
    if (userOnlineList) userOnlineList->scrollDown();
    return true;
}
} // namespace kv::ui
