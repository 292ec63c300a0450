#include "AIInterfaces/IStrategicAreas.h"

namespace vesk::tyr3::ai
{
namespace
{
IStrategicAreaManager* publishedAreas = nullptr;
}

IStrategicAreaManager::IStrategicAreaManager()
{
    publishedAreas = this;
}

IStrategicAreaManager::~IStrategicAreaManager()
{
    if (publishedAreas == this) publishedAreas = nullptr;
}

IStrategicAreaManager* strategicAreaManager()
{
    return publishedAreas;
}

IStrategicArea* findStrategicArea(i32 index)
{
    return publishedAreas ? publishedAreas->getArea(index) : nullptr;
}
} // namespace vesk::tyr3::ai
