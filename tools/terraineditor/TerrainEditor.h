// The terrain editor: reshapes the running level's height map and lays out roads from inside
// the game. One process-wide state, switched on and off by the console object
// "TerrainEditor" and driven by two hooks of the shell: handleInput for every input tick
// while it is enabled (the world camera then follows getCameraMatrix), and update once a
// frame for the typed key commands and the status texts.
//
//   TerrainEditor& e = terrainEditor();
//   e.enable();                                   // quick save and camera copy on the next tick
//   e.handleInput(playerInput, gameInput, 0.02f); // flies the camera or edits under the brush
//   e.update();                                   // ' ' MoveCamera <-> Edit, '1' next edit mode
//
// Its file names (brushes, height-map saves, terrain rebuilds) are plain names joined to the
// level folder; "..", separators, drives and control characters are refused with a log line.
// It writes to the per-user copy of the level folder and reads a height map from there when
// the copy has one; the level's terrain loads that copy too.
#pragma once

#include "console/GameInputSnapshot.h"
#include "foundation/IBase.h"
#include "foundation/MathTypes.h"
#include "geom/terrain/HeightMap.h"
#include "input/PlayerInputSnapshot.h"

#include <memory>
#include <string>
#include <vector>

namespace vesk::tyr3::world
{
class IObject;
}

namespace vesk::tyr3::io
{
class InputDeviceManager;
}

namespace vesk::tyr3::tool
{
enum TerrainCameraMode : i32
{
    TerrainMoveCamera = 0,
    TerrainEdit = 1,
};

enum TerrainEditMode : i32
{
    TerrainPaint = 0,
    TerrainLevel = 1,
    TerrainRoad = 2,
    TerrainRoad2 = 3,
    TerrainSmooth = 4,
};

// The road map's cells, one bit each over the search-map dimensions. The pathfinding code
// supplies it (setTerrainRoadMapFactory); without a factory there is no road map.
class ITerrainRoadMap
{
public:
    virtual ~ITerrainRoadMap() = default;
    // Sets the cell (masked to the map) to 1.
    virtual void mark(i32 x, i32 z) = 0;
    // Writes "roadMap8Bit.raw" into the folder; false when it cannot be written.
    virtual bool writeImage(const std::string& folder) = 0;
};
struct TerrainRoadMapHooks
{
    // Sets the search-map dimensions to 2^bits by 2^bits cells.
    void (*setDimensionBits)(u32 bits) = nullptr;
    // An empty road map of the current dimensions.
    std::unique_ptr<ITerrainRoadMap> (*create)() = nullptr;
};
void setTerrainRoadMapHooks(const TerrainRoadMapHooks& hooks);

class TerrainEditor
{
public:
    TerrainEditor();
    ~TerrainEditor();
    TerrainEditor(const TerrainEditor&) = delete;
    TerrainEditor& operator=(const TerrainEditor&) = delete;

    // ---- switching and the shell's hooks
    // Before a level is loaded the editor waits for one (levelLoaded starts it).
    void enable();
    // Once a frame: starts an editor that waits, once the level and its terrain are there.
    void levelLoaded();
    bool isWaitingForLevel() const { return waitingForLevel; }
    // Removes the Road markers and the brush; the Road2 markers and the road map stay.
    void disable();
    bool isEnabled() const { return enabled; }
    // Enabled, and its first input tick (which takes the world camera as its own) still to come.
    bool isStarting() const { return enabled && justEnabled; }
    // Once a frame while enabled, the console closed and a local player there: one typed
    // character and the status texts.
    void update();
    // One input tick while enabled.
    void handleInput(const io::PlayerInputSnapshot& playerInput, const io::GameInputSnapshot& gameInput,
                     f32 frameTime);
    const Mat4& getCameraMatrix() const { return cameraMatrix; }
    // Line 0 the value, 1 the camera mode, 2 the edit mode.
    std::string getStatusText(i32 line) const;

