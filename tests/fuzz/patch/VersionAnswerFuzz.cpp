// Fuzz target of the version-check answer reader: the input is the body a version-check
// server answers. The seeds are the answers kept in tests/fuzz/seeds/patch.
#include "KVMainNewRend/PatchCheck.h"
#include "platform/http/UrlText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096) return 0; // the patch check reads no longer answer
    const std::string body(reinterpret_cast<const char*>(data), size);
    kv::VersionCheckResult result;
    std::string error;
    if (kv::parseVersionCheckAnswer(body, result, error))
    {
        // What is accepted holds the reader's promises.
        if (result.newVersionName.size() > 256) std::abort();
        if (result.newVersionAvailable &&
            (result.downloadUrl.size() > 101 || !platform::http::isFetchableUrl(result.downloadUrl)))
            std::abort();
    }
    else if (error.empty())
        std::abort();
    return 0;
}
