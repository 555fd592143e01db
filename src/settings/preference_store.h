#pragma once

#include <cstdint>
#include <string>

namespace navk {

// The per-user key that keeps the preferences: a registry key on Windows, a
// per-user file elsewhere. Values are 32-bit integers or strings.
class PreferenceStore {
 public:
  enum class Read { Ok, Missing, WrongType, Failed };

  virtual ~PreferenceStore() = default;
  virtual bool keyExists() = 0;
  virtual bool createKey() = 0;
  virtual bool valueExists(const std::string& name) = 0;
  virtual Read readInt(const std::string& name, std::int32_t& value) = 0;
  virtual Read readString(const std::string& name, std::string& value) = 0;
  // Each write is stored before it returns; false when it could not be.
  virtual bool writeInt(const std::string& name, std::int32_t value) = 0;
  virtual bool writeString(const std::string& name, const std::string& value) = 0;
};

}  // namespace navk
