// The process-wide pointer of an AI service interface: the interface's base constructor
// publishes the object, its destructor withdraws it, so the pointer is null while no such
// object lives. Callers test it for null.
//
//   ISearchMapQueries::ISearchMapQueries() { PublishedInterface<ISearchMapQueries>::publish(this); }
//   ISearchMapQueries::~ISearchMapQueries() { PublishedInterface<ISearchMapQueries>::withdraw(this); }
//   if (ISearchMapQueries* maps = PublishedInterface<ISearchMapQueries>::get()) ...
//
// Main thread only.
#pragma once

namespace vesk::tyr3::ai
{
template <typename Interface>
class PublishedInterface
{
public:
    static Interface* get() { return instance; }
    static void publish(Interface* object) { instance = object; }
    // Clears the pointer only when it still holds this object.
    static void withdraw(Interface* object)
    {
        if (instance == object) instance = nullptr;
    }

private:
    static inline Interface* instance = nullptr;
};
} // namespace vesk::tyr3::ai
