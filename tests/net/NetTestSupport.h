// Helpers of the transport tests: a socket that records what it is asked to send, a
// capture of the debugger output, a hand-stepped millisecond clock and a fixture that
// starts the socket layer.
#pragma once

#include "net/NetChannel.h"
#include "net/SocketLayer.h"

#include "platform/win32/DebugOutput.h"
#include "platform/win32/Thread.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace nettest
{
using namespace vesk::tyr3;
using namespace vesk::tyr3::net;

// Keeps each datagram handed to send() and the address it went to.
class RecordingSocket : public UdpSocket
{
public:
    struct Sent
    {
        std::vector<u8> bytes;
        NetAddress to;
    };
    bool send(const u8* data, int length) override
    {
        if (failSends) return false;
        sent.push_back({std::vector<u8>(data, data + length), *getRemoteAddress()});
        return true;
    }
    std::vector<Sent> sent;
    bool failSends = false;
};

// Collects the debugger output while it lives.
class DebugCapture
{
public:
    DebugCapture()
    {
        previous = platform::win32::setDebugOutputSink(&sink);
        current() = this;
    }
    ~DebugCapture()
    {
        platform::win32::setDebugOutputSink(previous);
        current() = nullptr;
    }
    std::vector<std::string> lines() const
    {
        std::lock_guard lock(mutex);
        return texts;
    }

private:
    static DebugCapture*& current()
    {
        static DebugCapture* c = nullptr;
        return c;
    }
    static void sink(const std::string& text)
    {
        if (DebugCapture* c = current())
        {
            std::lock_guard lock(c->mutex);
            c->texts.push_back(text);
        }
    }
    platform::win32::DebugOutputSink previous = nullptr;
    mutable std::mutex mutex;
    std::vector<std::string> texts;
};

// Every clock reads a counter the test sets, in milliseconds.
class ManualClock
{
public:
    ManualClock()
    {
        ms() = 0;
        previous = MillisecondClock::setCounterSource(&read);
    }
    ~ManualClock() { MillisecondClock::setCounterSource(previous); }
    void set(i64 milliseconds) { ms() = milliseconds; }

private:
    static i64& ms()
    {
        static i64 value = 0;
        return value;
    }
    static i64 read() { return ms() * 10000; }
    MillisecondClock::CounterSource previous = nullptr;
};

// Starts the socket layer for the test.
class SocketLayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(socketLayer, nullptr);
        ASSERT_TRUE(socketLayer->startup());
    }
    void TearDown() override { socketLayer->shutdown(); }

    // A non-blocking socket on 127.0.0.1 and a port the system picks.
    std::unique_ptr<UdpSocket> loopbackSocket()
    {
        std::unique_ptr<UdpSocket> s(socketLayer->createSocketAt("127.0.0.1:0", false));
        EXPECT_NE(s, nullptr);
        return s;
    }
    static NetAddress localOf(const UdpSocket& s)
    {
        NetAddress a;
        EXPECT_TRUE(s.getLocalAddress(a));
        return a;
    }
    // Waits (bounded) until the socket has a datagram.
    static bool waitReadable(UdpSocket& s) { return socketLayer->waitForData({&s}, 5.0f) == 1; }
};
} // namespace nettest
