// The System: the root of one GUI. It owns the screen frame, the start node chain, the
// pointer, the default style "System", the input queue, the lock count and the name tree
// in which every named object is registered under a path ("Menu/Main/Start"; '/' and '\'
// separate alike). Each frame: update (input records, then time) and paint.
//
// The engine backend derives from it and supplies files, fonts, pictures, sounds,
// drawing and the log through the virtual operations that answer nothing here.
//
//   System gui(800, 600);
//   gui.init();
//   gui.registerObject(function, "Exit");
//   ... gui.update(dt); gui.paint(); ...
//   gui.shutdown();
#pragma once

#include "gui/core/Input.h"

#include <functional>
#include <utility>
#include <string>

namespace vesk::quil
{
class IStream;
class OStream;
class Font;
class NameTree;
class Picture;
class Sound;
class Style;
struct GlyphInfo;
struct QuadRecord;

class System : public Object
{
    QUIL_CLASS(System)

    System() : System(0.0f, 0.0f) {}
    System(float width, float height);
    ~System() override;

    // "Lock count", "Pointer" and "Start node", listed for nobody but a reader of objects.
    bool describeForOther(System* owner, Stream* s) override;

    // Creates the name tree, the style "System", the input queue and the pointer (also when
    // the System is made through its class record). A second call changes nothing.
    bool init() override;
    // Releases the pointer, the start node and every registered object.
    virtual bool shutdown();
    // Centres the frame on the origin and calls onResize.
    virtual void setScreenSize(float w, float h);
    // Input records, then the tree's time step.
    virtual bool update(float dt);
    // Paints the start chain and the pointer.
    virtual bool paint();
    virtual bool setPointerPosition(float x, float y);
    // Where log() writes; null: no log.
    virtual OStream* getLogStream();
    // The backend's streams over named files.
    virtual IStream* openIStream(const char* name);
    virtual OStream* openOStream(const char* name);
    virtual void closeIStream(IStream* stream);
    virtual void closeOStream(OStream* stream);
    // Puts a file written under a temporary name in the place of the named one; false here.
    virtual bool replaceFile(const char* temporaryName, const char* name);
    // Around the reading of a named file (files nest through references): what is logged in
    // between is about that file. Nothing here.
    virtual void beginFileRead(const char* name);
    virtual void endFileRead(const char* name);
    // May move the pointer position after it was set.
    virtual bool onPointerMoved(float* x, float* y);
    // Fonts, pictures and sounds of the backend.
    virtual bool drawGlyph(int character, Font* font, QuadRecord* quad);
    virtual bool getGlyph(int character, Font* font, GlyphInfo* out);
    virtual float getKerning(int first, int second, Font* font);
    virtual float getFontHeight(Font* font);
    virtual Font* findFont(const char* name);
    virtual const char* getFontName(Font* font);
    virtual bool drawPicture(Picture* picture, QuadRecord* quad);
    virtual Picture* findPicture(const char* name);
    virtual const char* getPictureName(Picture* picture);
    virtual float getPictureWidth(Picture* picture);
    virtual float getPictureHeight(Picture* picture);
    virtual bool playSound(Sound* sound, float volume);
    virtual Sound* findSound(const char* name);
    virtual const char* getSoundName(Sound* sound);
    // Frame hooks of the backend.
    virtual void beginPaint();
    virtual void endPaint();
    virtual bool beginUpdate(float dt);
    virtual bool endUpdate(float dt);
    virtual void onResize(float oldWidth, float oldHeight, float newWidth, float newHeight);
    // The pixel scale a ".dif" font carries, to which styles snap glyphs; 1.0 here.
    virtual float getFontPixelScale(Font* font);

    // Registers a named object under the folder path (null or empty: the root); null and
    // a log line on failure.
    Object* registerObject(Object* object, const char* folderPath);
    // Gives an object the name and folder of a full path; false when another object holds it.
    bool setObjectPath(Object* object, const char* path);
    Object* findNamedObject(const char* path) const;
    // The registered path of an object; empty when it is not registered.
    std::string getObjectPath(const Object* object) const;

    // Loads the GUI file of the path; the root becomes the start node when there is none and
    // receives its show events. A cache path records the load's bytes into that file, or
    // replays them from it when it exists.
    bool loadFile(const char* path, const char* cachePath);
    // The stream a load reads a named file through: the backend's, or the cache's.
    IStream* openFileIStream(const char* path);

    // Formats a line for the log stream; a text longer than the buffer is cut.
    void log(const char* format, ...) __attribute__((format(printf, 2, 3)));

    void incLockCount() { ++lockCount; }
    void decLockCount() { --lockCount; }
    int getLockCount() const { return lockCount; }

    // Queue a record; the forwarders hand input to the pointer (true without one).
    void queueInput(int kind, int inputIndex, float a, float b, u32 c = 0);
    // A filter of button and character records (kind, button or character): a record it
    // answers false for is dropped, so that a modal box can keep input from the page beneath.
    using InputFilter = std::function<bool(int kind, float a)>;
    void setInputFilter(InputFilter filter) { inputFilter = std::move(filter); }
    bool buttonPress(int button, int inputIndex, int repeat);
    bool buttonRelease(int button, int inputIndex);
    bool unicodePress(int character, int inputIndex, int repeat);
    bool unicodeRelease(int character, int inputIndex);

    Node* getStartNode() const { return startNode; }
    Node** getStartNodeField() { return &startNode; }
    void setStartNode(Node* node) { startNode = node; }
    Pointer* getPointer() const { return pointer; }
    Pointer** getPointerField() { return &pointer; }
    Style* getDefaultStyle() const { return defaultStyle; }
    Frame* getFrame() { return &frame; }
    InteractionState* getState() { return &topState; }
    float getPointerX() const { return pointerX; }
    float getPointerY() const { return pointerY; }
    float getPreviousPointerX() const { return previousPointerX; }
    float getPreviousPointerY() const { return previousPointerY; }
    void setPointerXY(float x, float y)
    {
        pointerX = x;
        pointerY = y;
    }
    void setPreviousPointerXY(float x, float y)
    {
        previousPointerX = x;
        previousPointerY = y;
    }
    bool pointerMoved() const { return pointerX != previousPointerX || pointerY != previousPointerY; }
    NameTree* getNameTree() const { return nameTree; }

protected:
    // Step 4 of update: every queued record, each followed by a zero-time update.
    bool processInputQueue();

    Frame frame;
    Node* startNode = nullptr;
    Pointer* pointer = nullptr;
    Style* defaultStyle = nullptr;
    InteractionState topState;
    int lockCount = 0;
    NameTree* nameTree = nullptr;
    float pointerX = 0.0f;
    float pointerY = 0.0f;
    float previousPointerX = 0.0f;
    float previousPointerY = 0.0f;
    InputQueue* inputQueue = nullptr;
    InputFilter inputFilter;
    IStream* cacheIStream = nullptr;
    OStream* cacheOStream = nullptr;
};
} // namespace vesk::quil
