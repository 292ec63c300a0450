// The level editor's saved files of a level, as the level loader takes them. After the level's
// object scripts the saved templates file adds the templates those scripts did not make; the
// level's object script (StaticObjects.con) runs with the saved objects file in place of the
// objects that file holds. The tools library installs the editor's; without it a level runs
// its own scripts as they are.
//
//   levelEdits().loadSavedTemplates("Kv2031/Levels/Sample/");
//   levelEdits().runObjectScript("Kv2031/Levels/Sample/", "Kv2031/Levels/Sample/StaticObjects.con");
#pragma once

#include <string>

namespace kv::game
{
class ILevelEdits
{
public:
    virtual ~ILevelEdits() = default;
    // Makes the templates of the level's saved templates file that do not exist yet.
    virtual void loadSavedTemplates(const std::string& levelPath) = 0;
    // Runs the level's object script; with a saved objects file, that file's objects stand in
    // for the script's objects of the kinds it holds. False when the script could not run.
    virtual bool runObjectScript(const std::string& levelPath, const std::string& script) = 0;
};

ILevelEdits& levelEdits();
// Null puts back the one that runs the level's own scripts only; answers the one replaced.
ILevelEdits* installLevelEdits(ILevelEdits* edits);
} // namespace kv::game
