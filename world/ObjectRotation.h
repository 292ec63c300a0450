// Yaw, pitch and roll in degrees of an object's rotation, as the object script lines and
// the "Object.rotation" console property write them, and the rotation they set back.
//
// The angles use the single-precision degree factor 180/pi (57.2957763671875) with the
// arc cosine and arc sine in double precision, so an upright object facing +z answers
// (0, -0, 9.88312e-06) and writes "Object.rotation 0/-0/9.88312e-06".
#pragma once

#include "foundation/MathTypes.h"

namespace vesk::tyr3::world
{
// (yaw, pitch, roll) of the rotation rows of m.
Vec3 objectRotationAngles(const Mat4& m);
// (yaw, pitch, roll) that setObjectRotation turns back into the rotation rows of m, each
// rounded to a thousandth of a degree (a half turn is +180), as the level writer saves
// them: written, read back and written again, they give the same text. Where the forward
// row points straight up or down the roll is 0 and the yaw carries the turn.
Vec3 savedRotationAngles(const Mat4& m);
// Replaces the rotation of m (its upper 3x3) by yaw about the up row, then pitch about
// the right row, then roll about the forward row; the position row stays.
void setObjectRotation(Mat4& m, const Vec3& angles);
} // namespace vesk::tyr3::world
