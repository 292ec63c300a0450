// Start-up, error values and texts, addresses and host names.
#include "SocketTestSupport.h"

#include <cerrno>
#include <cstring>
#include <set>

namespace sockets_test
{
namespace
{
// Checks the parts of the socket layer that need no connection: counted start-ups, the mapping
// from errno to the layer's own errors, address parsing and byte order, and host look-ups. Most
// tests walk a table of cases and name the current one with SCOPED_TRACE, so a failure can be
// traced to its row. Output variables are often preset to odd values, which shows whether a
// failing call left them alone. The start-up tests use plain TEST and count their own start-ups,
// since the fixture would already hold one; the host tests use the fixture because look-ups need a
// start-up in force.
struct VersionCase
{
    ps::Version requested;
    ps::Error error;
    ps::Version granted;
};

TEST(SocketsStartup, GrantsTheVersionsOnOffer)
{
    // A request above what is on offer is lowered, not refused: 2.9 and 3.0 both give 2.2, and 1.7
    // gives 1.1. Requests below 1.1 fail, and the 9.9 in those rows is the preset value that must
    // survive.
    const VersionCase cases[] = {
        {{2, 2}, ps::Error::None, {2, 2}},
        {{1, 1}, ps::Error::None, {1, 1}},
        {{2, 0}, ps::Error::None, {2, 0}},
        {{2, 9}, ps::Error::None, {2, 2}},
        {{3, 0}, ps::Error::None, {2, 2}},
        {{255, 255}, ps::Error::None, {2, 2}},
        {{1, 7}, ps::Error::None, {1, 1}},
        {{1, 0}, ps::Error::VersionNotSupported, {9, 9}},
        {{0, 5}, ps::Error::VersionNotSupported, {9, 9}},
    };
    for (const VersionCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.requested.major) + "." + std::to_string(c.requested.minor));
        ps::Version granted{9, 9};
        ASSERT_EQ(ps::startup(c.requested, granted), c.error);
        EXPECT_EQ(granted.major, c.granted.major);
        EXPECT_EQ(granted.minor, c.granted.minor);
        // Only a start-up that succeeded is paired with a cleanup. The check after the loop relies
        // on this: if a refused request had been counted, that last cleanup would succeed.
        if (c.error == ps::Error::None)
        {
            EXPECT_EQ(ps::cleanup(), ps::Error::None);
        }
    }
    EXPECT_EQ(ps::cleanup(), ps::Error::NotInitialised);
}

TEST(SocketsStartup, SocketsAndLookUpsNeedAStartupInForce)
{
    // An arbitrary number that is not InvalidHandle, so the check below shows that a failed create
    // writes nothing to the handle.
    ps::Handle handle = 1234;
    EXPECT_EQ(ps::createTcp(handle), ps::Error::NotInitialised);
    EXPECT_EQ(ps::createUdp(handle), ps::Error::NotInitialised);
    EXPECT_EQ(handle, 1234);
    std::vector<ps::Address> found;
    EXPECT_EQ(ps::lookupHost("localhost", found), ps::Error::NotInitialised);

    // Start-ups are counted: the second cleanup ends them.
    ps::Version granted;
    ASSERT_EQ(ps::startup({2, 2}, granted), ps::Error::None);
    ASSERT_EQ(ps::startup({1, 1}, granted), ps::Error::None);
    EXPECT_EQ(ps::cleanup(), ps::Error::None);
    // One of two start-ups has been cleaned up, so the count is still one and sockets can be made.
    // The version asked for second plays no part in the count.
    ASSERT_EQ(ps::createUdp(handle), ps::Error::None);
    EXPECT_EQ(ps::close(handle), ps::Error::None);
    EXPECT_EQ(handle, ps::InvalidHandle);
    EXPECT_EQ(ps::cleanup(), ps::Error::None);
    EXPECT_EQ(ps::createUdp(handle), ps::Error::NotInitialised);
    EXPECT_EQ(ps::cleanup(), ps::Error::NotInitialised);
}

