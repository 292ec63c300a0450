// The "QuilFile 2.0" layout and the stream wrappers around it.
//
//   header        plain static string "QuilFile 2.0" (the byte 12, then 12 characters)
//   string table  plain static strings, index 1 first, ended by an empty one
//   data          the root's class name as a 16-bit table index, then its properties
//
// In the data part every object path and class name is a 16-bit table index (0: empty),
// and positions count from the first byte of the data part. The table holds at most 511
// strings. The older layout (no header, no table, plain static strings) is still read.
#pragma once

#include "gui/io/IStream.h"
#include "gui/io/OStream.h"

#include <string>
#include <vector>

namespace vesk::quil
{
// An input stream that wraps another: every operation goes to the inner stream.
class FilterIStream : public IStream
{
public:
    FilterIStream(IStream* inner, bool ownsInner);
    ~FilterIStream() override;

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
    u32 bytesLeft() override;
    bool skip(u32 count) override;
    u32 read(void* buffer, u32 count) override;
    u32 tell() override;
    bool seek(u32 position) override;
    bool readStaticString(System* owner, char* buffer, int max, const char* name) override;

protected:
    IStream* inner;
    bool ownsInner;
};

// Reads the "QuilFile 2.0" layout; owns the stream it wraps.
class ClassIStream : public FilterIStream
{
    QUIL_CLASS(ClassIStream)

    static constexpr int TableSize = 511;

    explicit ClassIStream(IStream* inner) : FilterIStream(inner, true) {}

    // The header and the string table; must come before anything else. Fails without a
    // message when the file ends first, with one when the header is another text.
    bool readHeader(System* owner);

    u32 tell() override;
    bool seek(u32 position) override;
    // A 16-bit table index.
    bool readStaticString(System* owner, char* buffer, int max, const char* name) override;

private:
    u32 dataStart = 0;
    std::vector<std::string> table;
};

// An output stream that hands every operation to the next one.
class FilterOStream : public OStream
{
public:
    explicit FilterOStream(OStream* next) : next(next) {}
    // Destroys the next stream.
    ~FilterOStream() override;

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
    u32 write(const void* buffer, u32 count) override;
    void flush() override;
    u32 tell() override;
    bool seek(u32 position) override;
    bool writeStaticString(System* owner, const char* text, const char* name) override;

protected:
    OStream* next;
};

// Writes the "QuilFile 2.0" layout: the data part goes to a 524,288-byte memory buffer
// first (record sizes are patched there), and finish writes header, table and data to the
// target, which the stream owns.
class ClassOStream : public FilterOStream
{
public:
    static constexpr u32 DataCapacity = 524288;
    static constexpr int TableSize = 511;

    explicit ClassOStream(OStream* target);
    ~ClassOStream() override;

    // A 16-bit table index; a 512th distinct string, or one longer than 255 bytes, fails.
    bool writeStaticString(System* owner, const char* text, const char* name) override;
    bool finish(System* owner);

private:
    OStream* target;
    MemoryOStream data;
    std::vector<std::string> table;
};

// The whole file of a root object in the "QuilFile 2.0" layout: its class name, then its
// properties. False, with the bytes left empty, when the object cannot be written.
bool writeRootFile(System* owner, Object* root, std::vector<u8>& bytes);
} // namespace vesk::quil
