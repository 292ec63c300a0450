// A menu host made headless in a program folder of its own, with an application object so
// that its quit request and console members have somewhere to go.
#pragma once

#include "AppTestSupport.h"

#include "ui/menuhost/KVMenu.h"
#include "ui/menuhost/MenuSessionLink.h"

#include "console/IConsole.h"

#include "gui/backend/Tyr3System.h"
#include "gui/core/NameTree.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace menutest
{
namespace quil = vesk::quil;

// Records the program restarts and joins the menu host asks for, in place of doing them.
class RestartRecorder : public kv::ui::MenuSessionLink
{
public:
    // Answers false without noting the call. Disconnecting and clearing the quiet disconnect do
    // the same, so a test can't tell from the recorder that they were asked for.
    bool reconnect(const std::string&) override { return false; }
    bool setConnectionClass(vesk::tyr3::i32 connectionClass) override
    {
        connectionClasses.push_back(connectionClass);
        return false;
    }
    bool disconnectClient() override { return false; }
    bool clearQuietDisconnect() override { return false; }
    // Both restart forms raise the same counter, but each fills its own field and keeps only the
    // latest value.
    void restartProgram(const std::string& options) override
    {
        ++restarts;
        restartOptions = options;
    }
    void restartProgramWith(const std::vector<std::string>& arguments) override
    {
        ++restarts;
        restartArguments = arguments;
    }
    // The three lists grow together, so one index gives the address, name and password of the same
    // attempt. The result is whatever the test put in joinAnswer, false by default.
    bool joinServer(const std::string& address, const std::string& playerName,
                    const std::string& password) override
    {
        joins.push_back(address);
        joinNames.push_back(playerName);
        joinPasswords.push_back(password);
        return joinAnswer;
    }
    bool hasGame() override { return gamePresent; }
    int restarts = 0;
    std::vector<std::string> restartArguments;
    std::string restartOptions;
    std::vector<std::string> joins, joinNames, joinPasswords;
    std::vector<vesk::tyr3::i32> connectionClasses;
    bool joinAnswer = false;
    bool gamePresent = false;
};

// As in the program while it lives: "run" inside a script is relative to that script.
class RelativeScriptPaths
{
public:
    // Remembers the console's setting before changing it, so that the destructor can put it back.
    // Without a console nothing is changed.
    RelativeScriptPaths()
    {
        if (!vesk::tyr3::io::mainConsole) return;
        kept = vesk::tyr3::io::mainConsole->getUseRelativePaths();
        vesk::tyr3::io::mainConsole->setUseRelativePaths(true);
    }
    ~RelativeScriptPaths()
    {
        if (vesk::tyr3::io::mainConsole) vesk::tyr3::io::mainConsole->setUseRelativePaths(kept);
    }
    // A copy would restore the setting a second time, at the end of its own life.
    RelativeScriptPaths(const RelativeScriptPaths&) = delete;
    RelativeScriptPaths& operator=(const RelativeScriptPaths&) = delete;

private:
    bool kept = false;
};

class MenuHostFixture : public testing::Test
{
protected:
    // The link is set before the menu is built, so requests made during construction already reach
    // the recorder. If the closing assertion fails, the test body is skipped but TearDown still
    // runs.
    void SetUp() override
    {
        kv::ui::setMenuSessionLink(&restarts);
        folder = std::make_unique<apptest::ProgramFolder>(apptest::ProgramFolder::HomeInProgramFolder);
        setup = std::make_unique<kv::Setup>();
        menu = std::make_unique<kv::ui::KVMenu>();
        setup->menu = menu.get();
        ASSERT_NE(menu->getGuiSystem(), nullptr);
    }
    // Undoes SetUp backwards. The setup's plain pointer is cleared before the menu goes, so it
    // never dangles, and the link stays until the end so that calls during destruction still have
    // a target.
    void TearDown() override
    {
        if (setup) setup->menu = nullptr;
        menu.reset();
        setup.reset();
        folder.reset();
        kv::ui::setMenuSessionLink(nullptr);
    }

    quil::System* gui() const { return menu->getGuiSystem(); }
    quil::Object* find(const std::string& path) const { return gui()->findNamedObject(path.c_str()); }
    // Null means either no such path or an object of another class.
    template <class T> T* findAs(const std::string& path) const { return dynamic_cast<T*>(find(path)); }

    // Every registered object of the class by its path.
    template <class T> std::map<std::string, T*> registered() const
    {
        std::map<std::string, T*> objects;
        gui()->getNameTree()->forEachObject(
            [&](quil::Object* o)
            {
                // Keyed by path, so objects sharing a path would count once. The pointers own
                // nothing.
                if (auto* t = dynamic_cast<T*>(o)) objects[gui()->getObjectPath(o)] = t;
                return true;
            });
        return objects;
    }

    std::unique_ptr<apptest::ProgramFolder> folder;
    std::unique_ptr<kv::Setup> setup;
    std::unique_ptr<kv::ui::KVMenu> menu;
    // The counter inside has the same name, so a test reads it as restarts.restarts.
    RestartRecorder restarts;
};
} // namespace menutest
