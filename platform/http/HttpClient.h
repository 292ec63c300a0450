// HTTP requests: a GET of one address, answered in memory.
//
// Whatever a server answers is outside input: the body is limited to a size the caller
// gives (a longer answer fails, nothing of it is kept), only http and https addresses are
// fetched (also after a redirect), and the transfer gives up after a timeout. The call
// blocks until the answer is complete or has failed.
//
//   HttpRequest request;
//   request.url = "http://127.0.0.1:8080/motd/vercheck.asp?productid=1";
//   request.maxBytes = 4096;
//   HttpResponse r = httpGet(request);
//   if (!r.ok) log(r.error); else parse(r.body);
#pragma once

#include "platform/http/UrlText.h"

#include <cstddef>
#include <string>

namespace platform::http
{
struct HttpRequest
{
    std::string url;
    // Longest body accepted, in bytes.
    std::size_t maxBytes = 64 * 1024;
    // Whole transfer, and the connection alone, in milliseconds.
    long timeoutMs = 10000;
    long connectTimeoutMs = 5000;
    std::string userAgent = "KV2031HTTP/1.0";
    // Redirects followed (to http or https only); 0 follows none.
    long maxRedirects = 3;
};

struct HttpResponse
{
    // The transfer completed with status 200 and a body within the limit.
    bool ok = false;
    // The HTTP status (0 when no answer came).
    long status = 0;
    std::string body;
    // Why not ok.
    std::string error;
};

HttpResponse httpGet(const HttpRequest& request);

} // namespace platform::http
