// The server information page: ShowServerInfo fills it from the selected server of the page
// in use (internet or local network) and shows it, HideServerInfo closes it; the player and
// rules lists of both pages scroll by a row.
#include "ui/menuhost/KVMenu.h"

#include "ui/nodes/KvListBoxData.h"

namespace kv::ui
{
bool KVMenu::scrollList(vesk::quil::KvListBoxData* list, bool up)
{
    if (list) up ? list->scrollUp() : list->scrollDown();
    return true;
}

bool KVMenu::ShowServerInfo()
{
    vesk::quil::KvListBoxData* list = activeServerList();
    const bool selected = list && list->selectedRow >= 0 && list->selectedRow < list->getNumRows();
    if (!selected)
    {
        PlayMenuInvalid();
        return true;
    }
    // Address in column 8, host port in column 9.
    selectedServerAddress = list->getSelectedText(8);
    selectedServerPort = list->getSelectedText(9);
    updateServerInfo(selectedServerAddress, selectedServerPort);
    showServerInfo = true;
    return true;
}

bool KVMenu::HideServerInfo()
{
    showServerInfo = false;
    return true;
}

bool KVMenu::ScrollUpPlayerInfoList()
{
    return scrollList(playerInfoList, true);
}

bool KVMenu::ScrollDownPlayerInfoList()
{
    return scrollList(playerInfoList, false);
}

bool KVMenu::ScrollUpRulesList()
{
    return scrollList(rulesList, true);
}

bool KVMenu::ScrollDownRulesList()
{
    return scrollList(rulesList, false);
}

bool KVMenu::ScrollUpLanPlayerInfoList()
{
    return scrollList(lanPlayerInfoList, true);
}

bool KVMenu::ScrollDownLanPlayerInfoList()
{
    return scrollList(lanPlayerInfoList, false);
}

bool KVMenu::ScrollUpLanRulesList()
{
    return scrollList(lanRulesList, true);
}

bool KVMenu::ScrollDownLanRulesList()
{
    return scrollList(lanRulesList, false);
}
} // namespace kv::ui
