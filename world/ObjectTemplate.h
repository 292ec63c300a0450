// The abstract base of every object template class: name, creation number, flag word,
// networkable info name, keyed attachments and the cull-radius scale, the reference
// count and the console script writer (the header lines common to every template).
// A concrete template class supplies getClassId, castTo (its own id, then the base's)
// and createObject:
//
//   class CrateTemplate : public ObjectTemplate {
//       u32 getClassId() override { return 99001; }
//       IObjectTemplate* castTo(u32 id) override { return id == 99001 ? this : ObjectTemplate::castTo(id); }
//       IObject* createObject() override;
//   };
#pragma once

#include "world/IObject.h"
#include "world/IObjectTemplate.h"

#include <map>
#include <string>

namespace vesk::tyr3::world
{
class ObjectTemplate : public RefCounted<IObjectTemplate>
{
public:
    static constexpr u32 ClassId = 37999;

    ObjectTemplate();
    ObjectTemplate(const ObjectTemplate&) = delete;
    ObjectTemplate& operator=(const ObjectTemplate&) = delete;

    // 1 and 50020: the template; 0x3709a4ff: its script writer.
    IBase* queryInterface(u32 iid) override;

    void setName(const std::string& n) override { name = n; }
    const std::string& getName() override { return name; }
    void setId(u32 n) override { id = n; }
    u32 getId() override { return id; }
    u32 getFlags() override { return flags; }
    void setFlags(u32 set, u32 clear) override { flags = (flags | set) & ~clear; }
    IObjectTemplate* castTo(u32 classId) override { return classId == ClassId ? this : nullptr; }
    void setAttachment(u32 key, IBase* object) override;
    IBase* getAttachment(u32 key, u32 iid) override;
    void precacheObject() override;
    float setCullRadiusScale(float scale) override { return cullRadiusScale = scale; }
    float getCullRadiusScale() override { return cullRadiusScale; }

    void setNetworkableInfo(const std::string& info) { networkableInfo = info; }
    const std::string& getNetworkableInfo() const { return networkableInfo; }

    // The header lines: create line, networkable info, the saved flags. Derived
    // classes append their lines to the text and then write it.
    virtual void appendScript(std::string& text);
    // Writes appendScript's text in one write; true when every byte went.
    bool printScript(io::Stream* out);
    IConScriptWriter* getScriptWriter() { return &writer; }

protected:
    // Run by release at 0; releases the attachments.
    ~ObjectTemplate() override;

private:
    std::string name;
    std::string networkableInfo;
    u32 id = 0;
    u32 flags = 0;
    std::map<u32, IBase*> attachments;
    float cullRadiusScale = 1.0f;
    ScriptWriterPart<ObjectTemplate> writer{*this};
};

// Writes text to the stream in one write; true when every byte was written.
bool writeScriptText(io::Stream* out, const std::string& text);
} // namespace vesk::tyr3::world
