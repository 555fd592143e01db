/*
 * Maps the preferences onto a PreferenceStore. A read stops at the first unreadable value through
 * the local ReadFailure exception. A write gathers all its values into one store.write call and
 * reports the first value not stored. Each public function first makes sure the key exists.
 */
#include "settings/preferences.h"

#include <vector>

#include "platform/i18n.h"

namespace navk {

const char* const kPreferencesKeyPath = "\\Software\\tovalin-electronic\\Navk";

namespace {

void openKey(PreferenceStore& store) {
  // createKey is tried only when the key is missing. Failing to make it is the one error
  // readPreferences throws.
  if (!store.keyExists() && !store.createKey()) {
    throw PreferenceError(NAVK_TRF("Erzeugung von Schlüssel %s misslungen", kPreferencesKeyPath));
  }
}

// The first value that could not be read, with its message.
struct ReadFailure {
  std::string message;
};

std::string readFailureText(PreferenceStore::Read status, const std::string& name) {
  if (status == PreferenceStore::Read::WrongType) return NAVK_TRF("Ungültiger Datentyp für '%s'", name.c_str());
  return NAVK_TRF("Konnte Daten für '%s' nicht holen", name.c_str());
}

std::optional<std::int32_t> readInt(PreferenceStore& store, const std::string& name) {
  std::int32_t value = 0;
  const auto status = store.readInt(name, value);
  if (status == PreferenceStore::Read::Missing) return std::nullopt;
  // Missing keeps the default. WrongType and Failed both end the whole read.
  if (status != PreferenceStore::Read::Ok) throw ReadFailure{readFailureText(status, name)};
  return value;
}

std::optional<std::string> readString(PreferenceStore& store, const std::string& name) {
  std::string value;
  const auto status = store.readString(name, value);
  if (status == PreferenceStore::Read::Missing) return std::nullopt;
  if (status != PreferenceStore::Read::Ok) throw ReadFailure{readFailureText(status, name)};
  return value;
}

Preferences readValues(PreferenceStore& store) {
  Preferences p;
  // The stored 32-bit number is taken as unsigned, so -1 gives 4294967295.
  if (auto v = readInt(store, "ComPort")) p.comPort = static_cast<std::uint32_t>(*v);
  if (auto v = readInt(store, "ComPortIndex")) p.comPortIndex = *v;
  if (auto v = readInt(store, "Warning")) p.warningsEnabled = *v != 0;
  if (auto v = readInt(store, "Admin")) p.extendedMode = *v != 0;
  for (int n = 0; n < kParameterCount; ++n) {
    // Only the low byte is kept, so 300 becomes 44. A Setup value that is not stored stays empty.
    if (auto v = readInt(store, "Setup" + std::to_string(n))) p.setup[static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(*v & 0xFF);
  }
  if (auto v = readString(store, "edPfadID")) p.idPath = *v;
  if (auto v = readString(store, "Language")) p.language = *v;
  return p;
}

void write(PreferenceStore& store, const std::vector<PreferenceValue>& values) {
  if (const std::optional<std::string> failed = store.write(values)) {
    throw PreferenceError(NAVK_TRF("Konnte Daten für '%s' nicht setzen", failed->c_str()));
  }
}

}  // namespace

PreferencesRead readPreferences(PreferenceStore& store) {
  openKey(store);
  PreferencesRead read;
  try {
    read.values = readValues(store);
  } catch (const ReadFailure& failure) {
    // Values read before the failure are dropped too, so the operator gets all defaults rather
    // than a mix.
    read.values = Preferences{};
    read.problem = failure.message;
    store.setAsideBeforeNextWrite();
  }
  return read;
}

void writePreferences(PreferenceStore& store, std::uint32_t comPort, int comPortIndex, const ParameterBlock& block,
                      const std::string& idPath, const std::string& language) {
  openKey(store);
  // comPort is stored as a signed 32-bit number, and readValues turns it back into the same
  // unsigned value.
  std::vector<PreferenceValue> values{{"ComPort", static_cast<std::int32_t>(comPort)}, {"ComPortIndex", comPortIndex}};
  for (int n = 0; n < kParameterCount; ++n) values.push_back({"Setup" + std::to_string(n), block[static_cast<std::size_t>(n)]});
  values.push_back({"edPfadID", idPath});
  values.push_back({"Language", language});
  write(store, values);
}

void writeSwitch(PreferenceStore& store, const char* name, bool on) {
  openKey(store);
  write(store, {{name, on ? 1 : 0}});
}

}  // namespace navk
