#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

namespace navk {

// One value to store: a 32-bit integer or a string.
struct PreferenceValue {
  std::string name;
  std::variant<std::int32_t, std::string> value;
};

// The per-user key that keeps the preferences: a registry key on Windows, a
// per-user file elsewhere.
class PreferenceStore {
 public:
  enum class Read { Ok, Missing, WrongType, Failed };

  virtual ~PreferenceStore() = default;
  virtual bool keyExists() = 0;
  virtual bool createKey() = 0;
  // Failed also when the key as a whole cannot be read or is malformed.
  virtual Read readInt(const std::string& name, std::int32_t& value) = 0;
  virtual Read readString(const std::string& name, std::string& value) = 0;
  // Stores the values together and makes them last before it returns. A
  // store that reports errors only when it makes values last can only say
  // that none of them was stored; a failed write leaves nothing behind that
  // a later write would store after all. Returns the name of the first
  // value that was not stored, nothing when all were.
  virtual std::optional<std::string> write(std::span<const PreferenceValue> values) = 0;
  // The key could not be read: what it holds is kept aside (a file is
  // renamed with a suffix) before the next write replaces it, for the
  // operator to look at. If it cannot be kept aside, that write fails.
  virtual void setAsideBeforeNextWrite() = 0;
};

}  // namespace navk
