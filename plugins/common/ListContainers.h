// The server list's plain containers: a growable array with a free function for its
// elements, and a hash table of such arrays with hash, compare and free functions.
//
//   DynArray<Record*> records(64, freeRecord);  // grows by 64
//   HashTable<Pair> keys(8, 2, hashPair, comparePairs, nullptr);
//   keys.add(pair);                             // an equal element is replaced and freed
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace vesk::matchmaking::lobby
{
template <class T> class DynArray
{
public:
    using FreeFunction = void (*)(T& element);
    using CompareFunction = int (*)(const T& a, const T& b);

    // An initial capacity of 0 means 8; the array grows by its initial capacity.
    explicit DynArray(int initialCapacity = 0, FreeFunction freeElement = nullptr)
        : growth(initialCapacity > 0 ? std::size_t(initialCapacity) : 8), freeElement(freeElement)
    {
        elements.reserve(growth);
    }
    // Frees every element.
    ~DynArray()
    {
        if (freeElement != nullptr)
            for (T& element : elements)
                freeElement(element);
    }
    DynArray(const DynArray&) = delete;
    DynArray& operator=(const DynArray&) = delete;

    int length() const { return int(elements.size()); }
    T& at(int index) { return elements[std::size_t(index)]; }
    const T& at(int index) const { return elements[std::size_t(index)]; }
    void append(const T& element) { insert(element, length()); }
    void insert(const T& element, int index)
    {
        if (elements.size() == elements.capacity()) elements.reserve(elements.size() + growth);
        elements.insert(elements.begin() + index, element);
    }
    // Removes the element without freeing it.
    void remove(int index) { elements.erase(elements.begin() + index); }
    // Frees the old element and puts the new one in its place.
    void replace(const T& element, int index)
    {
        if (freeElement != nullptr) freeElement(elements[std::size_t(index)]);
        elements[std::size_t(index)] = element;
    }
    // Orders the elements by compare (negative: a first); sound for any compare.
    template <class Compare> void sort(Compare compare)
    {
        std::stable_sort(elements.begin(), elements.end(),
                         [&](const T& a, const T& b) { return compare(a, b) < 0; });
    }
    // The index of the first element from start on that compares equal to key; -1 when none.
    template <class Compare> int search(const T& key, int start, Compare compare) const
    {
        for (std::size_t i = std::size_t(std::max(start, 0)); i < elements.size(); ++i)
            if (compare(key, elements[i]) == 0) return int(i);
        return -1;
    }

private:
    std::vector<T> elements;
    std::size_t growth;
    FreeFunction freeElement;
};

template <class T> class HashTable
{
public:
    using HashFunction = unsigned (*)(const T& element, unsigned buckets);
    using CompareFunction = int (*)(const T& a, const T& b);
    using FreeFunction = void (*)(T& element);

    HashTable(unsigned bucketCount, int bucketCapacity, HashFunction hash, CompareFunction compare,
              FreeFunction freeElement)
        : hash(hash), compare(compare), freeElement(freeElement)
    {
        buckets.reserve(bucketCount);
        for (unsigned i = 0; i < bucketCount; ++i)
            buckets.push_back(std::make_unique<DynArray<T>>(bucketCapacity, freeElement));
    }
    HashTable(const HashTable&) = delete;
    HashTable& operator=(const HashTable&) = delete;

    // Puts the element into its bucket: an equal element there is replaced (and freed).
    void add(const T& element)
    {
        DynArray<T>& bucket = bucketOf(element);
        int index = bucket.search(element, 0, compare);
        if (index >= 0)
            bucket.replace(element, index);
        else
        {
            bucket.append(element);
            ++count;
        }
    }
    // The equal element, or null.
    T* find(const T& element)
    {
        DynArray<T>& bucket = bucketOf(element);
        int index = bucket.search(element, 0, compare);
        return index >= 0 ? &bucket.at(index) : nullptr;
    }
    std::size_t size() const { return count; }
    template <class Visit> void forEach(Visit visit) const
    {
        for (const auto& bucket : buckets)
            for (int i = 0; i < bucket->length(); ++i)
                visit(bucket->at(i));
    }

private:
    DynArray<T>& bucketOf(const T& element) { return *buckets[hash(element, unsigned(buckets.size()))]; }

    std::vector<std::unique_ptr<DynArray<T>>> buckets;
    HashFunction hash;
    CompareFunction compare;
    FreeFunction freeElement;
    std::size_t count = 0;
};
} // namespace vesk::matchmaking::lobby
