// HTTP GET against a server of the test's own on loopback: answers within and beyond the
// size limit, error statuses, garbage, silence, and addresses the layer refuses.
#include "support/LoopbackHttpServer.h"

#include "platform/http/HttpClient.h"

#include <gtest/gtest.h>

namespace
{
using platform::http::httpGet;
using platform::http::HttpRequest;
using platform::http::HttpResponse;
using testsupport::LoopbackHttpServer;

// Checks httpGet and the URL helpers beside it, mostly by letting a LoopbackHttpServer give one
// canned reply and comparing the status, body and error that come back. The reply is set before
// httpGet is called, because the call returns only the finished response. The tests share
// requestFor, whose two-second timeout keeps a hanging transfer from stalling the run. A failed
// fetch is expected to have ok false and, where the test looks, an empty body.
HttpRequest requestFor(const std::string& url, std::size_t maxBytes = 1024)
{
    HttpRequest request;
    request.url = url;
    request.maxBytes = maxBytes;
    request.timeoutMs = 2000;
    return request;
}

TEST(HttpClient, FetchesABodyAndSendsTheRequestLine)
{
    LoopbackHttpServer server;
    // Without a port the URL below would lead nowhere, so the test stops here.
    ASSERT_GT(server.port(), 0);
    server.setReply(LoopbackHttpServer::okReply("\\newver\\1"));
    const HttpResponse r = httpGet(requestFor(server.url("/motd/vercheck.asp?productid=10136")));
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "\\newver\\1");
    // One entry proves that a single request was sent, and the assert guards the index below.
    ASSERT_EQ(server.requestLines().size(), 1u);
    EXPECT_EQ(server.requestLines()[0], "GET /motd/vercheck.asp?productid=10136 HTTP/1.1");
}

TEST(HttpClient, AnswersThatFail)
{
    struct Case
    {
        const char* what;
        std::string reply;
        bool silent;
        std::size_t limit;
        const char* errorPart;
    };
    const std::string big(5000, 'x');
    // The first case is one byte over: 100 bytes against a limit of 99. The third declares no
    // length, so its excess can only show while the body arrives.
    const Case cases[] = {
        {"at the limit", LoopbackHttpServer::okReply(std::string(100, 'y')), false, 99, "longer than 99"},
        {"declared too long", LoopbackHttpServer::okReply(big), false, 1024, "longer than 1024"},
        {"too long without a length", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + big, false, 1024,
         "longer than 1024"},
        {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", false, 1024, "status 404"},
        {"garbage", "\x01\x02 not http at all\r\n\r\n", false, 1024, ""},
        {"nothing", "", false, 1024, ""},
        {"silence", "", true, 1024, ""},
    };
    for (const Case& c : cases)
    {
        LoopbackHttpServer server;
        server.setReply(c.reply, c.silent);
        HttpRequest request = requestFor(server.url("/a"), c.limit);
        // The silent server runs into the timeout, so a short one keeps the test quick.
        if (c.silent) request.timeoutMs = 300;
        const HttpResponse r = httpGet(request);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_TRUE(r.body.empty()) << c.what;
        EXPECT_FALSE(r.error.empty()) << c.what;
        // An empty errorPart is found at position 0, so those cases only ask for some error text.
        EXPECT_NE(r.error.find(c.errorPart), std::string::npos) << c.what << ": " << r.error;
    }
    // The response is returned by value and outlives the server, which ends with the lambda.
    const HttpResponse exact = [&]
    {
        LoopbackHttpServer server;
        server.setReply(LoopbackHttpServer::okReply(std::string(99, 'z')));
        return httpGet(requestFor(server.url("/a"), 99));
    }();
    EXPECT_TRUE(exact.ok) << "a body of exactly the limit: " << exact.error;
}

TEST(HttpClient, RefusesAddressesOtherThanHttp)
{
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/", "http://", "http:///path", "",
                            "http://127.0.0.1/a b", "http://127.0.0.1/\n", "gopher://x", "-o/tmp/x"})
    {
        EXPECT_FALSE(platform::http::isFetchableUrl(url)) << url;
        const HttpResponse r = httpGet(requestFor(url));
        EXPECT_FALSE(r.ok) << url;
        EXPECT_EQ(r.status, 0) << url;
    }
    // The scheme is matched without regard to case; nothing is fetched here.
    EXPECT_TRUE(platform::http::isFetchableUrl("HTTPS://example.org/patch.zip"));
}

TEST(HttpClient, QueryValuesArePercentEncoded)
{
    EXPECT_EQ(platform::http::escapeQueryValue("KV2031 Zeve v1.1"), "KV2031%20Zeve%20v1.1");
    // Where char is signed, \xff is negative, yet it must still give two digits.
    EXPECT_EQ(platform::http::escapeQueryValue("a&b=c/d?\xff"), "a%26b%3Dc%2Fd%3F%FF");
    EXPECT_EQ(platform::http::escapeQueryValue("\xC3\xA9-_.~"), "%C3%A9-_.~");
}

TEST(HttpClient, NoServerListening)
{
    int port = 0;
    {
        LoopbackHttpServer gone;
        // The port was free a moment ago, and the server's end leaves nobody listening on it.
        port = gone.port();
    }
    const HttpResponse r = httpGet(requestFor("http://127.0.0.1:" + std::to_string(port) + "/"));
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
}

TEST(HttpClient, RedirectsToOtherSchemesAreNotFollowed)
{
    LoopbackHttpServer server;
    server.setReply("HTTP/1.1 302 Found\r\nLocation: file:///etc/passwd\r\nContent-Length: 0\r\n\r\n");
    const HttpResponse r = httpGet(requestFor(server.url("/r")));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.body.empty());
}
} // namespace
