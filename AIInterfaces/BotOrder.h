// The base of a bot's orders (where to go and how): the bot owns its order and deletes it
// through this base when it gets another. The order kinds and their operations come with
// the orders.
#pragma once

namespace vesk::tyr3::ai
{
class BotOrder
{
public:
    virtual ~BotOrder() = default;
};
} // namespace vesk::tyr3::ai
