// MenuFunction: a named GUI function that runs one handler of the menu host. The menu files'
// call-function actions find it by page path and name ("Options/Video/SaveVideoOptions");
// a call-function-variable action stores 1.0 when the handler answered true, else 0.0.
// Without a handler it is a stand-in that the host reports once and that answers true.
//
//   auto* f = new MenuFunction(&menu, &KVMenu::Exit, "Exit");
//   gui.registerObject(f, "Exit");
#pragma once

#include "ui/menuhost/KVMenu.h"

#include "gui/core/Action.h"

namespace kv::ui
{
// Answers with the class record of the framework's Function.
class MenuFunction final : public vesk::quil::Function
{
public:
    MenuFunction(KVMenu* host, KVMenu::Handler handler, const char* name);

    // Calls the handler on the host; the system is not used.
    bool call(vesk::quil::System* owner) override;

    KVMenu* getHost() const { return host; }
    KVMenu::Handler getHandler() const { return handler; }

private:
    KVMenu* host;
    KVMenu::Handler handler;
};
} // namespace kv::ui
