// The application's settings profile: named sections and keys (those the Windows program
// kept in the registry). Documents see it through this interface; the Qt side backs it by
// QSettings.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace orv {

class IProfile {
public:
    virtual ~IProfile() = default;
    virtual std::string GetProfileString(const std::string& section, const std::string& key,
                                         const std::string& def = std::string()) const = 0;
    virtual int GetProfileInt(const std::string& section, const std::string& key, int def) const = 0;
    virtual bool WriteProfileString(const std::string& section, const std::string& key, const std::string& value) = 0;
    virtual bool WriteProfileInt(const std::string& section, const std::string& key, int value) = 0;
};

// In-memory profile for tests and for a program without a settings file.
class MemoryProfile : public IProfile {
public:
    std::string GetProfileString(const std::string& section, const std::string& key,
                                 const std::string& def) const override;
    int GetProfileInt(const std::string& section, const std::string& key, int def) const override;
    bool WriteProfileString(const std::string& section, const std::string& key, const std::string& value) override;
    bool WriteProfileInt(const std::string& section, const std::string& key, int value) override;

private:
    std::map<std::pair<std::string, std::string>, std::string> m_values;
};

// The process-wide profile. Starts as a MemoryProfile; the program installs its own.
IProfile& GetProfile();
// Installs a profile (nullptr restores an empty in-memory one). Not thread-safe: call at start-up.
void SetProfile(std::unique_ptr<IProfile> profile);

}  // namespace orv
