// The fixture of the vehicle part tests: flat ground (material 7) with water far below
// unless a test raises it, a console whose lines reach the template members, templates
// made through that console, and cube geometries hung on the objects built from them.
#pragma once

#include "CollisionTestSupport.h"

#include "console/Console.h"
#include "console/ConsoleMethod.h"
#include "console/IConsole.h"
#include "world/ObjectManager.h"
#include "world/ObjectTemplateManager.h"
#include "world/physics/PhysicsPass.h"
#include "world/physics/VehicleTemplates.h"

#include <string>
#include <vector>

namespace physicstest
{
class VehicleFixture : public PhysicsFixture
{
protected:
    static constexpr float Step = 1.0f / 30.0f;

    VehicleFixture() : terrain(new FlatTerrain(0.0f, 7, -100.0f)), scoped(terrain)
    {
        terrain->release();
        savedConsole = vesk::tyr3::io::currentConsole;
        vesk::tyr3::io::currentConsole = &console;
        // The constants the modules published reach the process's consoles, not this one.
        for (const auto& n : vesk::tyr3::world::EngineTypeNames)
            console.setConstant(n.name, std::to_string(n.value));
        for (const auto& g : vesk::tyr3::world::GripNames)
            console.setConstant(g.name, std::to_string(g.value));
    }
    ~VehicleFixture() override
    {
        vesk::tyr3::io::currentConsole = savedConsole;
        static_cast<vesk::tyr3::world::ObjectManager*>(vesk::tyr3::world::objectManager())
            ->removeAllObjects();
        vesk::tyr3::world::objectTemplateManager()->removeAllTemplates();
    }

    // Runs one console line; its result text.
    std::string line(const std::string& text)
    {
        std::string result;
        console.executeLine(text, result, vesk::tyr3::io::ConsoleAccess::Total);
        return result;
    }
    void lines(std::initializer_list<const char*> texts)
    {
        for (const char* t : texts)
            line(t);
    }

    template <class T> T* findTemplate(const std::string& name)
    {
        vesk::tyr3::world::IObjectTemplate* t =
            vesk::tyr3::world::objectTemplateManager()->findTemplate(name);
        return t ? static_cast<T*>(t->castTo(T::ClassId)) : nullptr;
    }

    // The template's object with a cube of half extents half (none for zero) at position,
    // initialised into the world; children made by the template get their cubes from
    // childHalf (by child index, zero: none) before the first pass.
    vesk::tyr3::world::IObject* build(const std::string& templateName, const Vec3& position, const Vec3& half,
                                      const std::vector<Vec3>& childHalf = {})
    {
        vesk::tyr3::world::IObjectTemplate* t =
            vesk::tyr3::world::objectTemplateManager()->findTemplate(templateName);
        if (!t) return nullptr;
        vesk::tyr3::world::IObject* o = t->createObject();
        if (!o) return nullptr;
        giveCube(o, half);
        std::size_t i = 0;
        walk(o->getFirstChild(),
             [&](vesk::tyr3::world::IObject* c)
             {
                 if (i < childHalf.size()) giveCube(c, childHalf[i]);
                 ++i;
             });
        o->setAbsolutePosition(position);
        o->init();
        return o;
    }

    // Depth first, children before siblings.
    template <class F> static void walk(vesk::tyr3::world::IObject* o, F&& f)
    {
        for (; o; o = o->getNextSibling())
        {
            f(o);
            walk(o->getFirstChild(), f);
        }
    }

public:
    static void giveCube(vesk::tyr3::world::IObject* o, const Vec3& half)
    {
        if (half == Vec3()) return;
        auto* cube = new CubeGeometry(half);
        o->setComponent(vesk::tyr3::world::ComponentId::Geometry, cube);
        cube->release();
    }

protected:
    void run(int passes)
    {
        for (int i = 0; i < passes; ++i)
            vesk::tyr3::world::physics::runPhysicsPass(Step);
    }

    FlatTerrain* terrain;
    vesk::tyr3::geom::ScopedCurrentTerrain scoped;
    vesk::tyr3::io::Console console;
    vesk::tyr3::io::IConsole* savedConsole = nullptr;
};
} // namespace physicstest
