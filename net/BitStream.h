// BitStream: the container every replication packet is written into and read from. Values
// are packed least-significant bit first (bit i of the stream is bit i % 8 of byte i / 8);
// every write is checked against the capacity and an optional packet budget, and failures
// set an error state instead of throwing. A writer that cannot predict an item's size opens
// a marked write and cancels it when the item did not fit.
//
//   BitStream out(1024);
//   out.setWriteLimit(200);
//   out.beginMarkedWrite();
//   out.writeRanged(type, 0, 127);
//   if (out.getAndClearError() != 0) out.cancelMarkedWrite(); else out.endMarkedWrite();
//
//   BitStream in(1024);
//   in.load(bytes, size);             // read mode from bit 0
//   u32 type = in.readRanged(0, 127);
//
// Fields move through 64-bit words: the buffer has room for whole words past its capacity,
// so a field of up to 32 bits is written into the aligned words it falls in and read with
// one unaligned load. The checked common paths are inline; errors and logging go out of
// line.
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"
#include "net/BitStreamCoding.h"

#include <bit>
#include <cstring>

namespace vesk::tyr3::net
{
// A place in a stream: bit position and the mode it belongs to.
struct BitStreamPosition
{
    u32 bitPosition = 0;
    u32 mode = 0;
};

class BitStream
{
public:
    enum Mode : u32
    {
        WriteMode = 0,
        ReadMode = 1,
    };
    enum ErrorCode : u32
    {
        NoError = 0,
        WriteOverflow = 1,  // beyond capacity or budget
        ReadUnderrun = 2,   // beyond the valid data
        ValueOutOfRange = 4 // a ranged value outside its range
    };

    explicit BitStream(u32 capacityBytes);
    ~BitStream();
    BitStream(const BitStream&) = delete;
    BitStream& operator=(const BitStream&) = delete;

    // ---- state
    // An empty write stream; the budget stays.
    void clear();
    // The last error code; clears it and the error flag.
    u32 getAndClearError();
    bool hasFailed() const { return hasError; }
    u32 getErrorCode() const { return errorCode; }
    // Copies received bytes in and sets read mode at bit 0; false when they do not fit.
    bool load(const void* bytes, u32 size);

    // ---- raw bits
    bool writeBits(const void* source, u32 numBits);
    bool readBits(void* destination, u32 numBits);

    // ---- typed values
    bool writeBool(bool value)
    {
        writeUInt(value ? 1u : 0u, 1);
        return value;
    }
    bool readBool() { return readUInt(1) != 0; }
    // The low numBits (at most 32) bits of value.
    void writeUInt(u32 value, u32 numBits)
    {
        if (numBits > 32) numBits = 32;
        const u64 end = u64(writePosition) + numBits;
        if (mode == ReadMode || numBits == 0 || hasError || end > writeEndBits)
        {
            writeUIntChecked(value, numBits);
            return;
        }
        putField(writePosition, value, numBits);
        advanceWrite(u32(end));
    }
    u32 readUInt(u32 numBits)
    {
        if (numBits > 32) numBits = 32;
        if (mode != ReadMode || numBits == 0 || u64(readPosition) + numBits > endOfData)
            return readUIntChecked(numBits);
        const u32 value = getField(readPosition, numBits);
        readPosition += numBits;
        return value;
    }
    void writeRanged(u32 value, u32 min, u32 max)
    {
        if (value < min || value > max)
        {
            failRange();
            return;
        }
        writeUInt(value - min, rangedBits(min, max));
    }
    // A value above max (the field holds more values than the range) sets error 4 and gives min.
    u32 readRanged(u32 min, u32 max)
    {
        const u32 offset = readUInt(rangedBits(min, max));
        if (offset > max - min)
        {
            failRange();
            return min;
        }
        return min + offset;
    }
    // Sign bit, then the magnitude in numBits - 1 bits.
    void writeSigned(i32 value, u32 numBits);
    i32 readSigned(u32 numBits);
    void writeVec3(const Vec3& value);
    Vec3 readVec3();
    // ---- quantised floats of the networkables (code 4 and nothing written when outside)
    // v in [-1, 1] as trunc((v + 1) / 2 x M(n)) in n bits; M(n) = 2^n - 1.
    void writeUnitFloat(float v, u32 numBits);
    // t <= 1 as trunc(t x M(n)).
    void writeUnitFraction(float t, u32 numBits);
    // v in [-range, range] as the unit fraction (v / range + 1) / 2.
    void writeRangedFloat(float v, u32 numBits, float range);
    // q / M(n) in [0, 1]; 0 on an underrun.
    float readUnitFraction(u32 numBits);
    // The sign of w, then x, y and z (scaled into [-1, 1] when one lies outside).
    void writeQuat(const Quat& q, u32 numBits);
    // The reader's side: w is rebuilt from x, y and z with the sign bit.
    Quat readQuat(u32 numBits);

