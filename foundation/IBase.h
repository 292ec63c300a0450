// The reference-counted base of every registry product, module object and the registry.
//
// An interface derives (non-virtually) from IBase and carries its numeric id as `IID`.
// queryInterface answers the IBase sub-object of the requested interface, so the caller
// turns it into the interface with interfaceCast<I>(). It never adds a reference.
//
//   class Widget : public RefCounted<IWidget> { IBase* queryInterface(u32 id) override; };
//   KV_REGISTER_CLASS(myModuleClasses, Widget, 1234, "vesk.tyr3.Widget.Standard");
#pragma once

#include "foundation/Types.h"

#include <atomic>

namespace vesk::tyr3
{
class IBase
{
public:
    static constexpr u32 IID = 1;

    // Adds a reference; answers the new count.
    virtual u32 addRef() = 0;
    // Drops a reference; at 0 the object destroys itself. Answers the new count.
    virtual u32 release() = 0;
    // The requested interface of this object, or null; adds no reference.
    virtual IBase* queryInterface(u32 interfaceId) = 0;

protected:
    virtual ~IBase() = default;
};

// Turns an answer of queryInterface (or of a creator) for I::IID into I.
template <class I> I* interfaceCast(IBase* p) { return static_cast<I*>(p); }

// Asks an object for interface I.
template <class I> I* queryInterfaceAs(IBase* object)
{
    return object ? interfaceCast<I>(object->queryInterface(I::IID)) : nullptr;
}

// Reference counting for an implementation of one or more interfaces. The count starts
// at 1: the creation reference belongs to whoever asked for the object.
template <class... Interfaces> class RefCounted : public Interfaces...
{
public:
    u32 addRef() override { return refCount.fetch_add(1, std::memory_order_relaxed) + 1; }
    u32 release() override
    {
        u32 count = refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (count == 0) delete this;
        return count;
    }
    u32 getRefCount() const { return refCount.load(std::memory_order_relaxed); }

protected:
    RefCounted() = default;
    ~RefCounted() override = default;

private:
    std::atomic<u32> refCount{1};
};

// Holds one reference; releases it when it goes.
template <class I> class RefPtr
{
public:
    RefPtr() = default;
    // Takes over a reference the caller already owns.
    explicit RefPtr(I* p) : p(p) {}
    RefPtr(const RefPtr& o) : p(o.p)
    {
        if (p) p->addRef();
    }
    RefPtr(RefPtr&& o) noexcept : p(o.p) { o.p = nullptr; }
    RefPtr& operator=(const RefPtr& o)
    {
        if (o.p) o.p->addRef();
        reset();
        p = o.p;
        return *this;
    }
    RefPtr& operator=(RefPtr&& o) noexcept
    {
        if (this != &o)
        {
            reset();
            p = o.p;
            o.p = nullptr;
        }
        return *this;
    }
    ~RefPtr() { reset(); }

    void reset(I* np = nullptr)
    {
        if (p) p->release();
        p = np;
    }
    I* detach()
    {
        I* r = p;
        p = nullptr;
        return r;
    }
    I* get() const { return p; }
    I* operator->() const { return p; }
    I& operator*() const { return *p; }
    explicit operator bool() const { return p != nullptr; }

private:
    I* p = nullptr;
};
} // namespace vesk::tyr3
