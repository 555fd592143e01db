#include "settings/preferences.h"

#include "platform/i18n.h"

namespace navk {

const char* const kPreferencesKeyPath = "\\Software\\tovalin-electronic\\Navk";

namespace {

void openKey(PreferenceStore& store) {
  if (!store.keyExists() && !store.createKey()) {
    throw PreferenceError(NAVK_TRF("Erzeugung von Schlüssel %s misslungen", kPreferencesKeyPath));
  }
}

[[noreturn]] void readFailed(PreferenceStore::Read status, const std::string& name) {
  if (status == PreferenceStore::Read::WrongType) {
    throw PreferenceError(NAVK_TRF("Ungültiger Datentyp für '%s'", name.c_str()));
  }
  throw PreferenceError(NAVK_TRF("Konnte Daten für '%s' nicht holen", name.c_str()));
}

std::optional<std::int32_t> readInt(PreferenceStore& store, const std::string& name) {
  std::int32_t value = 0;
  const auto status = store.readInt(name, value);
  if (status == PreferenceStore::Read::Missing) return std::nullopt;
  if (status != PreferenceStore::Read::Ok) readFailed(status, name);
  return value;
}

void writeInt(PreferenceStore& store, const std::string& name, std::int32_t value) {
  if (!store.writeInt(name, value)) throw PreferenceError(NAVK_TRF("Konnte Daten für '%s' nicht setzen", name.c_str()));
}

}  // namespace

Preferences readPreferences(PreferenceStore& store) {
  openKey(store);
  Preferences p;
  if (auto v = readInt(store, "ComPort")) p.comPort = static_cast<std::uint32_t>(*v);
  if (auto v = readInt(store, "ComPortIndex")) p.comPortIndex = *v;
  if (auto v = readInt(store, "Warning")) p.warningsEnabled = *v != 0;
  if (auto v = readInt(store, "Admin")) p.extendedMode = *v != 0;
  for (int n = 0; n < kParameterCount; ++n) {
    if (auto v = readInt(store, "Setup" + std::to_string(n))) p.setup[static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(*v & 0xFF);
  }
  std::string path;
  const auto status = store.readString("edPfadID", path);
  if (status == PreferenceStore::Read::Ok) {
    p.idPath = path;
  } else if (status != PreferenceStore::Read::Missing) {
    readFailed(status, "edPfadID");
  }
  return p;
}

void writePreferences(PreferenceStore& store, std::uint32_t comPort, int comPortIndex, const ParameterBlock& block,
                      const std::string& idPath) {
  openKey(store);
  writeInt(store, "ComPort", static_cast<std::int32_t>(comPort));
  writeInt(store, "ComPortIndex", comPortIndex);
  for (int n = 0; n < kParameterCount; ++n) writeInt(store, "Setup" + std::to_string(n), block[static_cast<std::size_t>(n)]);
  if (!store.writeString("edPfadID", idPath)) throw PreferenceError(NAVK_TRF("Konnte Daten für '%s' nicht setzen", "edPfadID"));
}

void writeSwitch(PreferenceStore& store, const char* name, bool on) {
  openKey(store);
  writeInt(store, name, on ? 1 : 0);
}

}  // namespace navk
