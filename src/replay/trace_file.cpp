/*
 * Turns the text of a wire trace into TraceEvents: parseTrace splits it into lines, and parseLine
 * takes each line's stamp, adapter and kind word, then hands the remainder to that kind's parser,
 * which fills only that kind's fields. Each parser reports a bad line by throwing Malformed;
 * parseTrace catches it, stops at the first bad line and returns the reason with the line number.
 * Fields are read with nextWord, valueOf and number, so each field must be one space-separated
 * key=value word in a fixed order. sideOf sorts kinds into the program's calls, the listing and
 * the rest.
 */
#include "replay/trace_file.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/input_file.h"

namespace navk::replay {

// Kinds not listed here (the device's and simulator's echoes, notes and plug events) fall to
// World.
Side sideOf(EventKind kind) {
  switch (kind) {
    case EventKind::Open:
    case EventKind::Close:
    case EventKind::Config:
    case EventKind::Write:
    case EventKind::Read:
    case EventKind::Pins:
    case EventKind::Purge:
    case EventKind::Wait:
      return Side::Program;
    case EventKind::Adapter:
    case EventKind::Eeprom:
      return Side::Listing;
    default:
      return Side::World;
  }
}

namespace {

struct Malformed {
  std::string why;
};

// Skips leading spaces, returns the word up to the next space and leaves rest just past that one
// space; at the end both are empty, which callers use to stop their loops.
std::string_view nextWord(std::string_view& rest) {
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  const std::size_t end = rest.find(' ');
  const std::string_view word = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return word;
}

template <typename T>
T number(std::string_view text, const char* what) {
  int base = 10;
  // A 0x or 0X prefix with at least one digit after it switches to base 16; from_chars itself
  // would not accept the prefix.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // The whole text must be a number in T's range: empty text, trailing characters, a minus sign
  // for an unsigned T, or a value too big (300 for uint8_t) all throw.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
    throw Malformed{std::string("bad number for ") + what + ": \"" + std::string(text) + "\""};
  }
  return value;
}

// "key=value" with the key expected.
std::string_view valueOf(std::string_view word, std::string_view key) {
  // The key must be followed at once by '=' and the word must be longer than the key; "key="
  // passes here with an empty value, which number then rejects.
  if (word.size() <= key.size() || word.substr(0, key.size()) != key || word[key.size()] != '=') {
    throw Malformed{"expected " + std::string(key) + "=, found \"" + std::string(word) + "\""};
  }
  return word.substr(key.size() + 1);
}

// A trailing " status=s" of a failed call; takes it off the text.
std::optional<DriverStatus> takeStatus(std::string_view& rest) {
  // The last " status=" is used, and everything from there to the end is parsed as the status
  // field.
  const std::size_t at = rest.rfind(" status=");
  std::string_view tail;
  if (at != std::string_view::npos) {
    tail = rest.substr(at + 1);
    rest = rest.substr(0, at);
  } else if (rest.substr(0, 7) == "status=") {
    tail = rest;
    rest = {};
  } else {
    return std::nullopt;
  }
  return static_cast<DriverStatus>(number<int>(valueOf(tail, "status"), "status"));
}

std::vector<std::uint8_t> hexBytes(std::string_view rest) {
  std::vector<std::uint8_t> bytes;
  for (std::string_view word = nextWord(rest); !word.empty(); word = nextWord(rest)) {
    if (word.size() != 2) throw Malformed{"bad byte \"" + std::string(word) + "\""};
    // Each byte is exactly two hex digits; "F0" is read as 0xF0, 240.
    bytes.push_back(number<std::uint8_t>(std::string("0x").append(word), "byte"));
  }
  return bytes;
}

// "n: bytes", "n/ERR:" or "n/got: bytes" (reads), checking the byte count.
void byteEvent(TraceEvent& e, std::string_view rest, bool isRead) {
  // A call on an unplugged adapter ("READ 5/ERR") may have no bytes part.
  const std::size_t colon = rest.find(':');
  // Without a colon only a trailing /ERR is accepted; counts is then the whole remainder, and
  // bytes stay empty.
  const bool failedBare = colon == std::string_view::npos && rest.ends_with("/ERR");
  if (colon == std::string_view::npos && !failedBare) throw Malformed{"missing ':' before the bytes"};
  std::string_view counts = rest.substr(0, colon);
  if (!failedBare) e.bytes = hexBytes(rest.substr(colon + 1));
  const std::size_t slash = counts.find('/');
  e.count = number<std::uint32_t>(counts.substr(0, slash), "count");
  // "WRITE 3: F0 FF" passes as a partial write, with count 3 and two bytes, while ECHO and DEVICE
  // need exactly count bytes.
  if (slash == std::string_view::npos) {
    if (isRead) throw Malformed{"READ needs asked/got"};
    // A write the adapter took only part of (it vanished) shows the part.
    if (e.bytes.size() > e.count || (e.kind != EventKind::Write && e.bytes.size() != e.count)) {
      throw Malformed{"byte count does not match the bytes"};
    }
    return;
  }
  const std::string_view after = counts.substr(slash + 1);
  // n/ERR sets IoError; a WRITE may still carry the bytes it got out, no more than n, but a failed
  // READ carries none.
  if (after == "ERR") {
    e.failure = DriverStatus::IoError;
    if (isRead && !e.bytes.empty()) throw Malformed{"a failed read got no bytes"};
    if (e.bytes.size() > e.count) throw Malformed{"more bytes than written"};
    return;
  }
  if (!isRead) throw Malformed{"only READ has asked/got"};
  // "READ 5/2: 01 02" gives count 5, got 2 and two bytes; a got above count, or a byte list of
  // another length, throws.
  e.got = number<std::uint32_t>(after, "got");
  if (*e.got > e.count) throw Malformed{"a read got more than it asked for"};
  if (e.bytes.size() != *e.got) throw Malformed{"byte count does not match the bytes"};
}

void adapterEvent(TraceEvent& e, std::string_view rest) {
  e.index = number<int>(valueOf(nextWord(rest), "index"), "index");
  e.detail.type = static_cast<ChipType>(number<std::uint32_t>(valueOf(nextWord(rest), "type"), "type"));
  e.detail.flags = number<std::uint32_t>(valueOf(nextWord(rest), "flags"), "flags");
  e.detail.usbId = number<std::uint32_t>(valueOf(nextWord(rest), "id"), "id");
  e.detail.location = number<std::uint32_t>(valueOf(nextWord(rest), "location"), "location");
  // Serial and description are the last fields and may hold spaces: the serial runs from "serial="
  // to the first " description=" (13 characters), and the description takes the rest of the line.
  const std::size_t description = rest.find(" description=");
  if (rest.substr(0, 7) != "serial=" || description == std::string_view::npos) {
    throw Malformed{"ADAPTER needs serial= and description="};
  }
  e.detail.serialNumber = std::string(rest.substr(7, description - 7));
  e.detail.description = std::string(rest.substr(description + 13));
}

void eepromEvent(TraceEvent& e, std::string_view rest) {
  e.index = number<int>(valueOf(nextWord(rest), "index"), "index");
  e.wordAddress = number<std::uint32_t>(valueOf(nextWord(rest), "word"), "word");
  const std::string_view result = nextWord(rest);
  // A failed read has status= in place of value=, and nothing may follow either.
  if (result.substr(0, 7) == "status=") {
    e.failure = static_cast<DriverStatus>(number<int>(valueOf(result, "status"), "status"));
  } else {
    e.word = number<std::uint16_t>(valueOf(result, "value"), "value");
  }
  if (!rest.empty()) throw Malformed{"unexpected \"" + std::string(rest) + "\""};
}

void pinsEvent(TraceEvent& e, std::string_view rest) {
  // An ignored: line carries no levels and no status.
  if (rest.substr(0, 8) == "ignored:") {
    e.pinsIgnored = true;
    return;
  }
  e.failure = takeStatus(rest);
  // Once the status is taken off, the remainder must be exactly one CBUS3..0= word.
  const std::string_view levels = valueOf(rest, "CBUS3..0");
  if (levels.size() != 4) throw Malformed{"PINS needs four levels"};
  for (char c : levels) {
    if (c != '0' && c != '1') throw Malformed{"PINS levels are 0 or 1"};
    // Levels are read CBUS3 first into the high bit: "1010" gives 0b1010, 10.
    e.pins = static_cast<std::uint8_t>((e.pins << 1) | (c == '1' ? 1 : 0));
  }
}

void purgeEvent(TraceEvent& e, std::string_view rest) {
  e.failure = takeStatus(rest);
  // rx and tx may come in any order or repeat; with neither, the mask stays 0.
  for (std::string_view word = nextWord(rest); !word.empty(); word = nextWord(rest)) {
    if (word == "rx") {
      e.purgeMask |= kPurgeRx;
    } else if (word == "tx") {
      e.purgeMask |= kPurgeTx;
    } else {
      throw Malformed{"PURGE takes rx and tx, not \"" + std::string(word) + "\""};
    }
  }
}

void handleEvent(TraceEvent& e, std::string_view rest) {
  e.failure = takeStatus(rest);
  e.handle = number<std::uint32_t>(valueOf(nextWord(rest), "handle"), "handle");
  // Only an OPEN may carry index=, and only as the one word after handle=.
  if (e.kind == EventKind::Open && !rest.empty()) e.index = number<int>(valueOf(nextWord(rest), "index"), "index");
  if (!rest.empty()) throw Malformed{"unexpected \"" + std::string(rest) + "\""};
}

void configEvent(TraceEvent& e, std::string_view rest) {
  e.failure = takeStatus(rest);
  if (rest.substr(0, 5) != "baud=" && rest.substr(0, 9) != "timeouts ") {
    throw Malformed{"CONFIG takes baud= or timeouts"};
  }
  // The setting is kept as written, minus any status, so it can be compared as text.
  e.setting = std::string(rest);
}

struct KindName {
  std::string_view name;
  EventKind kind;
};

constexpr KindName kKinds[] = {
    {"OPEN", EventKind::Open},     {"CLOSE", EventKind::Close},   {"CONFIG", EventKind::Config},
    {"WRITE", EventKind::Write},   {"READ", EventKind::Read},     {"PINS", EventKind::Pins},
    {"PURGE", EventKind::Purge},   {"WAIT", EventKind::Wait},     {"ECHO", EventKind::Echo},
    {"DEVICE", EventKind::Device}, {"NOTE", EventKind::Note},     {"UNPLUG", EventKind::Unplug},
    {"REPLUG", EventKind::Replug}, {"ADAPTER", EventKind::Adapter}, {"EEPROM", EventKind::Eeprom},
};

TraceEvent parseLine(std::string_view line, int number_) {
  TraceEvent e;
  e.line = number_;
  std::string_view rest = line;
  const std::string_view stamp = nextWord(rest);
  char* end = nullptr;
  const std::string stampText(stamp);
  e.stampMs = std::strtod(stampText.c_str(), &end);
  // Stamps are milliseconds since the start; a replay turns them into clock
  // time, which a stamp beyond a few centuries would overflow.
  constexpr double kLatestStampMs = 1e13;
  // strtod must consume the whole word; isfinite rules out inf and nan, and the value must lie
  // from 0 to kLatestStampMs.
  if (stampText.empty() || end != stampText.c_str() + stampText.size() || !std::isfinite(e.stampMs) ||
      e.stampMs < 0 || e.stampMs > kLatestStampMs) {
    throw Malformed{"expected a time stamp, found \"" + stampText + "\""};
  }
  e.who = std::string(nextWord(rest));
  if (e.who.empty()) throw Malformed{"expected an adapter name"};
  // text is taken before the kind word is consumed, so it holds the kind and everything after it;
  // this is what a diff compares as details.
  e.text = std::string(rest);
  const std::string_view kindWord = nextWord(rest);
  const KindName* found = nullptr;
  // The names are distinct, so at most one entry matches.
  for (const KindName& k : kKinds) {
    if (k.name == kindWord) found = &k;
  }
  if (!found) throw Malformed{"unknown event \"" + std::string(kindWord) + "\""};
  e.kind = found->kind;
  switch (e.kind) {
    case EventKind::Open:
    case EventKind::Close: handleEvent(e, rest); break;
    case EventKind::Config: configEvent(e, rest); break;
    case EventKind::Write:
    case EventKind::Echo:
    case EventKind::Device: byteEvent(e, rest, false); break;
    case EventKind::Read: byteEvent(e, rest, true); break;
    case EventKind::Pins: pinsEvent(e, rest); break;
    case EventKind::Purge: purgeEvent(e, rest); break;
    case EventKind::Wait:
      // The whole remainder must be one number, and number<long long> accepts a minus sign, so the
      // sign is checked here.
      e.waitMs = number<long long>(rest, "WAIT");
      if (e.waitMs < 0) throw Malformed{"a WAIT is never negative"};
      break;
    case EventKind::Adapter: adapterEvent(e, rest); break;
    case EventKind::Eeprom: eepromEvent(e, rest); break;
    case EventKind::Note:
    case EventKind::Unplug:
    case EventKind::Replug: break;
  }
  // Listing lines and WAITs belong to no adapter of their own and must be written with -.
  if (sideOf(e.kind) == Side::Listing && e.who != "-") throw Malformed{"listing lines belong to adapter -"};
  if (e.kind == EventKind::Wait && e.who != "-") throw Malformed{"WAIT belongs to adapter -"};
  return e;
}

}  // namespace

