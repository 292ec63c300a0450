#include "platform/http/HttpClient.h"

#include "platform/win32/ResidentLibrary.h"

#include <curl/curl.h>

#include <mutex>

namespace platform::http
{
namespace
{
// libcurl is loaded by the first request, not with the program (it brings two dozen shared
// libraries of its own). Each function called is a pointer of the same name here, so the
// calls below (and libcurl's own checking macros) reach it and never the library's symbol.
#define KV_CURL_FUNCTIONS(X)                                                                                     \
    X(curl_global_init)                                                                                          \
    X(curl_easy_strerror)                                                                                        \
    X(curl_easy_init)                                                                                            \
    X(curl_easy_setopt)                                                                                          \
    X(curl_easy_perform)                                                                                         \
    X(curl_easy_getinfo)                                                                                         \
    X(curl_easy_cleanup)
#define KV_CURL_POINTER(function) decltype(&::function) function = nullptr;
KV_CURL_FUNCTIONS(KV_CURL_POINTER)
#undef KV_CURL_POINTER

// The library and its functions, kept loaded for good; false with the reason in error.
bool loadCurl(std::string& error)
{
    std::string why;
    platform::win32::LibraryHandle library = platform::win32::residentLibrary("libcurl.so.4", &why);
    if (!library)
    {
        error = "libcurl cannot be loaded: " + why;
        return false;
    }
#define KV_CURL_RESOLVE(function)                                                                                \
    function = reinterpret_cast<decltype(function)>(platform::win32::getProcAddress(library, #function));       \
    if (!function)                                                                                               \
    {                                                                                                            \
        error = "libcurl has no " #function;                                                                     \
        return false;                                                                                            \
    }
    KV_CURL_FUNCTIONS(KV_CURL_RESOLVE)
#undef KV_CURL_RESOLVE
    return true;
}
struct Transfer
{
    std::string body;
    std::size_t maxBytes = 0;
    bool tooLarge = false;
};

std::size_t receiveBody(char* data, std::size_t size, std::size_t count, void* user)
{
    Transfer& transfer = *static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    if (transfer.body.size() + bytes > transfer.maxBytes)
    {
        transfer.tooLarge = true;
        transfer.body.clear();
        return 0; // aborts the transfer
    }
    transfer.body.append(data, bytes);
    return bytes;
}

bool startLibrary(std::string& error)
{
    static std::once_flag once;
    static std::string loadError;
    static CURLcode started = CURLE_FAILED_INIT;
    std::call_once(once,
                   []
                   {
                       if (loadCurl(loadError)) started = curl_global_init(CURL_GLOBAL_DEFAULT);
                   });
    if (!loadError.empty())
        error = loadError;
    else if (started != CURLE_OK)
        error = std::string("libcurl could not start: ") + curl_easy_strerror(started);
    return loadError.empty() && started == CURLE_OK;
}

} // namespace

HttpResponse httpGet(const HttpRequest& request)
{
    HttpResponse response;
    if (!isFetchableUrl(request.url))
    {
        response.error = "not an http or https address: " + request.url;
        return response;
    }
    if (!startLibrary(response.error)) return response;
    CURL* curl = curl_easy_init();
    if (!curl)
    {
        response.error = "libcurl could not make a transfer";
        return response;
    }
    Transfer transfer;
    transfer.maxBytes = request.maxBytes;
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, request.maxRedirects > 0 ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, request.maxRedirects);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, request.timeoutMs);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, request.connectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, request.userAgent.c_str());
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.maxBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &receiveBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);

    const CURLcode result = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    curl_easy_cleanup(curl);

    if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED)
    {
        response.error = "the answer is longer than " + std::to_string(request.maxBytes) + " bytes";
        return response;
    }
    if (result != CURLE_OK)
    {
        response.error = errorText[0] ? std::string(errorText) : std::string(curl_easy_strerror(result));
        return response;
    }
    if (response.status != 200)
    {
        response.error = "the server answered with status " + std::to_string(response.status);
        return response;
    }
    response.body = std::move(transfer.body);
    response.ok = true;
    return response;
}
} // namespace platform::http
