/*
 * Settings reads and writes go through one interface with two stores behind it: one keeps its
 * values in a QSettings INI file, the other in two maps. Both hold integers as decimal text and
 * parse them with the same helper, so a number can also be read as a string. File writes are
 * synced one by one, and a write's result tells whether that sync went through. Callers reach the
 * store through a process-wide accessor, which hands out the installed profile or else a lazily
 * built one on the user's file.
 */
#include "platform/profile.h"

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <charconv>

namespace morva {
namespace {

// Section "Settings\PublishSWF" with name "Width" becomes the key "Settings/PublishSWF/Width".
// Only the section's backslashes are turned into group separators; the name is passed on as it is.
QString SettingsKey(const std::string& section, const std::string& name) {
  std::string group = section;
  std::replace(group.begin(), group.end(), '\\', '/');
  return QString::fromStdString(group + "/" + name);
}

// Integers are read as the registry did: a value that is not a whole number
// gives the default rather than a half-parsed result.
std::optional<int32_t> ParseInt(const std::string& text) {
  int32_t value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(first, last, value);
  // from_chars stops at the first character it can't use, so "12px" leaves ptr short of last and
  // is refused. 2147483648 fails through ec as out of range, and so does "+5", since only a minus
  // sign is accepted.
  if (ec != std::errc() || ptr != last || first == last) return std::nullopt;
  return value;
}

}  // namespace

struct IniProfile::Impl {
  explicit Impl(const QString& path) : settings(path, QSettings::IniFormat) {}
  Impl() : settings(QSettings::IniFormat, QSettings::UserScope, kProfileOrganization, kProfileApplication) {}
  QSettings settings;

  // sync() writes pending changes out and also picks up changes other programs made to the file;
  // status() is only meaningful for this write after that.
  bool Commit() {
    settings.sync();
    return settings.status() == QSettings::NoError;
  }
};

IniProfile::IniProfile() : impl_(std::make_unique<Impl>()) {}
IniProfile::IniProfile(const std::string& file_path)
    : impl_(std::make_unique<Impl>(QString::fromStdString(file_path))) {}
// Defaulted here and not in the header, because unique_ptr can delete Impl only where its
// definition is complete.
IniProfile::~IniProfile() = default;

std::string IniProfile::FilePath() const { return impl_->settings.fileName().toStdString(); }

std::string IniProfile::GetString(const std::string& section, const std::string& name,
                                  const std::string& default_value) {
  const QVariant v = impl_->settings.value(SettingsKey(section, name));
  if (!v.isValid()) return default_value;
  return v.toString().toStdString();
}

int32_t IniProfile::GetInt(const std::string& section, const std::string& name, int32_t default_value) {
  const QVariant v = impl_->settings.value(SettingsKey(section, name));
  if (!v.isValid()) return default_value;
  // Blanks around the number are dropped first, since the parser accepts none: " 7 " reads as 7.
  return ParseInt(v.toString().trimmed().toStdString()).value_or(default_value);
}

std::optional<std::vector<uint8_t>> IniProfile::GetBinary(const std::string& section, const std::string& name) {
  const QVariant v = impl_->settings.value(SettingsKey(section, name));
  // QSettings marks byte arrays in the INI text and gives them back as QByteArray. A value stored
  // as plain text has another type and counts as absent here, not as raw bytes.
  if (!v.isValid() || v.typeId() != QMetaType::QByteArray) return std::nullopt;
  const QByteArray bytes = v.toByteArray();
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

bool IniProfile::WriteString(const std::string& section, const std::string& name, const std::string& value) {
  impl_->settings.setValue(SettingsKey(section, name), QString::fromStdString(value));
  return impl_->Commit();
}

bool IniProfile::WriteInt(const std::string& section, const std::string& name, int32_t value) {
  // Stored as text so that GetInt can parse it back and GetString returns the same digits.
  impl_->settings.setValue(SettingsKey(section, name), QString::number(value));
  return impl_->Commit();
}

bool IniProfile::WriteBinary(const std::string& section, const std::string& name,
                             const std::vector<uint8_t>& value) {
  impl_->settings.setValue(SettingsKey(section, name),
                           QByteArray(reinterpret_cast<const char*>(value.data()), static_cast<qsizetype>(value.size())));
  return impl_->Commit();
}

// The interface has no result for a removal, so the outcome of the commit is dropped.
void IniProfile::RemoveValue(const std::string& section, const std::string& name) {
  impl_->settings.remove(SettingsKey(section, name));
  impl_->Commit();
}

std::string MemoryProfile::GetString(const std::string& section, const std::string& name,
                                     const std::string& default_value) {
  auto it = values_.find({section, name});
  return it == values_.end() ? default_value : it->second;
}

int32_t MemoryProfile::GetInt(const std::string& section, const std::string& name, int32_t default_value) {
  auto it = values_.find({section, name});
  if (it == values_.end()) return default_value;
  return ParseInt(it->second).value_or(default_value);
}

std::optional<std::vector<uint8_t>> MemoryProfile::GetBinary(const std::string& section, const std::string& name) {
  auto it = binaries_.find({section, name});
  if (it == binaries_.end()) return std::nullopt;
  return it->second;
}

bool MemoryProfile::WriteString(const std::string& section, const std::string& name, const std::string& value) {
  // A name lives in at most one of the two maps: each write erases it from the other, so the
  // latest write decides the kind of value. After a string write GetBinary finds nothing, and
  // after a binary write GetString gives the default.
  binaries_.erase({section, name});
  values_[{section, name}] = value;
  return true;
}

bool MemoryProfile::WriteInt(const std::string& section, const std::string& name, int32_t value) {
  return WriteString(section, name, std::to_string(value));
}

bool MemoryProfile::WriteBinary(const std::string& section, const std::string& name,
                                const std::vector<uint8_t>& value) {
  values_.erase({section, name});
  binaries_[{section, name}] = value;
  return true;
}

void MemoryProfile::RemoveValue(const std::string& section, const std::string& name) {
  values_.erase({section, name});
  binaries_.erase({section, name});
}

bool MemoryProfile::Has(const std::string& section, const std::string& name) const {
  return values_.count({section, name}) != 0 || binaries_.count({section, name}) != 0;
}

namespace {
IProfile* g_installed = nullptr;
}

IProfile& Profile() {
  if (g_installed != nullptr) return *g_installed;
  // Built on the first call made with no profile installed, so a test that installs its own
  // beforehand doesn't open the user's file.
  static IniProfile user_profile;
  return user_profile;
}

// The pointer is kept as given, so the profile must stay alive until another is installed. The
// result may be null; passing it back then restores the user's file.
IProfile* SetProfile(IProfile* profile) {
  IProfile* previous = g_installed;
  g_installed = profile;
  return previous;
}

}  // namespace morva
