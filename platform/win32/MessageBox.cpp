/*
 * Writes a message to stderr and, when a display exists, shows it in an SDL box whose button
 * identifiers are the answers themselves. The style's low four bits pick the buttons and the next
 * four the icon. A missing display and a failed SDL call both return answer 0 with an error text.
 */
#include "platform/win32/MessageBox.h"

#include "platform/win32/DisplayModes.h"
#include "platform/win32/Window.h"

#include <SDL.h>

#include <cstdio>
#include <vector>

namespace platform::win32
{
namespace
{
struct Button
{
    int answer;
    const char* text;
};

// Order matters: messageBox() gives Enter to the first button and Escape to the last. With
// MB_YESNO, Enter answers IDYES and Escape IDNO.
std::vector<Button> buttonsFor(std::uint32_t style)
{
    switch (style & 0x0F)
    {
    case MB_OKCANCEL:
        return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE:
        return {{IDABORT, "Abort"}, {IDRETRY, "Retry"}, {IDIGNORE, "Ignore"}};
    case MB_YESNOCANCEL:
        return {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO:
        return {{IDYES, "Yes"}, {IDNO, "No"}};
    case MB_RETRYCANCEL:
        return {{IDRETRY, "Retry"}, {IDCANCEL, "Cancel"}};
    default:
        return {{IDOK, "OK"}};
    }
}

Uint32 iconFlags(std::uint32_t style)
{
    switch (style & 0xF0)
    {
    case MB_ICONSTOP:
        return SDL_MESSAGEBOX_ERROR;
    case MB_ICONWARNING:
        return SDL_MESSAGEBOX_WARNING;
    // MB_ICONQUESTION has no SDL counterpart and lands here, as does a style with no icon.
    default:
        return SDL_MESSAGEBOX_INFORMATION;
    }
}
} // namespace

MessageBoxResult messageBox(const std::string& text, const std::string& caption, std::uint32_t style,
                            Window* owner)
{
    // Comes before the display check, so the text is kept even if no box can appear.
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);

    MessageBoxResult result;
    if (!hasDisplay())
    {
        result.error = "no display: the message went to stderr only";
        return result;
    }
    std::vector<Button> buttons = buttonsFor(style);
    std::vector<SDL_MessageBoxButtonData> data;
    for (std::size_t i = 0; i < buttons.size(); ++i)
    {
        Uint32 flags = 0;
        if (i == 0) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (i + 1 == buttons.size()) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        data.push_back({flags, buttons[i].answer, buttons[i].text});
    }
    SDL_MessageBoxData box{};
    box.flags = iconFlags(style);
    box.window = owner != nullptr ? owner->getHandle() : nullptr;
    box.title = caption.c_str();
    box.message = text.c_str();
    box.numbuttons = int(data.size());
    // SDL reads this array during the call, so data must not grow or go away before it returns.
    box.buttons = data.data();
    int chosen = -1;
    if (SDL_ShowMessageBox(&box, &chosen) != 0)
    {
        result.error = std::string("cannot show the message box: ") + SDL_GetError();
        return result;
    }
    // Closing the box without a button counts as the escape button.
    result.answer = chosen >= 0 ? chosen : buttons.back().answer;
    return result;
}
} // namespace platform::win32
