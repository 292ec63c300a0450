// Object records, root objects and named files: how references are stored in GUI files.
//
//   record := size (u32, the whole record) | object path | class name | body
//
// A reference by path has a path and no class; an empty reference neither. Named objects
// are registered before their body is read, so files that refer to each other (and objects
// that refer to themselves) resolve to the object being loaded.
#include "gui/core/System.h"
#include "gui/io/ClassStreams.h"

#include <string>

namespace vesk::quil
{
namespace
{
// Records nest through describe; a file could nest them without end.
constexpr int MaxRecordDepth = 200;
// One count shared by reading and writing, and by every System. Files opened from inside a record
// add to the same nesting.
int recordDepth = 0;

// Counts a level for as long as it lives, so every return path of a record gives its level back.
// The constructor counts before tooDeep is asked: level 200 passes and level 201 is refused.
struct DepthGuard
{
    DepthGuard() { ++recordDepth; }
    ~DepthGuard() { --recordDepth; }
    bool tooDeep() const { return recordDepth > MaxRecordDepth; }
};

// A new instance of a loadable class, or null.
Object* createObject(const ClassInfo* cls)
{
    // The kind is checked before the cast below, because create can make any RuntimeObject; an
    // instance that is no Object is destroyed at once.
    RuntimeObject* made = cls->create();
    if (made && !cls->isKindOf(Object::classInfo()))
    {
        made->destroy();
        return nullptr;
    }
    return static_cast<Object*>(made);
}

// Where the record ends, and the skip to it; a body that read past its end fails.
bool skipToRecordEnd(System* owner, IStream* stream, u32 start, u32 size, const char* className)
{
    // Summed in 64 bits, since start + size can exceed 32: 0xFFFFFFF0 + 0x20 would wrap to 0x10
    // and look like an early end.
    u64 end = u64(start) + size;
    u32 position = stream->tell();
    if (position > end || end > 0xFFFFFFFFu)
    {
        owner->log("Quil: Error: Record of \"%s\" read past its end\r\n", className);
        return false;
    }
    // Steps over whatever the body left unread: a record at 100 of size 50 whose body stopped at
    // 140 skips 10 bytes.
    return stream->skip(u32(end) - position);
}
} // namespace

bool Object::readRecord(System* owner, Object** field, IStream* stream)
{
    // For callers that need not tell an empty reference from an object that could not be made.
    bool emptyReference = false;
    return readRecord(owner, field, stream, &emptyReference);
}

// Reads the header, picks a case by which of path and class are present, then moves to the
// record's end by its stored size. Because of that last step a body that was not read, or was read
// short, does not disturb the records after it.
bool Object::readRecord(System* owner, Object** field, IStream* stream, bool* emptyReference)
{
    *emptyReference = false;
    // The old object is let go before anything is read, so even a record refused for its depth has
    // already given it up.
    releaseTree(owner, field);
    DepthGuard depth;
    if (depth.tooDeep())
    {
        owner->log("Quil: Error: Records nested deeper than %d\r\n", MaxRecordDepth);
        return false;
    }
    // Taken before the size field, because the size counts that field too. An empty reference is 4
    // + 1 + 1 = 6 bytes.
    u32 start = stream->tell();
    u32 size = 0;
    char path[128];
    char className[64];
    if (!stream->ulongProperty(&size, "Ulong") ||
        !stream->readStaticString(owner, path, sizeof path, "Object name") ||
        !stream->readStaticString(owner, className, sizeof className, "Class name"))
        return false;
    *emptyReference = !path[0] && !className[0];
    const ClassInfo* cls = className[0] ? ClassInfo::findClass(className) : nullptr;
    // A class can be registered and still not be an Object; such a record is skipped like an
    // unknown one.
    bool loadable = cls && cls->isKindOf(Object::classInfo());
    if (path[0])
    {
        // An object already known by this path wins, even when the record carries a class and a
        // body; that body is skipped, not read into the existing object. With a path alone the
        // object comes from its own file, and a failure there does not fail this record.
        if (Object* found = owner->findNamedObject(path))
            *field = found;
        else if (!className[0])
            loadNamed(owner, field, path);
        else
        {
            Object* object = loadable ? createObject(cls) : nullptr;
            if (!object)
                owner->log("Quil: Error: Loading: Unknown class: %s\r\n", className);
            else
            {
                *field = object;
                owner->setObjectPath(object, path);
                // A body that fails here is only logged, and the object stays in the field under
                // its path. The unnamed case below releases its object instead.
                if (!object->describeForLoad(owner, stream))
                    owner->log("Quil: Error reading from istream \"%s\"\r\n", className);
                object->getClassInfo()->incInstanceCount();
            }
            // A mismatch is a warning, since the skip below corrects a short read; reading too far
            // is what fails.
            if (stream->tell() != start + size)
                owner->log("Quil: Warning: reading differs from saved file \"%s\"\r\n", className);
        }
        return skipToRecordEnd(owner, stream, start, size, className);
    }
    // An unknown class is logged and its body skipped, so the rest of the file can still be read.
    if (className[0] && !cls)
        owner->log("Quil: Error: Loading: Unknown class: %s\r\n", className);
    else if (loadable)
    {
        Object* object = createObject(cls);
        if (!object) return false;
        *field = object;
        object->getClassInfo()->incInstanceCount();
        if (!object->describeForLoad(owner, stream))
        {
            owner->log("Quil: Error: Reading from istream \"%s\"\r\n", className);
            // Nothing half read stays behind; the stream goes on after the record.
            releaseTree(owner, field);
            // The result is ignored because the record has already failed; the call just places
            // the stream.
            skipToRecordEnd(owner, stream, start, size, className);
            return false;
        }
        if (stream->tell() != start + size)
            owner->log("Quil: Warning: Reading differs from saved file \"%s\"\r\n", className);
    }
    return skipToRecordEnd(owner, stream, start, size, className);
}

// Writes the record with a zero size, then goes back and fills the real one in, so the stream must
// support tell and seek.
bool Object::writeRecord(System* owner, Object** field, OStream* stream)
{
    DepthGuard depth;
    if (depth.tooDeep())
    {
        owner->log("Quil: Error: Records nested deeper than %d\r\n", MaxRecordDepth);
        return false;
    }
    u32 start = stream->tell();
    u32 placeholder = 0;
    if (!stream->ulongProperty(&placeholder, "Ulong")) return false;
    Object* object = *field;
    if (!object)
    {
        if (!stream->writeStaticString(owner, "", "Object name") ||
            !stream->writeStaticString(owner, "", "Class name"))
            return false;
    }
    else
    {
        std::string path = owner->getObjectPath(object);
        if (!stream->writeStaticString(owner, path.c_str(), "Object name")) return false;
        // A named reference stores its path alone, as its body belongs in its own file: path
        // "a.obj" makes a record of 4 + 6 + 1 = 11 bytes. An object with a path that is no named
        // reference stores path, class and body here.
        if (!path.empty() && object->isNamedReference())
        {
            if (!stream->writeStaticString(owner, "", "Class name")) return false;
        }
        else
        {
            const char* className = object->getClassInfo()->getName();
            if (!stream->writeStaticString(owner, className, "Class name")) return false;
            if (!object->describeForSave(owner, stream))
            {
                owner->log("Quil: Error: Writing to ostream \"%s\"\r\n", className);
                return false;
            }
        }
    }
    // The size is known only now. It overwrites the same four placeholder bytes, so nothing after
    // them moves.
    u32 end = stream->tell();
    u32 size = end - start;
    // A stream that cannot go back would get the size at its end: that is no record.
    if (!stream->seek(start)) return false;
    bool written = stream->ulongProperty(&size, "Ulong");
    stream->seek(end);
    return written;
}

// Answers from the objects already known, then tries the file with a class header, then the same
// file as a plain stream.
bool Object::loadNamed(System* owner, Object** field, const char* path)
{
    if (!path) return false;
    releaseTree(owner, field);
    if (Object* found = owner->findNamedObject(path))
    {
        *field = found;
        return true;
    }
    IStream* file = owner->openFileIStream(path);
    if (!file)
    {
        owner->log("Quil: Error: Unable to open istream \"%s\"\r\n", path);
        return false;
    }
    // Its destructor calls endFileRead on every way out, paired with the beginFileRead below. It
    // keeps the path pointer, which must stay valid until this method returns.
    struct FileRead
    {
        System* owner;
        const char* path;
        ~FileRead() { owner->endFileRead(path); }
    } reading{owner, path};
    owner->beginFileRead(path);
    auto* classStream = new ClassIStream(file);
    if (classStream->readHeader(owner))
    {
        // The result is held so that the stream can be destroyed before returning.
        bool loaded = readRoot(owner, field, classStream, path);
        classStream->destroy();
        return loaded;
    }
    classStream->destroy();
    owner->log("Quil: Info: Trying old format \"%s\"\r\n", path);
    // The header attempt may have moved the first stream, so the old format starts on a freshly
    // opened one, given back through closeIStream.
    file = owner->openFileIStream(path);
    if (!file)
    {
        owner->log("Quil: Error: Unable to open istream \"%s\"\r\n", path);
        return false;
    }
    bool loaded = readRoot(owner, field, file, path);
    owner->closeIStream(file);
    return loaded;
}

// A root has just a class name and a body, with no size or path of its own. There is thus no
// record end to skip to, and a failing body ends the read.
bool Object::readRoot(System* owner, Object** field, IStream* stream, const char* path)
{
    releaseTree(owner, field);
    char className[64];
    if (!stream->readStaticString(owner, className, sizeof className, "Class name"))
    {
        owner->log("Quil: Error: Reading from istream \"%s\"\r\n", path);
        return false;
    }
    const ClassInfo* cls = ClassInfo::findClass(className);
    if (!cls)
    {
        owner->log("Quil: Error: Class '%s' not found\r\n", className);
        return false;
    }
    if (!cls->isKindOf(Object::classInfo()))
    {
        owner->log("Quil: Error: Loading class '%s' need to be inherited from object\r\n", className);
        return false;
    }
    owner->log("Quil: Loading: %s\r\n", path);
    Object* object = createObject(cls);
    if (!object)
    {
        owner->log("Quil: Error: Class '%s' cannot be created\r\n", className);
        return false;
    }
    *field = object;
    object->getClassInfo()->incInstanceCount();
    owner->setObjectPath(object, path);
    // On failure the object remains in the field and keeps its path, although the result is false.
    if (!object->describeForLoad(owner, stream))
    {
        owner->log("Quil: Error: Reading from istream \"%s(%s)\"\r\n", className, path);
        return false;
    }
    return true;
}

bool Object::saveNamed(System* owner, Object** field)
{
    Object* object = *field;
    // Having nothing to save counts as success: no object, one stored inside another's file, or
    // one without a name.
    if (!object || !object->isNamedReference() || !object->getName()) return true;
    std::string path = owner->getObjectPath(object);
    // The whole file is made in memory first: a failed save leaves the old file as it was.
    std::vector<u8> bytes;
    if (!writeRootFile(owner, object, bytes))
    {
        owner->log("Quil: Error: Writing to stream \"%s\"\r\n", path.c_str());
        return false;
    }
    // The new file is completed under a temporary name, then put in place of the old one, so a
    // short write does not touch the target.
    std::string temporary = path + ".tmp";
    OStream* file = owner->openOStream(temporary.c_str());
    if (!file)
    {
        owner->log("Quil: Error: Creating ostream \"%s\"\r\n", path.c_str());
        return false;
    }
    u32 size = u32(bytes.size());
    // A short write is remembered, not returned at once, so the stream is still flushed and
    // closed.
    bool written = file->write(bytes.data(), size) == size;
    file->flush();
    owner->closeOStream(file);
    if (!written || !owner->replaceFile(temporary.c_str(), path.c_str()))
    {
        owner->log("Quil: Error: Writing to stream \"%s\"\r\n", path.c_str());
        return false;
    }
    return true;
}

// Produces what loadNamed reads through its class stream: the class name, then the body. Bytes is
// cleared first and filled last, so it is empty after a failure.
bool writeRootFile(System* owner, Object* root, std::vector<u8>& bytes)
{
    bytes.clear();
    if (!root) return false;
    // The buffer has a fixed size; output beyond it is cut, which makes the typed writes fail.
    auto* memory = new MemoryOStream(ClassOStream::DataCapacity + 256 * (ClassOStream::TableSize + 1) + 16);
    ClassOStream classStream(memory);
    const char* className = root->getClassInfo()->getName();
    if (!classStream.writeStaticString(owner, className, "Class name") ||
        !root->describeForSave(owner, &classStream) || !classStream.finish(owner))
        return false;
    // Copied after finish, while classStream is still in scope. The position reached serves as the
    // length of the file.
    bytes.assign(memory->data(), memory->data() + memory->tell());
    return true;
}
} // namespace vesk::quil
