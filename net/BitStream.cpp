/*
 * Reads and writes bit fields in one buffer, with separate read and write positions and a mode
 * that tells which is current. Writes are checked against the capacity and an optional budget, and
 * an overflow sets an error that blocks further checked writes; reads are bounded by endOfData.
 * touchedBits remembers how far the buffer may be non-zero, which lets clear and the Appender
 * restore zeros cheaply. Composite fields are written by the coding helpers and read back here, so
 * both sides must agree on order and widths.
 */
#include "net/BitStream.h"

#include "foundation/ByteOrder.h"
#include "foundation/Log.h"
#include "foundation/RateLimiter.h"
#include "io/NetworkSettings.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>

namespace vesk::tyr3::net
{
static_assert(std::endian::native == std::endian::little, "fields are merged through little-endian words");

namespace
{
// Reads of what peers sent: a stream of short packets must not grow the log without bound.
void logUnderrun(u32 numBits)
{
    // One limiter serves all streams, so many short packets share a single allowance.
    static LogRateLimit underruns("bit stream underruns");
    if (underruns.allow()) KV_LOG_ERROR << "Buffer underrun numBits " << numBits;
}

} // namespace

BitStream::BitStream(u32 capacityBytes)
{
    // Whole words past the capacity: the last field's aligned words and an unaligned load.
    words = new (std::nothrow) u64[(std::size_t(capacityBytes) + 7) / 8 + WordSlack / 8]();
    // The words were allocated zeroed, and clear brings the touched part back to that state. If
    // the allocation failed, the constructor returns before it sets the capacity or takes
    // ownership.
    buffer = reinterpret_cast<u8*>(words);
    if (buffer == nullptr)
    {
        KV_LOG_ERROR << "mem err";
        return;
    }
    capacity = capacityBytes;
    ownsBuffer = true;
    updateWriteEnd();
}

void BitStream::updateWriteEnd()
{
    // The write end is the smaller of capacity and budget, with a budget of 0 meaning none. It has
    // to be recomputed whenever either changes.
    writeEndBits = u64(capacity) * 8;
    if (writeLimitBits != 0 && writeLimitBits < writeEndBits) writeEndBits = writeLimitBits;
}

BitStream::~BitStream()
{
    if (ownsBuffer) delete[] words;
}

void BitStream::clear()
{
    mode = WriteMode;
    hasError = false;
    errorCode = NoError;
    markActive = false;
    savedPositionActive = false;
    clearRelativeBase();
    readPosition = writePosition = endOfData = 0;
    // Only what was written since the last clear can be other than zero.
    if (buffer != nullptr) std::memset(buffer, 0, std::min<std::size_t>(capacity, (touchedBits + 7) / 8 + 8));
    // Reset only after the memset above, which takes its length from it.
    touchedBits = 0;
}

u32 BitStream::getAndClearError()
{
    const u32 code = errorCode;
    errorCode = NoError;
    hasError = false;
    return code;
}

bool BitStream::load(const void* bytes, u32 size)
{
    if (size > capacity || (size > 0 && bytes == nullptr)) return false;
    // Must come before the copy, since clear zeroes the buffer and switches to write mode. A
    // refused load has returned by now and leaves the stream as it was.
    clear();
    if (size > 0) std::memcpy(buffer, bytes, size);
    touchedBits = size * 8;
    setSize(size);
    mode = ReadMode;
    return true;
}

void BitStream::setWriteLimit(u32 bytes)
{
    writeLimitBytes = bytes;
    writeLimitBits = bytes * 8;
    updateWriteEnd();
}

bool BitStream::checkWrite(u32 numBits)
{
    // A zero width is refused without raising an error, while an earlier error keeps refusing
    // writes until it is cleared.
    if (numBits == 0 || hasError) return false;
    // Summed in 64 bits so that a huge width cannot wrap. With a budget of 8 bytes, 4 bits at
    // position 60 fit, but 5 would end at 65 and fail.
    const u64 end = u64(writePosition) + numBits;
    if (end > u64(capacity) * 8 || (writeLimitBits != 0 && end > writeLimitBits))
    {
        hasError = true;
        errorCode = WriteOverflow;
        return false;
    }
    return true;
}

bool BitStream::writeBits(const void* source, u32 numBits)
{
    if (mode == ReadMode) KV_LOG_ERROR << "cant writeBits when stream in readMode";
    if (!checkWrite(numBits)) return false;
    const u8* src = static_cast<const u8*>(source);
    u32 at = writePosition;
    u32 left = numBits;
    // On a byte boundary the whole bytes are copied at once, leaving under 8 bits for the steps
    // below. 20 bits at position 8 copy two bytes and leave 4 bits at position 24.
    if ((at & 7) == 0)
    {
        std::memcpy(buffer + (at >> 3), src, left >> 3);
        src += left >> 3;
        at += left & ~7u;
        left &= 7;
    }
    // Four bytes a step, then the last bytes and bits.
    for (; left >= 32; left -= 32, at += 32, src += 4)
        putField(at, readLE32(src), 32);
    for (; left >= 8; left -= 8, at += 8)
        putField(at, *src++, 8);
    if (left > 0) putField(at, *src, left);
    advanceWrite(writePosition + numBits);
    return true;
}

bool BitStream::readBits(void* destination, u32 numBits)
{
    if (mode != ReadMode) KV_LOG_ERROR << "cant readBits when stream in writeMode";
    if (numBits == 0) return false;
    // An underrun leaves both the destination and the read position unchanged.
    if (u64(readPosition) + numBits > endOfData)
    {
        hasError = true;
        errorCode = ReadUnderrun;
        return false;
    }
    u8* dst = static_cast<u8*>(destination);
    u32 at = readPosition;
    u32 left = numBits;
    if ((at & 7) == 0)
    {
        std::memcpy(dst, buffer + (at >> 3), left >> 3);
        dst += left >> 3;
        at += left & ~7u;
        left &= 7;
    }
    for (; left >= 32; left -= 32, at += 32, dst += 4)
        writeLE32(dst, getField(at, 32));
    for (; left >= 8; left -= 8, at += 8)
        *dst++ = u8(getField(at, 8));
    if (left > 0) *dst = u8(getField(at, left));
    readPosition += numBits;
    return true;
}

// The out-of-line side of writeUInt: a stream in read mode (logged, then written as asked),
// a zero width, an error already set, or a field past the capacity or budget.
void BitStream::writeUIntChecked(u32 value, u32 numBits)
{
    if (mode == ReadMode) KV_LOG_ERROR << "cant writeBits when stream in readMode";
    if (!checkWrite(numBits)) return;
    putField(writePosition, value, numBits);
    advanceWrite(writePosition + numBits);
}

// The out-of-line side of readUInt: a stream in write mode (logged, then read as asked), a
// zero width or an underrun.
u32 BitStream::readUIntChecked(u32 numBits)
{
    if (mode != ReadMode) KV_LOG_ERROR << "cant readBits when stream in writeMode";
    if (numBits == 0 || u64(readPosition) + numBits > endOfData)
    {
        // A zero width is logged and returns 0, but does not count as a stream error.
        if (numBits != 0)
        {
            hasError = true;
            errorCode = ReadUnderrun;
        }
        logUnderrun(numBits);
        return 0;
    }
    const u32 value = getField(readPosition, numBits);
    readPosition += numBits;
    return value;
}

void BitStream::writeSigned(i32 value, u32 numBits)
{
    coding::writeSigned(*this, value, numBits);
}

i32 BitStream::readSigned(u32 numBits)
{
    // The sign comes first, then the magnitude in the remaining bits: with numBits 4, a set sign
    // and the magnitude 5 give -5. With numBits 1 only the sign is read and the result is 0.
    const bool negative = readBool();
    const u32 magnitude = numBits > 1 ? readUInt(numBits - 1) : 0;
    return negative ? i32(0u - magnitude) : i32(magnitude);
}

void BitStream::writeVec3(const Vec3& value)
{
    coding::writeVec3(*this, value);
}

Vec3 BitStream::readVec3()
{
    Vec3 v;
    v.x = std::bit_cast<float>(readUInt(32));
    v.y = std::bit_cast<float>(readUInt(32));
    v.z = std::bit_cast<float>(readUInt(32));
    return v;
}

void BitStream::writeRelativePosition(const Vec3& position, const Vec3& base, float precision)
{
    coding::writeRelativePosition(*this, position, base, precision);
}

Vec3 BitStream::readRelativePosition(const Vec3& base, float precision)
{
    u8 sizeClass = 0;
    if (!readBits(&sizeClass, 2))
    {
        logUnderrun(2);
        return base;
    }
    // Class 0 carries three full floats and ignores the base; the other classes pick the width of
    // signed steps from the base.
    if (sizeClass == 0)
    {
        Vec3 raw;
        u8 bytes[12] = {};
        if (readBits(bytes, 96))
        {
            raw.x = std::bit_cast<float>(readLE32(bytes));
            raw.y = std::bit_cast<float>(readLE32(bytes + 4));
            raw.z = std::bit_cast<float>(readLE32(bytes + 8));
        }
        return raw;
    }
    const u32 bits = coding::RelativeClassBits[sizeClass];
    // Read into separate variables to fix the order x, y, z, which constructor arguments would not
    // guarantee. With base.x 10, precision 0.5 and 3 read, x becomes 11.5.
    const float x = float(readSigned(bits));
    const float y = float(readSigned(bits));
    const float z = float(readSigned(bits));
    return Vec3(base.x + x * precision, base.y + y * precision, base.z + z * precision);
}

void BitStream::setRelativeBase(const Vec3& base)
{
    relativeBase = base;
    hasRelativeBase = true;
}

void BitStream::clearRelativeBase()
{
    relativeBase = Vec3();
    hasRelativeBase = false;
}

bool BitStream::getPosition(BitStreamPosition& out) const
{
    out = {getBitPosition(), mode};
    return true;
}

u32 BitStream::getBitPosition() const
{
    return mode == ReadMode ? readPosition : writePosition;
}

bool BitStream::setPosition(const BitStreamPosition& position)
{
    if (position.bitPosition > endOfData) return false;
    currentPosition() = position.bitPosition;
    mode = position.mode;
    return true;
}

bool BitStream::setWritePosition(const BitStreamPosition& position)
{
    if (mode != WriteMode) return false;
    if (savedPositionActive)
    {
        KV_LOG_ERROR << "SetWritePosition without matching call to resetWritePosition";
        return false;
    }
    // Saved before the range check, so even a position refused there leaves a save pending, and
    // the next call fails until resetWritePosition has run.
    savedPosition = {writePosition, mode};
    savedPositionActive = true;
    if (position.bitPosition > endOfData) return false;
    writePosition = position.bitPosition;
    mode = position.mode;
    return true;
}

void BitStream::resetWritePosition()
{
    if (!savedPositionActive)
    {
        KV_LOG_ERROR << "Call to resetWritePosition without prior call to setPosition";
        return;
    }
    savedPositionActive = false;
    if (savedPosition.bitPosition > endOfData) return;
    currentPosition() = savedPosition.bitPosition;
    mode = savedPosition.mode;
}

bool BitStream::beginMarkedWrite()
{
    if (markActive)
    {
        KV_LOG_ERROR << "Cannot begin a new marked write whilst another is in progress";
        return false;
    }
    // The position and the end of data are what cancelMarkedWrite goes back to. There is one slot
    // for them, so marked writes cannot nest.
    getPosition(markStart);
    markEnd = endOfData;
    markActive = true;
    return true;
}

bool BitStream::endMarkedWrite()
{
    if (!markActive)
    {
        KV_LOG_ERROR << "Cannot end a non existant marked write";
        return false;
    }
    markActive = false;
    return true;
}

bool BitStream::cancelMarkedWrite()
{
    if (!markActive)
    {
        KV_LOG_ERROR << "Cannot cancel a non existant marked write";
        return false;
    }
    // Compared with the end as the marked write left it, so the old end is put back only
    // afterwards. A write of 40 bits begun at 100, then the end of data, returns both to 100.
    if (markStart.bitPosition <= endOfData)
    {
        currentPosition() = markStart.bitPosition;
        mode = markStart.mode;
    }
    endOfData = markEnd;
    markActive = false;
    // Lifts an overflow met during the marked write, so the stream accepts writes again. The
    // abandoned bits stay in the buffer and touchedBits still covers them.
    hasError = false;
    errorCode = NoError;
    return true;
}

void BitStream::setSize(u32 bytes)
{
    if (bytes > capacity)
    {
        KV_LOG_ERROR << "Invalid size set";
        return;
    }
    endOfData = bytes * 8;
    // The owner may have filled the bytes through getBuffer.
    if (endOfData > touchedBits) touchedBits = endOfData;
}

void BitStream::rewindWrite(u32 bitPosition)
{
    // Only moves back, and only in write mode; other requests are ignored without a log line.
    if (mode != WriteMode || bitPosition > writePosition) return;
    writePosition = bitPosition;
    // Data past the new position is given up, but touchedBits stays, so clear still wipes those
    // bits.
    if (endOfData > bitPosition) endOfData = bitPosition;
}

void BitStream::skipBits(u32 numBits)
{
    if (mode == ReadMode)
    {
        if (u64(readPosition) + numBits > endOfData)
        {
            hasError = true;
            errorCode = ReadUnderrun;
            return;
        }
        readPosition += numBits;
        return;
    }
    // In write mode a skip is checked like a write of the same width, but no field value is
    // stored.
    if (!checkWrite(numBits)) return;
    advanceWrite(writePosition + numBits);
}

BitStream::Appender::State BitStream::Appender::begin(BitStream& stream)
{
    State state;
    // Appending needs a stream in write mode without an error, within its end, at or past
    // everything written since it was cleared (the bits from there on are zero) or at the end
    // of its data.
    const u32 endBits = u32(std::min<u64>(stream.writeEndBits, 0xFFFFFFFFu - 32));
    const u32 at = stream.writePosition;
    // Returns an empty state, whose null out tells end that nothing is held. A position inside
    // existing data is refused, because the Appender would not preserve the bits after it.
    if (stream.buffer == nullptr || stream.mode == ReadMode || stream.hasError || at > endBits ||
        (at < stream.touchedBits && at != stream.endOfData))
        return state;
    // The state holds the 32-bit slot around the position. At bit 70 the slot starts at 64, out
    // points 8 bytes into the buffer, and filled is 6.
    const u32 slotStart = at & ~31u;
    state.out = stream.buffer + slotStart / 8;
    state.word = readLE32(state.out);
    if (at < stream.touchedBits)
    {
        // Taken back (a cancelled write): the bits past the end of data become zero again.
        state.word &= (u64(1) << (at - slotStart)) - 1;
        writeLE32(state.out, u32(state.word));
        // Zeroes the rest of the abandoned bits. With the position at 70 and 200 bits touched, the
        // slot keeps its low 6 bits and bytes 12 to 24 are cleared, after which touchedBits can
        // drop to 70.
        const u32 touchedEnd = (stream.touchedBits + 7) / 8;
        const u32 from = slotStart / 8 + 4;
        if (touchedEnd > from) std::memset(stream.buffer + from, 0, touchedEnd - from);
        stream.touchedBits = at;
    }
    state.filled = at - slotStart;
    // Counted from the start of the slot, as filled is, so the two can be compared directly.
    state.room = endBits - slotStart;
    return state;
}

void BitStream::Appender::end(BitStream& stream, State state)
{
    if (state.out == nullptr) return; // every write went through the stream
    // Until this point the newest bits exist only in the state and the stream's own position is
    // out of date, so the stream must not be used directly between begin and end.
    writeLE32(state.out, u32(state.word));
    // The position follows from the slot: out 8 bytes into the buffer with filled at 6 gives bit
    // 70.
    stream.advanceWrite(u32(state.out - stream.buffer) * 8 + state.filled);
}

BitStream::Appender::State BitStream::Appender::writeChecked(BitStream& stream, State state, u32 value,
                                                              u32 numBits)
{
    // Hands the held bits back first, so the ordinary write continues at the right position. If it
    // fails, begin sees the error and returns an empty state.
    end(stream, state);
    stream.writeUInt(value, numBits);
    return begin(stream);
}

BitStream::Appender::State BitStream::Appender::failRange(BitStream& stream, State state)
{
    // Ends the held state before the stream is told of the failure, then starts again from
    // whatever state the stream is in.
    end(stream, state);
    stream.failRange();
    return begin(stream);
}

// ---- quantised floats

void BitStream::writeUnitFraction(float t, u32 numBits)
{
    coding::writeUnitFraction(*this, t, numBits);
}

void BitStream::writeUnitFloat(float v, u32 numBits)
{
    coding::writeRangedFloat(*this, v, numBits, 1.0f);
}

void BitStream::writeRangedFloat(float v, u32 numBits, float range)
{
    coding::writeRangedFloat(*this, v, numBits, range);
}

float BitStream::readUnitFraction(u32 numBits)
{
    // Widths outside 1 to 32 give 0 and consume no bits.
    if (numBits == 0 || numBits > 32) return 0.0f;
    const u32 q = readUInt(numBits);
    return static_cast<float>(static_cast<long double>(q) / coding::unitSteps(numBits));
}

void BitStream::writeQuat(const Quat& q, u32 numBits)
{
    coding::writeQuat(*this, q, numBits);
}

Quat BitStream::readQuat(u32 numBits)
{
    const bool negative = readBool();
    Quat q;
    // Maps a fraction from 0..1 to -1..1, so 0.75 becomes 0.5. The sign of w was read before the
    // three components and must stay first.
    q.x = 2.0f * readUnitFraction(numBits) - 1.0f;
    q.y = 2.0f * readUnitFraction(numBits) - 1.0f;
    q.z = 2.0f * readUnitFraction(numBits) - 1.0f;
    const float s = q.x * q.x + q.y * q.y + q.z * q.z;
    // w is not sent but follows from the unit length: x = 0.6 with y and z at 0 gives 0.8. Rounded
    // components can sum to slightly more than 1, and the cap keeps the square root from returning
    // NaN.
    q.w = std::sqrt(1.0f - std::min(1.0f, s));
    if (negative) q.w = -q.w;
    return q;
}
} // namespace vesk::tyr3::net
