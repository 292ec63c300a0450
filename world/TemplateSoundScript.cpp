/*
 * Keeps a template's sound script names beside their parsed results and turns the names back into
 * script lines. Files are read through one reader shared by all templates, so it must be installed
 * before loading for results to be other than null; a reload after installing it fills them in.
 * Names are stored with the folder of the script that loaded them, and soundLinesText takes the
 * template's folder off again.
 */
#include "world/TemplateSoundScript.h"

#include "console/IConsole.h"
#include "foundation/Log.h"
#include "foundation/PathRules.h"
#include "world/ObjectTemplate.h"
#include "world/ObjectTemplateManager.h"

namespace vesk::tyr3::world
{
namespace
{
ISoundScriptReader* gSoundScriptReader = nullptr;
bool gReloadSoundScript = false;
bool gDisableSoundScript = false;

std::unique_ptr<SoundScriptContainer> readSoundScriptFile(const std::string& fileName)
{
    return gSoundScriptReader ? gSoundScriptReader->readSoundScript(fileName) : nullptr;
}

// The folder of the running console script, with its last separator.
std::string currentScriptFolder()
{
    // With no console the folder is empty and a name stands as given.
    if (!io::currentConsole) return {};
    const std::string& file = io::currentConsole->getCurrentScriptFile();
    const std::size_t slash = file.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}
} // namespace

void setSoundScriptReader(ISoundScriptReader* reader)
{
    gSoundScriptReader = reader;
}
ISoundScriptReader* soundScriptReader()
{
    return gSoundScriptReader;
}
bool getReloadSoundScript()
{
    return gReloadSoundScript;
}
void setReloadSoundScript(bool on)
{
    gReloadSoundScript = on;
}
bool getDisableSoundScript()
{
    return gDisableSoundScript;
}
void setDisableSoundScript(bool on)
{
    gDisableSoundScript = on;
}

void TemplateSoundScript::loadSoundScript(const std::string& fileName)
{
    if (gDisableSoundScript) return;
    // The name is taken inside the running script's folder and must stay there.
    if (PathFault fault = findRelativePathFault(fileName); fault != PathFault::None)
    {
        KV_LOG_ERROR << "loadSoundScript: refused \"" << fileName << "\": " << pathFaultText(fault);
        return;
    }
    // Run from "objects/tank/a.con", the name "sounds/b.ssc" becomes "objects/tank/sounds/b.ssc".
    const std::string fullName = currentScriptFolder() + fileName;
    // Both lists grow together, a failed read adding a null, so index i means the same script in
    // each.
    scriptFileNames.push_back(fullName);
    loadedScripts.push_back(readSoundScriptFile(fullName));
}

void TemplateSoundScript::reloadSoundScripts()
{
    // Destroys the parsed scripts, so pointers taken from getLoadedScripts earlier are no longer
    // valid.
    loadedScripts.clear();
    for (const std::string& name : scriptFileNames)
        loadedScripts.push_back(readSoundScriptFile(name));
}

std::string TemplateSoundScript::soundLinesText(const std::string& templateName) const
{
    // Without a script the attach flag is not written either.
    if (scriptFileNames.empty()) return {};
    std::string prefix;
    if (ObjectTemplateManager* m = objectTemplateManager())
    {
        const std::string& file = m->getTemplateFileName(templateName);
        const std::size_t slash = file.find_last_of('/');
        if (slash != std::string::npos) prefix = file.substr(0, slash + 1);
    }
    std::string text;
    if (attachToListener) text += "ObjectTemplate.setAttachToListener 1\n";
    for (const std::string& name : scriptFileNames)
    {
        // Names are written relative to the template's own script file.
        const bool inFolder = !prefix.empty() && name.compare(0, prefix.size(), prefix) == 0;
        text += "ObjectTemplate.loadSoundScript ";
        // With the prefix "objects/tank/", the name above goes out as "sounds/b.ssc", ready to be
        // joined to that folder when read.
        text += inFolder ? name.substr(prefix.size()) : name;
        text += '\n';
    }
    return text;
}

bool TemplateSoundScript::printSoundLines(io::Stream* out, const std::string& templateName) const
{
    const std::string text = soundLinesText(templateName);
    // Having nothing to write counts as success, and the stream is then not touched.
    return text.empty() || writeScriptText(out, text);
}
} // namespace vesk::tyr3::world
