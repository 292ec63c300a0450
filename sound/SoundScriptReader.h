// The program's sound-script reader: one process-wide SoundScript that reads ".ssc" files
// into owning lists (one PatchDefinitionList per "newPatch") and keeps the settings scripts
// depend on, the variables substituted into sample names and the selected template level.
// The sound library also installs it as the reader of the world templates' sound scripts.
//
//   setSoundScriptVariable("Language", "English");
//   setSoundScriptTemplateLevel("HIGH");
//   auto patches = newOwningList();
//   if (readSoundScript("Sound/tank.ssc", patches.get())) group.build(patches.get());
#pragma once

#include <string>

namespace vesk::tyr3::sound
{
class IOwningList;
class SoundScript;

// Clears the container, then reads the file into it through the file manager. False for a
// null container or a file that cannot be opened; problems inside the file never fail it.
bool readSoundScript(const std::string& fileName, IOwningList* container);
// "@" + name in later "load" and "stream" lines becomes value.
void setSoundScriptVariable(const std::string& name, const std::string& value);
void setSoundScriptTemplateLevel(const std::string& level);
// Forgets every variable and the template level (sound shutdown).
void clearSoundScriptSettings();
// The reader itself.
SoundScript& soundScriptReader();
} // namespace vesk::tyr3::sound
