// The menus' error and information boxes: a mode and a wide text each, which the menu files
// read. Showing a box first ends the editing of every edit field, so that no field keeps the
// keyboard while the message is up. A box the player closes is modal: OK, Return and Escape
// close it, and nothing else of the player's reaches the page beneath.
#include "ui/menuhost/KVMenu.h"
#include "ui/menuhost/MenuServices.h"

#include "KVMainNewRend/Setup.h"

#include "ui/nodes/KvEditNodes.h"

#include "gui/backend/Tyr3System.h"
#include "gui/core/Input.h"

namespace kv::ui
{
void KVMenu::stopAllEditing()
{
    vesk::quil::KvEditData* const fields[] = {
        confirmEditJoinServerIp, confirmEditJoinServerPort, confirmEditPlayerName,  confirmEditProfileName,
        playerNameEditData,      serverNameEditData,        passwordEditData,       filterServerEditData,
        filterPlayersEditData,   filterPingEditData,        filterGameTypeEditData, filterMapEditData,
    };
    for (vesk::quil::KvEditData* field : fields)
        if (field) field->unfocus(guiSystem.get());
    if (editDataInt)
    {
        editDataInt->integerMode = true;
        editDataInt->unfocusAll(guiSystem.get());
    }
}

void KVMenu::showPopupMessage(const std::string& key)
{
    showErrorBox(1, lexiconText(key.c_str()));
}

void KVMenu::showErrorText(const std::u16string& text)
{
    showErrorBox(2, text);
}

void KVMenu::showHostFailure()
{
    std::u16string text = lexiconText("HOST_FAILED");
    // Appended piece by piece: the optimiser's size checks misread u"\n" + a string.
    if (theSetup && !theSetup->hostFailure.empty())
    {
        text += u'\n';
        text += widenBytes(theSetup->hostFailure);
    }
    showErrorBox(1, text);
}

void KVMenu::showErrorBox(i32 mode, const std::u16string& text)
{
    stopAllEditing();
    errorTextMode = mode;
    errorText = text;
    pushText(errorTextData, errorText);
}

void KVMenu::showInfoMessage(const std::string& key)
{
    showInfoBox(1, key);
}

void KVMenu::showWaitMessage(const std::string& key)
{
    showInfoBox(2, key);
}

void KVMenu::showInfoBox(i32 mode, const std::string& key)
{
    stopAllEditing();
    showInfoText = mode;
    infoText = lexiconText(key.c_str());
    pushText(infoTextData, infoText);
}

void KVMenu::hideInfoMessage()
{
    showInfoText = 0;
}

void KVMenu::showMessageBox(const std::string& key)
{
    showInfoMessage(key);
}

void KVMenu::closeMessageBox()
{
    hideInfoMessage();
}

namespace
{
// The OK button of both boxes in the menu file's 800 x 600 frame, and where that frame's
// corner is from the pointer's origin, the screen's centre.
constexpr float OkLeft = 280.0f, OkTop = 335.0f, OkWidth = 240.0f, OkHeight = 44.0f;
constexpr float FrameLeft = -400.0f, FrameTop = -300.0f;
} // namespace

bool KVMenu::closableBoxShown() const
{
    return showInfoText == 1 || errorTextMode != 0;
}

bool KVMenu::boxLetsInputThrough(int kind, float button)
{
    const bool press = kind == vesk::quil::InputButtonPress, release = kind == vesk::quil::InputButtonRelease;
    const int which = int(button);
    if (!closableBoxShown())
    {
        // The release of the press that closed the box stays with the box.
        if (release && which == boxClosingButton)
        {
            boxClosingButton = -1;
            return false;
        }
        return true;
    }
    if (press && boxClosingButton < 0)
    {
        const float x = guiSystem ? guiSystem->getPointerX() - FrameLeft : -1.0f;
        const float y = guiSystem ? guiSystem->getPointerY() - FrameTop : -1.0f;
        const bool onOk = x >= OkLeft && x < OkLeft + OkWidth && y >= OkTop && y < OkTop + OkHeight;
        if ((which == vesk::quil::ButtonSelect && onOk) || which == vesk::quil::ButtonEnter)
        {
            boxClosingButton = which;
            showInfoText = 0;
            errorTextMode = 0;
            PlayMenuOk();
        }
    }
    return false;
}

bool KVMenu::closeBoxOnEscape()
{
    if (!closableBoxShown()) return false;
    showInfoText = 0;
    errorTextMode = 0;
    PlayMenuOk();
    return true;
}
} // namespace kv::ui
