/*
 * Registers named objects in a tree of linked sibling lists, and finds, moves and releases them.
 * An entry is either a folder or a reference to one object; folders stand ahead of the objects in
 * their list, and makeFolders and insertObject both rely on that order to choose the place of a
 * new entry. Removing entries or destroying the tree leaves the objects alone; releaseAll is what
 * releases them.
 */
#include "gui/core/NameTree.h"

#include "gui/core/Stream.h"

#include <cstring>
#include <vector>

namespace vesk::quil
{
namespace
{
// The first part of the path and the rest behind its separator.
std::string_view firstPart(std::string_view path, std::string_view* rest)
{
    // "Menu/Main" gives "Menu" with "Main" as the rest. A leading or doubled separator gives an
    // empty part, which makeFolders skips.
    std::size_t at = 0;
    while (at < path.size() && !NameTree::isSeparator(path[at]))
        ++at;
    *rest = at < path.size() ? path.substr(at + 1) : std::string_view();
    return path.substr(0, at);
}
} // namespace

NameTree::NameTree() : root(new Entry)
{
    root->folder = true;
}

NameTree::~NameTree()
{
    destroyEntries(root);
}

// Recurses into children but loops over siblings, so the stack depth follows the nesting of
// folders and not the number of entries.
void NameTree::destroyEntries(Entry* first)
{
    while (first)
    {
        Entry* next = first->next;
        destroyEntries(first->firstChild);
        delete first;
        first = next;
    }
}

// A failure leaves the tree as it was: a new folder is empty, so once one has been made no later
// part can meet an object entry.
NameTree::Entry* NameTree::makeFolders(Entry* folder, std::string_view path)
{
    while (!path.empty())
    {
        std::string_view rest;
        std::string_view part = firstPart(path, &rest);
        path = rest;
        if (part.empty()) continue;
        Entry* previous = nullptr;
        Entry* at = folder->firstChild;
        Entry* found = nullptr;
        for (; at; previous = at, at = at->next)
        {
            if (at->folder)
            {
                int order = std::string_view(at->name).compare(part);
                if (order == 0)
                {
                    found = at;
                    break;
                }
                if (order > 0) break;
                continue;
            }
            // An object entry of the part's name stands where the folder would go.
            const char* name = at->object->getName();
            if (name && part == name) return nullptr;
            break;
        }
        if (!found)
        {
            // Objects of the folder's name may stand further on: none may match.
            for (Entry* e = at; e; e = e->next)
            {
                const char* name = e->folder ? nullptr : e->object->getName();
                if (name && part == name) return nullptr;
            }
            found = new Entry;
            found->folder = true;
            found->name = std::string(part);
            // Here at is the first folder with a greater name, the first object or null, which
            // keeps the folders sorted and ahead of the objects.
            found->next = at;
            (previous ? previous->next : folder->firstChild) = found;
        }
        folder = found;
    }
    return folder;
}

void NameTree::insertObject(Entry* folder, Object* object)
{
    const char* name = object->getName();
    Entry* previous = nullptr;
    Entry* at = folder->firstChild;
    while (at && (at->folder || std::strcmp(at->object->getName(), name) <= 0))
    {
        previous = at;
        at = at->next;
    }
    Entry* entry = new Entry;
    entry->object = object;
    entry->next = at;
    (previous ? previous->next : folder->firstChild) = entry;
}

bool NameTree::add(Object* object, std::string_view folderPath)
{
    // The name is required because insertObject orders entries with strcmp, which cannot take
    // null.
    if (!object || !object->getName()) return false;
    Entry* folder = makeFolders(root, folderPath);
    if (!folder) return false;
    insertObject(folder, object);
    return true;
}

Object* NameTree::findIn(const Entry* folder, std::string_view path)
{
    for (const Entry* e = folder->firstChild; e; e = e->next)
    {
        if (e->folder)
        {
            // A folder matches only up to a separator, so "Menu" does not match "Menus/Main". When
            // the search inside fails the scan goes on, since an object's own name may contain a
            // separator and equal the whole remaining path.
            if (path.size() > e->name.size() && path.compare(0, e->name.size(), e->name) == 0 &&
                isSeparator(path[e->name.size()]))
                if (Object* o = findIn(e, path.substr(e->name.size() + 1))) return o;
            continue;
        }
        const char* name = e->object->getName();
        if (name && path == name) return e->object;
    }
    return nullptr;
}

Object* NameTree::find(std::string_view path) const
{
    return findIn(root, path);
}

// Builds the path on the way down and cuts it back to its old length after a folder without the
// object. A match two folders deep grows it as "A/", "A/B/", "A/B/Name".
bool NameTree::pathIn(const Entry* folder, const Object* object, std::string& path)
{
    for (const Entry* e = folder->firstChild; e; e = e->next)
    {
        if (!e->folder)
        {
            if (e->object != object) continue;
            path += object->getName();
            return true;
        }
        std::size_t keep = path.size();
        path += e->name;
        path += '/';
        if (pathIn(e, object, path)) return true;
        path.resize(keep);
    }
    return false;
}

std::string NameTree::pathOf(const Object* object) const
{
    std::string path;
    if (!object || !pathIn(root, object, path)) return {};
    return path;
}

// Holds the address of the pointer to the entry, so the first one unlinks like the others. Only
// the first entry of an object registered twice goes.
bool NameTree::removeIn(Entry* folder, const Object* object)
{
    for (Entry** link = &folder->firstChild; *link; link = &(*link)->next)
    {
        Entry* e = *link;
        if (e->folder)
        {
            if (removeIn(e, object)) return true;
            continue;
        }
        if (e->object != object) continue;
        *link = e->next;
        delete e;
        return true;
    }
    return false;
}

bool NameTree::remove(const Object* object)
{
    return object && removeIn(root, object);
}

bool NameTree::moveTo(Object* object, std::string_view folderPath, const char* name)
{
    Entry* folder = folderPath.empty() ? root : makeFolders(root, folderPath);
    if (!folder) folder = root;
    // Unlike add, a move does not let a second object of the same name into the folder.
    for (const Entry* e = folder->firstChild; e; e = e->next)
    {
        const char* held = e->folder ? nullptr : e->object->getName();
        if (held && name && std::strcmp(held, name) == 0) return e->object == object;
    }
    if (object->getName()) remove(object);
    if (!object->setName(name) || !object->getName()) return false;
    insertObject(folder, object);
    return true;
}

void NameTree::releaseAll(System* owner)
{
    std::vector<Object*> objects;
    forEachObject(
        [&](Object* o)
        {
            // An object registered twice is released once.
            for (Object* known : objects)
                if (known == o) return true;
            objects.push_back(o);
            return true;
        });
    // The unnamed parts first, while every named object is still alive.
    ReleaseStream descending(true);
    for (Object* o : objects)
    {
        Object* field = o;
        descending.objectProperty(owner, &field, "Object", nullptr);
    }
    for (Object* o : objects)
    {
        Object* field = o;
        Object::releaseInto(&field);
    }
    destroyEntries(root->firstChild);
    root->firstChild = nullptr;
}
} // namespace vesk::quil
