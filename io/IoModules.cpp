/*
 * Keeps the class lists and singleton variables of the file layer and wraps each list in a module
 * object. The links enter the two singletons in the core list during static initialization, the
 * class registry later fills their variables, and the accessors read those on every call. The core
 * and resource modules also carry start and stop hooks, while the class module has none.
 */
#include "io/IoModules.h"

#include "io/AsyncMultiStreamer.h"
#include "io/FileManager.h"
#include "io/IoStartup.h"

namespace vesk::tyr3::io
{
KV_MODULE_CLASS_LIST(ioCoreClasses)
KV_MODULE_CLASS_LIST(ioClassClasses)
KV_MODULE_CLASS_LIST(ioResourceClasses)

namespace
{
// The singletons' variables, filled by the class registry's createSingletons.
IBase* fileManagerInstance = nullptr;
IBase* asyncMultiStreamerInstance = nullptr;

SingletonLink fileManagerLink(ioCoreClasses(), "FileManager", &fileManagerInstance, FileManager::IID,
                              FileManager::ClassId);
SingletonLink asyncMultiStreamerLink(ioCoreClasses(), "AsyncMultiStreamer", &asyncMultiStreamerInstance,
                                     AsyncMultiStreamer::IID, AsyncMultiStreamer::ClassId);
} // namespace

FileManager* fileManager()
{
    return interfaceCast<FileManager>(fileManagerInstance);
}

void setFileManager(FileManager* manager)
{
    // The new manager is referenced before the old one is released, so passing the current one
    // again cannot destroy it.
    if (manager) manager->addRef();
    if (fileManagerInstance) fileManagerInstance->release();
    fileManagerInstance = manager;
}

AsyncMultiStreamer* asyncMultiStreamer()
{
    return interfaceCast<AsyncMultiStreamer>(asyncMultiStreamerInstance);
}

ClassModule* ioCoreModule()
{
    // Made once and never deleted, so each call returns the same pointer.
    static ClassModule* module = new StandardClassModule(ioCoreClasses(), &ioCoreInit, &ioCoreShutdown);
    return module;
}

ClassModule* ioClassModule()
{
    static ClassModule* module = new StandardClassModule(ioClassClasses());
    return module;
}

ClassModule* ioResourceModule()
{
    static ClassModule* module =
        new StandardClassModule(ioResourceClasses(), &ioResourceInit, &ioResourceShutdown);
    return module;
}
} // namespace vesk::tyr3::io
