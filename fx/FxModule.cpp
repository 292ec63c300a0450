/*
 * Sets up the effects module: its class list, its console members and the particle switch. The
 * class registry reaches it through one module object, whose start-up hook names the lens-flare
 * template type and then enters the console type and the members. Static guards keep repeated
 * calls from registering twice.
 */
#include "fx/FxModule.h"

#include "fx/LensFlare.h"
#include "fx/Sky.h"

#include "console/ConsoleRegistry.h"
#include "console/ConsoleTypes.h"
#include "world/ObjectTemplateManager.h"

namespace vesk::tyr3::fx
{
KV_MODULE_CLASS_LIST(fxClasses)
KV_CONSOLE_METHOD_LIST(fxConsoleMethods)

namespace
{
bool particlesDisabled = false;

KV_REGISTER_CLASS(fxClasses, world::LensFlareTemplate, world::LensFlareTemplate::ClassId,
                  "vesk.tyr3.world.ObjectTemplate.LensFlare");

bool readBlendMode(const std::string& text, BlendMode& value)
{
    std::string word;
    io::readConsoleWord(text, word);
    value = blendModeByName(word);
    return value != 0; // an unknown word refuses the call
}

void writeBlendMode(const BlendMode& value, std::string& text)
{
    text = blendModeName(value);
}

bool fxModuleInit()
{
    if (world::ObjectTemplateManager* m = world::objectTemplateManager())
        m->registerTypeName(world::LensFlareTemplate::ClassId, "LensFlare");
    // Members stay registered once entered: enter the list once per process.
    static const bool registered = []
    {
        registerFxConsoleTypes();
        // A failure is remembered too: a later start-up answers false again without a second try.
        return io::consoleRegistry().registerMethods(fxConsoleMethods());
    }();
    return registered;
}
} // namespace

void registerFxConsoleTypes()
{
    static const bool done =
        io::registerConsoleType<BlendMode, &readBlendMode, &writeBlendMode>("rend::BlendMode");
    (void)done;
}

ClassModule* fxModule()
{
    // Made on the first call, so static initialisers can ask for it in any order; it is never
    // deleted.
    static ClassModule* module = new StandardClassModule(fxClasses(), &fxModuleInit);
    return module;
}

bool getParticlesDisabled()
{
    return particlesDisabled;
}

void setParticlesDisabled(bool disabled)
{
    particlesDisabled = disabled;
}
} // namespace vesk::tyr3::fx
