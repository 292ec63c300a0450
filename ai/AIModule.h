// The AI's module record: it offers the class "vesk.kv.ai.DummyObject" (9990003), and its
// start step makes the AI's singletons, enters the AI's console methods and names the
// template type "DummyObject". It joins the module list after the game's object classes,
// whose templates the AI reads.
#pragma once

namespace vesk::tyr3
{
class ClassModule;
}

namespace vesk::tyr3::ai
{
vesk::tyr3::ClassModule* aiModule();
} // namespace vesk::tyr3::ai
