// The contracts of every geometry kind. A geometry template (a mesh file, a tree, a
// simple shape) is configured once by console lines and makes one light geometry instance
// per world object that shows it; world objects keep the instance as their geometry
// component (id 0x492fe0fe).
//
//   IGeometryTemplate* t = geometryTemplateManager()->getTemplate("Ball");
//   IGeometry* g = t ? t->createGeometry() : nullptr;   // one reference for the caller
//   if (auto* s = queryInterfaceAs<IScalable>(g)) s->setScale(Vec3(2, 1, 1));
#pragma once

#include "foundation/BoundingVolumes.h"
#include "foundation/IBase.h"
#include "foundation/MathTypes.h"
#include "world/GeometryContracts.h"
#include "world/IObject.h"

#include <string>

namespace vesk::tyr3::geom
{
// The script writer of templates and instances is the world's (id 0x3709a4ff).
using world::IConScriptWriter;
using world::ScriptWriterPart;

// Interface ids every template kind answers besides its own.
constexpr u32 IID_TemplateKind = 2;

class IGeometryTemplate : public IBase
{
public:
    static constexpr u32 IID = 0x17701fff;

    // The registry class id of the template's class.
    virtual u32 getClassId() = 0;
    // Stores the name; called by the manager when it registers the template.
    virtual void setName(const std::string& name) = 0;
    virtual const std::string& getName() = 0;
    // A new instance with one reference for the caller, or null.
    virtual IGeometry* createGeometry() = 0;

    // Set when the manager finds the template by name; cleared at creation.
    bool used = false;
};

// IGeometry and IScalable: world/GeometryContracts.h.

class IGeometryFileTemplate : public IBase
{
public:
    static constexpr u32 IID = 40008;

    // Stores the name of the file the template loads; true when taken.
    virtual bool setFileName(const std::string& name) = 0;
};

// An interface part of a multi-interface object: forwards the IBase operations to it.
template <class Interface, class Owner> class InterfacePart : public Interface
{
public:
    explicit InterfacePart(Owner& owner) : owner(owner) {}
    u32 addRef() override { return owner.addRef(); }
    u32 release() override { return owner.release(); }
    IBase* queryInterface(u32 iid) override { return owner.queryInterface(iid); }

protected:
    Owner& owner;
};

// Scalable part forwarding to the owner's setScale and getScale.
template <class Owner> class ScalablePart final : public InterfacePart<IScalable, Owner>
{
public:
    using InterfacePart<IScalable, Owner>::InterfacePart;
    void setScale(const Vec3& scale) override { this->owner.setScale(scale); }
    const Vec3& getScale() override { return this->owner.getScale(); }
};
} // namespace vesk::tyr3::geom
