// The holder of the server browser's join services: the internet and the local-network
// service lists of the plug-in manager, kept alive while the menu host lives and updated
// once a frame by its request pass. Both lists stay empty until the join plug-ins load.
//
//   JoinServiceHolder holder(&menu);
//   holder.update();
#pragma once

#include "foundation/Types.h"

#include <array>
#include <memory>
#include <string>

namespace kv::ui
{
class KVMenu;

// A list of loaded join services and their per-frame update.
class JoinServiceList
{
public:
    virtual ~JoinServiceList() = default;
    virtual void updateServices() = 0;
};

class JoinServiceHolder
{
public:
    explicit JoinServiceHolder(KVMenu* owner) : owner(owner) {}
    ~JoinServiceHolder();
    JoinServiceHolder(const JoinServiceHolder&) = delete;
    JoinServiceHolder& operator=(const JoinServiceHolder&) = delete;

    // The internet list's update, then the local network's, each when loaded.
    void update();

    KVMenu* getOwner() const { return owner; }

    std::unique_ptr<JoinServiceList> internetServices;
    std::unique_ptr<JoinServiceList> lanServices;
    vesk::tyr3::u32 loaderState = 0;
    std::string firstText;
    std::string secondText;
    std::array<vesk::tyr3::f32, 4> colour{0.6796f, 0.7109f, 0.5195f, 1.0f};

private:
    KVMenu* owner;
};
} // namespace kv::ui
