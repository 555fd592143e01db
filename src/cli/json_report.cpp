#include "cli/json_report.h"

#include <cjson/cJSON.h>

#include <memory>

namespace navk::cli {

Report::Report(const std::string& command) : root_(cJSON_CreateObject()) {
  cJSON_AddStringToObject(root_, "command", command.c_str());
  cJSON_AddNumberToObject(root_, "exit", 0);
  cJSON_AddStringToObject(root_, "outcome", outcomeName(ExitCode::Ok));
}

Report::~Report() { cJSON_Delete(root_); }

void Report::addNumber(const char* key, double value) { cJSON_AddNumberToObject(root_, key, value); }

void Report::addBool(const char* key, bool value) { cJSON_AddBoolToObject(root_, key, value); }

void Report::addString(const char* key, const std::string& value) {
  cJSON_AddStringToObject(root_, key, value.c_str());
}

void Report::finish(ExitCode code, const std::string& error) {
  code_ = code;
  error_ = error;
  // Replaced in place, so that the three common keys stay first.
  cJSON_ReplaceItemInObjectCaseSensitive(root_, "exit", cJSON_CreateNumber(exitStatus(code)));
  cJSON_ReplaceItemInObjectCaseSensitive(root_, "outcome", cJSON_CreateString(outcomeName(code)));
  if (!error.empty()) cJSON_AddStringToObject(root_, "error", error.c_str());
}

std::string Report::json() const {
  const std::unique_ptr<char, decltype(&cJSON_free)> text(cJSON_PrintUnformatted(root_), cJSON_free);
  return text ? std::string(text.get()) : std::string("{}");
}

}  // namespace navk::cli
