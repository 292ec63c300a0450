/*
 * Keeps the named gains in one process-wide map and hands out their addresses. Setting a gain
 * writes through the same pointer its users hold, so they see it without a new lookup.
 */
#include "sound/SoundVolumeGroups.h"

#include <map>
#include <memory>

namespace vesk::tyr3::sound
{
namespace
{
std::map<std::string, std::unique_ptr<float>>& volumeGroups()
{
    static std::map<std::string, std::unique_ptr<float>> groups;
    return groups;
}
} // namespace

void registerVolumeGroup(const std::string& name)
{
    auto& groups = volumeGroups();
    // Replacing the entry would free a gain whose address may already be in use.
    if (groups.count(name)) return;
    groups.emplace(name, std::make_unique<float>(1.0f));
}

bool setVolumeGroup(const std::string& name, float gain)
{
    float* g = findVolumeGroup(name);
    if (!g) return false;
    *g = gain;
    return true;
}

float* findVolumeGroup(const std::string& name)
{
    auto& groups = volumeGroups();
    const auto it = groups.find(name);
    return it == groups.end() ? nullptr : it->second.get();
}

void clearVolumeGroups()
{
    volumeGroups().clear();
}
} // namespace vesk::tyr3::sound
