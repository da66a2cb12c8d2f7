/*
 * Keeps settings in memory as text keyed by section and key; integers are written as decimal
 * strings and parsed back. GetProfile and SetProfile share one function-local slot that always
 * holds a profile.
 */
#include "framework/core/profile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace orv {

std::string MemoryProfile::GetProfileString(const std::string& section, const std::string& key,
                                            const std::string& def) const {
    auto it = m_values.find({section, key});
    return it == m_values.end() ? def : it->second;
}

int MemoryProfile::GetProfileInt(const std::string& section, const std::string& key, int def) const {
    auto it = m_values.find({section, key});
    if (it == m_values.end()) return def;
    const char* s = it->second.c_str();
    char* end = nullptr;
    errno = 0;
    // Only the leading number counts: "12abc" reads as 12, while "abc", an empty value or a number
    // beyond the range of int gives def.
    long v = std::strtol(s, &end, 10);
    if (end == s || errno != 0 || v < INT_MIN || v > INT_MAX) return def;
    return static_cast<int>(v);
}

bool MemoryProfile::WriteProfileString(const std::string& section, const std::string& key, const std::string& value) {
    m_values[{section, key}] = value;
    return true;
}

bool MemoryProfile::WriteProfileInt(const std::string& section, const std::string& key, int value) {
    m_values[{section, key}] = std::to_string(value);
    return true;
}

namespace {
// Created on first use, so any caller gets a profile even before SetProfile runs.
std::unique_ptr<IProfile>& ProfileSlot() {
    static std::unique_ptr<IProfile> profile = std::make_unique<MemoryProfile>();
    return profile;
}
}  // namespace

IProfile& GetProfile() { return *ProfileSlot(); }

void SetProfile(std::unique_ptr<IProfile> profile) {
    ProfileSlot() = profile ? std::move(profile) : std::make_unique<MemoryProfile>();
}

}  // namespace orv
