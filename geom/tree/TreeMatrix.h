// General 4 x 4 matrix inverses and scaling of the tree code (row-vector convention).
#pragma once

#include "foundation/MathTypes.h"

namespace vesk::tyr3::geom
{
// The inverse by cofactors; false (out = identity) for a singular matrix.
bool treeMatrixInverse(const Mat4& m, Mat4& out);
// diag(s, 1) x transform: the scale in the tree's own frame, the translation unchanged.
Mat4 treeScaledTransform(const Vec3& s, const Mat4& transform);
} // namespace vesk::tyr3::geom
