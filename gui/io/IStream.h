// Input streams of GUI files. Typed reading is written once, here, over the raw read of
// the outermost stream of a chain (the link of a stream is the stream that wraps it, or the
// stream itself), so a wrapper that replaces read sees every byte read through any stream
// of the chain. Every multi-byte value is little-endian; a bool is any non-zero byte.
#pragma once

#include "gui/core/Stream.h"

namespace vesk::quil
{
class IStream : public Stream
{
    QUIL_CLASS(IStream)

    explicit IStream(IStream* link = nullptr) : link(link ? link : this) {}

    bool defaultAnswer() override;
    bool ubyteProperty(u8* field, const char* name) override;
    bool byteProperty(i8* field, const char* name) override;
    bool ushortProperty(u16* field, const char* name) override;
    bool shortProperty(i16* field, const char* name) override;
    bool ulongProperty(u32* field, const char* name) override;
    bool longProperty(i32* field, const char* name) override;
    bool floatProperty(float* field, const char* name) override;
    bool boolProperty(bool* field, const char* name) override;
    bool intProperty(int* field, const char* name) override;
    bool stringProperty(char** field, const char* name) override;
    bool wstringProperty(char16_t** field, const char* name) override;
    bool wcharProperty(char16_t* field, const char* name) override;
    bool pictureProperty(System* owner, Picture** field, const char* name) override;
    bool fontProperty(System* owner, Font** field, const char* name) override;
    bool soundProperty(System* owner, Sound** field, const char* name) override;
    bool listProperty(System* owner, ObjectList* field, const char* name) override;
    bool enumProperty(int* field, EnumValueAt valueAt, EnumNameOf nameOf, const char* name) override;
    bool objectProperty(System* owner, Object** field, const char* name, const ClassInfo* required) override;

    // Bytes between the position and the end.
    virtual u32 bytesLeft();
    // Advances the position.
    virtual bool skip(u32 count);
    // The raw read; bytes actually read.
    virtual u32 read(void* buffer, u32 count);
    virtual u32 tell();
    // Absolute positioning.
    virtual bool seek(u32 position);
    // A short name: one length byte, then the bytes; fails when it does not fit max - 1.
    virtual bool readStaticString(System* owner, char* buffer, int max, const char* name);

    // The stream whose read every typed value goes through.
    IStream* outermost();
    IStream* getLink() const { return link; }
    void setLink(IStream* newLink) { link = newLink ? newLink : this; }

protected:
    // All count bytes through the outermost stream.
    bool readAll(void* buffer, u32 count);
    // A handle's name (one length byte, up to 255 bytes) into a 256-byte buffer.
    bool readHandleName(char (&buffer)[256]);

    IStream* link;
};

// An input stream over bytes in memory (a copy it owns).
class MemoryIStream : public IStream
{
public:
    MemoryIStream(const void* data, u32 size);
    ~MemoryIStream() override;

    u32 bytesLeft() override;
    bool skip(u32 count) override;
    u32 read(void* buffer, u32 count) override;
    u32 tell() override;
    bool seek(u32 position) override;

private:
    u8* data;
    u32 size;
    u32 position = 0;
};
} // namespace vesk::quil
