/*
 * Records why a start failed and tells the user at the end. A start-up step calls failStart, which
 * stores the failure in Setup; reportFatalFailure later turns it into text for the log and for
 * either stderr or the error box.
 */
#include "KVMainNewRend/FatalFailure.h"

#include "KVMainNewRend/Setup.h"

#include "foundation/Log.h"
#include "platform/win32/MessageBox.h"

#include <iostream>

namespace kv
{
using namespace vesk::tyr3;
namespace pw = platform::win32;

namespace
{
int platformErrorBox(const std::string& text, const std::string& caption)
{
    return pw::messageBox(text, caption, pw::MB_OK | pw::MB_ICONSTOP).answer;
}

// Not null at any time, since setErrorBoxFunction puts the platform's box in place of null;
// showErrorBox relies on that.
ErrorBoxFunction errorBox = &platformErrorBox;

const char* failureText(FatalFailure failure)
{
    switch (failure)
    {
    case FatalFailure::NoDataFolder:
        return "The data folder was not found";
    case FatalFailure::NoNetworkLayer:
        return "The network layer could not be made";
    case FatalFailure::NoGraphics:
        return "The graphics could not be made";
    case FatalFailure::NoRenderer:
        return "The renderer could not be started";
    case FatalFailure::NoInput:
        return "No input device could be made";
    case FatalFailure::NoTools:
        return "The built-in tools could not be made";
    case FatalFailure::NoFonts:
        return "The fonts could not be loaded";
    case FatalFailure::NoServerPort:
        return "The server's port could not be opened";
    case FatalFailure::DamagedServerSettings:
        return "The server's settings could not be read or run whole";
    }
    // Reached only by a value outside the enumerators. With no default case above, compilers can
    // warn when a new enumerator lacks its text.
    return "The program could not start";
}
} // namespace

std::string fatalFailureText(FatalFailure failure, const std::string& detail)
{
    std::string text = failureText(failure);
    if (!detail.empty()) text += ": " + detail;
    return text;
}

void setErrorBoxFunction(ErrorBoxFunction box)
{
    errorBox = box ? box : &platformErrorBox;
}

int showErrorBox(const std::string& text, const std::string& caption)
{
    return errorBox(text, caption);
}

bool Setup::failStart(FatalFailure failure, std::string detail)
{
    // The first failure wins, as later ones may only follow from it. The result is false in either
    // case, so a step can return this call directly.
    if (!fatalFailure)
    {
        fatalFailure = failure;
        fatalFailureDetail = std::move(detail);
    }
    return false;
}

void Setup::reportFatalFailure()
{
    // A start ended by a quit is no failure: nothing to tell.
    if (!fatalFailure) return;
    const std::string text = fatalFailureText(*fatalFailure, fatalFailureDetail);
    KV_LOG_AT(LogLog) << "Start failed: " << text;
    // Without the window the text goes to stderr, so a run with nobody at the screen does not wait
    // for an answer.
    if (doNotDisplayErrorWindow)
        std::cerr << "Kv2031 Error: " << text << std::endl;
    else
        showErrorBox(text, "Kv2031 Error");
}
} // namespace kv
