// The exports of a plug-in library: C linkage, visible although the library hides the rest;
// the factories' allocation, which lets no exception out of the library; and the two
// exports of a join library, whose service class the library itself deletes.
#pragma once

#include <string>
#include <utility>

#define KV_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace vesk::matchmaking::lobby
{
// A new service, or null when it cannot be made.
template <class Service, class... Arguments> Service* createService(Arguments&&... arguments) noexcept
{
    try
    {
        return new Service(std::forward<Arguments>(arguments)...);
    }
    catch (...)
    {
        return nullptr;
    }
}
} // namespace vesk::matchmaking::lobby

// CreateJoinClass and ReleaseJoinClass of a join library serving Service.
#define KV_JOIN_PLUGIN_EXPORTS(Service)                                                                      \
    KV_PLUGIN_EXPORT vesk::matchmaking::IJoinService* CreateJoinClass(                                       \
        std::string serviceId, vesk::matchmaking::JoinMatchmaking* owner)                                    \
    {                                                                                                        \
        return vesk::matchmaking::lobby::createService<Service>(std::move(serviceId), owner);                \
    }                                                                                                        \
    KV_PLUGIN_EXPORT void ReleaseJoinClass(vesk::matchmaking::IJoinService* service)                         \
    {                                                                                                        \
        delete static_cast<Service*>(service);                                                               \
    }
