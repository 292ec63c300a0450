// The game GUI library's menu system: the shell's MenuSystemSlot holds it from static
// initialisation, so the program makes its menu host here. A host whose GUI system could not
// be made is not handed out: the program then runs without menus.
//
//   kv::IMenuService* menu = kv::menuSystem().createMenu();   // null: no menus
#pragma once

#include "ui/menuhost/KVMenu.h"

namespace kv::ui
{
class GuiMenuSystem final : public MenuSystem
{
public:
    kv::IMenuService* createMenu() override;
    // The HUD's name-tag drawer.
    NameTagRenderer* createNameTags(f32 distance, f32 scope) override;

    // The maker of the hosts' GUI systems; null restores the engine's.
    void setGuiSystemMaker(KVMenu::GuiSystemMaker maker) { guiSystemMaker = maker; }

private:
    KVMenu::GuiSystemMaker guiSystemMaker = nullptr;
};

// The registered instance.
GuiMenuSystem& guiMenuSystem();
} // namespace kv::ui
