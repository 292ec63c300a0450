// The bot queries of the "AI" console object: an object without data whose existence is what
// those methods test. The AI's start-up makes it once; shutdowns and resets leave it.
#pragma once

namespace vesk::tyr3::ai
{
class BotQueries
{
};

// Null until the AI's start-up made it.
BotQueries* botQueries();
} // namespace vesk::tyr3::ai
