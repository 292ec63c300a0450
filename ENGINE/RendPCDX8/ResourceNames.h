// How the renderer's managers name their resources (textures, shaders, shader files and
// shader programs): without regard to case, with '/' and '\' alike. Keys are kept with '/'.
//
//   std::map<std::string, IShader*, ResourceNameLess> shaders;
//   std::string base, extension; splitResourceName("Tex\\Grass.tga", base, extension);
//   // base "Tex/Grass", extension "tga"
#pragma once

#include <string>
#include <string_view>

namespace vesk::tyr3::rend
{
// Orders names as lower-case text with '\' read as '/'.
struct ResourceNameLess
{
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};
bool sameResourceName(std::string_view a, std::string_view b);

// The name with every '\' turned into '/'.
std::string slashPath(std::string_view name);
// base: the name with '/' separators, cut before the last '.' of its last path component;
// extension: the text after that '.', empty when there is none.
void splitResourceName(std::string_view name, std::string& base, std::string& extension);
} // namespace vesk::tyr3::rend
