#include "world/ObjectGeometry.h"

namespace vesk::tyr3::world
{
namespace
{
IGeometrySource* gGeometrySource = nullptr;
}

void setObjectGeometrySource(IGeometrySource* source)
{
    gGeometrySource = source;
}

IGeometrySource* objectGeometrySource()
{
    return gGeometrySource;
}

bool setObjectGeometry(IObject* o, const std::string& geometryTemplateName)
{
    return o && gGeometrySource && gGeometrySource->attachGeometry(o, geometryTemplateName);
}
} // namespace vesk::tyr3::world
