#include "platform/http/HttpClient.h"

#include <curl/curl.h>

#include <mutex>

namespace platform::http
{
namespace
{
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
    static CURLcode started = CURLE_FAILED_INIT;
    std::call_once(once, [] { started = curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (started != CURLE_OK) error = std::string("libcurl could not start: ") + curl_easy_strerror(started);
    return started == CURLE_OK;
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
