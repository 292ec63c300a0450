/*
 * Edits the line at a cursor kept between 0 and the text's length: moves stop at both ends, and
 * edits carry it along.
 */
#include "ui/hud/HudChat.h"

namespace kv::ui::hud
{
void ChatLineEdit::left()
{
    if (at > 0) --at;
}

void ChatLineEdit::right()
{
    if (std::size_t(at) < line.size()) ++at;
}

void ChatLineEdit::backspace()
{
    if (at == 0) return;
    line.erase(std::size_t(at - 1), 1);
    --at;
}

void ChatLineEdit::insert(char c)
{
    line.insert(line.begin() + at, c);
    ++at;
}

void ChatLineEdit::reset()
{
    line.clear();
    at = 0;
}
} // namespace kv::ui::hud
