// A named PropertyNode saved from one System and loaded into another, to see what loading
// the objects it holds does.
#pragma once

#include "GuiTestSupport.h"

namespace guitest
{
struct LoadBack
{
    LoadBack()
    {
        source.init();
        target.init();
        root = new PropertyNode;
        root->setName("Old");
        source.registerObject(root, "Screens");
    }
    ~LoadBack() { Object::releaseTree(&target, &loaded); }
    // Saves the root and loads it into the target (once per target: a loaded path stays
    // registered there).
    bool reload()
    {
        Object* field = root;
        if (!Object::saveNamed(&source, &field)) return false;
        target.files = source.files;
        return Object::loadNamed(&target, &loaded, "Screens/Old");
    }
    PropertyNode* loadedRoot() const { return static_cast<PropertyNode*>(loaded); }

    TestSystem source;
    TestSystem target;
    PropertyNode* root = nullptr;
    Object* loaded = nullptr;
};
} // namespace guitest
