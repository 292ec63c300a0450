// The slot through which the shell reaches one subsystem above it. The subsystem's library
// registers its implementation from a static link object; until then (and in a build
// without that library) the slot answers with the subsystem's null object, which holds the
// behaviour the shell expects of an absent subsystem in one place:
//
//   ISoundService& soundSystem() { return SubsystemSlot<ISoundService, NullSoundService>::get(); }
//   const SubsystemLink<ISoundService, NullSoundService> soundLink(&theSoundSystem); // sound library
//   soundSystem().updateSound(frameTime);                                          // shell
//
// Tests put a fake in for their own scope with ScopedSubsystem.
#pragma once

namespace kv
{
template <class Interface, class Null> class SubsystemSlot
{
public:
    // The registered implementation, or the null object.
    static Interface& get()
    {
        Interface* installed = slot();
        return installed ? *installed : nullObject();
    }
    // Null puts the null object back; answers the implementation it replaced.
    static Interface* install(Interface* implementation)
    {
        Interface* previous = slot();
        slot() = implementation;
        return previous;
    }
    static bool isInstalled() { return slot() != nullptr; }

private:
    static Interface*& slot()
    {
        static Interface* installed = nullptr;
        return installed;
    }
    static Null& nullObject()
    {
        static Null null;
        return null;
    }
};

// The static registration of a subsystem's implementation.
template <class Interface, class Null> struct SubsystemLink
{
    explicit SubsystemLink(Interface* implementation)
    {
        SubsystemSlot<Interface, Null>::install(implementation);
    }
};

// Installs an implementation for the lifetime of the scope and puts the previous one back.
template <class Interface, class Null> class ScopedSubsystem
{
public:
    explicit ScopedSubsystem(Interface* implementation)
        : previous(SubsystemSlot<Interface, Null>::install(implementation))
    {
    }
    ~ScopedSubsystem() { SubsystemSlot<Interface, Null>::install(previous); }
    ScopedSubsystem(const ScopedSubsystem&) = delete;
    ScopedSubsystem& operator=(const ScopedSubsystem&) = delete;

private:
    Interface* previous;
};
} // namespace kv
