// A small HTTP server on loopback for tests: it answers every request with the raw bytes
// the test gives (a proper answer, garbage, or nothing at all) and keeps the request lines.
//
//   LoopbackHttpServer server;
//   server.setReply(LoopbackHttpServer::okReply("\\newver\\0"));
//   httpGet({.url = server.url("/motd/vercheck.asp")});
//   EXPECT_EQ(server.requestLines().size(), 1u);
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport
{
class LoopbackHttpServer
{
public:
    LoopbackHttpServer()
    {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof(address);
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(listener, 8) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        boundPort = ntohs(address.sin_port);
        worker = std::thread([this] { serve(); });
    }
    ~LoopbackHttpServer()
    {
        stopping = true;
        if (listener >= 0) ::shutdown(listener, SHUT_RDWR);
        if (worker.joinable()) worker.join();
        if (listener >= 0) ::close(listener);
    }
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int port() const { return boundPort; }
    std::string url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(boundPort) + path;
    }
    // The bytes sent for each request; silent: none, the connection stays open until the client
    // gives up or the server ends.
    void setReply(std::string bytes, bool silentReply = false)
    {
        std::lock_guard<std::mutex> lock(mutex);
        reply = std::move(bytes);
        silent = silentReply;
    }
    // The bytes sent for requests whose path (before any query) ends with the suffix, in place
    // of the common reply.
    void setReplyFor(const std::string& pathSuffix, std::string bytes)
    {
        std::lock_guard<std::mutex> lock(mutex);
        pathReplies[pathSuffix] = std::move(bytes);
    }
    std::vector<std::string> requestLines() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return lines;
    }
    // A complete 200 answer with this body.
    static std::string okReply(const std::string& body)
    {
        return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }

private:
    void serve()
    {
        while (!stopping)
        {
            const int connection = ::accept(listener, nullptr, nullptr);
            if (connection < 0) return;
            timeval wait{0, 200 * 1000};
            ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
            std::string request;
            char buffer[1024];
            while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384 && !stopping)
            {
                const ssize_t got = ::recv(connection, buffer, sizeof(buffer), 0);
                if (got == 0) break;
                if (got < 0) continue; // timeout: look at the stop flag again
                request.append(buffer, size_t(got));
            }
            std::string bytes;
            bool quiet = false;
            {
                std::lock_guard<std::mutex> lock(mutex);
                const std::string line = request.substr(0, request.find("\r\n"));
                lines.push_back(line);
                bytes = reply;
                quiet = silent;
                // "GET <path>[?query] HTTP/1.1"
                const std::size_t start = line.find(' ') + 1;
                const std::string path = line.substr(start, line.find_first_of(" ?#", start) - start);
                for (const auto& [suffix, special] : pathReplies)
                    if (path.size() >= suffix.size() &&
                        path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
                        bytes = special;
            }
            if (quiet)
            {
                // Hold the connection until the client closes it or the server ends.
                while (!stopping && ::recv(connection, buffer, sizeof(buffer), 0) != 0)
                {
                }
            }
            else
            {
                size_t sent = 0;
                while (sent < bytes.size())
                {
                    const ssize_t n =
                        ::send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
                    if (n <= 0) break;
                    sent += size_t(n);
                }
            }
            ::close(connection);
        }
    }

    int listener = -1;
    int boundPort = 0;
    std::atomic<bool> stopping{false};
    std::thread worker;
    mutable std::mutex mutex;
    std::string reply = okReply("");
    std::map<std::string, std::string> pathReplies;
    bool silent = false;
    std::vector<std::string> lines;
};
} // namespace testsupport
