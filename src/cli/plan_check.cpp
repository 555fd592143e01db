#include "cli/plan_check.h"

#include <set>

#include "identity/catalogue.h"
#include "identity/id_programming.h"
#include "settings/ini_file.h"
#include "update/firmware_image.h"

namespace navk::cli {

namespace {

Outcome checkFirmware(const Command& c, Console& console) {
  const FirmwareFile loaded = readFirmwareFile(c.file);
  if (!loaded.image) {
    // The loader's console line, as the update shows it.
    if (const std::string line = loadFailureLine(c.file, loaded); !line.empty()) console.append(line);
    if (!loaded.file.ok()) return failed(ExitCode::InvalidFile, inputProblemReason("firmware file", c.file, loaded.file));
    return failed(ExitCode::InvalidFile, c.file + " cannot be flashed");
  }
  if (!lowerRegionReceivedData(*loaded.image)) {
    return failed(ExitCode::InvalidFile, c.file + " holds no data for the program memory");
  }
  return succeeded();
}

Outcome checkCatalogue(const Command& c, bool idMustBeListed) {
  CatalogueInfo info;
  InputFile catalogue;
  const bool found = lookupCatalogue(c.catalogue, c.id, info, &catalogue) == kCatalogueFound;
  if (!catalogue.ok()) return failed(ExitCode::InvalidFile, inputProblemReason("catalogue", c.catalogue, catalogue));
  if (idMustBeListed && found && !catalogueTkUsable(info.tk)) {
    const ParameterInfo& tkByte = kParameters[addr::kTempKompFaktor];
    return failed(ExitCode::InvalidFile, "the catalogue " + c.catalogue + " gives hardware ID " + std::to_string(c.id) +
                                             " the TK " + std::to_string(info.tk) + ", outside " +
                                             std::to_string(tkByte.min) + ".." + std::to_string(tkByte.max));
  }
  if (found || !idMustBeListed) return succeeded();
  return failed(ExitCode::NotInCatalogue,
                "hardware ID " + std::to_string(c.id) + " is not in the catalogue " + c.catalogue);
}

Outcome checkSettingsFile(const Command& c) {
  const InputFile file = ini::readFile(c.file);
  if (!file.ok()) return failed(ExitCode::InvalidFile, inputProblemReason("settings file", c.file, file));
  return succeeded();
}

Outcome checkCommand(const Command& c, bool yes, const std::set<std::string>& savedBefore, Console& console) {
  if (traitsOf(c.kind).risky && !yes) {
    return failed(ExitCode::NeedsYes, c.name + " writes to the device: confirm with --yes; nothing was sent");
  }
  switch (c.kind) {
    case CommandKind::Send:
      if (!savedBefore.count(c.file)) return checkSettingsFile(c);
      break;
    case CommandKind::Flash:
      return checkFirmware(c, console);
    case CommandKind::Id:
      return checkCatalogue(c, true);
    case CommandKind::Connect:
      // The ID comes from the device; only the file can be checked.
      if (!c.catalogue.empty()) return checkCatalogue(c, false);
      break;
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
