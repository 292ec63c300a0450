#include "RendererTestSupport.h"

#include "ENGINE/RendPCDX8/RendererModule.h"
#include "foundation/ClassRegistry.h"
#include "foundation/Log.h"

namespace vesk::tyr3::rend::test
{
namespace
{
LogCapture* active = nullptr;

void sink(i32, const std::string&, const std::string&, i32, const std::string&, const std::string& text,
          const std::string&)
{
    if (active) active->lines.push_back(text);
}
} // namespace

LogCapture::LogCapture()
{
    active = this;
    setLogSink(LogError, &sink);
    setLogSink(LogLog, &sink);
}

LogCapture::~LogCapture()
{
    setLogSink(LogError, nullptr);
    setLogSink(LogLog, nullptr);
    active = nullptr;
}

bool LogCapture::contains(const std::string& text) const
{
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

void registerRendererModule()
{
    static const bool done = []
    {
        classRegistry().registerModule(rendererModule());
        classRegistry().createSingletons();
        rendererModule()->init();
        return true;
    }();
    (void)done;
}
} // namespace vesk::tyr3::rend::test
