#include "io/SizedString.h"

namespace vesk::tyr3::io
{
bool streamReadSizedString(BasicStream* stream, std::string& text)
{
    u32 length = 0;
    if (!streamReadU32Exact(stream, &length)) return false;
    if (i32(length) < 0 || length >= SizedStringLimit) return false;
    if (length == 0)
    {
        text.clear();
        return true;
    }
    // A length the stream cannot hold is damage: no memory is claimed for it.
    if (length > stream->bytesLeft()) return false;
    text.resize(length);
    return stream->read(text.data(), length) == length;
}
} // namespace vesk::tyr3::io
