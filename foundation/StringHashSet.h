// A set of names over 3011 buckets, as the editor's writers keep the names they have written:
// the bucket of a name is hashStringNoCase(name) modulo 3011, names within a bucket compare
// exactly (with case), and a new entry goes to the head of its bucket.
//
//   StringHashSet written;
//   if (!written.contains(name)) written.insert(name);
#pragma once

#include "foundation/StringHelpers.h"
#include "foundation/Types.h"

#include <forward_list>
#include <memory>
#include <string>

namespace vesk::tyr3
{
class StringHashSet
{
public:
    static constexpr u32 BucketCount = 3011;

    StringHashSet() : buckets(std::make_unique<std::forward_list<std::string>[]>(BucketCount)) {}

    static u32 bucketOf(const std::string& name) { return hashStringNoCase(name) % BucketCount; }
    // Whether the bucket holds the name (exact comparison).
    bool containsInBucket(const std::string& name, u32 bucket) const
    {
        for (const std::string& entry : buckets[bucket % BucketCount])
            if (entry == name) return true;
        return false;
    }
    bool contains(const std::string& name) const { return containsInBucket(name, bucketOf(name)); }
    // Adds the name at the head of its bucket; false when it was there.
    bool insert(const std::string& name)
    {
        const u32 bucket = bucketOf(name);
        if (containsInBucket(name, bucket)) return false;
        buckets[bucket].push_front(name);
        return true;
    }

private:
    std::unique_ptr<std::forward_list<std::string>[]> buckets;
};
} // namespace vesk::tyr3
