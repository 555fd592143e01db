#pragma once

#include <QSettings>
#include <QString>
#include <memory>

#include "settings/preference_store.h"

namespace navk {

// The preferences in Qt's per-user settings for organisation
// "tovalin-electronic", application "Navk": the registry key
// HKEY_CURRENT_USER\Software\tovalin-electronic\Navk on Windows, the file
// ~/.config/tovalin-electronic/Navk.conf on Linux.
//
// QSettings keeps the first error it meets for the life of the object and
// keeps values that failed to be saved in a cache shared by every QSettings
// on the same file, to save them with the next sync. So each write uses a
// QSettings of its own, and a failed write puts the values it changed back
// to what they were. Qt replaces the file atomically.
class QtPreferenceStore : public PreferenceStore {
 public:
  QtPreferenceStore();
  // A store in a file of its own (tests, portable set-ups).
  explicit QtPreferenceStore(const QString& iniFile);
  ~QtPreferenceStore() override;

  bool keyExists() override;
  bool createKey() override;
  Read readInt(const std::string& name, std::int32_t& value) override;
  Read readString(const std::string& name, std::string& value) override;
  std::optional<std::string> write(std::span<const PreferenceValue> values) override;
  void setAsideBeforeNextWrite() override { setAsidePending_ = true; }

  QString location() const { return location_; }
  // Where setAsideBeforeNextWrite put the key's content: the file name
  // with ".unreadable", or ".unreadable-2" and so on when that is taken.
  QString setAsideLocation() const { return setAsideLocation_; }

 private:
  std::unique_ptr<QSettings> open() const;
  QSettings& reader();
  // The value, when the key as a whole can be read; Failed otherwise.
  Read find(const std::string& name, QVariant& value);
  bool setAside();

  QString location_;
  QSettings::Format format_;
  std::unique_ptr<QSettings> reader_;
  bool setAsidePending_ = false;
  QString setAsideLocation_;
};

}  // namespace navk
