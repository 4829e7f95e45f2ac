#pragma once
// The program's settings store. Values live in sections ("Settings",
// "Settings\PublishSWF", ...) under value names, as the program has always
// named them; a missing or unreadable value gives the caller's default.
// Strings are UTF-8. The real store is a per-user INI file; tests install an
// in-memory one as the current profile.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace morva {

inline constexpr char kProfileOrganization[] = "Tolve Software Development";
inline constexpr char kProfileApplication[] = "MorvaFlashBuilder";
inline constexpr char kSectionSettings[] = "Settings";

class IProfile {
 public:
  virtual ~IProfile() = default;
  virtual std::string GetString(const std::string& section, const std::string& name,
                                const std::string& default_value = "") = 0;
  virtual int32_t GetInt(const std::string& section, const std::string& name, int32_t default_value) = 0;
  virtual std::optional<std::vector<uint8_t>> GetBinary(const std::string& section, const std::string& name) = 0;
  // Writes return false when the store refused the value.
  virtual bool WriteString(const std::string& section, const std::string& name, const std::string& value) = 0;
  virtual bool WriteInt(const std::string& section, const std::string& name, int32_t value) = 0;
  virtual bool WriteBinary(const std::string& section, const std::string& name,
                           const std::vector<uint8_t>& value) = 0;
  // Removes one value; removing a value that is not there is fine.
  virtual void RemoveValue(const std::string& section, const std::string& name) = 0;
};

// The INI file of QSettings. Sections map to groups, with '\' as '/'.
class IniProfile : public IProfile {
 public:
  // The user's own file ($XDG_CONFIG_HOME/<organization>/<application>.ini).
  IniProfile();
  // A given file (tests, or a portable set-up).
  explicit IniProfile(const std::string& file_path);
  ~IniProfile() override;

  std::string GetString(const std::string& section, const std::string& name,
                        const std::string& default_value = "") override;
  int32_t GetInt(const std::string& section, const std::string& name, int32_t default_value) override;
  std::optional<std::vector<uint8_t>> GetBinary(const std::string& section, const std::string& name) override;
  bool WriteString(const std::string& section, const std::string& name, const std::string& value) override;
  bool WriteInt(const std::string& section, const std::string& name, int32_t value) override;
  bool WriteBinary(const std::string& section, const std::string& name, const std::vector<uint8_t>& value) override;
  void RemoveValue(const std::string& section, const std::string& name) override;

  std::string FilePath() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Values kept in memory only; what tests install as the current profile.
class MemoryProfile : public IProfile {
 public:
  std::string GetString(const std::string& section, const std::string& name,
                        const std::string& default_value = "") override;
  int32_t GetInt(const std::string& section, const std::string& name, int32_t default_value) override;
  std::optional<std::vector<uint8_t>> GetBinary(const std::string& section, const std::string& name) override;
  bool WriteString(const std::string& section, const std::string& name, const std::string& value) override;
  bool WriteInt(const std::string& section, const std::string& name, int32_t value) override;
  bool WriteBinary(const std::string& section, const std::string& name, const std::vector<uint8_t>& value) override;
  void RemoveValue(const std::string& section, const std::string& name) override;

  bool Has(const std::string& section, const std::string& name) const;
  size_t size() const { return values_.size(); }

 private:
  using Key = std::pair<std::string, std::string>;
  std::map<Key, std::string> values_;
  std::map<Key, std::vector<uint8_t>> binaries_;
};

// The process-wide profile. Until one is installed, the user's INI file is
// opened on first use.
IProfile& Profile();
// Installs `profile` (not owned; nullptr goes back to the user's file) and
// returns the one installed before.
IProfile* SetProfile(IProfile* profile);

// Installs a profile for the life of a scope (tests).
class ScopedProfile {
 public:
  explicit ScopedProfile(IProfile* profile) : previous_(SetProfile(profile)) {}
  ~ScopedProfile() { SetProfile(previous_); }
  ScopedProfile(const ScopedProfile&) = delete;
  ScopedProfile& operator=(const ScopedProfile&) = delete;

 private:
  IProfile* previous_;
};

}  // namespace morva
