/*
 * Makes the menu host and the name-tag drawer for the shell, and registers the single instance
 * during static initialisation.
 */
#include "ui/menuhost/GuiMenuSystem.h"

#include "ui/hud/NameTags.h"

#include <new>

namespace kv::ui
{
kv::IMenuService* GuiMenuSystem::createMenu()
{
    KVMenu* menu = guiSystemMaker ? new (std::nothrow) KVMenu(guiSystemMaker) : new (std::nothrow) KVMenu();
    if (menu && !menu->getGuiSystem())
    {
        delete menu;
        return nullptr;
    }
    return menu;
}

NameTagRenderer* GuiMenuSystem::createNameTags(f32 distance, f32 scope)
{
    return new (std::nothrow) hud::NameTagRenderer(distance, scope);
}

GuiMenuSystem& guiMenuSystem()
{
    // Constructed on the first call, so the link below can ask for it during static
    // initialisation.
    static GuiMenuSystem system;
    return system;
}

namespace
{
const SubsystemLink<MenuSystem, NullMenuSystem> guiMenuSystemLink(&guiMenuSystem());
}
} // namespace kv::ui