TraceParse parseTrace(std::string_view text) {
  TraceFile trace;
  int lineNumber = 0;
  // Lines are split on \n and a trailing \r is dropped, so CRLF files read the same; lines of only
  // spaces are skipped but still counted.
  while (!text.empty()) {
    ++lineNumber;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find_first_not_of(' ') == std::string_view::npos) continue;
    try {
      // The first malformed line ends parsing; its number goes both into the message and into
      // errorLine.
      trace.events.push_back(parseLine(line, lineNumber));
    } catch (const Malformed& m) {
      return {std::nullopt, "line " + std::to_string(lineNumber) + ": " + m.why, lineNumber};
    }
  }
  // A final newline adds no empty line, since the loop ends once text is empty.
  trace.lineCount = lineNumber;
  return {std::move(trace), "", 0};
}

TraceParse readTrace(const std::string& path) {
  const InputFile file = readInputFile(path, kTraceFileLimit);
  // Reading is capped at kTraceFileLimit; a read problem is described by inputProblemReason, and
  // nothing is parsed.
  if (!file.ok()) return {std::nullopt, inputProblemReason("trace", path, file), 0};
  TraceParse parsed = parseTrace(file.text);
  if (!parsed.ok()) parsed.error = path + ": " + parsed.error;
  return parsed;
}

}  // namespace navk::replay
