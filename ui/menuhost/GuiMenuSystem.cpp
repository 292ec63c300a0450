#include "ui/menuhost/GuiMenuSystem.h"

#include <new>

namespace kv::ui
{
kv::KVMenu* GuiMenuSystem::createMenu()
{
    KVMenu* menu = guiSystemMaker ? new (std::nothrow) KVMenu(guiSystemMaker) : new (std::nothrow) KVMenu();
    if (menu && !menu->getGuiSystem())
    {
        delete menu;
        return nullptr;
    }
    return menu;
}

GuiMenuSystem& guiMenuSystem()
{
    static GuiMenuSystem system;
    return system;
}

namespace
{
const SubsystemLink<MenuSystem, NullMenuSystem> guiMenuSystemLink(&guiMenuSystem());
}
} // namespace kv::ui
