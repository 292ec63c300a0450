#include "AIInterfaces/IAIMain.h"

namespace vesk::tyr3::ai
{
namespace
{
IAIMainCore* publishedCore = nullptr;
IAIMain* publishedMain = nullptr;
} // namespace

IAIMainCore::IAIMainCore()
{
    publishedCore = this;
}

IAIMainCore::~IAIMainCore()
{
    if (publishedCore == this) publishedCore = nullptr;
}

IAIMain::IAIMain()
{
    publishedMain = this;
}

IAIMain::~IAIMain()
{
    if (publishedMain == this) publishedMain = nullptr;
}

IAIMainCore* aiMainCore()
{
    return publishedCore;
}

IAIMain* aiMainInterface()
{
    return publishedMain;
}
} // namespace vesk::tyr3::ai
