// Builds GUI file bytes by hand: little-endian numbers and plain or indexed static strings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace guitest
{
struct FileBytes
{
    std::vector<std::uint8_t> bytes;

    FileBytes& u8(unsigned v)
    {
        bytes.push_back(std::uint8_t(v));
        return *this;
    }
    FileBytes& u16(unsigned v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
    FileBytes& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    // One length byte, then the characters.
    FileBytes& text(const std::string& s)
    {
        u8(unsigned(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    FileBytes& raw(const std::vector<std::uint8_t>& more)
    {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
    std::size_t size() const { return bytes.size(); }
};
} // namespace guitest
