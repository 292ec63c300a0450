/*
 * Turns console words into world object and template pointers and back, and enters both pairs of
 * functions in the console's type registry under each spelling of the type names. The readers
 * answer true even for a word that names nothing, so a console method then gets a null pointer
 * instead of a failed conversion.
 */
#include "world/WorldConsoleTypes.h"

#include "console/ConsoleTypes.h"
#include "world/IObjectTemplate.h"
#include "world/ObjectTemplateManager.h"
#include "world/ObjectTreeSearch.h"

namespace vesk::tyr3::world
{
bool readConsoleObject(const std::string& text, IObject*& value)
{
    std::string word;
    io::readConsoleWord(text, word);
    value = readObjectRef(word);
    return true; // a word that names nothing is a null object
}

void writeConsoleObject(IObject* const& value, std::string& text)
{
    text = objectRefText(value);
}

bool readConsoleTemplate(const std::string& text, IObjectTemplate*& value)
{
    std::string word;
    io::readConsoleWord(text, word);
    ObjectTemplateManager* m = objectTemplateManager();
    // Without a template manager the result is null too, so a caller cannot tell that case from an
    // unknown name.
    value = m ? m->findTemplate(word) : nullptr;
    return true;
}

void writeConsoleTemplate(IObjectTemplate* const& value, std::string& text)
{
    text = value ? value->getName() : std::string("NoObjectTemplate");
}

void registerWorldConsoleTypes()
{
    // The initialiser of a local static runs on the first call only, which makes repeated calls
    // harmless.
    static const bool done = []
    {
        for (const char* name : {"IObject*", "world::IObject*"})
            io::registerConsoleType<IObject*, &readConsoleObject, &writeConsoleObject>(name);
        for (const char* name : {"IObjectTemplate*", "world::IObjectTemplate*", "const IObjectTemplate*",
                                 "const world::IObjectTemplate*"})
            io::registerConsoleType<IObjectTemplate*, &readConsoleTemplate, &writeConsoleTemplate>(name);
        return true;
    }();
    (void)done;
}
} // namespace vesk::tyr3::world
