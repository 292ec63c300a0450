// The text work of loading a level's saved editor files (EditorLevelFiles.cpp), apart from
// the templates and objects it asks about, so that the same code serves the loader and its
// fuzz target. Both keep the line numbers: a line passed over is left empty.
//
//   std::string kept = newTemplateLines(text, [](const std::string& name) { return exists(name); });
//   std::string rest = withoutHeldObjects(script, [](const std::string& name) { return held(name); });
#pragma once

#include <functional>
#include <string>

namespace vesk::tyr3::tool
{
using TemplateQuestion = std::function<bool(const std::string& templateName)>;

// The templates file with the blocks ("rem" / "rem *** NAME ***" / "rem" and what follows) and
// the "run object/NAME.con" lines of the templates that exist blanked; empty when nothing is
// left to make.
std::string newTemplateLines(const std::string& text, const TemplateQuestion& exists);
// The object script with the blocks of objects the saved objects file holds blanked: an
// "Object.create" line of such a template and the "Object." lines after it.
std::string withoutHeldObjects(const std::string& text, const TemplateQuestion& held);
} // namespace vesk::tyr3::tool
