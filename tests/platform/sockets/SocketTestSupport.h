// Fixture for the socket tests: starts the layer, makes loopback sockets on ports the system picks,
// and closes whatever a test left open.
#pragma once

#include "platform/sockets/Sockets.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <string>

namespace sockets_test
{
namespace ps = platform::sockets;
using namespace std::chrono_literals;

class SocketsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ps::Version granted;
        ASSERT_EQ(ps::startup({2, 2}, granted), ps::Error::None);
    }

    void TearDown() override
    {
        for (ps::Handle& handle : handles_)
            if (handle != ps::InvalidHandle) ps::close(handle);
        EXPECT_EQ(ps::cleanup(), ps::Error::None);
    }

    // Handles stay owned by the fixture; a test may close them (close() marks them invalid).
    ps::Handle& tcp()
    {
        ps::Handle& handle = handles_.emplace_back(ps::InvalidHandle);
        EXPECT_EQ(ps::createTcp(handle), ps::Error::None);
        return handle;
    }

    ps::Handle& udp()
    {
        ps::Handle& handle = handles_.emplace_back(ps::InvalidHandle);
        EXPECT_EQ(ps::createUdp(handle), ps::Error::None);
        return handle;
    }

    // A UDP socket bound to 127.0.0.1 on a free port; its address goes to bound.
    ps::Handle& boundUdp(ps::Address& bound)
    {
        ps::Handle& handle = udp();
        EXPECT_EQ(ps::bind(handle, ps::Address::loopback()), ps::Error::None);
        EXPECT_EQ(ps::localAddress(handle, bound), ps::Error::None);
        return handle;
    }

    // A listening TCP socket on 127.0.0.1 and a free port.
    ps::Handle& listener(ps::Address& bound)
    {
        ps::Handle& handle = tcp();
        EXPECT_EQ(ps::bind(handle, ps::Address::loopback()), ps::Error::None);
        EXPECT_EQ(ps::listen(handle, 4), ps::Error::None);
        EXPECT_EQ(ps::localAddress(handle, bound), ps::Error::None);
        EXPECT_NE(bound.port, 0);
        return handle;
    }

    struct Pair
    {
        ps::Handle* client;
        ps::Handle* server;
    };

    // A connected client and its accepted server end (both blocking).
    Pair connectedPair()
    {
        ps::Address bound;
        ps::Handle& listen = listener(bound);
        ps::Handle& client = tcp();
        EXPECT_EQ(ps::connect(client, bound), ps::Error::None);
        ps::Handle& server = handles_.emplace_back(ps::InvalidHandle);
        EXPECT_EQ(ps::accept(listen, server), ps::Error::None);
        return {&client, &server};
    }

    // Receives exactly n bytes, waiting at most a few seconds in all; fewer on failure.
    std::string receiveBytes(ps::Handle handle, std::size_t n)
    {
        std::string data;
        char buffer[4096];
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (data.size() < n && std::chrono::steady_clock::now() < deadline)
        {
            bool readable = false;
            if (ps::waitReadable(handle, 100ms, readable) != ps::Error::None) break;
            if (!readable) continue;
            std::size_t got = 0;
            const ps::Error error =
                ps::receive(handle, buffer, std::min(sizeof buffer, n - data.size()), got);
            if (error != ps::Error::None || got == 0) break;
            data.append(buffer, got);
        }
        return data;
    }

    void sendAll(ps::Handle handle, const std::string& data)
    {
        std::size_t sent = 0;
        ASSERT_EQ(ps::send(handle, data.data(), data.size(), sent), ps::Error::None);
        ASSERT_EQ(sent, data.size());
    }

private:
    std::deque<ps::Handle> handles_;
};
} // namespace sockets_test
