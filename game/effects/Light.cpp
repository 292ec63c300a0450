/*
 * Creates Light objects, writes the template's ambient colour to its script and registers the
 * setAmbient console method. That method works on the active template, provided it is a light, and
 * changes the colour stored there.
 */
#include "game/effects/Light.h"

#include "console/ConsoleBinding.h"
#include "game/effects/EffectsModule.h"
#include "world/ObjectTemplateManager.h"
#include "world/TemplateScriptText.h"
#include "world/WorldConsoleMethod.h"

#include <new>

namespace vesk::tyr3::world
{
IObject* LightTemplate::createObject()
{
    return new (std::nothrow) Light(this);
}

void LightTemplate::appendScript(std::string& text)
{
    SimpleObjectTemplate::appendScript(text);
    appendVectorLine(text, "ObjectTemplate.setAmbient ", ambient);
}

namespace
{
using Kind = io::ConsoleMethodKind;

LightTemplate* activeLight()
{
    return static_cast<LightTemplate*>(getActiveTemplateAs(LightTemplate::ClassId));
}
bool lightIsActive()
{
    return activeLight() != nullptr;
}

KV_CONSOLE_OBJECT(lightTemplates, effectConsoleMethods, "ObjectTemplate", io::ConsoleAccess::Full);

WorldMethod* const lightSetAmbient =
    new WorldMethod(lightTemplates, "setAmbient", Kind::Method, "void", {"Math::Vec3"}, &lightIsActive,
                    [](WorldCall& c)
                    {
                        Vec3 colour;
                        // The active light is looked up again and tested before use. Arguments
                        // count from 1, and the colour is stored only if exactly one was given and
                        // it could be read as a vector.
                        if (LightTemplate* t = activeLight(); t && c.count() == 1 && c.arg(1, colour))
                            t->setAmbient(colour);
                    });
} // namespace
} // namespace vesk::tyr3::world