TEST(SocketsErrors, SystemErrorsMapToOurValuesWithTheirOwnTexts)
{
    // Several system codes may share one value, as EMFILE and ENFILE do, or ECONNRESET and EPIPE.
    // Where EAGAIN and EWOULDBLOCK are the same number, the two rows test the same thing. Codes
    // without a counterpart, here ENOENT and -1, must end as Unknown.
    const std::pair<int, ps::Error> cases[] = {
        {0, ps::Error::None},
        {EINTR, ps::Error::Interrupted},
        {EACCES, ps::Error::AccessDenied},
        {EFAULT, ps::Error::BadAddress},
        {EINVAL, ps::Error::InvalidArgument},
        {EMFILE, ps::Error::TooManySockets},
        {ENFILE, ps::Error::TooManySockets},
        {EAGAIN, ps::Error::WouldBlock},
        {EWOULDBLOCK, ps::Error::WouldBlock},
        {EINPROGRESS, ps::Error::InProgress},
        {EALREADY, ps::Error::Already},
        {ENOTSOCK, ps::Error::NotSocket},
        {EBADF, ps::Error::NotSocket},
        {EDESTADDRREQ, ps::Error::DestinationRequired},
        {EMSGSIZE, ps::Error::MessageTooLong},
        {ENOPROTOOPT, ps::Error::ProtocolOption},
        {EPROTONOSUPPORT, ps::Error::ProtocolNotSupported},
        {EOPNOTSUPP, ps::Error::OperationNotSupported},
        {EAFNOSUPPORT, ps::Error::AddressFamilyNotSupported},
        {EADDRINUSE, ps::Error::AddressInUse},
        {EADDRNOTAVAIL, ps::Error::AddressNotAvailable},
        {ENETDOWN, ps::Error::NetworkDown},
        {ENETUNREACH, ps::Error::NetworkUnreachable},
        {ENETRESET, ps::Error::NetworkReset},
        {ECONNABORTED, ps::Error::ConnectionAborted},
        {ECONNRESET, ps::Error::ConnectionReset},
        {EPIPE, ps::Error::ConnectionReset},
        {ENOBUFS, ps::Error::NoBuffers},
        {EISCONN, ps::Error::IsConnected},
        {ENOTCONN, ps::Error::NotConnected},
        {ESHUTDOWN, ps::Error::Shutdown},
        {ETIMEDOUT, ps::Error::TimedOut},
        {ECONNREFUSED, ps::Error::ConnectionRefused},
        {EHOSTDOWN, ps::Error::HostDown},
        {EHOSTUNREACH, ps::Error::HostUnreachable},
        {ENOENT, ps::Error::Unknown},
        {-1, ps::Error::Unknown},
    };
    for (const auto& [errnoValue, expected] : cases)
    {
        SCOPED_TRACE(errnoValue);
        EXPECT_EQ(ps::errorFromErrno(errnoValue), expected);
    }

    // Every value has a text of its own; a value outside the enumeration still gets one.
    const ps::Error values[] = {
        ps::Error::None,
        ps::Error::Unknown,
        ps::Error::Interrupted,
        ps::Error::AccessDenied,
        ps::Error::BadAddress,
        ps::Error::InvalidArgument,
        ps::Error::TooManySockets,
        ps::Error::WouldBlock,
        ps::Error::InProgress,
        ps::Error::Already,
        ps::Error::NotSocket,
        ps::Error::DestinationRequired,
        ps::Error::MessageTooLong,
        ps::Error::ProtocolOption,
        ps::Error::ProtocolNotSupported,
        ps::Error::OperationNotSupported,
        ps::Error::AddressFamilyNotSupported,
        ps::Error::AddressInUse,
        ps::Error::AddressNotAvailable,
        ps::Error::NetworkDown,
        ps::Error::NetworkUnreachable,
        ps::Error::NetworkReset,
        ps::Error::ConnectionAborted,
        ps::Error::ConnectionReset,
        ps::Error::NoBuffers,
        ps::Error::IsConnected,
        ps::Error::NotConnected,
        ps::Error::Shutdown,
        ps::Error::TimedOut,
        ps::Error::ConnectionRefused,
        ps::Error::HostDown,
        ps::Error::HostUnreachable,
        ps::Error::VersionNotSupported,
        ps::Error::NotInitialised,
        ps::Error::HostNotFound,
        ps::Error::TryAgain,
        ps::Error::NoRecovery,
        ps::Error::NoData,
    };
    const std::string outside = ps::errorText(static_cast<ps::Error>(-7));
    EXPECT_FALSE(outside.empty());
    std::set<std::string> texts;
    for (ps::Error value : values)
    {
        SCOPED_TRACE(static_cast<int>(value));
        const std::string text = ps::errorText(value);
        EXPECT_FALSE(text.empty());
        // A value that was added without a text would fall back to the text for outsiders and be
        // caught here.
        EXPECT_NE(text, outside);
        // insert() reports false in second when the text is already in the set, which means two
        // values share it.
        EXPECT_TRUE(texts.insert(text).second) << "shared text: " << text;
    }
}

