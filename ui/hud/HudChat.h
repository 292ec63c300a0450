// The line of the in-game chat box while it is typed: the text and the cursor, moved and
// edited one key or character at a time.
//
//   ChatLineEdit line;
//   line.insert('h'); line.insert('i'); line.backspace(); line.insert('o');   // "ho"
#pragma once

#include "foundation/Types.h"

#include <string>

namespace kv::ui::hud
{
class ChatLineEdit
{
public:
    void left();
    void right();
    // Deletes the character before the cursor.
    void backspace();
    // Puts the character at the cursor and moves it on.
    void insert(char c);
    // Empty text, cursor at 0.
    void reset();
    const std::string& text() const { return line; }
    vesk::tyr3::i32 cursor() const { return at; }

private:
    std::string line;
    vesk::tyr3::i32 at = 0;
};
} // namespace kv::ui::hud
