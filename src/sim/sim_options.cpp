/*
 * Turns the text after `--simulate=` into a SimConfig. The text is split on commas into trimmed
 * key=value items. A key starting with "unit" is checked against a scratch configuration and then
 * stored as raw text; any other key is written straight into the configuration. Once all items are
 * read, the port, adapter and device counts are checked against each other, and checkUnits makes
 * sure every per-unit key names an existing device and that no two devices share a state file.
 * unitSetup later replays the stored unit keys over a copy of the shared device settings, so one
 * parseKey serves both passes.
 */
#include "sim/sim_options.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

namespace navk::sim {

namespace {

constexpr std::string_view kKnownKeys =
    "adapters, chip, port, foreign, held, devices, fw, hwid, req, update, seed, fault, state, fast, unitN.KEY";
constexpr std::string_view kUnitKeys = "fw, hwid, req, update, state, fault";
constexpr std::string_view kKnownFaults =
    "silent, short:N, checksum, readpair, nowrite, nohandshake, boot-noise, verdict-ff:K[:N], "
    "verdict-unknown:K[:N], verdict-none:K[:N], unplug:N";

// Chip IDs of FT232R adapters look like any 32-bit number; these are spread
// the way real ones are.
constexpr std::uint32_t kFirstDefaultPortId = 0x7A3C95E1u;
constexpr std::uint32_t kPortIdStride = 0x01F3A4C7u;

constexpr int kMaxVerdictRepeats = 1000;
constexpr std::uint32_t kMaxBlockNumber = 0xFFFE;  // 0xFFFF ends a transfer

// Keeps empty pieces: "a,,b" gives "a", "" and "b", a trailing separator gives a final empty
// piece, and empty text gives one empty piece, so each caller decides whether an empty piece is an
// error.
std::vector<std::string_view> split(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(sep, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return parts;
}

// Only blanks and tabs are stripped; newlines stay.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A decimal or 0x-hexadecimal number within [lo, hi]. A leading zero means
// nothing ("010" is ten, not octal eight), and no sign or blank is taken.
std::optional<std::uint64_t> number(std::string_view text, std::uint64_t lo, std::uint64_t hi) {
  int base = 10;
  // Hex only when something follows the "0x": a bare "0x" stays in base 10 and fails the digit
  // check below. For example, "0x1F" gives 31.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  // This rejects a leading sign or blank, which strtoull would otherwise skip or accept. A hex
  // letter passes here even in base 10, but strtoull then stops at it and the end check fails.
  if (text.empty() || !std::isxdigit(static_cast<unsigned char>(text.front()))) return std::nullopt;
  const std::string s(text);
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(s.c_str(), &end, base);
  // Overflow past 64 bits (ERANGE), trailing text and a value outside [lo, hi] all give nullopt.
  if (errno != 0 || *end != '\0' || v < lo || v > hi) return std::nullopt;
  return v;
}

std::string badValue(std::string_view key, std::string_view value, const std::string& expected) {
  return "bad value '" + std::string(value) + "' for '" + std::string(key) + "': " + expected + " expected";
}

std::string range(std::uint64_t lo, std::uint64_t hi) {
  return "a number " + std::to_string(lo) + ".." + std::to_string(hi);
}

// Applies one item such as "verdict-ff:7:3" by splitting it on ':'; parts[0] is the name and the
// rest are its arguments. A known name with the wrong number of arguments falls through to the
// unknown-fault message.
std::string parseFault(std::string_view item, DeviceFaults& faults, std::optional<std::uint32_t>& unplug) {
  const auto parts = split(item, ':');
  const std::string_view name = parts[0];
  // Reads argument i into out, or takes the fallback when the item has fewer parts: "verdict-ff:7"
  // gives block 7 and, from the fallback, one repeat.
  const auto arg = [&](std::size_t i, std::uint64_t lo, std::uint64_t hi, std::uint64_t fallback,
                       std::optional<std::uint64_t>& out) -> std::string {
    if (i >= parts.size()) {
      out = fallback;
      return {};
    }
    out = number(parts[i], lo, hi);
    if (!out) return badValue("fault", item, std::string(name) + " with " + range(lo, hi));
    return {};
  };
  // Counts only the arguments after the name, so "short:2" (two parts) satisfies arity(1, 1).
  const auto arity = [&](std::size_t least, std::size_t most) {
    return parts.size() >= least + 1 && parts.size() <= most + 1;
  };

  std::optional<std::uint64_t> a, b;
  std::string error;
  if ((name == "silent" || name == "checksum" || name == "readpair" || name == "nowrite" ||
       name == "nohandshake" || name == "boot-noise") && arity(0, 0)) {
    if (name == "silent") faults.silent = true;
    if (name == "checksum") faults.checksumOff = true;
    if (name == "readpair") faults.readPairDiffers = true;
    if (name == "nowrite") faults.writesIgnored = true;
    if (name == "nohandshake") faults.noHandshake = true;
    if (name == "boot-noise") faults.bootNoise = true;
    return {};
  }
  if (name == "short" && arity(1, 1)) {
    if (!(error = arg(1, 1, 255, 0, a)).empty()) return error;
    faults.shortBy = static_cast<int>(*a);
    return {};
  }
  if (name == "unplug" && arity(1, 1)) {
    if (!(error = arg(1, 0, 0xFFFFFFFFu, 0, a)).empty()) return error;
    unplug = static_cast<std::uint32_t>(*a);
    return {};
  }
  if ((name == "verdict-ff" || name == "verdict-unknown" || name == "verdict-none") && arity(1, 2)) {
    if (!(error = arg(1, 0, kMaxBlockNumber, 0, a)).empty()) return error;
    if (!(error = arg(2, 1, kMaxVerdictRepeats, 1, b)).empty()) return error;
    // Each verdict item appends a new entry, so several blocks, or the same block given twice,
    // give separate entries.
    BlockVerdictFault f;
    f.kind = name == "verdict-ff"        ? BlockVerdictFault::Kind::Reject
             : name == "verdict-unknown" ? BlockVerdictFault::Kind::Unknown
                                         : BlockVerdictFault::Kind::None;
    f.block = static_cast<std::uint16_t>(*a);
    f.times = static_cast<int>(*b);
    faults.verdicts.push_back(f);
    return {};
  }
  return "unknown fault '" + std::string(item) + "' (known: " + std::string(kKnownFaults) + ")";
}

// Writes one key into c and returns an error text, empty on success. A repeated key overwrites the
// earlier value, except fault, which adds to the faults already set.
std::string parseKey(std::string_view key, std::string_view value, bool hasValue, SimConfig& c) {
  // Checks the value against [lo, hi] and casts it to the type of the field it is stored in. A key
  // without '=' fails like a bad number.
  const auto need = [&](std::uint64_t lo, std::uint64_t hi, auto& out) -> std::string {
    const auto v = hasValue ? number(value, lo, hi) : std::nullopt;
    if (!v) return badValue(key, value, range(lo, hi));
    out = static_cast<std::remove_reference_t<decltype(out)>>(*v);
    return {};
  };

  if (key == "fast") {
    // A bare "fast" with no '=' turns virtual time on.
    if (!hasValue || value == "1" || value == "on" || value == "yes" || value == "true") {
      c.fast = true;
    } else if (value == "0" || value == "off" || value == "no" || value == "false") {
      c.fast = false;
    } else {
      return badValue(key, value, "1/0, on/off, yes/no or true/false");
    }
    return {};
  }
  if (key == "adapters") return need(0, kMaxSimAdapters, c.adapters);
  if (key == "foreign") return need(0, kMaxExtraAdapters, c.foreign);
  if (key == "held") return need(0, kMaxExtraAdapters, c.held);
  if (key == "devices") return need(0, kMaxSimAdapters, c.devices);
  if (key == "fw") return need(0, 255, c.device.firmwareVersion);
  if (key == "hwid") return need(0, 65535, c.device.hardwareId);
  if (key == "req") return need(0, 255, c.device.requiredManager);
  if (key == "update") return need(0, 255, c.device.updateByte);
  if (key == "seed") return need(0, UINT64_MAX, c.device.seed);
  if (key == "chip") {
    // A bare "chip" is refused, because its empty value matches neither name.
    if (value == "ft232r") {
      c.chip = ChipType::Ft232R;
    } else if (value == "ftx") {
      c.chip = ChipType::FtXSeries;
    } else {
      return badValue(key, value, "ft232r or ftx");
    }
    return {};
  }
  if (key == "port") {
    // Clearing first makes a later port= replace an earlier one rather than extend it.
    c.portIds.clear();
    for (std::string_view id : split(value, '/')) {
      const auto v = hasValue ? number(id, 0, 0xFFFFFFFFu) : std::nullopt;
      if (!v) return badValue(key, value, "port IDs 0..4294967295 separated by '/'");
      c.portIds.push_back(static_cast<std::uint32_t>(*v));
    }
    return {};
  }
  if (key == "state") {
    if (!hasValue || value.empty()) return badValue(key, value, "a file name");
    c.device.statePath = std::string(value);
    return {};
  }
  if (key == "fault") {
    if (!hasValue || value.empty()) return badValue(key, value, "a fault list such as checksum+short:2");
    return parseFaultList(value, c.device.faults, c.unplugAfterBytes);
  }
  return "unknown simulation option '" + std::string(key) + "' (known: " + std::string(kKnownKeys) + ")";
}

// "unit2.fault" into 2 and "fault"; unit 0 when no unit number and dot
// follow "unit"; nullopt for a key that does not start with "unit".
std::optional<std::pair<int, std::string_view>> splitUnitKey(std::string_view key) {
  if (key.substr(0, 4) != "unit") return std::nullopt;
  const std::size_t dot = key.find('.');
  const auto unit = number(key.substr(4, dot == std::string_view::npos ? std::string_view::npos : dot - 4), 1,
                           static_cast<std::uint64_t>(kMaxSimAdapters));
  // Keys such as "units", "unit0.fw", "unit101.fw" or "unit3" without a dot come back as unit 0
  // with the whole key, and parseUnitKey then refuses them. This means every key starting with
  // "unit" takes the per-unit path.
  if (!unit || dot == std::string_view::npos) return std::pair<int, std::string_view>{0, key};
  return std::pair<int, std::string_view>{static_cast<int>(*unit), key.substr(dot + 1)};
}

// Checks one unitN.KEY item and keeps it for unitSetup.
std::string parseUnitKey(std::string_view key, std::string_view value, bool hasValue, SimConfig& c) {
  // Only reached when splitUnitKey matched, so the dereference has a value.
  const auto [unit, subkey] = *splitUnitKey(key);
  const bool known = subkey == "fw" || subkey == "hwid" || subkey == "req" || subkey == "update" ||
                     subkey == "state" || subkey == "fault";
  if (unit == 0 || !known) {
    return "unknown simulation option '" + std::string(key) + "' (per unit: unitN.KEY, N from 1, KEY one of " +
           std::string(kUnitKeys) + ")";
  }
  // Parsing into a throwaway configuration reports a bad value at once, prefixed with the unit
  // number, and leaves c untouched. The raw text is kept so unitSetup can parse it again for that
  // one device.
  SimConfig scratch;
  if (std::string error = parseKey(subkey, value, hasValue, scratch); !error.empty()) {
    return "unit " + std::to_string(unit) + ": " + error;
  }
  c.unitOptions.push_back({unit, std::string(subkey), std::string(value), hasValue});
  return {};
}

// As many links as the system itself follows before it gives up (ELOOP).
constexpr int kMostLinksFollowed = 40;

// Where a file name leads once every symbolic link is followed (also a last
// one that points to a file not made yet) and "." and ".." are taken as the
// system takes them, after the links before them. Nothing for a loop.
std::optional<std::filesystem::path> placeOf(const std::string& name) {
  namespace fs = std::filesystem;
  // A name that leads nowhere yet is no error here.
  const auto isLink = [](const fs::path& p) {
    std::error_code missing;
    return fs::is_symlink(fs::symlink_status(p, missing));
  };
  std::error_code error;
  // weakly_canonical resolves the part of the path that exists and leaves a final link whose
  // target is missing. The loop follows such a link by hand, taking a relative target from the
  // link's own directory.
  fs::path place = fs::weakly_canonical(fs::absolute(name, error), error);
  for (int hop = 0; hop < kMostLinksFollowed && !error && isLink(place); ++hop) {
    const fs::path target = fs::read_symlink(place, error);
    place = fs::weakly_canonical(target.is_absolute() ? target : place.parent_path() / target, error);
  }
  // A name that is still a link after the last hop is treated as a loop.
  if (error || isLink(place)) return std::nullopt;
  return place;
}

// Whether two names give one file: by device and inode when it exists (which
// also finds a hard link), else by the place the names lead to.
bool sameFile(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  // stat follows links, so two links to one existing file compare equal here.
  if (::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0) {
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
  }
  const auto placeA = placeOf(a);
  const auto placeB = placeOf(b);
  // When either name cannot be resolved, the two count as different files.
  return placeA && placeB && *placeA == *placeB;
}

// Every unitN names a usable adapter with a device, and no two devices keep
// their state in one file, however its names are spelled.
std::string checkUnits(const SimConfig& c) {
  // A devices value of -1 means every usable adapter carries a device.
  const int deviceCount = c.devices < 0 ? c.adapters : c.devices;
  for (const UnitOption& o : c.unitOptions) {
    if (o.unit > deviceCount) {
      return "'unit" + std::to_string(o.unit) + "." + o.key + "': there are only " + std::to_string(deviceCount) +
             " devices";
    }
  }
  std::vector<std::string> paths;
  // The paths come from unitSetup, so unitN.state overrides apply and the plain state= counts only
  // for unit 1.
  for (int i = 0; i < deviceCount; ++i) paths.push_back(unitSetup(c, i).device.statePath);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    // Units without a state file never clash. Each path is compared only with earlier ones, so
    // each pair is checked once; the first clash found is reported with 1-based unit numbers, and
    // the second spelling is added when it differs.
    for (std::size_t k = 0; k < i && !paths[i].empty(); ++k) {
      if (paths[k].empty() || !sameFile(paths[k], paths[i])) continue;
      return "units " + std::to_string(k + 1) + " and " + std::to_string(i + 1) + " both keep their state in " +
             paths[k] + (paths[i] == paths[k] ? "" : " (as " + paths[i] + ")");
    }
  }
  return {};
}

}  // namespace

// Starts from a default SimConfig, so only the device settings and the unplug fault carry over.
// With seed 5, index 2 gets 7, wrapping on overflow. Unit keys are replayed in the order given: a
// unit fault adds to the shared faults, while fw, hwid, req, update and state replace the shared
// values. A unit unplug fault sets this unit's byte count even for index > 0.
UnitSetup unitSetup(const SimConfig& config, int index) {
  SimConfig unit;
  unit.device = config.device;
  unit.device.seed += static_cast<std::uint64_t>(index);  // each device measures its own scene
  if (index > 0) unit.device.statePath.clear();           // the plain state= is the first device's
  if (index == 0) unit.unplugAfterBytes = config.unplugAfterBytes;
  for (const UnitOption& o : config.unitOptions) {
    // The returned error is ignored because parseUnitKey already parsed this same text
    // successfully.
    if (o.unit == index + 1) parseKey(o.key, o.value, o.hasValue, unit);  // checked when parsed
  }
  return {unit.device, unit.unplugAfterBytes};
}

std::uint32_t defaultPortId(int index) {
  // Unsigned 32-bit arithmetic, so large places wrap around; index 0 gives the first ID unchanged.
  return kFirstDefaultPortId + static_cast<std::uint32_t>(index) * kPortIdStride;
}

std::string parseFaultList(std::string_view text, DeviceFaults& faults,
                           std::optional<std::uint32_t>& unplugAfterBytes) {
  // An empty item, as in "checksum++short:2" or with a trailing '+', rejects the whole text.
  // Faults from the items before a failing one have already been added to faults.
  for (std::string_view item : split(text, '+')) {
    item = trim(item);
    if (item.empty()) return badValue("fault", text, "a fault list such as checksum+short:2");
    if (std::string error = parseFault(item, faults, unplugAfterBytes); !error.empty()) return error;
  }
  return {};
}

std::optional<std::string> replayTraceOf(std::string_view text) {
  constexpr std::string_view kKey = "replay=";
  // The prefix must stand at the very start, matched exactly and with no blanks; everything after
  // it, commas included, is taken as the file name.
  if (text.substr(0, kKey.size()) != kKey) return std::nullopt;
  return std::string(text.substr(kKey.size()));
}

SimOptionsResult parseSimOptions(std::string_view text) {
  SimConfig config;
  bool adaptersGiven = false;
  for (std::string_view item : split(text, ',')) {
    item = trim(item);
    // Empty items are skipped, so ",," or a trailing comma are accepted.
    if (item.empty()) continue;
    const std::size_t eq = item.find('=');
    const std::string_view key = trim(item.substr(0, eq));
    adaptersGiven = adaptersGiven || key == "adapters";
    const bool hasValue = eq != std::string_view::npos;
    const std::string_view value = hasValue ? trim(item.substr(eq + 1)) : std::string_view{};
    const std::string error =
        splitUnitKey(key) ? parseUnitKey(key, value, hasValue, config) : parseKey(key, value, hasValue, config);
    if (!error.empty()) return {std::nullopt, error};
  }
  // A port list alone says how many adapters there are.
  if (!adaptersGiven && !config.portIds.empty()) config.adapters = static_cast<int>(config.portIds.size());
  // adapters= is capped when it is parsed, so only a port list longer than the limit can reach
  // this error.
  if (config.adapters > kMaxSimAdapters) {
    return {std::nullopt, "'port' lists more than " + std::to_string(kMaxSimAdapters) + " IDs"};
  }
  // "port=1/2/3" alone has already set adapters to 3 and passes; "adapters=2,port=1/2/3" is
  // refused here.
  if (config.portIds.size() > static_cast<std::size_t>(config.adapters)) {
    return {std::nullopt, "'port' lists " + std::to_string(config.portIds.size()) + " IDs for " +
                              std::to_string(config.adapters) + " adapters"};
  }
  // A devices value of -1 (all) never exceeds the adapter count.
  if (config.devices > config.adapters) {
    return {std::nullopt, "'devices' is " + std::to_string(config.devices) + " but there are only " +
                              std::to_string(config.adapters) + " adapters"};
  }
  // Runs last, so unit numbers and state files are checked against the final counts whatever order
  // the items came in.
  if (std::string error = checkUnits(config); !error.empty()) return {std::nullopt, error};
  return {std::move(config), {}};
}

std::unique_ptr<Clock> makeSimClock(const SimConfig& config) {
  if (config.fast) return std::make_unique<VirtualClock>();
  return std::make_unique<RealClock>();
}

}  // namespace navk::sim
