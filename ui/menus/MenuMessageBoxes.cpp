// The menus' error and information boxes: a mode and a wide text each, which the menu files
// read. Showing a box first ends the editing of every edit field, so that no field keeps the
// keyboard while the message is up.
#include "ui/menuhost/KVMenu.h"

#include "ui/nodes/KvEditNodes.h"

#include "gui/backend/Tyr3System.h"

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
} // namespace kv::ui
