#include "settings/qt_preference_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <limits>

namespace navk {

QtPreferenceStore::QtPreferenceStore()
    : settings_(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, "tovalin-electronic", "Navk")) {}

QtPreferenceStore::QtPreferenceStore(const QString& iniFile)
    : settings_(std::make_unique<QSettings>(iniFile, QSettings::IniFormat)) {}

bool QtPreferenceStore::keyExists() {
#ifdef Q_OS_WIN
  return !settings_->childKeys().isEmpty() || settings_->status() == QSettings::NoError;
#else
  return QFileInfo::exists(settings_->fileName());
#endif
}

bool QtPreferenceStore::createKey() {
#ifdef Q_OS_WIN
  settings_->sync();
  return settings_->status() == QSettings::NoError;
#else
  // An empty key is an empty file; Qt writes nothing while no value exists.
  const QFileInfo info(settings_->fileName());
  if (!QDir().mkpath(info.absolutePath())) return false;
  QFile file(info.absoluteFilePath());
  return file.open(QIODevice::WriteOnly | QIODevice::Append);
#endif
}

bool QtPreferenceStore::valueExists(const std::string& name) {
  return settings_->contains(QString::fromStdString(name));
}

PreferenceStore::Read QtPreferenceStore::readInt(const std::string& name, std::int32_t& value) {
  const QString key = QString::fromStdString(name);
  if (!settings_->contains(key)) return Read::Missing;
  const QVariant v = settings_->value(key);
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
  const QString key = QString::fromStdString(name);
  if (!settings_->contains(key)) return Read::Missing;
  const QVariant v = settings_->value(key);
  if (v.typeId() != QMetaType::QString) return Read::WrongType;
  value = v.toString().toStdString();
  return Read::Ok;
}

bool QtPreferenceStore::write(const std::string& name, const QVariant& value) {
  settings_->setValue(QString::fromStdString(name), value);
  settings_->sync();
  return settings_->status() == QSettings::NoError;
}

bool QtPreferenceStore::writeInt(const std::string& name, std::int32_t value) { return write(name, value); }

bool QtPreferenceStore::writeString(const std::string& name, const std::string& value) {
  return write(name, QString::fromStdString(value));
}

}  // namespace navk
