/*
 * Drives one GUI frame by frame and keeps its named objects. update steps the top state, then the
 * node chain with the frame's time, then delivers the queued input, and last updates the pointer;
 * paint draws the chain and then the pointer. Input records go from the start node down the links
 * through two walkers, one changing levels and one delivering to focused nodes, both starting from
 * the top state. init has to come first: without the name tree nothing can be registered, and
 * without the queue records are dropped. The backend operations here answer false, null, zero or a
 * neutral value until a derived class overrides them.
 */
#include "gui/core/System.h"

#include "gui/core/Effect.h"
#include "gui/core/NameTree.h"
#include "gui/core/Stream.h"
#include "gui/core/Style.h"
#include "gui/io/IStream.h"
#include "gui/io/OStream.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace vesk::quil
{
QUIL_IMPLEMENT_CLASS(System, "vesk::quil::System", Object, quilCreate<System>)

namespace
{
// The Select press and release walks: a press raises every pointed-at level (2 or 3, and
// only through such links) to 3; a release of Select turns every 3 back into 2.
class SelectLevelWalker : public NodeWalker
{
public:
    explicit SelectLevelWalker(bool press) : press(press) {}
    void visitNext(System* owner, Node** link, Frame* frame, InteractionState* state) override
    {
        Node* node = *link;
        if (!node || !state) return;
        float level = state->getLevel();
        if (press)
        {
            // A press stops at any other level, so nodes reachable only through such a link keep
            // theirs. A release has no such stop and looks for 3s below every level.
            if (level != 2.0f && level != 3.0f) return;
            state->setLevel(3.0f, state->isPointerInside());
        }
        else if (level == 3.0f)
            state->setLevel(2.0f, state->isPointerInside());
        node->forEachLink(owner, state, frame, this);
    }

private:
    bool press;
};

// Delivers a record to the focused nodes, links first, then the node. A release goes out
// as its outside kind where the pointer has left the governing state's area; a press ends
// at the first node that takes it.
class FocusWalker : public NodeWalker
{
public:
    FocusWalker(const InputRecord& record, int outsideKind, bool endWhenTaken)
        : record(record), outsideKind(outsideKind), endWhenTaken(endWhenTaken)
    {
    }
    void visitNext(System* owner, Node** link, Frame* frame, InteractionState* state) override
    {
        Node* node = *link;
        // A link without focus ends the walk there: neither its node nor anything below gets the
        // record.
        if (!node || !state || !state->hasFocus()) return;
        node->forEachLink(owner, state, frame, this);
        // The flag is never reset, so once a deeper node has taken a press, its parents and the
        // links visited later are all passed over.
        if (endWhenTaken && taken) return;
        // Each node gets its own copy, because the outside kind depends on that node's state and
        // must not carry over to the next one.
        InputRecord r = record;
        if (outsideKind && !state->isPointerInside()) r.kind = outsideKind;
        if (deliverInput(owner, node, frame, state, &r)) taken = true;
    }

private:
    InputRecord record;
    int outsideKind;
    bool endWhenTaken;
    bool taken = false;
};
} // namespace

System::System(float width, float height)
{
    frame.x = -0.5f * width;
    frame.y = -0.5f * height;
    frame.width = width;
    frame.height = height;
    // The press walk starts from this state and goes on only at level 2 or 3, so any other level
    // here would keep every Select press from raising levels.
    topState.setLevel(2.0f, true);
    topState.blend = 2.0f;
}

System::~System()
{
    // A derived class is already gone at this point, so an override of shutdown has to be called
    // before destruction begins.
    if (nameTree || pointer || startNode || inputQueue) System::shutdown();
}

bool System::describeForOther(System* owner, Stream* s)
{
    if (!Object::describe(owner, s)) return false;
    if (!s->intProperty(&lockCount, "Lock count")) return false;
    // The stream works on an Object pointer, so the field goes through a local. It is written back
    // even after a failure, to follow whatever the stream did to the reference.
    Object* held = pointer;
    bool ok = s->objectProperty(owner, &held, "Pointer", Pointer::classInfo());
    if (held && !held->getClassInfo()->isKindOf(Pointer::classInfo()))
    {
        Object::releaseTree(owner, &held);
        held = nullptr;
    }
    pointer = static_cast<Pointer*>(held);
    return ok && s->nodeProperty(owner, &startNode, "Start node");
}

bool System::init()
{
    // The name tree doubles as the mark of an initialised System.
    if (nameTree) return true;
    nameTree = new NameTree;
    inputQueue = new InputQueue(10);
    Style* style = new (std::nothrow) Style;
    // The name comes before registering, which refuses objects without one.
    if (!style || !style->setName("System") || !registerObject(style, nullptr))
    {
        RuntimeObject::destroyObject(style);
        return false;
    }
    defaultStyle = style;
    return Object::createAndRegister(this, &pointer, Pointer::classInfo());
}

bool System::shutdown()
{
    // These two go while the name tree still exists, since named objects may be registered in it.
    Object::releaseTree(this, &pointer);
    Object::releaseTree(this, &startNode);
    if (nameTree)
    {
        nameTree->releaseAll(this);
        delete nameTree;
        nameTree = nullptr;
    }
    delete inputQueue;
    inputQueue = nullptr;
    // The style was released with the other registered objects, so the borrowed pointer is only
    // cleared.
    defaultStyle = nullptr;
    return true;
}

void System::setScreenSize(float w, float h)
{
    float oldWidth = frame.width;
    float oldHeight = frame.height;
    // Half the size to each side of the origin: 800 by 600 gives x -400 and y -300, with the far
    // edges at 400 and 300.
    frame.x = -0.5f * w;
    frame.y = -0.5f * h;
    frame.width = w;
    frame.height = h;
    onResize(oldWidth, oldHeight, w, h);
}

bool System::update(float dt)
{
    if (!beginUpdate(dt)) return false;
    // The top state is stepped first because the chain is updated against it. Input follows the
    // chain, so records meet the levels and focus of this frame. A step that answers false ends
    // the update there, without endUpdate.
    topState.step(this, nullptr, nullptr, dt, true, true);
    if (startNode && !startNode->updateChain(this, &topState, &frame, dt)) return false;
    if (!processInputQueue()) return false;
    if (pointer && !pointer->update(this, dt)) return false;
    return endUpdate(dt);
}

bool System::processInputQueue()
{
    if (!inputQueue) return true;
    // Records queued while these are delivered wait for the next update.
    int pending = inputQueue->size();
    InputRecord record;
    for (; pending > 0 && inputQueue->pop(record); --pending)
    {
        int button = int(record.a);
        switch (record.kind)
        {
        case InputButtonPress:
        {
            // The lock and the value of b hold back only the raising of levels; the focused nodes
            // get the record in either case.
            if (button == ButtonSelect && record.b == 1.0f && lockCount == 0)
            {
                SelectLevelWalker walker(true);
                walker.visitNext(this, &startNode, &frame, &topState);
            }
            FocusWalker walker(record, 0, true);
            walker.visitNext(this, &startNode, &frame, &topState);
            break;
        }
        case InputButtonRelease:
        {
            // Delivered before the levels drop, so nodes handle the release while still at 3. The
            // lock count is not asked here: a level raised before a lock was taken still comes
            // down.
            FocusWalker walker(record, InputButtonReleaseOutside, false);
            walker.visitNext(this, &startNode, &frame, &topState);
            if (button == ButtonSelect)
            {
                SelectLevelWalker levels(false);
                levels.visitNext(this, &startNode, &frame, &topState);
            }
            break;
        }
        case InputUnicodePress:
        {
            // Characters are offered to every focused node, even after one has taken them.
            FocusWalker walker(record, 0, false);
            walker.visitNext(this, &startNode, &frame, &topState);
            break;
        }
        case InputUnicodeRelease:
        {
            FocusWalker walker(record, InputUnicodeReleaseOutside, false);
            walker.visitNext(this, &startNode, &frame, &topState);
            break;
        }
        // Other kinds are taken off the queue without delivery, but the update below still
        // follows.
        default:
            break;
        }
        // Lets the chain see each record's effect before the next one. With a press and a release
        // queued together, a level goes from 2 to 3 and back to 2; without this step the chain
        // would never be updated at 3.
        if (startNode) startNode->updateChain(this, &topState, &frame, 0.0f);
    }
    return true;
}

bool System::paint()
{
    beginPaint();
    if (startNode)
    {
        EffectChain top;
        startNode->paintChain(this, &topState, &frame, nullptr, &top);
    }
    // Painted after the chain, so that it lies over the nodes.
    if (pointer) pointer->paint(this);
    endPaint();
    return true;
}

bool System::setPointerPosition(float x, float y)
{
    return !pointer || pointer->setPosition(this, x, y);
}

OStream* System::getLogStream()
{
    return nullptr;
}

IStream* System::openIStream(const char*)
{
    return nullptr;
}

OStream* System::openOStream(const char*)
{
    return nullptr;
}

void System::beginFileRead(const char*) {}

void System::endFileRead(const char*) {}

void System::closeIStream(IStream* stream)
{
    // A backend whose streams are not to be destroyed this way has to override the closing
    // operations along with the opening ones.
    RuntimeObject::destroyObject(stream);
}

void System::closeOStream(OStream* stream)
{
    RuntimeObject::destroyObject(stream);
}

bool System::replaceFile(const char*, const char*)
{
    return false;
}

bool System::onPointerMoved(float*, float*)
{
    return true;
}

bool System::drawGlyph(int, Font*, QuadRecord*)
{
    return false;
}

bool System::getGlyph(int, Font*, GlyphInfo*)
{
    // The glyph is left as the caller made it, and a style's getCharAdvance turns this answer into
    // a width of zero.
    return false;
}

float System::getKerning(int, int, Font*)
{
    return 0.0f;
}

float System::getFontHeight(Font*)
{
    return 0.0f;
}

Font* System::findFont(const char*)
{
    return nullptr;
}

const char* System::getFontName(Font*)
{
    return nullptr;
}

bool System::drawPicture(Picture*, QuadRecord*)
{
    return false;
}

Picture* System::findPicture(const char*)
{
    return nullptr;
}

const char* System::getPictureName(Picture*)
{
    return nullptr;
}

float System::getPictureWidth(Picture*)
{
    return 0.0f;
}

float System::getPictureHeight(Picture*)
{
    return 0.0f;
}

bool System::playSound(Sound*, float)
{
    return false;
}

Sound* System::findSound(const char*)
{
    return nullptr;
}

const char* System::getSoundName(Sound*)
{
    return nullptr;
}

void System::beginPaint() {}

void System::endPaint() {}

bool System::beginUpdate(float)
{
    // True lets update go on; an override that answers false skips the whole frame step, queued
    // input included.
    return true;
}

bool System::endUpdate(float)
{
    return true;
}

void System::onResize(float, float, float, float) {}

float System::getFontPixelScale(Font*)
{
    return 1.0f;
}

Object* System::registerObject(Object* object, const char* folderPath)
{
    if (!object)
    {
        log("Quil: Error: Cannot register null pointers\r\n");
        return nullptr;
    }
    const char* name = object->getName();
    if (!name)
    {
        log("Quil: Error: Cannot register objects without name\r\n");
        return nullptr;
    }
    // The empty text stands for the root and also keeps a null out of the %s of the log lines
    // below.
    const char* folder = folderPath ? folderPath : "";
    // Asked before the tree is touched, so an object that refuses never becomes findable.
    if (!object->onRegister(this))
    {
        log("Quil: Error: register onCreate returned false (%s %s)\r\n", name, folder);
        return nullptr;
    }
    if (!nameTree || !nameTree->add(object, folder))
    {
        log("Quil: Error: Adding named object to nodetree (%s %s)\r\n", name, folder);
        return nullptr;
    }
    // Counted only once the object is in the tree, so failed attempts leave the count alone.
    object->getClassInfo()->incInstanceCount();
    return object;
}

bool System::setObjectPath(Object* object, const char* path)
{
    if (!object || !nameTree) return false;
    if (!object->getName() && !object->setName(nullptr)) return false;
    if (!path) return object->getName() == nullptr;
    std::string_view full(path);
    std::size_t cut = full.size();
    // Finds the start of the last path part. For "Menu/Main/Start" cut stops at 10: the folder is
    // the first 9 characters, "Menu/Main", and the name is "Start". Without a separator cut
    // reaches 0 and the folder is empty, the root.
    while (cut > 0 && !NameTree::isSeparator(full[cut - 1]))
        --cut;
    std::string_view folder = cut > 0 ? full.substr(0, cut - 1) : std::string_view();
    std::string name(full.substr(cut));
    return nameTree->moveTo(object, folder, name.c_str());
}

Object* System::findNamedObject(const char* path) const
{
    return nameTree && path ? nameTree->find(path) : nullptr;
}

std::string System::getObjectPath(const Object* object) const
{
    return nameTree ? nameTree->pathOf(object) : std::string();
}

void System::log(const char* format, ...)
{
    OStream* stream = getLogStream();
    if (!stream) return;
    char buffer[1024];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) return;
    // vsnprintf returns the length the full text would have, so the cut text is measured again:
    // for a line of 2000 characters it returns 2000, but the buffer holds 1023.
    std::size_t length = std::strlen(buffer);
    stream->write(buffer, u32(length));
}

