// Output streams of GUI files: typed writes mirror the input streams' reads, each through
// the stream's own raw write, little-endian; a bool is written 0 or 1.
#pragma once

#include "gui/core/Stream.h"

namespace vesk::quil
{
class OStream : public Stream
{
    QUIL_CLASS(OStream)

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

    // The raw write; bytes actually written.
    virtual u32 write(const void* buffer, u32 count);
    virtual void flush();
    virtual u32 tell();
    virtual bool seek(u32 position);
    // A short name: its length modulo 256 as one byte, then that many bytes.
    virtual bool writeStaticString(System* owner, const char* text, const char* name);

protected:
    bool writeAll(const void* buffer, u32 count);
    // A handle's name: length modulo 256, then the bytes.
    bool writeHandleName(const char* name);
};

// An output stream over a fixed heap buffer; writes beyond the capacity are cut.
class MemoryOStream : public OStream
{
public:
    explicit MemoryOStream(u32 capacity);
    ~MemoryOStream() override;

    u32 write(const void* buffer, u32 count) override;
    u32 tell() override;
    bool seek(u32 position) override;

    const u8* data() const { return buffer; }
    u32 getCapacity() const { return capacity; }

private:
    u8* buffer;
    u32 capacity;
    u32 position = 0;
};
} // namespace vesk::quil
