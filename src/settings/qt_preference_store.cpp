#include "settings/qt_preference_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <limits>
#include <vector>

namespace navk {

QtPreferenceStore::QtPreferenceStore()
    : location_(QSettings(QSettings::NativeFormat, QSettings::UserScope, "tovalin-electronic", "Navk").fileName()),
      format_(QSettings::NativeFormat) {}

QtPreferenceStore::QtPreferenceStore(const QString& iniFile) : location_(iniFile), format_(QSettings::IniFormat) {}

QtPreferenceStore::~QtPreferenceStore() = default;

std::unique_ptr<QSettings> QtPreferenceStore::open() const {
  auto settings = std::make_unique<QSettings>(location_, format_);
  // Qt reads the file when the accessor is made, but parses a section only
  // when it is first asked for; asking for every key parses them all, so
  // that status() tells at once whether the key can be read.
  (void)settings->allKeys();
  return settings;
}

QSettings& QtPreferenceStore::reader() {
  if (!reader_) reader_ = open();
  return *reader_;
}

bool QtPreferenceStore::keyExists() {
#ifdef Q_OS_WIN
  return !reader().childKeys().isEmpty() || reader().status() == QSettings::NoError;
#else
  return QFileInfo::exists(location_);
#endif
}

bool QtPreferenceStore::createKey() {
#ifdef Q_OS_WIN
  reader().sync();
  return reader().status() == QSettings::NoError;
#else
  // An empty key is an empty file; Qt writes nothing while no value exists.
  const QFileInfo info(location_);
  if (!QDir().mkpath(info.absolutePath())) return false;
  QFile file(info.absoluteFilePath());
  return file.open(QIODevice::WriteOnly | QIODevice::Append);
#endif
}

PreferenceStore::Read QtPreferenceStore::find(const std::string& name, QVariant& value) {
  QSettings& settings = reader();
  if (settings.status() != QSettings::NoError) return Read::Failed;  // unreadable or malformed
  const QString key = QString::fromStdString(name);
  if (!settings.contains(key)) return Read::Missing;
  value = settings.value(key);
  return Read::Ok;
}

PreferenceStore::Read QtPreferenceStore::readInt(const std::string& name, std::int32_t& value) {
  QVariant v;
  if (const Read found = find(name, v); found != Read::Ok) return found;
  // The file format keeps numbers as text; the registry keeps them as DWORDs.
  // Either way the value must be a 32-bit number, signed or unsigned.
  if (v.typeId() != QMetaType::QString && !v.canConvert<qlonglong>()) return Read::WrongType;
  bool ok = false;
  const qlonglong n = v.toLongLong(&ok);
  if (!ok || n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::uint32_t>::max()) {
    return Read::WrongType;
  }
  value = static_cast<std::int32_t>(static_cast<std::uint32_t>(n));
  return Read::Ok;
}

PreferenceStore::Read QtPreferenceStore::readString(const std::string& name, std::string& value) {
  QVariant v;
  if (const Read found = find(name, v); found != Read::Ok) return found;
  if (v.typeId() != QMetaType::QString) return Read::WrongType;
  value = v.toString().toStdString();
  return Read::Ok;
}

bool QtPreferenceStore::setAside() {
#ifdef Q_OS_WIN
  return true;  // a registry key is read value by value; nothing to keep
#else
  reader_.reset();
  if (!QFileInfo::exists(location_)) return true;
  QString aside = location_ + ".unreadable";
  for (int n = 2; QFileInfo::exists(aside); ++n) aside = location_ + ".unreadable-" + QString::number(n);
  if (!QFile::rename(location_, aside)) return false;
  setAsideLocation_ = aside;
  return true;
#endif
}

std::optional<std::string> QtPreferenceStore::write(std::span<const PreferenceValue> values) {
  if (values.empty()) return std::nullopt;
  const std::string& first = values.front().name;
  if (setAsidePending_) {
    if (!setAside()) return first;
    setAsidePending_ = false;
  }
  const std::unique_ptr<QSettings> settings = open();
  // Writing a file that cannot be read, or not in full, would lose what it
  // holds.
  if (settings->status() != QSettings::NoError) return first;

  std::vector<std::optional<QVariant>> before;
  for (const PreferenceValue& v : values) {
    const QString key = QString::fromStdString(v.name);
    before.push_back(settings->contains(key) ? std::optional(settings->value(key)) : std::nullopt);
    if (const auto* number = std::get_if<std::int32_t>(&v.value)) {
      settings->setValue(key, *number);
    } else {
      settings->setValue(key, QString::fromStdString(std::get<std::string>(v.value)));
    }
  }
  settings->sync();
  if (settings->status() == QSettings::NoError) return std::nullopt;

  // Taken back out of Qt's cache, or a later sync would store them after all.
  for (std::size_t i = 0; i < values.size(); ++i) {
    const QString key = QString::fromStdString(values[i].name);
    if (before[i]) {
      settings->setValue(key, *before[i]);
    } else {
      settings->remove(key);
    }
  }
  return first;
}

}  // namespace navk
