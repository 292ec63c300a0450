// The editor tests' fixture: the game fixture (the world, a console of its own as the main
// one, files under a fresh "data/" install and "user/" per-user folder, a test game on the
// level folder "Kv2031/Levels/Test/") with the effect, vehicle-physics, game-class and editor
// modules started. The editor's settings, the random generator and the managers are put
// back afterwards.
#pragma once

#include "GameTestSupport.h"
#include "foundation/MathTypes.h"
#include "tools/editor/Editor.h"
#include "tools/editor/Editor2.h"

#include <string>
#include <vector>

namespace editortest
{
constexpr const char* LevelFolder = "Kv2031/Levels/Test/";

class EditorFixture : public gametest::GameFixture
{
protected:
    EditorFixture();
    ~EditorFixture() override;

    static vesk::tyr3::tool::Editor& editor() { return vesk::tyr3::tool::Editor::instance(); }
    static vesk::tyr3::tool::Editor2& editor2() { return vesk::tyr3::tool::Editor2::instance(); }

    // A file of the level folder as the editor wrote it (per-user copy).
    std::string savedLevelFile(const std::string& name) const { return readUser(LevelFolder + name); }
    // The template names in list order (the object manager's camera's aside).
    static std::vector<std::string> templateNames();
    // "name template x/y/z" of every root object but the manager's camera, in id order.
    static std::vector<std::string> objectSummary();

private:
    vesk::tyr3::tool::Editor2 savedEditor2;
    bool savedVehicles = false;
    std::string savedObjectsFile, savedTemplatesFile;
    vesk::tyr3::i32 savedRandomState = 0;
};
} // namespace editortest
