/*
 * Ties the published manager pointer to the manager's lifetime, so an index lookup answers null
 * while none is published.
 */
#include "AIInterfaces/IStrategicAreas.h"

#include "AIInterfaces/PublishedInterface.h"

namespace vesk::tyr3::ai
{
IStrategicAreaManager::IStrategicAreaManager()
{
    // The derived part is not built yet, so getArea must not be called until its constructor has
    // run.
    PublishedInterface<IStrategicAreaManager>::publish(this);
}

IStrategicAreaManager::~IStrategicAreaManager()
{
    PublishedInterface<IStrategicAreaManager>::withdraw(this);
}

IStrategicAreaManager* strategicAreaManager()
{
    return PublishedInterface<IStrategicAreaManager>::get();
}

IStrategicArea* findStrategicArea(i32 index)
{
    IStrategicAreaManager* areas = strategicAreaManager();
    return areas ? areas->getArea(index) : nullptr;
}
} // namespace vesk::tyr3::ai
