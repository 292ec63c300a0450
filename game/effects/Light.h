// Lights (type "Light", class 38010): simple object templates with an ambient colour that
// scripts set and saved templates keep. Their objects are plain simple objects.
//
//   ObjectTemplate.create Light lamp
//   ObjectTemplate.setAmbient 0.5/0.4/0.3
#pragma once

#include "world/SimpleObject.h"
#include "world/SimpleObjectTemplate.h"

namespace vesk::tyr3::world
{
class LightTemplate final : public SimpleObjectTemplate
{
public:
    static constexpr u32 ClassId = 38010;

    LightTemplate() = default;

    u32 getClassId() override { return ClassId; }
    // The light, simple object and template base classes.
    IObjectTemplate* castTo(u32 classId) override
    {
        return classId == ClassId || classId == SimpleObjectTemplate::ClassId ||
                       classId == ObjectTemplate::ClassId
                   ? this
                   : nullptr;
    }
    // A Light; null ("mem err") without the world object pool.
    IObject* createObject() override;
    // The simple object lines, then the ambient colour (always).
    void appendScript(std::string& text) override;

    void setAmbient(const Vec3& colour) { ambient = colour; }
    const Vec3& getAmbient() const { return ambient; }

protected:
    ~LightTemplate() override = default;

private:
    Vec3 ambient{0.25f, 0.25f, 0.25f};
};

class Light final : public SimpleObject
{
public:
    explicit Light(LightTemplate* t) : SimpleObject(t) {}

protected:
    ~Light() override = default;
};
} // namespace vesk::tyr3::world
