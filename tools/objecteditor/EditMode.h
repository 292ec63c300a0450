// An edit mode of the object editor (Select, Move, Rotate, Scale, Link, Delete, Create,
// Replace). The tool owns the modes, keeps the selection and the randomisation settings and
// hands both to every call; a mode keeps no pointer to the tool. The camera is null when
// the console drives the tool.
#pragma once

#include "foundation/Types.h"

#include <list>

namespace kv
{
class IFont;
}
namespace vesk::tyr3::rend
{
class IRenderView;
}
namespace vesk::tyr3::world
{
class IObject;
}

namespace vesk::tyr3::tool
{
struct RandomizeSettings;

using ObjectSelection = std::list<world::IObject*>;

// Modifier bits of the mouse events; VKey and Held come only from the tool's update.
namespace EditModifier
{
constexpr u32 None = 0;
constexpr u32 Alt = 1;
constexpr u32 Ctrl = 2;
constexpr u32 Shift = 4;
constexpr u32 VKey = 8;
// The left button has been held for 0.2 s or more.
constexpr u32 Held = 16;
} // namespace EditModifier

class EditMode
{
public:
    virtual ~EditMode() = default;
    // Once, after all the modes exist.
    virtual void init() = 0;
    // Releases what the mode made.
    virtual void shutdown() = 0;
    // The mode became current by its hot key.
    virtual void activate() = 0;
    virtual void draw(ObjectSelection* selection, kv::IFont* font, rend::IRenderView* camera) = 0;
    // The cursor as given, not clamped.
    virtual void onMouseMove(f32 x, f32 y, u32 modifiers, ObjectSelection* selection,
                             rend::IRenderView* camera) = 0;
    virtual void onLeftButton(bool down, u32 modifiers, RandomizeSettings* randomize,
                              ObjectSelection* selection, rend::IRenderView* camera) = 0;
    virtual void onRightButton(bool down, u32 modifiers, RandomizeSettings* randomize,
                               ObjectSelection* selection, rend::IRenderView* camera) = 0;
    // A typed character.
    virtual void onKey(u32 character, ObjectSelection* selection, rend::IRenderView* camera) = 0;
    virtual void setSensitivity(f32 value) = 0;
    virtual const char* getName() = 0;
    // The hot key's character.
    virtual u32 getKey() = 0;
};
} // namespace vesk::tyr3::tool