void System::queueInput(int kind, int inputIndex, float a, float b, u32 c)
{
    if (!inputQueue) return;
    const bool filtered = kind == InputButtonPress || kind == InputButtonRelease || kind == InputUnicodePress ||
                          kind == InputUnicodeRelease;
    // The filter acts when a record is queued, so records already waiting when it is set are still
    // delivered. Kinds outside the four above bypass it.
    if (filtered && inputFilter && !inputFilter(kind, a)) return;
    InputRecord record;
    record.kind = kind;
    record.inputIndex = inputIndex;
    record.a = a;
    record.b = b;
    record.c = c;
    inputQueue->push(record);
}

bool System::buttonPress(int button, int inputIndex, int repeat)
{
    // Having no pointer, as before init, counts as success; otherwise the pointer's own answer is
    // passed back.
    return !pointer || pointer->buttonPress(this, button, inputIndex, repeat);
}

bool System::buttonRelease(int button, int inputIndex)
{
    return !pointer || pointer->buttonRelease(this, button, inputIndex);
}

bool System::unicodePress(int character, int inputIndex, int repeat)
{
    return !pointer || pointer->unicodePress(this, character, inputIndex, repeat);
}

bool System::unicodeRelease(int character, int inputIndex)
{
    return !pointer || pointer->unicodeRelease(this, character, inputIndex);
}
} // namespace vesk::quil
