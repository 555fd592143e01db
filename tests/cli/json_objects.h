/*
 * Turns navkctl's --json stdout into owned cJSON objects and reads their members, recording a
 * non-fatal gtest failure instead of stopping on a bad line or key. member and text take a parsed
 * Json; number takes any node, so it can read inside an object that member returned.
 */
#pragma once

// The JSON objects navkctl prints with --json, one per line of stdout.

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cli/navkctl_process.h"

namespace navk::test {

using Json = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

inline std::vector<Json> parseObjects(const NavkctlRun& run) {
  std::vector<Json> objects;
  for (const std::string& line : run.outLines()) {
    Json object(cJSON_Parse(line.c_str()), cJSON_Delete);
    EXPECT_TRUE(object && cJSON_IsObject(object.get())) << "not a JSON object: " << line;
    // A line that is not JSON is dropped after the failure, so a caller's size check sees one
    // object fewer.
    if (object) objects.push_back(std::move(object));
  }
  return objects;
}

inline const cJSON* member(const Json& object, const char* key) {
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(object.get(), key);
  EXPECT_NE(item, nullptr) << "no \"" << key << "\"";
  return item;
}

inline std::string text(const Json& object, const char* key) {
  const cJSON* item = member(object, key);
  return item && cJSON_IsString(item) ? item->valuestring : "";
}

inline double number(const cJSON* object, const char* key) {
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, key);
  EXPECT_TRUE(cJSON_IsNumber(item)) << key;
  // Gives -1 when the key is absent.
  return item ? item->valuedouble : -1;
}

}  // namespace navk::test