TEST(SocketsErrors, NumbersAreTheOnesTheEngineCompares)
{
    // These are the numbers Winsock uses for the same conditions. Code that compares plain
    // integers depends on them, so renumbering the enumeration would break it even though the
    // mapping test above still passed.
    EXPECT_EQ(static_cast<int>(ps::Error::WouldBlock), 10035);
    EXPECT_EQ(static_cast<int>(ps::Error::ConnectionReset), 10054);
    EXPECT_EQ(static_cast<int>(ps::Error::TooManySockets), 10024);
    EXPECT_EQ(static_cast<int>(ps::Error::NotInitialised), 10093);
}

struct ParseCase
{
    // A view carries its own length, so a zero byte inside or after the address is part of the
    // case. A plain C string would end at that byte and turn the bad text into a good one.
    std::string_view text;
    bool ok;
    std::array<std::uint8_t, 4> bytes;
};

TEST(SocketsAddress, ParsesOnlyPlainDottedAddresses)
{
    using namespace std::string_view_literals;
    const ParseCase cases[] = {
        {"127.0.0.1", true, {127, 0, 0, 1}},
        {"0.0.0.0", true, {0, 0, 0, 0}},
        {"255.255.255.255", true, {255, 255, 255, 255}},
        {"10.0.0.1", true, {10, 0, 0, 1}},
        {"192.168.100.20", true, {192, 168, 100, 20}},
        {"", false, {}},
        {"256.0.0.1", false, {}},
        {"1.2.3", false, {}},
        {"1.2.3.4.5", false, {}},
        {"1.2.3.", false, {}},
        {".1.2.3", false, {}},
        {"1..2.3", false, {}},
        {"01.2.3.4", false, {}},
        {"1.2.3.1000", false, {}},
        {"0x7f.0.0.1", false, {}},
        {"+1.2.3.4", false, {}},
        {"-1.2.3.4", false, {}},
        {" 1.2.3.4", false, {}},
        {"1.2.3.4 ", false, {}},
        {"1.2.3.4:80", false, {}},
        {"localhost", false, {}},
        {"1.2.3.4\0"sv, false, {}},
        {"1.2\0.3.4"sv, false, {}},
    };
    for (const ParseCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.text));
        ps::Address address{{9, 9, 9, 9}, 77};
        EXPECT_EQ(ps::parseIpv4(c.text, address), c.ok);
        const std::array<std::uint8_t, 4> expected = c.ok ? c.bytes : std::array<std::uint8_t, 4>{9, 9, 9, 9};
        EXPECT_EQ(address.bytes, expected);
        EXPECT_EQ(address.port, 77);
    }
    // A long text of digits and dots is refused without reading past it.
    ps::Address address;
    EXPECT_FALSE(ps::parseIpv4(std::string(100000, '1'), address));
    EXPECT_FALSE(ps::parseIpv4(std::string(1000, '.'), address));
}

