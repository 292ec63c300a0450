// Editor2: the in-game level editor's settings and its object placement. One instance for the
// whole run (Editor2::instance()); the "Editor" console methods read and write its switches
// and call its operations: editing on or off, the edit state, camera and axis switches,
// ground following, and the random placement variation that randomizeObject applies
// (scale, orientation, tilt, turn, position, offset above the ground, colour).
//
// The random draws come from globalRandomGenerator in a fixed order, so a generator state
// gives one placement:
//
//   Editor2& e = Editor2::instance();
//   e.enableRandPosition = true;
//   e.randAllObjectsOfTemplate(objectTemplateManager()->findTemplate("Pine"));
#pragma once

#include "foundation/MathTypes.h"

#include <string>

namespace vesk::tyr3::world
{
class IObject;
class IObjectTemplate;
} // namespace vesk::tyr3::world

namespace vesk::tyr3::tool
{
enum class ObjectEditorState : i32
{
    Select = 0,
    Move = 1,
    Rotate = 2,
    Scale = 3,
};

// "SELECT", "MOVE", "ROTATE", "SCALE"; nothing for any other value.
std::string objectEditorStateText(ObjectEditorState state);
// One word: "MOVE", "ROTATE" and "SCALE" (exact case) give their state, any other Select.
ObjectEditorState readObjectEditorState(const std::string& text);
// Registers the console type "ObjectEditorState" (once).
void registerObjectEditorStateType();

class Editor2
{
public:
    static Editor2& instance();

    bool isEnabled() const { return enabled; }
    // Switching on or off drops the active object from its parent; a repeated switch does
    // nothing.
    void enable();
    void disable();
    // The active object, when it has a parent, leaves it and becomes a top-level object.
    void dropActiveObject();

    void setFixToGround(bool on) { fixToGround = on; }
    bool getFixToGround() const { return fixToGround; }
    // The last drawn random offset while enableRandOffset is on, else fixToGroundHeight.
    float getFixToGroundHeight() const;
    void setFixToGroundHeight(float height) { fixToGroundHeight = height; }

    // "1 " or "0 " for yaw, pitch and roll (down, up and right).
    std::string getRotatingAxisYPR() const;
    std::string getPositionAxisDUR() const;
    void setRotatingAxisYPR(bool yaw, bool pitch, bool roll);
    void setPositionAxisDUR(bool down, bool up, bool right);

    // The state when there is an active object, else Select.
    void setState(ObjectEditorState s);
    ObjectEditorState getState() const { return state; }

    // Runs the six console lines that make a geometry, a template and an object of the mesh
    // and put it in front of the camera; names that could break the lines are refused.
    bool viewMesh(const std::string& geometryType, const std::string& name);
    // Every editor-made top-level object moves by the offset.
    void moveAllObjects(const Vec3& offset);
    // randomizeObject for every object of the template, in the object map's order.
    void randAllObjectsOfTemplate(const world::IObjectTemplate* t);
    void randomizeObject(world::IObject* object);

    bool enabled = false;
    // The template the object editor places (set with the editor's active template).
    const world::IObjectTemplate* placementTemplate = nullptr;
    ObjectEditorState state = ObjectEditorState::Select;
    bool strafing = true;
    bool forceCameraToGround = false;
    bool rotatingAxis[3] = {true, true, true}; // yaw, pitch, roll
    bool positionAxis[3] = {true, true, true}; // down, up, right
    bool fixToGround = false;
    float fixToGroundHeight = 0.0f;
    bool childEditing = false;
    bool showObjectEditorObjects = false;
    float cameraHeight = 2.0f;
    // A camera position asked for by a script; nothing reads it yet.
    Vec3 requestedCameraPosition{0.0f, 0.0f, 0.0f};
    bool cameraPositionRequested = false;
    bool enableRandScale = true;
    bool enableRandRotation = true;
    bool enableRandPosition = false;
    bool enableRandTilt = true;
    bool enableRandOffset = false;
    bool enableRandColor = true;
    Vec2 randScaleHeight{0.8f, 1.2f};
    Vec2 randScaleWidth{0.8f, 1.2f};
    float randPosVariance = 7.0f;
    float randTilt = 5.0f;
    float currentRandomOffset = 0.0f;
    float randOffset = -0.5f;
    Vec3 randColorMin{0.45f, 0.45f, 0.45f};
    Vec3 randColorMax{0.55f, 0.55f, 0.55f};
};

// The segment start .. start + direction against the level objects "track", then "world";
// the hit point in the world. False when neither is there or neither is hit.
bool intersectTrackOrWorld(const Vec3& start, const Vec3& direction, Vec3& hit);
// The same against one object's collision geometry.
bool intersectRayObject(world::IObject* object, const Vec3& start, const Vec3& direction, Vec3& hit);
} // namespace vesk::tyr3::tool
