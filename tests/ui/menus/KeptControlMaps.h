// The control maps of the four controls pages as a test found them: a test that loads control
// scripts (which make the maps) keeps one of these; its end deletes the maps the scripts made
// and makes the map that was current current again.
#pragma once

#include "input/ControlMapManager.h"

#include <vector>

namespace menutest
{
class KeptControlMaps
{
public:
    KeptControlMaps()
    {
        vesk::tyr3::io::ControlMapManager* manager = vesk::tyr3::io::controlMapManager();
        if (!manager) return;
        current = manager->getCurrent();
        for (const char* name : Names)
            if (!manager->getByName(name)) made.push_back(name);
    }
    ~KeptControlMaps()
    {
        vesk::tyr3::io::ControlMapManager* manager = vesk::tyr3::io::controlMapManager();
        if (!manager) return;
        for (const char* name : made)
            manager->deleteByName(name);
        manager->setCurrent(current);
    }
    KeptControlMaps(const KeptControlMaps&) = delete;
    KeptControlMaps& operator=(const KeptControlMaps&) = delete;

    static constexpr const char* Names[] = {"defaultGameControlMap", "defaultPlayerInputControlMap",
                                            "LandSeaPlayerInputControlMap", "AirPlayerInputControlMap"};

private:
    std::vector<const char*> made;
    vesk::tyr3::io::ControlMap* current = nullptr;
};
} // namespace menutest