TEST(SocketsAddress, TextsAndByteOrder)
{
    EXPECT_EQ(ps::ipText({{192, 168, 0, 2}, 14567}), "192.168.0.2");
    EXPECT_EQ(ps::endpointText({{192, 168, 0, 2}, 14567}), "192.168.0.2:14567");
    EXPECT_EQ(ps::endpointText(ps::Address::broadcast(65535)), "255.255.255.255:65535");
    EXPECT_EQ(ps::endpointText(ps::Address::any()), "0.0.0.0:0");

    // The network value has the bytes in text order in memory.
    const ps::Address address{{127, 1, 2, 3}, 80};
    const std::uint32_t value = address.networkValue();
    unsigned char memory[4];
    // Copying to bytes shows the layout in memory, which must be 127, 1, 2, 3 on a host of either
    // byte order. Comparing the integer itself would give different numbers on different hosts.
    std::memcpy(memory, &value, 4);
    EXPECT_EQ(memory[0], 127);
    EXPECT_EQ(memory[3], 3);
    EXPECT_EQ(ps::networkToHost32(value), 0x7f010203u);
    EXPECT_EQ(ps::Address::fromNetworkValue(value, 80), address);

    const std::uint16_t port = ps::hostToNetwork16(0x1234);
    std::memcpy(memory, &port, 2);
    EXPECT_EQ(memory[0], 0x12);
    EXPECT_EQ(memory[1], 0x34);
    EXPECT_EQ(ps::networkToHost16(port), 0x1234);
    EXPECT_EQ(ps::networkToHost32(ps::hostToNetwork32(0xA1B2C3D4u)), 0xA1B2C3D4u);
}

// An own name for the suite; the inherited SetUp and TearDown put each test between a start-up and
// its cleanup.
class SocketsHost : public SocketsTest
{
};

TEST_F(SocketsHost, LocalhostResolvesToLoopback)
{
    std::vector<ps::Address> found;
    ASSERT_EQ(ps::lookupHost("localhost", found), ps::Error::None);
    ASSERT_FALSE(found.empty());
    // Only the first byte is compared, as the whole 127 block is loopback. A name says nothing
    // about a port, so the port is 0.
    for (const ps::Address& address : found)
    {
        EXPECT_EQ(address.bytes[0], 127) << ps::ipText(address);
        EXPECT_EQ(address.port, 0);
    }

    // resolveHost fills in the address and keeps the caller's port, so 4711 must still be there
    // afterwards. It takes the first address that lookupHost finds.
    ps::Address resolved{{0, 0, 0, 0}, 4711};
    ASSERT_EQ(ps::resolveHost("localhost", resolved), ps::Error::None);
    EXPECT_EQ(resolved.bytes, found.front().bytes);
    EXPECT_EQ(resolved.port, 4711);

    // A dotted address answers itself.
    ASSERT_EQ(ps::lookupHost("127.0.0.2", found), ps::Error::None);
    // The vector still held the results for localhost, so a size of one also proves that a look-up
    // replaces old entries.
    ASSERT_EQ(found.size(), 1u);
    const ps::Address second{{127, 0, 0, 2}, 0};
    EXPECT_EQ(found.front(), second);
    ASSERT_EQ(ps::resolveHost("10.0.0.1", resolved), ps::Error::None);
    const ps::Address numeric{{10, 0, 0, 1}, 4711};
    EXPECT_EQ(resolved, numeric);
}

TEST_F(SocketsHost, BadNamesFailWithoutALookUp)
{
    using namespace std::string_view_literals;
    // One more than the 253 characters a DNS name can have in text form.
    const std::string tooLong(254, 'a');
    const std::string_view names[] = {""sv, tooLong, "local\0host"sv, "localhost\0"sv};
    for (std::string_view name : names)
    {
        SCOPED_TRACE(name.size());
        // The vector starts with an entry to show that a failed lookupHost empties it. resolveHost
        // differs: on failure it leaves the caller's address as it was.
        std::vector<ps::Address> found{ps::Address::loopback()};
        EXPECT_EQ(ps::lookupHost(name, found), ps::Error::InvalidArgument);
        EXPECT_TRUE(found.empty());
        const ps::Address before{{1, 2, 3, 4}, 5};
        ps::Address resolved = before;
        EXPECT_EQ(ps::resolveHost(name, resolved), ps::Error::InvalidArgument);
        EXPECT_EQ(resolved, before);
    }
}

TEST_F(SocketsHost, HostNameIsKnown)
{
    std::string name;
    ASSERT_EQ(ps::hostName(name), ps::Error::None);
    EXPECT_FALSE(name.empty());
    EXPECT_LT(name.size(), 256u);
}
} // namespace
} // namespace sockets_test
