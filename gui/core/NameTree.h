// The System's name tree: folders and registered objects, addressed by paths whose parts
// are separated by '/' or '\'. Within a folder the sub-folders come first in ascending name
// order, then the objects in ascending order of their names (byte-wise, case-sensitive;
// an equal name goes behind the earlier ones, so a lookup finds the earlier one).
#pragma once

#include "gui/core/Object.h"

#include <string>
#include <string_view>

namespace vesk::quil
{
class NameTree
{
public:
    NameTree();
    ~NameTree();
    NameTree(const NameTree&) = delete;
    NameTree& operator=(const NameTree&) = delete;

    // Adds a named object to the folder path (created on first use); false for a null or
    // unnamed object, or when an object entry stands where a folder is needed.
    bool add(Object* object, std::string_view folderPath);
    // The first object whose path equals the given one; null when none.
    Object* find(std::string_view path) const;
    // Takes the object's entry out of the tree; false when it is not registered.
    bool remove(const Object* object);
    // "Folder/Sub/Name" of a registered object; empty when it is not in the tree.
    std::string pathOf(const Object* object) const;
    // Gives the object the name and puts it into the folder (made where missing; the root
    // when it cannot be made). When the folder already holds an object of that name,
    // nothing changes and the answer is whether it is this object.
    bool moveTo(Object* object, std::string_view folderPath, const char* name);
    // Calls visit for every registered object in tree order; stops at the first false.
    template <class Visit> bool forEachObject(Visit visit) const;
    // The release at shutdown: first the unnamed parts of every registered object, then
    // the objects themselves, then the entries.
    void releaseAll(System* owner);

    // True when the character separates path parts.
    static bool isSeparator(char c) { return c == '/' || c == '\\'; }

private:
    struct Entry
    {
        Entry* next = nullptr;
        // A folder has a name and children; an object entry has its object.
        bool folder = false;
        std::string name;
        Entry* firstChild = nullptr;
        Object* object = nullptr;
    };

    // The sub-folder chain of the path below the folder, made where missing; null when an
    // object entry of a part's name stands in the way.
    Entry* makeFolders(Entry* folder, std::string_view path);
    void insertObject(Entry* folder, Object* object);
    static Object* findIn(const Entry* folder, std::string_view path);
    static bool pathIn(const Entry* folder, const Object* object, std::string& path);
    static bool removeIn(Entry* folder, const Object* object);
    static void destroyEntries(Entry* first);
    template <class Visit> static bool visitIn(const Entry* folder, Visit& visit);

    Entry* root;
};

template <class Visit> bool NameTree::forEachObject(Visit visit) const
{
    return visitIn(root, visit);
}

template <class Visit> bool NameTree::visitIn(const Entry* folder, Visit& visit)
{
    for (const Entry* e = folder->firstChild; e; e = e->next)
    {
        if (e->folder ? !visitIn(e, visit) : !visit(e->object)) return false;
    }
    return true;
}
} // namespace vesk::quil
