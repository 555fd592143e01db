#include "replay/replay_driver.h"

#include <algorithm>
#include <cmath>

#include "platform/i18n.h"
#include "sim/wire_trace.h"

namespace navk::replay {

std::string divergenceText(const Divergence& d) {
  if (d.recorded.empty()) {
    return NAVK_TRF("Wiedergabe weicht ab nach dem Ende der Aufzeichnung (Zeile %d): Programm %s", d.line,
                    d.program.c_str());
  }
  if (d.program.empty()) {
    return NAVK_TRF("Wiedergabe unvollständig: ab Zeile %d aufgezeichnet, vom Programm nicht getan: %s", d.line,
                    d.recorded.c_str());
  }
  return NAVK_TRF("Wiedergabe weicht ab in Zeile %d: aufgezeichnet %s, Programm %s", d.line, d.recorded.c_str(),
                  d.program.c_str());
}

namespace {

std::string bytesText(const char* what, std::uint32_t count, std::span<const std::uint8_t> data) {
  const std::string hex = sim::WireTrace::hex(data);
  return std::string(what) + " " + std::to_string(count) + ":" + (hex.empty() ? "" : " " + hex);
}

std::string purgeText(std::uint32_t mask) {
  return std::string("PURGE") + (mask & kPurgeRx ? " rx" : "") + (mask & kPurgeTx ? " tx" : "");
}

std::string pinsText(std::uint8_t levels) {
  std::string s = "PINS CBUS3..0=";
  for (int k = 3; k >= 0; --k) s.push_back((levels >> k) & 1 ? '1' : '0');
  return s;
}

Clock::Duration recordedTime(const TraceEvent& e) {
  return Clock::Duration(std::llround(e.stampMs * 1000.0));
}

}  // namespace

ReplayDriver::ReplayDriver(TraceFile trace, VirtualClock& clock) : trace_(std::move(trace)), clock_(clock) {
  clock_.setSleepObserver([this](Clock::TimePoint, Clock::Duration d) {
    const std::lock_guard lock(mutex_);
    if (divergence_) return;
    const long long ms = toMs(d);
    expect(EventKind::Wait, "-", "WAIT " + std::to_string(ms), [ms](const TraceEvent& e) { return e.waitMs == ms; });
  });
}

ReplayDriver::~ReplayDriver() { clock_.setSleepObserver(nullptr); }

void ReplayDriver::setReporter(Reporter reporter) {
  const std::lock_guard lock(mutex_);
  reporter_ = std::move(reporter);
}

std::optional<Divergence> ReplayDriver::divergence() const {
  const std::lock_guard lock(mutex_);
  return divergence_;
}

std::optional<Divergence> ReplayDriver::finish() {
  const std::lock_guard lock(mutex_);
  if (!divergence_) {
    if (const TraceEvent* left = next()) diverge({left->line, left->text, ""});
  }
  return divergence_;
}

void ReplayDriver::diverge(Divergence d) {
  if (divergence_) return;
  divergence_ = std::move(d);
  if (reporter_) reporter_(divergenceText(*divergence_));
}

const TraceEvent* ReplayDriver::next() {
  while (cursor_ < trace_.events.size() && sideOf(trace_.events[cursor_].kind) != Side::Program) ++cursor_;
  return cursor_ < trace_.events.size() ? &trace_.events[cursor_] : nullptr;
}

const TraceEvent* ReplayDriver::expect(EventKind kind, const std::string& who, const std::string& programText,
                                       const std::function<bool(const TraceEvent&)>& matches) {
  const TraceEvent* e = next();
  if (!e) {
    diverge({trace_.lineCount + 1, "", programText});
    return nullptr;
  }
  if (e->kind != kind || e->who != who || !matches(*e)) {
    // The adapter's name is shown only where it is what differs.
    const bool otherAdapter = e->who != who;
    diverge({e->line, otherAdapter ? e->who + " " + e->text : e->text,
             otherAdapter ? who + " " + programText : programText});
    return nullptr;
  }
  ++cursor_;
  if (!offset_) offset_ = clock_.now() - recordedTime(*e);
  return e;
}

DriverStatus ReplayDriver::settle(const TraceEvent* e) {
  if (!e) return DriverStatus::IoError;
  return e->failure.value_or(DriverStatus::Ok);
}

const TraceEvent* ReplayDriver::listingFact(EventKind kind, int index, std::uint32_t wordAddress) const {
  // What the listing said last before the point the replay has reached; at
  // the start, what it said first.
  const TraceEvent* before = nullptr;
  const TraceEvent* first = nullptr;
  for (std::size_t i = 0; i < trace_.events.size(); ++i) {
    const TraceEvent& e = trace_.events[i];
    if (e.kind != kind || e.index != index || (kind == EventKind::Eeprom && e.wordAddress != wordAddress)) continue;
    if (!first) first = &e;
    if (i < cursor_) before = &e;
  }
  return before ? before : first;
}

std::uint8_t ReplayDriver::pinsOf(const std::string& who) const {
  // An adapter's CBUS pins start high (pulled up).
  const auto it = pins_.find(who);
  return it == pins_.end() ? std::uint8_t{0x0F} : it->second;
}

const ReplayDriver::Open* ReplayDriver::openAdapter(AdapterHandle h) const {
  const auto it = open_.find(h);
  return it == open_.end() ? nullptr : &it->second;
}

DriverStatus ReplayDriver::createDeviceInfoList(std::uint32_t& count) {
  const std::lock_guard lock(mutex_);
  count = 0;
  if (divergence_) return DriverStatus::IoError;
  for (const TraceEvent& e : trace_.events) {
    if (e.kind == EventKind::Adapter) count = std::max(count, static_cast<std::uint32_t>(*e.index + 1));
  }
  return DriverStatus::Ok;
}

DriverStatus ReplayDriver::getDeviceInfoDetail(int index, DeviceDetail& detail) {
  const std::lock_guard lock(mutex_);
  if (divergence_) return DriverStatus::IoError;
  const TraceEvent* fact = listingFact(EventKind::Adapter, index, 0);
  if (!fact) return DriverStatus::DeviceNotFound;
  detail = fact->detail;
  return DriverStatus::Ok;
}

DriverStatus ReplayDriver::peekEeprom(int index, std::uint32_t wordAddress, std::uint16_t& word) {
  const std::lock_guard lock(mutex_);
  if (divergence_) return DriverStatus::IoError;
  const TraceEvent* fact = listingFact(EventKind::Eeprom, index, wordAddress);
  if (!fact) return DriverStatus::EepromReadFailed;
  if (fact->failure) return *fact->failure;
  word = fact->word;
  return DriverStatus::Ok;
}

DriverStatus ReplayDriver::open(int index, AdapterHandle& handle) {
  const std::lock_guard lock(mutex_);
  handle = 0;
  if (divergence_) return DriverStatus::IoError;
  // The adapter is the one the recording opened; only real adapters' traces
  // say which place in the list it had.
  const TraceEvent* e = next();
  const std::string who = e && e->kind == EventKind::Open ? e->who : "-";
  e = expect(EventKind::Open, who, "OPEN index=" + std::to_string(index),
             [index](const TraceEvent& r) { return !r.index || *r.index == index; });
  if (!e) return DriverStatus::IoError;
  if (e->failure) return *e->failure;
  handle = e->handle;
  open_[handle] = Open{e->who};
  return DriverStatus::Ok;
}

DriverStatus ReplayDriver::readEeprom(AdapterHandle, std::uint32_t, std::uint16_t&) {
  // The program reads chip IDs without opening (peekEeprom); a trace holds no other words.
  return DriverStatus::NotSupported;
}

DriverStatus ReplayDriver::setBaudRate(AdapterHandle h, std::uint32_t baud) {
  const std::lock_guard lock(mutex_);
  if (divergence_) return DriverStatus::IoError;
  const Open* a = openAdapter(h);
  if (!a) return DriverStatus::InvalidHandle;
  const std::string setting = "baud=" + std::to_string(baud);
  return settle(expect(EventKind::Config, a->who, "CONFIG " + setting,
                       [&setting](const TraceEvent& e) { return e.setting == setting; }));
}

DriverStatus ReplayDriver::setDataCharacteristics(AdapterHandle h, DataBits, StopBits, Parity) {
  // Not in a trace: the line format is always 8N1.
  const std::lock_guard lock(mutex_);
  if (divergence_) return DriverStatus::IoError;
  return openAdapter(h) ? DriverStatus::Ok : DriverStatus::InvalidHandle;
}

DriverStatus ReplayDriver::setFlowControl(AdapterHandle h, FlowControl, std::uint8_t, std::uint8_t) {
  // Not in a trace: there is never any flow control.
  const std::lock_guard lock(mutex_);
  if (divergence_) return DriverStatus::IoError;
  return openAdapter(h) ? DriverStatus::Ok : DriverStatus::InvalidHandle;
}

DriverStatus ReplayDriver::setTimeouts(AdapterHandle h, std::uint32_t readMs, std::uint32_t writeMs) {
  const std::lock_guard lock(mutex_);
  if (divergence_) return DriverStatus::IoError;
  const Open* a = openAdapter(h);
  if (!a) return DriverStatus::InvalidHandle;
  const std::string setting = "timeouts read=" + std::to_string(readMs) + " write=" + std::to_string(writeMs);
  return settle(expect(EventKind::Config, a->who, "CONFIG " + setting,
                       [&setting](const TraceEvent& e) { return e.setting == setting; }));
}

DriverStatus ReplayDriver::write(AdapterHandle h, const std::uint8_t* data, std::uint32_t count,
                                 std::uint32_t& written) {
  const std::lock_guard lock(mutex_);
  written = 0;
  if (divergence_) return DriverStatus::IoError;
  const Open* a = openAdapter(h);
  if (!a) return DriverStatus::InvalidHandle;
  const std::span<const std::uint8_t> out(data, count);
  const TraceEvent* e =
      expect(EventKind::Write, a->who, bytesText("WRITE", count, out), [&out](const TraceEvent& r) {
        // A write that failed part-way recorded the bytes that went out.
        return r.count == out.size() && std::equal(r.bytes.begin(), r.bytes.end(), out.begin());
      });
  if (!e) return DriverStatus::IoError;
  written = static_cast<std::uint32_t>(e->bytes.size());
  if (e->failure) return *e->failure;
  return written < count ? DriverStatus::IoError : DriverStatus::Ok;
}

DriverStatus ReplayDriver::read(AdapterHandle h, std::uint8_t* data, std::uint32_t count, std::uint32_t& received) {
  const std::lock_guard lock(mutex_);
  received = 0;
  if (divergence_) return DriverStatus::IoError;
  const Open* a = openAdapter(h);
  if (!a) return DriverStatus::InvalidHandle;
  const TraceEvent* e = expect(EventKind::Read, a->who, "READ " + std::to_string(count),
                               [count](const TraceEvent& r) { return r.count == count; });
  if (!e) return DriverStatus::IoError;
  // A read returns when it returned in the recording.
  clock_.waitUntil(recordedTime(*e) + *offset_);
  if (e->failure) return *e->failure;
  std::copy(e->bytes.begin(), e->bytes.end(), data);
  received = static_cast<std::uint32_t>(e->bytes.size());
  return DriverStatus::Ok;
}

DriverStatus ReplayDriver::purge(AdapterHandle h, std::uint32_t mask) {
  const std::lock_guard lock(mutex_);
  if (divergence_) return DriverStatus::IoError;
  const Open* a = openAdapter(h);
  if (!a) return DriverStatus::InvalidHandle;
  return settle(
      expect(EventKind::Purge, a->who, purgeText(mask), [mask](const TraceEvent& e) { return e.purgeMask == mask; }));
}

DriverStatus ReplayDriver::getStatus(AdapterHandle h, std::uint32_t& rxQueue, std::uint32_t& txQueue,
                                     std::uint32_t& events) {
  // Not in a trace: the replayed queues are always empty.
  const std::lock_guard lock(mutex_);
  rxQueue = txQueue = events = 0;
  if (divergence_) return DriverStatus::IoError;
  return openAdapter(h) ? DriverStatus::Ok : DriverStatus::InvalidHandle;
}

DriverStatus ReplayDriver::getBitMode(AdapterHandle h, std::uint8_t& pins) {
  const std::lock_guard lock(mutex_);
  if (divergence_) return DriverStatus::IoError;
  const Open* a = openAdapter(h);
  if (!a) return DriverStatus::InvalidHandle;
  pins = pinsOf(a->who);
  return DriverStatus::Ok;
}

DriverStatus ReplayDriver::setBitMode(AdapterHandle h, std::uint8_t mask, std::uint8_t mode) {
  const std::lock_guard lock(mutex_);
  if (divergence_) return DriverStatus::IoError;
  const Open* open = openAdapter(h);
  if (!open) return DriverStatus::InvalidHandle;
  const Open& a = *open;
  if (mode != kBitModeCbusBitBang) return DriverStatus::Ok;
  const auto levels = static_cast<std::uint8_t>(mask & 0x0F);
  // The simulator writes a pin change only when a level changes; a trace of
  // real adapters has every one.
  const TraceEvent* upcoming = next();
  const bool recorded = upcoming && upcoming->kind == EventKind::Pins && upcoming->who == a.who &&
                        (upcoming->pinsIgnored || upcoming->pins == levels);
  if (!recorded && levels == pinsOf(a.who)) return DriverStatus::Ok;
  const TraceEvent* e = expect(EventKind::Pins, a.who, pinsText(levels), [levels](const TraceEvent& r) {
    return r.pinsIgnored || r.pins == levels;
  });
  if (!e) return DriverStatus::IoError;
  if (!e->pinsIgnored && !e->failure) pins_[a.who] = levels;
  return settle(e);
}

DriverStatus ReplayDriver::close(AdapterHandle h) {
  const std::lock_guard lock(mutex_);
  if (divergence_) return DriverStatus::IoError;
  const Open* a = openAdapter(h);
  if (!a) return DriverStatus::InvalidHandle;
  const std::string who = a->who;
  open_.erase(h);
  return settle(expect(EventKind::Close, who, "CLOSE handle=" + std::to_string(h),
                       [h](const TraceEvent& e) { return e.handle == h; }));
}

}  // namespace navk::replay
