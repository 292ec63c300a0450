// The geometry console: the object "GeometryTemplate" (create, active, name, printScript,
// saveAll, deleteAll and the per-kind settings of the active template) and the members
// "geometry.*" of the object "Object" (the geometry of the console's current object).
//
// The members are collected in two lists that the geometry modules enter into the console
// registry at start-up: the manager's own members, and those of the template kinds.
#pragma once

#include "console/ConsoleMethod.h"

#include <string>

namespace vesk::tyr3::geom
{
class IGeometryTemplate;

// GeometryTemplate create/active/name/printScript/saveAll/deleteAll, Object.geometry.template.
io::ConsoleMethodList& geometryManagerConsoleMethods();
// Object.geometry.scale, GeometryTemplate.scale and the members of the template kinds.
io::ConsoleMethodList& geometryKindConsoleMethods();

// Enters the console type names of the geometry ("IGeometryTemplate*", "SimpleGeomType",
// "BaseVector2<uint>"); later calls do nothing.
void registerGeometryConsoleTypes();

// The save of every template into the per-user copy of the path: refuses paths that leave
// the game folders (with a log line); false when the file cannot be opened or a template
// could not write itself.
bool saveAllGeometryTemplates(const std::string& path);

bool readGeometryTemplate(const std::string& text, IGeometryTemplate*& value);
void writeGeometryTemplate(IGeometryTemplate* const& value, std::string& text);
} // namespace vesk::tyr3::geom
