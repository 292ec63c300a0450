// The geometry template manager (singleton "GeometryTemplateManager"): owns the templates
// by name (without regard to case), creates them by class id or by type name, makes a
// template on demand from a name of the form "type:file", keeps the active template that
// the per-template console methods act on and remembers which script created each one.
//
//   IGeometryTemplate* t = createTemplateByType("SimpleGeom", "Ball");    // now active
//   geometryTemplateManager()->getTemplate("StandardMesh:vehicles/tank"); // made on demand
#pragma once

#include "foundation/StringHelpers.h"
#include "geom/templates/GeometryInterfaces.h"

#include <map>
#include <string>
#include <vector>

namespace vesk::tyr3::geom
{
class IGeometryTemplateManager : public IBase
{
public:
    static constexpr u32 IID = 0x95ad62fc;

    // Registers a template made elsewhere under name and makes it active (null ignored).
    virtual void addTemplate(IGeometryTemplate* t, const std::string& name) = 0;
    // Creates, registers and activates a template; null (no active template) on failure.
    virtual IGeometryTemplate* createTemplate(u32 classId, const std::string& name) = 0;
    // Finds a template by name (marking it used), creating "type:argument" names on demand.
    virtual IGeometryTemplate* getTemplate(const std::string& name) = 0;
    virtual void setActive(IGeometryTemplate* t) = 0;
    virtual IGeometryTemplate* getActive() = 0;
    virtual void deleteAll() = 0;
    // The templates whose used flag is set, in name order.
    virtual const std::vector<IGeometryTemplate*>& getUsedTemplates() = 0;
    // The script that was running when the template was created, or "". Records go with
    // the manager's own reference (deleteAll, replacement), so that no later template
    // takes a freed one's record.
    virtual const std::string& getTemplateFile(IGeometryTemplate* t) = 0;
    virtual void instantiateAll() = 0;
    virtual void releaseInstances() = 0;
};

class GeometryTemplateManager final : public RefCounted<IGeometryTemplateManager>
{
public:
    static constexpr u32 ClassId = 0x72f091fd;

    GeometryTemplateManager() = default;
    GeometryTemplateManager(const GeometryTemplateManager&) = delete;
    GeometryTemplateManager& operator=(const GeometryTemplateManager&) = delete;

    IBase* queryInterface(u32 iid) override;
    void addTemplate(IGeometryTemplate* t, const std::string& name) override;
    IGeometryTemplate* createTemplate(u32 classId, const std::string& name) override;
    IGeometryTemplate* getTemplate(const std::string& name) override;
    void setActive(IGeometryTemplate* t) override;
    IGeometryTemplate* getActive() override { return active; }
    void deleteAll() override;
    const std::vector<IGeometryTemplate*>& getUsedTemplates() override;
    const std::string& getTemplateFile(IGeometryTemplate* t) override;
    void instantiateAll() override;
    void releaseInstances() override;

    // Writes every template framed by its "rem" header; false when a template failed to
    // write its lines.
    bool printScript(io::Stream* out);
    // The number of instances instantiateAll made.
    std::size_t getInstanceCount() const { return instances.size(); }

private:
    ~GeometryTemplateManager() override;

    std::map<std::string, IGeometryTemplate*, NoCaseLess> templates;
    IGeometryTemplate* active = nullptr;
    std::map<const IGeometryTemplate*, std::string> creationFiles;
    std::vector<IGeometry*> instances;
    std::vector<IGeometryTemplate*> usedTemplates;
    ScriptWriterPart<GeometryTemplateManager> writer{*this};
};

// The process-wide manager (null until the class registry made it).
IGeometryTemplateManager* geometryTemplateManager();
// The singleton's variable, filled by the class registry.
IBase*& geometryTemplateManagerVariable();

// "vesk.tyr3.geom.GeometryTemplate." + type through the registry, then createTemplate.
// An unknown type is logged (with the running script's folder) when a script runs.
IGeometryTemplate* createTemplateByType(const std::string& type, const std::string& name);

// The text form of a template reference: its name, or "No geometry template".
std::string templateText(IGeometryTemplate* t);

// Attaches a new instance of the named template to the object as its geometry.
bool setObjectGeometry(world::IObject* object, const std::string& templateName);
} // namespace vesk::tyr3::geom