    // ---- console members
    bool loadNewBrush(const std::string& name);
    f32 getNoBrushes();
    // Console numbers: 0 Paint, 1 Level, 2 Road, 3 Smooth; others change nothing.
    void setEditMode(i32 consoleNumber);
    void saveHeightMap(const std::string& name);
    void exportHeightMap(const std::string& name);
    void initRoamTerrain(const std::string& name);
    bool saveRoadMap();
    void clearRoadMap();
    void optimizeRoad2Markers();

    // ---- settings (the console's setters and getters)
    bool strafing = true;
    bool fixToGround = true;
    bool forceCameraToGround = false;
    bool snapToGrid = false;
    f32 cameraHeight = 2.0f;
    f32 brushStrength = 1.0f;
    f32 brushLevel = 50.0f;

    // ---- state read by tests and the overlay
    TerrainCameraMode getCameraMode() const { return cameraMode; }
    TerrainEditMode getEditMode() const { return editMode; }
    const Mat4& getBrushMatrix() const { return brushMatrix; }
    const std::string& getBrushName() const { return brushName; }
    i32 getBrushWidth() { return brush->getWidth(); }
    f32 getMoveSpeed() const { return moveSpeed; }
    const std::vector<world::IObject*>& getBrushMarkers() const { return brushMarkers; }
    const std::vector<world::IObject*>& getRoadMarkers() const { return roadMarkers; }
    const std::vector<world::IObject*>& getRoad2Markers() const { return road2Markers; }
    const std::vector<Vec3>& getRoadPoints() const { return roadPoints; }
    bool hasRoadMap() const { return roadMap != nullptr; }
    // Puts every field back as at program start (tests); markers are destroyed.
    void reset();
    // The devices the mouse buttons come from (null: the program's manager).
    void setInputDevices(io::InputDeviceManager* devices) { inputDevices = devices; }
    // Where enable reads the world size (null: the shell's worldsize).
    void setWorldSizeSource(f32 (*source)()) { worldSizeSource = source; }

private:
    void moveCamera();
    void moveBrush();
    void placeBrushInFrontOfCamera();
    void editStep(bool primary, bool secondary);
    void roadStep(f32 x, f32 z, bool primary, bool secondary);
    void road2Step(f32 x, f32 z, bool secondary);
    f32 centreLevel(f32 x, f32 z);
    world::IObject* makeMarker(const Mat4& transform);
    bool createBrushMarkers(i32 n);
    void destroyBrushMarkers();
    void placeBrushMarkers(const Mat4& matrix, i32 n);
    void destroyRoadMarkers();
    // brushName's file, loaded with its markers; false leaves an empty brush.
    bool loadBrush(const std::string& name);
    void quickSave();
    // Saves the level's height map to the level folder + name; nothing without an edit
    // interface.
    void writeHeightMap(const std::string& name, bool eightBit, const char* operation);
    void makeRoadMap();
    void nextEditMode();

    bool enabled = false;
    bool waitingForLevel = false;
    bool justEnabled = false;
    bool placeBrushOnEdit = false;
    TerrainCameraMode cameraMode = TerrainMoveCamera;
    TerrainEditMode editMode = TerrainPaint;
    Mat4 cameraMatrix;
    Mat4 brushMatrix;
    RefPtr<geom::HeightMap> brush;
    std::string brushName = "level/brush8";
    std::vector<world::IObject*> brushMarkers;
    std::vector<world::IObject*> roadMarkers;
    std::vector<world::IObject*> road2Markers;
    std::vector<Vec3> roadPoints;
    std::unique_ptr<ITerrainRoadMap> roadMap;
    f32 cellSize = 1.0f;
    f32 moveSpeed = 20.0f;
    static constexpr f32 turnRate = 100.0f;
    std::string quickSaveName = "teqsave";
    io::PlayerInputSnapshot playerInput;
    io::GameInputSnapshot gameInput;
    f32 frameTime = 0.0f;
    std::string modeText, valueText, cameraText;
    io::InputDeviceManager* inputDevices = nullptr;
    f32 (*worldSizeSource)() = nullptr;
};

TerrainEditor& terrainEditor();
// The console constants of setEditMode (c_EM_PAINT .. c_EM_SMOOTH).
void defineTerrainEditorConstants();
} // namespace vesk::tyr3::tool
