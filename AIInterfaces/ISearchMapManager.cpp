#include "AIInterfaces/ISearchMapManager.h"

#include "AIInterfaces/PublishedInterface.h"

namespace vesk::tyr3::ai
{
ISearchMapQueries::ISearchMapQueries()
{
    PublishedInterface<ISearchMapQueries>::publish(this);
}

ISearchMapQueries::~ISearchMapQueries()
{
    PublishedInterface<ISearchMapQueries>::withdraw(this);
}

ISearchMapConfig::ISearchMapConfig()
{
    PublishedInterface<ISearchMapConfig>::publish(this);
}

ISearchMapConfig::~ISearchMapConfig()
{
    PublishedInterface<ISearchMapConfig>::withdraw(this);
}

ISearchMapQueries* searchMapQueries()
{
    return PublishedInterface<ISearchMapQueries>::get();
}

ISearchMapConfig* searchMapConfig()
{
    return PublishedInterface<ISearchMapConfig>::get();
}
} // namespace vesk::tyr3::ai
