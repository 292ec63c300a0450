// Helpers of the application shell tests: a program folder in a temporary directory that
// becomes the file manager's local disk, the per-user folder beside it, and process ends
// turned into exceptions that the test can catch.
#pragma once

#include "FakeSubsystems.h"

#include "KVMainNewRend/Setup.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace apptest
{
// Thrown by the test's process-exit handler.
struct ProcessExit
{
    int code;
};

// Installs the exit handler, the per-user folder variable and the headless video driver;
// registers the application's modules with the class registry once per process.
void prepareProcess();

// A program folder: a temporary directory with "home/" as per-user folder, set as the
// file manager's local disk for as long as it lives. Removed with its contents. Tests of what
// the menus write, not where, may take the program folder itself as the per-user folder
// (HomeInProgramFolder): settings are then written and read beside the shipped ones.
class ProgramFolder
{
public:
    enum HomePlace
    {
        HomeApart,
        HomeInProgramFolder
    };
    explicit ProgramFolder(HomePlace place = HomeApart);
    ~ProgramFolder();
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    const std::string& path() const { return temp.path(); }
    std::string operator/(const std::string& relative) const { return temp / relative; }
    std::string home() const { return homeInProgramFolder ? temp.path() : temp / "home"; }

    void write(const std::string& relative, const std::string& text) const { temp.write(relative, text); }
    std::string read(const std::string& relative) const { return temp.read(relative); }
    bool exists(const std::string& relative) const { return temp.exists(relative); }
    // Copies the shipped data folder into the program folder.
    void copyShippedData() const;

private:
    testsupport::TempDir temp{"kvapp"};
    std::string previousHome;
    bool hadHome = false;
    bool homeInProgramFolder = false;
};
} // namespace apptest
