/*
 * Edits the current terrain's height map in the running level with a movable brush. enable waits
 * for a loaded level; after that update takes the typed keys and sets the status texts, while
 * handleInput moves the camera or the brush and applies the edit. Both share the editor's modes,
 * matrices and marker lists. Height maps are written to the per-user folder and read from there
 * first. Markers are world objects held by plain pointers, so they must be destroyed before their
 * list is cleared.
 */
#include "tools/terraineditor/TerrainEditor.h"

#include "KVMainNewRend/AppSettingsConsole.h"
#include "KVMainNewRend/FrameLoop.h"
#include "foundation/Log.h"
#include "game/Game.h"
#include "geom/terrain/ITerrainTemplate.h"
#include "input/InputDevice.h"
#include "input/InputVocabulary.h"
#include "io/GamePathCheck.h"
#include "io/InputDeviceManager.h"
#include "tools/editor/EditorPaths.h"
#include "world/GeometryContracts.h"
#include "world/IObject.h"
#include "world/IObjectManager.h"
#include "world/IObjectTemplate.h"
#include "world/NullTerrain.h"
#include "world/ObjectTemplateManager.h"
#include "world/TerrainContracts.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <new>

namespace vesk::tyr3::tool
{
namespace
{
constexpr u32 PrimaryButton = 1;
constexpr u32 SecondaryButton = 2;
// Limits the marker grid, which can need one object per brush sample: 64 by 64 is up to 4096
// objects.
constexpr i32 MaxBrushSide = 64;
constexpr const char* MarkerTemplate = "terrainMarker";
// Walk and run, held: the vocabulary has no names for them.
constexpr io::PlayerInputId WalkInput = 12;
constexpr io::PlayerInputId RunInput = 13;

// The hooks start out empty, so each one is tested before it is called.
TerrainRoadMapHooks& roadMapHooks()
{
    static TerrainRoadMapHooks hooks;
    return hooks;
}
geom::ITerrain* currentTerrain()
{
    return queryInterfaceAs<geom::ITerrain>(geom::getCurrentTerrain());
}

// Asked for anew on each use and not stored, because initRoamTerrain replaces the terrain while
// the editor runs.
geom::IEditableHeightMap* terrainEdit()
{
    return queryInterfaceAs<geom::IEditableHeightMap>(geom::getCurrentTerrain());
}

f32 groundHeight(f32 x, f32 z)
{
    geom::ITerrain* t = currentTerrain();
    return t ? t->getHeight(x, z) : 0.0f;
}

// An input that is not set counts as 0, whatever its slot in the array holds.
f32 input(const io::PlayerInputSnapshot& s, io::PlayerInputId id)
{
    return s.isSet(id) ? s.values[id] : 0.0f;
}

// "%f" in the C locale.
std::string fixedText(f32 v)
{
    // Large enough for any f32: the biggest prints as a sign, 39 digits, a point and 6 decimals,
    // 47 characters in all.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", double(v));
    std::string s = buffer;
    // snprintf follows the program's locale, which may write a decimal comma.
    for (char& c : s)
        if (c == ',') c = '.';
    return s;
}

// Brings an axis that was flattened by the caller back to length 1, so a tilted camera does not
// slow the brush down.
Vec3 flatNormalised(f32 x, f32 y, f32 z)
{
    Vec3 v(x, y, z);
    v.normalize();
    return v;
}

// A plain file name of the level folder: no "..", separators, drives or control characters.
bool plainFileName(const std::string& name, const char* operation)
{
    bool ok = !name.empty() && name.find("..") == std::string::npos;
    // The unsigned type matters: with a signed char, bytes from 0x80 up would be negative, fall
    // under the 0x20 test and be refused.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':') ok = false;
    if (!ok) KV_LOG_ERROR << "TerrainEditor." << operation << ": refused the file name \"" << name << "\"";
    return ok;
}

// The level-folder path of a plain name ("level/" in front is allowed); empty when refused or
// no level runs.
std::string levelPath(std::string name, const char* operation)
{
    // Removes one prefix at the very start: "level/brush8" becomes "brush8", while "level/level/x"
    // keeps a separator and is refused below.
    if (name.rfind("level/", 0) == 0) name.erase(0, 6);
    if (!plainFileName(name, operation)) return {};
    const std::string folder = currentLevelFolder(operation);
    // Joined without a separator, so the folder has to end with its own.
    return folder.empty() ? std::string() : folder + name;
}

// The height map (name without ".raw") to read: the per-user copy when there is one.
std::string heightMapReadPath(const std::string& path)
{
    // An empty path means the name was refused or no level runs. It is passed through so that the
    // extension alone does not become a path.
    return path.empty() ? path : io::perUserReadPath(path, ".raw");
}

// A level is loaded and has its terrain: the editor can start.
bool levelReady()
{
    // The level path alone is not enough: the editor also needs a terrain it can query.
    kv::game::IGame* game = kv::game::currentGameObject();
    return game && !game->getGameLevelPath().empty() && currentTerrain();
}
} // namespace

// Set the hooks before the editor is enabled. A road map that already exists is not replaced until
// clearRoadMap or reset.
void setTerrainRoadMapHooks(const TerrainRoadMapHooks& hooks)
{
    roadMapHooks() = hooks;
}

TerrainEditor& terrainEditor()
{
    static TerrainEditor editor;
    return editor;
}

// The brush pointer is set from the start, so its width can be asked without a null test;
// handleInput takes width 0 as no brush loaded.
TerrainEditor::TerrainEditor() : brush(new geom::HeightMap) {}

TerrainEditor::~TerrainEditor() = default;

// Puts the editor back to its starting values. The markers of all three lists go first, while the
// pointers to them are still known. The quick-save name, the turn rate and the sources set from
// outside are not touched.
void TerrainEditor::reset()
{
    destroyBrushMarkers();
    destroyRoadMarkers();
    for (world::IObject* o : road2Markers)
        if (o) o->destroy();
    road2Markers.clear();
    brush->unload();
    enabled = justEnabled = placeBrushOnEdit = waitingForLevel = false;
    cameraMode = TerrainMoveCamera;
    editMode = TerrainPaint;
    cameraMatrix = brushMatrix = Mat4();
    brushName = "level/brush8";
    roadPoints.clear();
    roadMap.reset();
    strafing = fixToGround = true;
    forceCameraToGround = snapToGrid = false;
    cameraHeight = 2.0f;
    brushStrength = 1.0f;
    brushLevel = 50.0f;
    cellSize = 1.0f;
    moveSpeed = 20.0f;
    playerInput = {};
    gameInput = {};
    frameTime = 0.0f;
    modeText.clear();
    valueText.clear();
    cameraText.clear();
}

// ---- switching

void TerrainEditor::enable()
{
    // An editor that is already on skips the level test.
    if (!enabled && !levelReady())
    {
        // Logged for the first attempt only, so repeated calls while waiting do not fill the log.
        if (!waitingForLevel) KV_LOG_AT(LogLog) << "TerrainEditor: starts once a level is loaded";
        waitingForLevel = true;
        return;
    }
    waitingForLevel = false;
    // Set only when going from off to on. Enabling twice therefore does not repeat the first
    // tick's quick save, nor take the camera from the game again.
    justEnabled = !enabled;
    enabled = true;
    placeBrushOnEdit = true;
    const f32 size = worldSizeSource ? worldSizeSource() : kv::worldSize();
    // The limits keep the conversion to u32 defined; a NaN fails the comparison as well and gives
    // 0.
    const u32 w = size > 0.0f && size < 4.0e9f ? u32(size) : 0;
    u32 bits = 0;
    // Counts the halvings down to 1, the base-2 logarithm rounded down: 2048 gives 11, and so does
    // 3000. Sizes 0 and 1 give 0.
    for (u32 v = w; v > 1; v >>= 1)
        ++bits;
    // Must come before makeRoadMap, since create takes no size. An existing road map is kept with
    // its marks.
    if (roadMapHooks().setDimensionBits) roadMapHooks().setDimensionBits(bits);
    if (!roadMap) makeRoadMap();
}

// Carries out an enable that came too early; without one waiting, a loaded level does not start
// the editor.
void TerrainEditor::levelLoaded()
{
    if (waitingForLevel && levelReady()) enable();
}

// Also cancels an enable that is still waiting. Unloading the brush makes the first tick after the
// next enable load it again by name. The road map, the road points and the road2 markers stay.
void TerrainEditor::disable()
{
    waitingForLevel = false;
    destroyRoadMarkers();
    destroyBrushMarkers();
    brush->unload();
    enabled = false;
}

// Without a create hook the road map stays null, so its users test for it.
void TerrainEditor::makeRoadMap()
{
    roadMap.reset();
    if (roadMapHooks().create) roadMap = roadMapHooks().create();
}

// ---- per frame

void TerrainEditor::nextEditMode()
{
    switch (editMode)
    {
    case TerrainPaint: editMode = TerrainLevel; break;
    case TerrainLevel: editMode = TerrainRoad; break;
    // Only the markers go; roadPoints keeps its entries, so coming back to this mode can still
    // apply them.
    case TerrainRoad:
        destroyRoadMarkers();
        editMode = TerrainRoad2;
        break;
    case TerrainRoad2:
        // Thins the road2 markers out once, on leaving the mode. What is left stays visible in the
        // modes that follow.
        optimizeRoad2Markers();
        destroyRoadMarkers();
        editMode = TerrainSmooth;
        break;
    case TerrainSmooth: editMode = TerrainPaint; break;
    }
}

void TerrainEditor::update()
{
    if (!enabled) return;
    // One character per call; others that were typed wait in the queue for the next frames.
    u8 c = 0;
    if (!kv::characterQueue().pop(c)) c = 0;
    switch (c)
    {
    case ' ':
        if (cameraMode == TerrainMoveCamera)
        {
            cameraMode = TerrainEdit;
            // The brush is placed on the first switch after an enable or a new brush. Later
            // switches leave it where the user last moved it.
            if (placeBrushOnEdit)
            {
                placeBrushInFrontOfCamera();
                placeBrushOnEdit = false;
            }
        }
        else
            cameraMode = TerrainMoveCamera;
        break;
    case '1': nextEditMode(); break;
    case 'B':
    case 'b':
        if (cameraMode == TerrainEdit) placeBrushInFrontOfCamera();
        break;
    // Case matters: 'U' writes the quick-save file and 'u' loads it back, dropping any edits made
    // since.
    case 'U': quickSave(); break;
    case 'u': initRoamTerrain(quickSaveName); break;
    default: break;
    }
    // Comes after the key handling, so a mode changed in this call is shown at once.
    switch (editMode)
    {
    case TerrainPaint:
        modeText = "Paint Mode";
        valueText = fixedText(brushStrength);
        break;
    case TerrainLevel:
        modeText = "Level Mode";
        valueText = fixedText(brushLevel);
        break;
    case TerrainRoad: modeText = "Road Mode"; valueText.clear(); break;
    case TerrainRoad2: modeText = "Road2 Mode"; valueText.clear(); break;
    case TerrainSmooth: modeText = "Smooth Mode"; valueText.clear(); break;
    default: modeText = "Invalid Mode"; valueText.clear(); break;
    }
}

std::string TerrainEditor::getStatusText(i32 line) const
{
    if (!enabled) return {};
    switch (line)
    {
    case 0: return valueText;
    case 1: return cameraText;
    case 2: return modeText;
    default: return {};
    }
}

void TerrainEditor::placeBrushInFrontOfCamera()
{
    // Drops any rotation and puts the brush 150 units along the view: a camera at (0, 50, 0)
    // looking along +z gives (0, 50, 150). With fixToGround the next moveBrush brings the height
    // down to the terrain.
    brushMatrix = Mat4::identity();
    const Vec3 p = cameraMatrix.rows[3].xyz() + cameraMatrix.rows[2].xyz() * 150.0f;
    brushMatrix.rows[3] = Vec4(p, 1.0f);
}

// ---- per input tick

void TerrainEditor::handleInput(const io::PlayerInputSnapshot& player, const io::GameInputSnapshot& game,
                                f32 tickLength)
{
    if (!enabled) return;
    // Read again each tick because the terrain can be replaced. Without a terrain the last spacing
    // stays in use.
    if (geom::ITerrain* t = currentTerrain()) cellSize = t->getSampleSpacing();
    if (justEnabled)
    {
        // Runs before the first edit, so 'u' can bring back the heights as they were when the
        // editor was switched on.
        quickSave();
        world::IObjectManager* objects = world::objectManager();
        if (world::IObject* camera = objects ? objects->getCamera() : nullptr)
            cameraMatrix = *camera->getAbsoluteMatrix();
    }
    if (brush->getWidth() == 0)
    {
        // Reached on the first tick and after a disable or reset. A brush that cannot be loaded
        // switches the editor off, which also stops the attempt from being repeated every tick.
        if (!loadBrush(brushName))
        {
            enabled = false;
            return;
        }
        placeBrushOnEdit = true;
    }
    // Kept as members because moveCamera, moveBrush and roadStep read them without parameters.
    playerInput = player;
    gameInput = game;
    frameTime = tickLength;

    io::InputDeviceManager* devices = inputDevices ? inputDevices : io::inputDeviceManager();
    auto* mouse = devices ? queryInterfaceAs<io::IAxisDevice>(devices->getDevice(io::IDFMouse)) : nullptr;
    if (!mouse) KV_LOG_ERROR << "Failed to get mouse device";
    // Without a mouse device both buttons count as released; moving still works from the input
    // snapshot.
    const bool primary = mouse && mouse->isButtonDown(PrimaryButton);
    const bool secondary = mouse && mouse->isButtonDown(SecondaryButton);

    // Gives 20 normally, 2 for walk, 200 for run, and 20 again when both are held.
    moveSpeed = 20.0f;
    if (playerInput.isActive(WalkInput)) moveSpeed = 2.0f;
    if (playerInput.isActive(RunInput)) moveSpeed *= 10.0f;

    if (cameraMode == TerrainMoveCamera)
    {
        moveCamera();
        cameraText = "MoveCamera";
    }
    else if (cameraMode == TerrainEdit)
    {
        moveBrush();
        cameraText = "Edit";
        editStep(primary, secondary);
    }
    // Comes after the movement so that the height is taken at the new place, and it applies in
    // edit mode too. Ground at 30 with a cameraHeight of 2 puts the camera at 32.
    if (forceCameraToGround)
    {
        Vec4& p = cameraMatrix.rows[3];
        p.y = groundHeight(p.x, p.z) + cameraHeight;
    }
    justEnabled = false;
}

void TerrainEditor::moveCamera()
{
    const f32 yaw = input(playerInput, io::c_PIYaw);
    const f32 mx = input(playerInput, io::c_PIMouseLookX);
    const f32 my = input(playerInput, io::c_PIMouseLookY);
    const f32 throttle = input(playerInput, io::c_PIThrottle);
    Mat4& m = cameraMatrix;
    // The same input has two uses: a roll around the view axis when not strafing, and a sideways
    // shift in the block below when strafing.
    if (yaw != 0.0f && !strafing) m.rotateAroundAxis(m.rows[2].xyz(), -(moveSpeed * frameTime * yaw));
    if (mx != 0.0f) m.rotateAroundAxis(m.rows[1].xyz(), turnRate * frameTime * mx);
    if (my != 0.0f) m.rotateAroundAxis(m.rows[0].xyz(), turnRate * frameTime * my);
    if (playerInput.isSet(io::c_PIThrottle) && throttle != 0.0f)
        m.rows[3] = Vec4(m.rows[3].xyz() + m.rows[2].xyz() * (throttle * moveSpeed * frameTime), m.rows[3].w);
    if (strafing)
    {
        if (yaw != 0.0f)
            m.rows[3] = Vec4(m.rows[3].xyz() + m.rows[0].xyz() * (moveSpeed * frameTime * yaw), m.rows[3].w);
        // Levels the camera after the turns. The right axis is flattened, up is rebuilt from
        // forward and right, and forward again from the two, so the axes stay at right angles.
        // Roll is removed while the pitch remains; without this, turning while looking up or down
        // would slowly tip the view.
        Vec3 right = m.rows[0].xyz();
        right.y = 0.0f;
        right.normalize();
        Vec3 up;
        up.cross(m.rows[2].xyz(), right);
        up.normalize();
        Vec3 forward;
        forward.cross(right, up);
        forward.normalize();
        m.rows[0] = Vec4(right, m.rows[0].w);
        m.rows[1] = Vec4(up, m.rows[1].w);
        m.rows[2] = Vec4(forward, m.rows[2].w);
    }
}

void TerrainEditor::moveBrush()
{
    const f32 mx = input(playerInput, io::c_PIMouseLookX);
    const f32 my = input(playerInput, io::c_PIMouseLookY);
    const f32 throttle = input(playerInput, io::c_PIThrottle);
    const Vec3 forward = cameraMatrix.rows[2].xyz();
    const Vec3 right = cameraMatrix.rows[0].xyz();
    const Vec3 up = cameraMatrix.rows[1].xyz();
    Vec3 p = brushMatrix.rows[3].xyz();
    // Steps along the camera's forward axis laid flat, so the brush moves away from the viewer
    // whatever the pitch. The sign is turned: a positive my brings the brush nearer.
    if (-my != 0.0f) p += flatNormalised(forward.x, 0.0f, forward.z) * (frameTime * moveSpeed * -my);
    if (mx != 0.0f) p += flatNormalised(right.x, 0.0f, right.z) * (frameTime * moveSpeed * mx);
    // Only the sign of up.y survives the normalising, so the step is straight up or down and
    // reverses when the camera is upside down.
    if (playerInput.isSet(io::c_PIThrottle) && throttle != 0.0f)
        p += flatNormalised(0.0f, up.y, 0.0f) * (throttle * frameTime * moveSpeed);
    // Overrides the throttle's height change, which therefore counts only when fixToGround is off.
    if (fixToGround) p.y = groundHeight(p.x, p.z);
    brushMatrix.rows[3] = Vec4(p, 1.0f);
}

// ---- the edit step

void TerrainEditor::editStep(bool primary, bool secondary)
{
    // The snapped place is used for this step only and the free one is put back at the end.
    // Otherwise slow movement would be lost: with a cell of 4, x = 9 snaps to 10, and small steps
    // would return there every tick.
    const Vec4 kept = brushMatrix.rows[3];
    f32 x = kept.x, z = kept.z;
    if (snapToGrid && cellSize > 0.0f)
    {
        x = (std::floor(x / cellSize) + 0.5f) * cellSize;
        z = (std::floor(z / cellSize) + 0.5f) * cellSize;
    }
    brushMatrix.rows[3] = Vec4(x, kept.y, z, kept.w);
    const i32 w = brush->getWidth();
    // Done before the edit, so the markers show the ground as it was before this tick's change.
    placeBrushMarkers(brushMatrix, w);
    if (geom::IEditableHeightMap* edit = terrainEdit())
    {
        switch (editMode)
        {
        case TerrainPaint:
            // The factor is 1/256, so a strength of 1 passes 0.00390625 and a strength of 256
            // passes 1. With both buttons down, both calls are made.
            if (primary) edit->addScaled(x, z, brush.get(), brushStrength * 0.00390625f);
            if (secondary) edit->subtractScaled(x, z, brush.get(), brushStrength * 0.00390625f);
            break;
        case TerrainLevel:
            if (primary) edit->blendToward(x, z, brush.get(), brushLevel);
            // Picks the target level from the ground near the middle of the brush, since x and z
            // are its corner. The halving is in whole samples: a width of 8 reaches 3 cells in.
            if (secondary)
                brushLevel = groundHeight(x + f32((w - 1) / 2) * cellSize, z + f32((w - 1) / 2) * cellSize);
            break;
        case TerrainRoad: roadStep(x, z, primary, secondary); break;
        case TerrainRoad2: road2Step(x, z, secondary); break;
        case TerrainSmooth:
            if (primary) edit->smooth(x, z, brush.get(), brushStrength);
            break;
        }
    }
    brushMatrix.rows[3] = kept;
}

// x and z are the brush's corner. A width of 9 with a spacing of 2 looks 8 units further along
// both axes.
f32 TerrainEditor::centreLevel(f32 x, f32 z)
{
    const f32 half = f32(brush->getWidth() - 1) * cellSize * 0.5f;
    return groundHeight(x + half, z + half);
}

// The matrix is set before init, so the object starts in its final place. Returns null when the
// template or the object is missing, and callers then do without the marker.
world::IObject* TerrainEditor::makeMarker(const Mat4& transform)
{
    world::ObjectTemplateManager* templates = world::objectTemplateManager();
    world::IObjectTemplate* t = templates ? templates->findTemplate(MarkerTemplate) : nullptr;
    world::IObject* o = t ? t->createObject() : nullptr;
    if (!o) return nullptr;
    o->setAbsoluteMatrix(transform);
    o->init();
    return o;
}

void TerrainEditor::roadStep(f32 x, f32 z, bool primary, bool secondary)
{
    const u32 escape = io::c_GIEscape;
    if (gameInput.isSet(escape) && gameInput.values[escape] > 0.5f)
    {
        // Points and markers go together, so no marker is left for a point that will no longer be
        // applied.
        roadPoints.clear();
        destroyRoadMarkers();
    }
    geom::IEditableHeightMap* edit = terrainEdit();
    // Tests whether the button is down, not whether it was just pressed, so holding it adds a
    // point on every tick.
    if (secondary)
    {
        const f32 level = centreLevel(x, z);
        brushLevel = level;
        roadPoints.push_back(Vec3(x, level, z));
        const f32 half = f32(brush->getWidth() - 1) * cellSize * 0.5f;
        Mat4 m = brushMatrix;
        // The stored point is the brush's corner, as blendToward is called with it later, while
        // the marker stands at the centre, where the level was measured.
        m.rows[3] = Vec4(x + half, level, z + half, 1.0f);
        if (world::IObject* o = makeMarker(m)) roadMarkers.push_back(o);
    }
    // Blends the ground at every stored point toward that point's own height on each tick the
    // button is held. The points stay, so the effect can be built up.
    if (primary && edit)
        for (const Vec3& p : roadPoints)
            edit->blendToward(p.x, p.z, brush.get(), p.y);
}

void TerrainEditor::road2Step(f32 x, f32 z, bool secondary)
{
    if (!secondary) return;
    const f32 level = centreLevel(x, z);
    brushLevel = level;
    // The casts drop the fraction: x = 10.7 marks column 10.
    if (roadMap) roadMap->mark(i32(x), i32(z));
    Mat4 m = brushMatrix;
    m.rows[3] = Vec4(x, level, z, 1.0f);
    if (world::IObject* o = makeMarker(m)) road2Markers.push_back(o);
}

// ---- brushes and markers

bool TerrainEditor::createBrushMarkers(i32 n)
{
    world::ObjectTemplateManager* templates = world::objectTemplateManager();
    world::IObjectTemplate* t = templates ? templates->findTemplate(MarkerTemplate) : nullptr;
    if (!t)
    {
        KV_LOG_ERROR << "terrainMarker.con Template not found";
        return false;
    }
    // One slot per brush sample, row by row: with n = 8, i = 3 and j = 2 use slot 19. Samples of 0
    // keep a null slot, which is why the loops over this list test for null.
    brushMarkers.assign(size_t(n) * size_t(n), nullptr);
    Mat4 m = Mat4::identity();
    // A provisional place; placeBrushMarkers moves the markers at the next edit step.
    m.rows[3] = Vec4(2048.0f, 100.0f, 2048.0f, 1.0f);
    for (i32 j = 0; j < n; ++j)
        for (i32 i = 0; i < n; ++i)
            if (brush->getSample(i, j) > 0) brushMarkers[size_t(j * n + i)] = makeMarker(m);
    return true;
}

void TerrainEditor::destroyBrushMarkers()
{
    for (world::IObject* o : brushMarkers)
        if (o) o->destroy();
    brushMarkers.clear();
}

void TerrainEditor::placeBrushMarkers(const Mat4& matrix, i32 n)
{
    // Guards the indexing below when no grid of this size has been made.
    if (brushMarkers.size() < size_t(n) * size_t(n)) return;
    const f32 x0 = matrix.rows[3].x - cellSize * 0.5f;
    const f32 z0 = matrix.rows[3].z - cellSize * 0.5f;
    for (i32 j = 0; j < n; ++j)
        for (i32 i = 0; i < n; ++i)
            if (world::IObject* o = brushMarkers[size_t(j * n + i)])
            {
                const f32 x = x0 + f32(i) * cellSize, z = z0 + f32(j) * cellSize;
                o->setAbsolutePosition(Vec3(x, groundHeight(x, z), z));
            }
}

void TerrainEditor::destroyRoadMarkers()
{
    for (world::IObject* o : roadMarkers)
        if (o) o->destroy();
    roadMarkers.clear();
}

bool TerrainEditor::loadBrush(const std::string& name)
{
    const std::string path = levelPath(name, "loadNewBrush");
    if (path.empty()) return false;
    // A bad file leaves the current brush and its markers as they are.
    RefPtr<geom::HeightMap> loaded(new geom::HeightMap);
    if (!loaded->load(heightMapReadPath(path))) return false;
    // Tested before the marker grid is built, as its size grows with the square of the width.
    if (loaded->getWidth() > MaxBrushSide)
    {
        KV_LOG_ERROR << "TerrainEditor.loadNewBrush: " << name << " is " << loaded->getWidth()
                     << " samples wide, brushes are at most " << MaxBrushSide;
        return false;
    }
    world::ObjectTemplateManager* templates = world::objectTemplateManager();
    // Checked here although createBrushMarkers checks again: by then the old brush and its markers
    // would already be gone.
    if (!templates || !templates->findTemplate(MarkerTemplate))
    {
        KV_LOG_ERROR << "terrainMarker.con Template not found";
        return false;
    }
    destroyBrushMarkers();
    brush = loaded;
    return createBrushMarkers(brush->getWidth());
}

// The name is remembered only after a successful load, so the reload in handleInput uses a brush
// that has worked before.
bool TerrainEditor::loadNewBrush(const std::string& name)
{
    if (!loadBrush(name)) return false;
    brushName = name;
    placeBrushOnEdit = true;
    return true;
}

// Counts by actually loading brush1, brush2 and so on up to the first failure. If brush4 is
// missing the result is 3, even with a brush5 present. The last brush that loaded stays the
// current one.
f32 TerrainEditor::getNoBrushes()
{
    i32 count = 0;
    for (i32 i = 1;; ++i)
    {
        if (!loadNewBrush("brush" + std::to_string(i))) break;
        count = i;
    }
    return f32(count);
}

// Road2 has no number here and is reached through nextEditMode; 3 selects the smooth mode. Other
// numbers are ignored. Unlike nextEditMode, this leaves existing markers alone.
void TerrainEditor::setEditMode(i32 consoleNumber)
{
    static constexpr TerrainEditMode modes[] = {TerrainPaint, TerrainLevel, TerrainRoad, TerrainSmooth};
    if (consoleNumber >= 0 && consoleNumber < 4) editMode = modes[consoleNumber];
}

// ---- roads

void TerrainEditor::optimizeRoad2Markers()
{
    Vec3 prev(0.0f, 0.0f, 0.0f);
    for (size_t i = 0; i < road2Markers.size();)
    {
        world::IObject* o = road2Markers[i];
        if (!o) break;
        const Vec3 d = o->getAbsoluteMatrix()->rows[3].xyz() - prev;
        // Compares squares, so markers within about 1.41 units of the last kept one go. At x = 10,
        // 11 and 12, the marker at 11 is removed, and the one at 12 is measured from 10 and stays.
        // After an erase i already points at the next marker and must not advance.
        if (d.dot(d) <= 2.0f)
        {
            o->destroy();
            road2Markers.erase(road2Markers.begin() + std::ptrdiff_t(i));
        }
        else
        {
            prev = o->getAbsoluteMatrix()->rows[3].xyz();
            ++i;
        }
    }
}

// Map and markers are dropped together, so the markers do not show marks the new map lacks.
void TerrainEditor::clearRoadMap()
{
    makeRoadMap();
    for (world::IObject* o : road2Markers)
        if (o) o->destroy();
    road2Markers.clear();
}

bool TerrainEditor::saveRoadMap()
{
    if (!roadMap) return false;
    const std::string folder = currentLevelFolder("saveRoadMap");
    if (folder.empty()) return false;
    // Only the folder is passed; the road map picks the file name itself.
    const bool written = roadMap->writeImage(io::perUserPath(folder));
    if (!written) KV_LOG_ERROR << "TerrainEditor.saveRoadMap: " << folder << "roadMap8Bit.raw could not be written";
    return written;
}

// ---- height-map files

void TerrainEditor::writeHeightMap(const std::string& name, bool eightBit, const char* operation)
{
    // Shared by the quick save, the save and the export. Without an editable terrain it returns
    // silently.
    geom::IEditableHeightMap* edit = terrainEdit();
    if (!edit) return;
    const std::string level = levelPath(name, operation);
    if (level.empty()) return;
    // Writes go to the per-user copy and leave the level folder's file alone; heightMapReadPath
    // then prefers that copy when reading.
    const std::string path = io::perUserPath(level);
    if (!edit->save(path, eightBit, eightBit))
        KV_LOG_ERROR << "TerrainEditor." << operation << ": " << path << " could not be written";
}

void TerrainEditor::quickSave()
{
    writeHeightMap(quickSaveName, false, "quickSave");
}

void TerrainEditor::saveHeightMap(const std::string& name)
{
    writeHeightMap(name, false, "saveHeightMap");
}

void TerrainEditor::exportHeightMap(const std::string& name)
{
    writeHeightMap(name, true, "exportHeightMap");
}

// Rebuilds the terrain from a height-map file through its own template. All checks come first,
// because the old terrain is given up before the new one is made.
void TerrainEditor::initRoamTerrain(const std::string& name)
{
    IBase* current = geom::getCurrentTerrain();
    auto* geometry = queryInterfaceAs<geom::IGeometry>(current);
    geom::IGeometryTemplate* source = geometry ? geometry->getTemplate() : nullptr;
    auto* terrainTemplate = queryInterfaceAs<geom::ITerrainTemplate>(source);
    if (!terrainTemplate) return;
    const std::string path = heightMapReadPath(levelPath(name, "initRoamTerrain"));
    if (path.empty()) return;
    // A file that is no height map changes nothing: the terrain stays.
    {
        // Loaded only to see whether the file can be read. The inner scope frees it before the
        // terrain loads the same file.
        RefPtr<geom::HeightMap> probe(new geom::HeightMap);
        if (!probe->load(path)) return;
    }
    RefPtr<geom::IGeometryTemplate> keepTemplate(source);
    // The template was reached through the current terrain, which is let go on the next line. This
    // reference keeps the template usable until the new terrain is made.
    source->addRef();
    geom::setCurrentTerrain(nullptr);
    terrainTemplate->setFileName(path);
    geom::IGeometry* made = terrainTemplate->createGeometry();
    if (!made)
    {
        KV_LOG_ERROR << "TerrainEditor.initRoamTerrain: " << path << " gave no terrain; the level has no terrain now";
        return;
    }
    // Gives up the reference from createGeometry; the editor keeps no pointer and asks for the
    // current terrain when it needs it.
    made->release();
}
} // namespace vesk::tyr3::tool