    // The smallest k with 2^k - 1 >= n: the width of a field with n values.
    static u32 bitsNeeded(u32 n) { return n == 0 ? 0 : u32(std::bit_width(n)); }
    // Width of a field holding [min, max]; the full 32-bit range has 2^32 values.
    static u32 rangedBits(u32 min, u32 max)
    {
        const u32 values = max - min + 1;
        return values == 0 ? 32 : bitsNeeded(values);
    }
    // Marks a value its writer found outside its range (error 4); nothing is written.
    void failValueRange() { failRange(); }
    void writeRelativePosition(const Vec3& position, const Vec3& base, float precision);
    Vec3 readRelativePosition(const Vec3& base, float precision);

    // Base point shared by the positions of one section.
    void setRelativeBase(const Vec3& base);
    void clearRelativeBase();
    bool hasRelativeBasePoint() const { return hasRelativeBase; }
    const Vec3& getRelativeBase() const { return relativeBase; }

    // ---- positions
    bool getPosition(BitStreamPosition& out) const;
    u32 getBitPosition() const;
    bool setPosition(const BitStreamPosition& position);
    bool setWritePosition(const BitStreamPosition& position);
    void resetWritePosition();
    bool beginMarkedWrite();
    bool endMarkedWrite();
    bool cancelMarkedWrite();
    void setSize(u32 bytes);
    // Takes back everything written from an earlier write position on: the write position
    // and the end of data go back to it. Ignored in read mode or ahead of the write position.
    void rewindWrite(u32 bitPosition);
    void skipBits(u32 numBits);

    // ---- owner's settings and views
    void setMode(u32 newMode) { mode = newMode; }
    u32 getMode() const { return mode; }
    // Packet budget in bytes; 0 = none.
    void setWriteLimit(u32 bytes);
    u32 getWriteLimitBytes() const { return writeLimitBytes; }
    const u8* getBuffer() const { return buffer; }
    u8* getBuffer() { return buffer; }
    u32 getCapacity() const { return capacity; }
    u32 getEndOfData() const { return endOfData; }
    // Bytes that hold the valid bits.
    u32 getByteSize() const { return (endOfData + 7) / 8; }
    u32 getReadPosition() const { return readPosition; }
    u32 getWritePosition() const { return writePosition; }

    class Appender;

private:
    // Bytes past the capacity that a field's words may touch.
    static constexpr u32 WordSlack = 16;

    // The numBits (at most 32) bits at bit `at`, through one unaligned 64-bit word.
    u32 getField(u32 at, u32 numBits) const
    {
        u64 word;
        std::memcpy(&word, buffer + (at >> 3), sizeof word);
        return u32((word >> (at & 7)) & ((u64(1) << numBits) - 1));
    }
    // Stores the low numBits (at most 32) bits of value at bit `at`, keeping the bits around.
    // Through the aligned 64-bit words the field falls in: the next field's load then reads
    // exactly what this store wrote, which the processor forwards without a stall.
    void putField(u32 at, u32 value, u32 numBits)
    {
        u64* word = words + (at >> 6);
        const u32 shift = at & 63;
        const u64 bits = u64(value) & ((u64(1) << numBits) - 1);
        *word = (*word & ~(((u64(1) << numBits) - 1) << shift)) | (bits << shift);
        if (shift + numBits > 64)
        {
            const u32 spill = shift + numBits - 64;
            word[1] = (word[1] & ~((u64(1) << spill) - 1)) | (bits >> (64 - shift));
        }
    }
    void advanceWrite(u32 end)
    {
        writePosition = end;
        if (end > endOfData) endOfData = end;
        if (end > touchedBits) touchedBits = end;
    }
    void writeUIntChecked(u32 value, u32 numBits);
    u32 readUIntChecked(u32 numBits);
    void updateWriteEnd();
    bool checkWrite(u32 numBits);
    void failRange()
    {
        hasError = true;
        errorCode = ValueOutOfRange;
    }
    u32& currentPosition() { return mode == ReadMode ? readPosition : writePosition; }

