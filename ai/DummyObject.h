// The AI's dummy object: templates of the type "DummyObject" (class 9990003) make plain
// simple world objects, for level scripts that want a marker the AI can name.
//
//   ObjectTemplate.create DummyObject marker
#pragma once

#include "world/SimpleObject.h"
#include "world/SimpleObjectTemplate.h"

namespace vesk::tyr3::ai
{
class DummyObjectTemplate final : public world::SimpleObjectTemplate
{
public:
    static constexpr u32 ClassId = 9990003;

    u32 getClassId() override { return ClassId; }
    // Only its own class id; not those of its base classes.
    world::IObjectTemplate* castTo(u32 classId) override { return classId == ClassId ? this : nullptr; }
    // A plain simple object from the object pool; null when the pool gives no storage.
    world::IObject* createObject() override;

private:
    ~DummyObjectTemplate() override = default;
};

class DummyObject final : public world::SimpleObject
{
public:
    explicit DummyObject(DummyObjectTemplate* objectTemplate) : SimpleObject(objectTemplate) {}

private:
    ~DummyObject() override = default;
};
} // namespace vesk::tyr3::ai
