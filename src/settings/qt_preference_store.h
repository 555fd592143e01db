#pragma once

#include <QSettings>
#include <QString>
#include <memory>

#include "settings/preference_store.h"

namespace navk {

// The preferences in Qt's per-user settings for organisation
// "tovalin-electronic", application "Navk": the registry key
// HKEY_CURRENT_USER\Software\tovalin-electronic\Navk on Windows, the file
// ~/.config/tovalin-electronic/Navk.conf on Linux. Each write is synced at
// once; Qt replaces the file atomically, so it is never left half-written.
class QtPreferenceStore : public PreferenceStore {
 public:
  QtPreferenceStore();
  // A store in a file of its own (tests, portable set-ups).
  explicit QtPreferenceStore(const QString& iniFile);

  bool keyExists() override;
  bool createKey() override;
  bool valueExists(const std::string& name) override;
  Read readInt(const std::string& name, std::int32_t& value) override;
  Read readString(const std::string& name, std::string& value) override;
  bool writeInt(const std::string& name, std::int32_t value) override;
  bool writeString(const std::string& name, const std::string& value) override;

  QString location() const { return settings_->fileName(); }

 private:
  bool write(const std::string& name, const QVariant& value);
  std::unique_ptr<QSettings> settings_;
};

}  // namespace navk