    // The bytes live in 64-bit words (written as words, read as bytes or words).
    u64* words = nullptr;
    u8* buffer = nullptr;
    u32 capacity = 0;
    u32 writeLimitBytes = 0;
    u32 writeLimitBits = 0;
    u64 writeEndBits = 0; // the capacity or the budget, whichever ends first
    u32 touchedBits = 0;  // the furthest bit written since the last clear
    bool ownsBuffer = false;
    u32 readPosition = 0;
    u32 writePosition = 0;
    u32 endOfData = 0;
    bool hasError = false;
    u32 errorCode = 0;
    BitStreamPosition savedPosition;
    u32 mode = WriteMode;
    bool markActive = false;
    BitStreamPosition markStart;
    u32 markEnd = 0;
    bool savedPositionActive = false;
    Vec3 relativeBase;
    bool hasRelativeBase = false;
};

// Writes a run of fields at the end of a stream's data, bit for bit as the stream's own
// writes, with the place and the bits of the 32 being filled in the writer's locals, as a
// 64-bit accumulator packer keeps them: 32 bits are stored once complete, nothing is read
// back from the buffer. The stream's bytes, position and end of data follow when the writer
// finishes (or goes out of scope); the stream is not used meanwhile. Writes the stream
// cannot take at once (read mode, an error, the capacity or budget reached, earlier bits
// written over) go through the stream's own checked writes, with their errors and log lines.
// The compound codings (vectors, relative positions, ranged floats and rotations) are the
// stream's own.
//
//   {
//       BitStream::Appender out(stream);
//       for (const Field& f : fields)
//           out.writeRanged(f.value, 0, f.max);
//   }
class BitStream::Appender
{
public:
    explicit Appender(BitStream& stream) : stream(stream), state(begin(stream)) {}
    ~Appender()
    {
        if (!finished) finish();
    }
    Appender(const Appender&) = delete;
    Appender& operator=(const Appender&) = delete;

    void writeUInt(u32 value, u32 numBits)
    {
        if (numBits > 32) numBits = 32;
        put(value, u64(value) & ((u64(1) << numBits) - 1), numBits);
    }
    void writeRanged(u32 value, u32 min, u32 max)
    {
        if (value < min || value > max)
            state = failRange(stream, state);
        else
            put(value - min, value - min, rangedBits(min, max)); // it fits its width
    }
    void writeBool(bool value) { writeUInt(value ? 1u : 0u, 1); }
    void writeVec3(const Vec3& value) { coding::writeVec3(*this, value); }
    void writeRelativePosition(const Vec3& position, const Vec3& base, float precision)
    {
        coding::writeRelativePosition(*this, position, base, precision);
    }
    void writeRangedFloat(float v, u32 numBits, float range)
    {
        coding::writeRangedFloat(*this, v, numBits, range);
    }
    void writeQuat(const Quat& q, u32 numBits) { coding::writeQuat(*this, q, numBits); }
    void failValueRange() { state = failRange(stream, state); }
    // The stream's base point of relative positions.
    bool hasRelativeBasePoint() const { return stream.hasRelativeBasePoint(); }
    const Vec3& getRelativeBase() const { return stream.getRelativeBase(); }
    // Brings the stream up to date; the writer is not used afterwards.
    void finish()
    {
        finished = true;
        end(stream, state);
    }

private:
    // bits: value in numBits (at most 32) bits.
    void put(u32 value, u64 bits, u32 numBits)
    {
        u32 next = state.filled + numBits;
        if (next > state.room)
        {
            state = writeChecked(stream, state, value, numBits);
            return;
        }
        state.word |= bits << state.filled;
        if (next >= 32)
        {
            // 32 bits are complete: stored, and the rest moves down.
            const u32 full = u32(state.word);
            std::memcpy(state.out, &full, sizeof full);
            state.out += sizeof full;
            state.word >>= 32;
            state.room -= 32;
            next -= 32;
        }
        state.filled = next;
    }
    // The bits of the 32-bit slot being filled and the slot, the bits it holds and the bits
    // from its start to where appending ends (room 0 with a bit filled: every write goes
    // through the stream).
    struct State
    {
        u64 word = 0;
        u8* out = nullptr;
        u32 filled = 1;
        u32 room = 0;
    };
    // The state at the stream's write position, which every bit from there on is zero.
    static State begin(BitStream& stream);
    static void end(BitStream& stream, State state);
    static State writeChecked(BitStream& stream, State state, u32 value, u32 numBits);
    static State failRange(BitStream& stream, State state);

    BitStream& stream;
    State state;
    bool finished = false;
};
} // namespace vesk::tyr3::net
