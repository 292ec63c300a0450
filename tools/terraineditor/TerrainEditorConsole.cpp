// The console object "TerrainEditor" (scripts write terrainEditor): switches the terrain
// editor on and off and sets its options; the methods need no enabled editor.
#include "console/ConsoleBinding.h"
#include "console/ConsoleConstants.h"
#include "tools/handler/ToolModule.h"
#include "tools/terraineditor/TerrainEditor.h"

namespace vesk::tyr3::tool
{
namespace
{
// Looked up again on each call, so no binding below holds a pointer to the editor.
TerrainEditor& editor()
{
    return terrainEditor();
}

KV_CONSOLE_OBJECT(terrainEditorObject, toolConsoleMethods, "TerrainEditor", io::ConsoleAccess::Full);
// The option bindings read and write the editor's public fields directly. A number from a script
// is stored as it comes, with no range check at this point, so whatever reads the field has to
// cope with zero or negative values.
KV_CONSOLE_METHOD(terrainEditorObject, "isStrafing", [] { return editor().strafing; });
KV_CONSOLE_METHOD(terrainEditorObject, "getFixToGround", [] { return editor().fixToGround; });
KV_CONSOLE_METHOD(terrainEditorObject, "getNoBrushes", [] { return editor().getNoBrushes(); });
KV_CONSOLE_METHOD(terrainEditorObject, "enable", [] { editor().enable(); });
KV_CONSOLE_METHOD(terrainEditorObject, "disable", [] { editor().disable(); });
KV_CONSOLE_METHOD(terrainEditorObject, "setStrafing", [](bool v) { editor().strafing = v; });
KV_CONSOLE_METHOD(terrainEditorObject, "setForceCameraToGround", [](bool v) { editor().forceCameraToGround = v; });
KV_CONSOLE_METHOD(terrainEditorObject, "setCameraHeight", [](f32 v) { editor().cameraHeight = v; });
KV_CONSOLE_METHOD(terrainEditorObject, "setFixToGround", [](bool v) { editor().fixToGround = v; });
KV_CONSOLE_METHOD(terrainEditorObject, "setSnapToGrid", [](bool v) { editor().snapToGrid = v; });
KV_CONSOLE_METHOD(terrainEditorObject, "setBrushStrength", [](f32 v) { editor().brushStrength = v; });
KV_CONSOLE_METHOD(terrainEditorObject, "setBrushLevel", [](f32 v) { editor().brushLevel = v; });
// The result goes back to the script, so a script can tell whether the save worked; clearRoadMap
// below gives no result.
KV_CONSOLE_METHOD(terrainEditorObject, "saveRoadMap", [] { return editor().saveRoadMap(); });
KV_CONSOLE_METHOD(terrainEditorObject, "clearRoadMap", [] { editor().clearRoadMap(); });
KV_CONSOLE_METHOD(terrainEditorObject, "optimizeRoad2Markers", [] { editor().optimizeRoad2Markers(); });
KV_CONSOLE_METHOD(terrainEditorObject, "loadNewBrush",
                  [](const std::string& name) { return editor().loadNewBrush(name); });
// The number is a console number, not a TerrainEditMode value. The two agree for 0 to 2 and then
// part: 3 means Smooth here, while the enum has TerrainRoad2 at 3 and TerrainSmooth at 4.
KV_CONSOLE_METHOD(terrainEditorObject, "setEditMode", [](i32 m) { editor().setEditMode(m); });
KV_CONSOLE_METHOD(terrainEditorObject, "saveHeightMap",
                  [](const std::string& name) { editor().saveHeightMap(name); });
KV_CONSOLE_METHOD(terrainEditorObject, "exportHeightMap",
                  [](const std::string& name) { editor().exportHeightMap(name); });
KV_CONSOLE_METHOD(terrainEditorObject, "initRoamTerrain",
                  [](const std::string& name) { editor().initRoamTerrain(name); });
} // namespace

void defineTerrainEditorConstants()
{
    // These values must match the numbers setEditMode takes, so they are written out and not taken
    // from the enum. TerrainRoad2 gets no constant: scripts cannot name that mode.
    io::defineConsoleConstant("c_EM_PAINT", 0);
    io::defineConsoleConstant("c_EM_LEVEL", 1);
    io::defineConsoleConstant("c_EM_ROAD", 2);
    io::defineConsoleConstant("c_EM_SMOOTH", 3);
}
} // namespace vesk::tyr3::tool
