// The texture module's classes: the texture manager, the file handlers, the converter, the
// memory textures and the mip-map filter, added in a fixed order to the renderer module's
// class list.
#pragma once

#include "foundation/ClassRegistry.h"

#include <vector>

namespace vesk::tyr3::rend
{
void addTextureClasses(std::vector<ClassListEntry>& list);
} // namespace vesk::tyr3::rend
