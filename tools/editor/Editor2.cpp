/*
 * Keeps the editor's settings in one process-wide instance and applies them to world objects that
 * are looked up through the object manager on each call. The centre is randomizeObject: it works
 * through the enableRand switches in a fixed order, writes the object's matrix back after each
 * change and ends with a segment test that sets the object on the ground. Its numbers come from
 * the small draw helpers at the top, so the order of the calls decides the outcome. The
 * conversions between the edit state and its console text stand apart from this and are entered as
 * a console type.
 */
#include "tools/editor/Editor2.h"

#include "console/ConsoleTypes.h"
#include "console/IConsole.h"
#include "foundation/Log.h"
#include "foundation/Random.h"
#include "geom/tree/TreeGeometry.h"
#include "world/FreeCamera.h"
#include "world/GeometryContracts.h"
#include "world/IObject.h"
#include "world/IObjectManager.h"
#include "world/ObjectTreeSearch.h"

#include <vector>

namespace vesk::tyr3::tool
{
using world::IObject;

namespace
{
// u in (0, 1]: one step of the global generator, ((r | 0x80) >> 7) + 1 over 2^24.
float unitDraw()
{
    return RandomGenerator::unitDraw(globalRandomGenerator.next());
}

float uniform(float low, float high)
{
    return low + (high - low) * unitDraw();
}

// A standard normal value of the shared polar routine (its spare value included).
float normalDraw()
{
    return globalRandomGenerator.sample(CRD_NORMAL, 0.0f, 1.0f);
}

// Each flag adds a digit and a space, the last one included: {true, false, true} gives "1 0 1 ".
std::string axisText(const bool (&axis)[3])
{
    std::string text;
    for (bool on : axis)
        text += on ? "1 " : "0 ";
    return text;
}

bool readState(const std::string& text, ObjectEditorState& state)
{
    // An unknown word is no failure here: it reads as Select, so the console type accepts any
    // text.
    state = readObjectEditorState(text);
    return true;
}
void writeState(const ObjectEditorState& state, std::string& text)
{
    text = objectEditorStateText(state);
}

// The objects of the manager in its map order (a copy: the callers change objects).
std::vector<IObject*> allObjects()
{
    std::vector<IObject*> out;
    world::IObjectManager* objects = world::objectManager();
    if (const auto* map = objects ? objects->getObjects() : nullptr)
        for (const auto& [id, o] : *map)
            out.push_back(o);
    return out;
}
} // namespace

std::string objectEditorStateText(ObjectEditorState state)
{
    switch (state)
    {
    case ObjectEditorState::Select:
        return "SELECT";
    case ObjectEditorState::Move:
        return "MOVE";
    case ObjectEditorState::Rotate:
        return "ROTATE";
    case ObjectEditorState::Scale:
        return "SCALE";
    }
    return {};
}

ObjectEditorState readObjectEditorState(const std::string& text)
{
    std::string word;
    io::readConsoleWord(text, word);
    if (word == "MOVE") return ObjectEditorState::Move;
    if (word == "ROTATE") return ObjectEditorState::Rotate;
    if (word == "SCALE") return ObjectEditorState::Scale;
    return ObjectEditorState::Select;
}

void registerObjectEditorStateType()
{
    // The static's initialiser runs on the first call only, which is what keeps a repeated call
    // from registering the type again.
    static const bool registered =
        io::registerConsoleType<ObjectEditorState, &readState, &writeState>("ObjectEditorState");
    (void)registered;
}

Editor2& Editor2::instance()
{
    static Editor2 editor;
    return editor;
}

void Editor2::enable()
{
    if (enabled) return;
    enabled = true;
    dropActiveObject();
}

void Editor2::disable()
{
    if (!enabled) return;
    enabled = false;
    dropActiveObject();
}

void Editor2::dropActiveObject()
{
    world::IObjectManager* objects = world::objectManager();
    IObject* active = objects ? objects->getActiveObject() : nullptr;
    // Only the link to the parent is cut; the object stays the manager's active object, and a
    // caller that wants it inactive has to clear that itself.
    if (!active || !active->queryInterface(IObject::IID)) return;
    if (IObject* parent = active->getParent()) parent->removeChild(active);
}

float Editor2::getFixToGroundHeight() const
{
    return enableRandOffset ? currentRandomOffset : fixToGroundHeight;
}

std::string Editor2::getRotatingAxisYPR() const
{
    return axisText(rotatingAxis);
}

std::string Editor2::getPositionAxisDUR() const
{
    return axisText(positionAxis);
}

void Editor2::setRotatingAxisYPR(bool yaw, bool pitch, bool roll)
{
    rotatingAxis[0] = yaw;
    rotatingAxis[1] = pitch;
    rotatingAxis[2] = roll;
}

void Editor2::setPositionAxisDUR(bool down, bool up, bool right)
{
    positionAxis[0] = down;
    positionAxis[1] = up;
    positionAxis[2] = right;
}

void Editor2::setState(ObjectEditorState s)
{
    world::IObjectManager* objects = world::objectManager();
    IObject* active = objects ? objects->getActiveObject() : nullptr;
    // With nothing active, a request for Move, Rotate or Scale resets the state to Select instead
    // of leaving the earlier one.
    state = active && active->queryInterface(IObject::IID) ? s : ObjectEditorState::Select;
}

bool Editor2::viewMesh(const std::string& geometryType, const std::string& name)
{
    // Both names are pasted into console lines below, where a space or line break would add an
    // argument or a further command. They are tested before anything runs, so a refusal leaves
    // nothing half made.
    if (!io::isSafeConsoleWord(geometryType) || !io::isSafeConsoleWord(name))
    {
        KV_LOG_ERROR << "Editor.viewMesh: refused the type \"" << geometryType << "\" or mesh name \"" << name
                     << "\": a name must be one plain word";
        return false;
    }
    if (!io::mainConsole) return false;
    // The order counts: the template takes up the geometry, the object is made from the template,
    // and the last line moves whatever object is active by then.
    const std::string lines[] = {
        "GeometryTemplate.create " + geometryType + " " + name + "\n",
        "GeometryTemplate.file " + name + "\n",
        "ObjectTemplate.create SimpleObject " + name + "\n",
        "ObjectTemplate.geometry " + name + "\n",
        "Object.create " + name + "\n",
        "Editor.moveActiveObjectToCamera\n",
    };
    // The lines run with the caller's rights; a failing line does not stop the later ones.
    for (const std::string& line : lines)
    {
        std::string out;
        io::mainConsole->executeProgramText(line, out);
    }
    // True means that the lines were handed to the console, not that each succeeded; their output
    // is dropped.
    return true;
}

void Editor2::moveAllObjects(const Vec3& offset)
{
    for (IObject* o : allObjects())
    {
        // A child moves along with its parent, so shifting it as well would count the offset
        // twice.
        if (!(o->flags & world::ObjectFlags::IsSaveable) || o->getParent()) continue;
        o->setAbsolutePosition(*o->getAbsolutePosition() + offset);
    }
}

void Editor2::randAllObjectsOfTemplate(const world::IObjectTemplate* t)
{
    for (IObject* o : allObjects())
        if (o->getTemplate() == t) randomizeObject(o);
}

// The steps run in a fixed order, and each one reads the world matrix again because the step
// before may have changed it. A step that is switched off draws nothing, so turning a switch
// changes the numbers that all later steps receive.
void Editor2::randomizeObject(IObject* object)
{
    if (!object) return;
    IObject* o = interfaceCast<IObject>(object->queryInterface(IObject::IID));
    if (!o) return;

    if (enableRandScale)
    {
        // The width is a ratio to the height: a height of 1.2 and a ratio of 0.8 give 0.96 for x
        // and z. Both draws are made even if the geometry cannot be scaled.
        const float height = uniform(randScaleHeight.x, randScaleHeight.y);
        const float width = uniform(randScaleWidth.x, randScaleWidth.y) * height;
        if (auto* scale = interfaceCast<geom::IScalable>(
                o->getComponent(world::ComponentId::Geometry, geom::IScalable::IID)))
            scale->setScale(Vec3(width, height, width));
    }

    // The old orientation is cleared even with tilt and turn switched off, so repeated calls do
    // not pile up rotations.
    Mat4 m = world::getObjectWorldMatrix(o);
    m.setRotation(Vec3(0.0f, 0.0f, 0.0f));
    world::setObjectTransformation(o, m);

    if (enableRandTilt)
    {
        const float angle = uniform(-randTilt, randTilt);
        m = world::getObjectWorldMatrix(o);
        m.rotateAroundAxis(m.rows[0].xyz(), angle);
        world::setObjectTransformation(o, m);
    }
    if (enableRandRotation)
    {
        // The result lies between -180 and 180; a draw of 0.25 gives -90. The axis is row 1 as the
        // tilt left it, not the world's vertical.
        const float angle = 360.0f * unitDraw() - 180.0f;
        m = world::getObjectWorldMatrix(o);
        m.rotateAroundAxis(m.rows[1].xyz(), angle);
        world::setObjectTransformation(o, m);
    }
    if (enableRandPosition)
    {
        // Three separate statements fix the order x, y, z; as arguments of one call their order
        // would be unspecified. randPosVariance acts as the standard deviation: a draw of 0.5
        // times 7 moves the object by 3.5. The y part is overwritten if the ground step below
        // finds ground.
        const float x = normalDraw();
        const float y = normalDraw();
        const float z = normalDraw();
        m = world::getObjectWorldMatrix(o);
        m.rows[3] = Vec4(m.rows[3].xyz() + Vec3(x, y, z) * randPosVariance, m.rows[3].w);
        world::setObjectTransformation(o, m);
    }
    // Must come before the ground step, which reads it through getFixToGroundHeight: a draw of 0.4
    // with randOffset at -0.5 puts the object 0.2 below the hit point.
    if (enableRandOffset) currentRandomOffset = unitDraw() * randOffset;
    if (enableRandColor)
        if (auto* colour = interfaceCast<geom::ITreeGeometry>(
                o->getComponent(world::ComponentId::Geometry, geom::ITreeGeometry::IID)))
        {
            // Green is drawn before red and blue; another order would change the colours that a
            // given generator state produces. Objects without tree geometry use up no draws here.
            const float g = uniform(randColorMin.y, randColorMax.y);
            const float r = uniform(randColorMin.x, randColorMax.x);
            const float b = uniform(randColorMin.z, randColorMax.z);
            colour->setColor(Vec3(r, g, b));
        }
    if (fixToGround)
    {
        // Read after the position step, so that the ground is sought under the final x and z. The
        // segment starts 100 above the object, which also finds ground that the object has sunk
        // into: from a height of 20 it runs from 120 down to -4880.
        m = world::getObjectWorldMatrix(o);
        const Vec3 p = m.rows[3].xyz();
        Vec3 ground;
        // Without ground below, the object keeps its height.
        if (intersectTrackOrWorld(p + Vec3(0.0f, 100.0f, 0.0f), Vec3(0.0f, -5000.0f, 0.0f), ground))
        {
            m.rows[3] = Vec4(p.x, ground.y + getFixToGroundHeight(), p.z, m.rows[3].w);
            world::setObjectTransformation(o, m);
        }
    }
}

bool intersectRayObject(IObject* object, const Vec3& start, const Vec3& direction, Vec3& hit)
{
    auto* mesh = object ? interfaceCast<geom::ICollisionMesh>(
                              object->getComponent(world::ComponentId::Geometry, geom::ICollisionMesh::IID))
                        : nullptr;
    if (!mesh) return false;
    Vec3 normal, point;
    float extra = 0.0f, depth = 0.0f;
    if (!mesh->intersectSegment(false, *object->getAbsoluteMatrix(), start, direction, normal, point, extra,
                                depth, nullptr))
        return false;
    // Written only on a hit, so a miss leaves the caller's value as it was.
    hit = point;
    return true;
}

bool intersectTrackOrWorld(const Vec3& start, const Vec3& direction, Vec3& hit)
{
    // Found by name on every test: a kept pointer would outlive a deleted level object.
    world::IObjectManager* objects = world::objectManager();
    if (!objects) return false;
    // A hit on "track" wins even if "world" would be hit nearer to the start; the two distances
    // are not compared. A name that is not found arrives as null and counts as a miss.
    if (intersectRayObject(objects->findObjectByName("track"), start, direction, hit)) return true;
    return intersectRayObject(objects->findObjectByName("world"), start, direction, hit);
}
} // namespace vesk::tyr3::tool
