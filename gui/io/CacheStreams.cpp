#include "gui/io/CacheStreams.h"

#include "gui/core/Node.h"
#include "gui/core/System.h"
#include "gui/io/OStream.h"

namespace vesk::quil
{
u32 CacheRecordingIStream::read(void* buffer, u32 count)
{
    u32 got = FilterIStream::read(buffer, count);
    if (got && cache) cache->write(buffer, got);
    return got;
}

CachePlaybackIStream::CachePlaybackIStream(IStream* cache)
    : FilterIStream(nullptr, false), previousLink(cache ? cache->getLink() : nullptr)
{
    inner = cache;
    takeLink();
}

CachePlaybackIStream::~CachePlaybackIStream()
{
    if (inner) inner->setLink(previousLink == inner ? nullptr : previousLink);
    inner = nullptr;
}

void CachePlaybackIStream::takeLink()
{
    if (inner) inner->setLink(this);
}

u32 CachePlaybackIStream::read(void* buffer, u32 count)
{
    takeLink();
    u32 got = inner ? inner->read(buffer, count) : 0;
    consumed += got;
    return got;
}

bool CachePlaybackIStream::skip(u32 count)
{
    takeLink();
    skipped += count;
    return true;
}

u32 CachePlaybackIStream::tell()
{
    takeLink();
    return consumed + skipped;
}

IStream* System::openFileIStream(const char* path)
{
    if (cacheOStream)
    {
        IStream* file = openIStream(path);
        return file ? new CacheRecordingIStream(file, cacheOStream) : nullptr;
    }
    if (cacheIStream) return new CachePlaybackIStream(cacheIStream);
    return openIStream(path);
}

bool System::loadFile(const char* path, const char* cachePath)
{
    if (cachePath)
    {
        cacheIStream = openIStream(cachePath);
        if (cacheIStream)
            log("Quil: Using cache file '%s' for loading\r\n", cachePath);
        else if ((cacheOStream = openOStream(cachePath)))
            log("Quil: Creating cache file '%s'\r\n", cachePath);
        else
            log("Quil: Cannot create cache file '%s', using standard reading\r\n", cachePath);
    }
    Object* root = nullptr;
    bool result = Object::loadNamed(this, &root, path);
    if (!startNode)
    {
        if (root && root->getClassInfo()->isKindOf(Node::classInfo())) startNode = static_cast<Node*>(root);
        if (startNode)
            for (int kind : {InputPreWaitShow, InputPreShow, InputPostShow})
                sendToSubtree(this, &startNode, &frame, &topState, kind);
    }
    if (!update(0.0f)) result = false;
    if (cacheIStream) closeIStream(cacheIStream);
    if (cacheOStream) closeOStream(cacheOStream);
    cacheIStream = nullptr;
    cacheOStream = nullptr;
    return result;
}
} // namespace vesk::quil
