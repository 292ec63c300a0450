/*
 * Keeps a template's keyed attachments, holding a reference on each, and writes the console script
 * lines that recreate its header. appendScript builds the text, taking the type name from the
 * global template manager, and printScript sends it through writeScriptText in a single write. An
 * attachment stays referenced until it is replaced or the template is destroyed.
 */
#include "world/ObjectTemplate.h"

#include "io/Stream.h"
#include "world/ObjectTemplateManager.h"

namespace vesk::tyr3::world
{
ObjectTemplate::ObjectTemplate() = default;

ObjectTemplate::~ObjectTemplate()
{
    for (auto& [key, object] : attachments)
        if (object) object->release();
}

IBase* ObjectTemplate::queryInterface(u32 iid)
{
    if (iid == IBase::IID || iid == IObjectTemplate::IID) return this;
    if (iid == IConScriptWriter::IID) return &writer;
    return nullptr;
}

void ObjectTemplate::setAttachment(u32 key, IBase* object)
{
    // A null object empties the slot but leaves its key in the map, which is why getAttachment and
    // the destructor test for null. addRef comes before release, so the new object survives even
    // if the old one held the last other reference to it.
    IBase*& slot = attachments[key];
    if (slot == object) return;
    if (object) object->addRef();
    if (slot) slot->release();
    slot = object;
}

IBase* ObjectTemplate::getAttachment(u32 key, u32 iid)
{
    auto it = attachments.find(key);
    if (it == attachments.end() || !it->second) return nullptr;
    return it->second->queryInterface(iid);
}

void ObjectTemplate::precacheObject()
{
    if (flags & TemplateFlags::TemplateHasBeenUsed) return;
    IObject* object = createObject();
    if (!object) return;
    object->init();
    object->remove(); // the object manager disposes of it
}

void ObjectTemplate::appendScript(std::string& text)
{
    ObjectTemplateManager* manager = objectTemplateManager();
    text += "ObjectTemplate.create ";
    // Type name Bundle and name tank give "ObjectTemplate.create Bundle tank".
    text += manager ? manager->getTypeName(getClassId()) : std::string("UnknownTemplateClass");
    text += " " + name + "\n";
    if (!networkableInfo.empty()) text += "ObjectTemplate.setNetworkableInfo " + networkableInfo + "\n";
    static const struct
    {
        u32 bit;
        const char* line;
    } savedFlags[] = {
        {TemplateFlags::SaveInSeparateFile, "ObjectTemplate.saveInSeparateFile 1\n"},
        {TemplateFlags::CreateNotInGrid, "ObjectTemplate.createNotInGrid 1\n"},
        {TemplateFlags::CreateInvisible, "ObjectTemplate.createInvisible 1\n"},
        {TemplateFlags::CreateVisibleInEditor, "ObjectTemplate.createVisibleInEditor 1\n"},
        {TemplateFlags::IsNotSaveable, "ObjectTemplate.isNotSaveable 1\n"},
    };
    for (const auto& f : savedFlags)
        if (flags & f.bit) text += f.line;
}

bool ObjectTemplate::printScript(io::Stream* out)
{
    std::string text;
    appendScript(text);
    return writeScriptText(out, text);
}

bool writeScriptText(io::Stream* out, const std::string& text)
{
    if (!out) return false;
    // Empty text counts as written without touching the stream, but a null stream fails even then.
    if (text.empty()) return true;
    return out->write(text.data(), u32(text.size())) == text.size();
}
} // namespace vesk::tyr3::world
