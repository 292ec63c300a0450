#include "gui/core/Tree.h"

namespace vesk::quil
{
QUIL_IMPLEMENT_CLASS(Tree, "vesk::quil::Tree", Object, quilCreate<Tree>)

bool Tree::isNamedReference() const
{
    return true;
}
} // namespace vesk::quil
