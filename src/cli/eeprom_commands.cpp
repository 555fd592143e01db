// eeprom read, eeprom write, eeprom dump: the EEPROM window's three buttons.
#include <cjson/cJSON.h>

#include <cstdio>
#include <map>

#include "cli/command_context.h"
#include "device/eeprom_access.h"
#include "link/frame.h"

namespace navk::cli {

Outcome runEepromRead(CommandContext& ctx, const Command& c, Report& report) {
  const std::map<int, std::uint8_t> bytes = readEepromRange(ctx.session, c.from, c.to);
  if (!ctx.link.isOpen()) return deviceFailure(ctx, "");
  cJSON* list = cJSON_AddArrayToObject(report.values(), "bytes");
  cJSON* missing = cJSON_AddArrayToObject(report.values(), "missing");
  int unanswered = 0;
  for (int a = c.from; a <= c.to; ++a) {
    const auto it = bytes.find(a);
    if (it == bytes.end()) {
      ++unanswered;
      cJSON_AddItemToArray(missing, cJSON_CreateNumber(a));
      continue;
    }
    cJSON* item = cJSON_CreateObject();
    cJSON_AddNumberToObject(item, "address", a);
    cJSON_AddNumberToObject(item, "value", it->second);
    cJSON_AddItemToArray(list, item);
  }
  if (unanswered > 0) {
    return failed(ExitCode::NoAnswer, "no valid answer for " + std::to_string(unanswered) + " address(es)");
  }
  return succeeded();
}

Outcome runEepromWrite(CommandContext& ctx, const Command& c, Report& report) {
  report.addNumber("address", c.address);
  report.addNumber("value", c.value);
  // As in the EEPROM window the byte is sent once and not read back.
  if (!writeEepromByte(ctx.session, static_cast<std::uint8_t>(c.address), static_cast<std::uint8_t>(c.value))) {
    if (!ctx.link.isOpen()) return deviceFailure(ctx, "");
    return failed(ExitCode::NeedsYes, "the write was not confirmed");
  }
  return succeeded();
}

Outcome runEepromDump(CommandContext& ctx, const Command&, Report& report) {
  if (!readEepromImage(ctx.session)) return deviceFailure(ctx, "no complete memory image");
  // A valid image lies at the start of the receive buffer.
  cJSON* memory = cJSON_AddArrayToObject(report.values(), "memory");
  for (int a = 0; a < kEepromImageLength; ++a) {
    cJSON_AddItemToArray(memory, cJSON_CreateNumber(ctx.session.receive[static_cast<std::size_t>(a)]));
  }
  return succeeded();
}

}  // namespace navk::cli
