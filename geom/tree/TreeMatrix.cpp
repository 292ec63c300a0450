/*
 * Supplies the matrix arithmetic behind a tree's world matrix: one function puts the scale in
 * front of the owner's transform, and the other inverts a full 4 x 4 matrix, so that directions
 * can be taken back into the tree's own frame.
 */
#include "geom/tree/TreeMatrix.h"

#include <cmath>

namespace vesk::tyr3::geom
{
bool treeMatrixInverse(const Mat4& m, Mat4& out)
{
    // The input is copied before anything is written, so m and out may be the same matrix. Row r,
    // column c is a[4 * r + c].
    float a[16], inv[16];
    for (int i = 0; i < 16; ++i)
        a[i] = m.rows[i / 4][i % 4];
    // Each entry is a signed cofactor already in its transposed place, leaving only the division
    // by the determinant. For diag(2, 4, 5, 1), inv[0] is 4 * 5 * 1 = 20, the determinant is 40,
    // and the result is 0.5.
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // Expands along row 0, whose cofactors now stand in column 0 of inv.
    const float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    // Only an exact zero, an infinity or a NaN counts as singular; a very small determinant still
    // goes on to the division.
    if (det == 0.0f || !std::isfinite(det))
    {
        out = Mat4::identity();
        return false;
    }
    for (int i = 0; i < 16; ++i)
        out.rows[i / 4][i % 4] = inv[i] / det;
    return true;
}

Mat4 treeScaledTransform(const Vec3& s, const Mat4& transform)
{
    Mat4 r = transform;
    // With row vectors, scaling first means multiplying rows, not columns. For s = (2, 1, 1), an
    // unrotated transform and a translation of (5, 0, 0), the point (1, 0, 0) lands at (7, 0, 0).
    for (int c = 0; c < 4; ++c)
    {
        r.rows[0][c] *= s.x;
        r.rows[1][c] *= s.y;
        r.rows[2][c] *= s.z;
    }
    return r;
}
} // namespace vesk::tyr3::geom
