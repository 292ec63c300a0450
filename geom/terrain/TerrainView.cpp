/*
 * Measures the frustum's corner at distance 1 and scales it by the far distance: half angles of 45
 * degrees and far 1000 reach about 1732.
 */
#include "geom/terrain/TerrainView.h"

#include "ENGINE/RendPCDX8/RenderView.h"

#include <algorithm>
#include <cmath>

namespace vesk::tyr3::geom
{
float terrainViewReach(rend::IRenderView* view)
{
    const float f = view->getFieldOfView(), a = view->getAspect();
    const float tx = std::tan(std::clamp(f * 0.5f, -1000.0f, 1000.0f));
    const float ty = std::tan(std::clamp(f * a * 0.5f, -1000.0f, 1000.0f));
    return view->getFarPlane() * std::sqrt(tx * tx + ty * ty + 1.0f);
}
} // namespace vesk::tyr3::geom
