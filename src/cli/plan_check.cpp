#include "cli/plan_check.h"

#include <fstream>
#include <set>

#include "identity/catalogue.h"
#include "identity/id_programming.h"
#include "update/firmware_image.h"

namespace navk::cli {

namespace {

bool readable(const std::string& path) {
  std::ifstream in(path);
  return in.is_open();
}

Outcome checkFirmware(const Command& c, Console& console) {
  const std::optional<FirmwareImage> image = loadFirmwareImage(c.file, console);
  if (!image) return failed(ExitCode::InvalidFile, c.file + " cannot be flashed");
  if (!lowerRegionReceivedData(*image)) {
    return failed(ExitCode::InvalidFile, c.file + " holds no data for the program memory");
  }
  return succeeded();
}

Outcome checkCatalogue(const Command& c) {
  CatalogueInfo info;
  if (lookupCatalogue(c.catalogue, c.id, info) == kCatalogueFound) {
    if (catalogueTkUsable(info.tk)) return succeeded();
    const ParameterInfo& tkByte = kParameters[addr::kTempKompFaktor];
    return failed(ExitCode::InvalidFile, "the catalogue " + c.catalogue + " gives hardware ID " + std::to_string(c.id) +
                                             " the TK " + std::to_string(info.tk) + ", outside " +
                                             std::to_string(tkByte.min) + ".." + std::to_string(tkByte.max));
  }
  if (!readable(c.catalogue)) return failed(ExitCode::InvalidFile, "cannot read the catalogue " + c.catalogue);
  return failed(ExitCode::NotInCatalogue,
                "hardware ID " + std::to_string(c.id) + " is not in the catalogue " + c.catalogue);
}

Outcome checkCommand(const Command& c, bool yes, const std::set<std::string>& savedBefore, Console& console) {
  if (traitsOf(c.kind).risky && !yes) {
    return failed(ExitCode::NeedsYes, c.name + " writes to the device: confirm with --yes; nothing was sent");
  }
  switch (c.kind) {
    case CommandKind::Send:
      if (!savedBefore.count(c.file) && !readable(c.file)) {
        return failed(ExitCode::InvalidFile, "cannot read the settings file " + c.file);
      }
      break;
    case CommandKind::Flash:
      return checkFirmware(c, console);
    case CommandKind::Id:
      return checkCatalogue(c);
    default:
      break;
  }
  return succeeded();
}

}  // namespace

std::optional<PlanProblem> checkPlan(const Invocation& invocation, Console& console) {
  std::set<std::string> saved;
  for (std::size_t i = 0; i < invocation.commands.size(); ++i) {
    const Command& c = invocation.commands[i];
    Outcome o = checkCommand(c, invocation.options.yes, saved, console);
    if (o.code != ExitCode::Ok) return PlanProblem{i, std::move(o)};
    if (c.kind == CommandKind::Save) saved.insert(c.file);
  }
  return std::nullopt;
}

}  // namespace navk::cli
