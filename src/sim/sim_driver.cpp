/*
 * Simulates a serial-adapter driver over a set of SimAdapter objects, each owning a SimLine that
 * works out byte timing and talks to a device. Listing calls index the adapters that are currently
 * plugged, in the order they were added. open issues a handle recorded in handles_, and every
 * later call resolves that handle back to its adapter and forwards the work to the adapter's line.
 * Handle-table and open/plugged changes happen under mutex_, while line work and tracing run
 * outside it. Events go to the adapter's own WireTrace if it has one, else to the driver's.
 */
#include "sim/sim_driver.h"

namespace navk::sim {

namespace {

// Inverse of the per-byte bit shuffle of the chip-ID derivation
// (new bit n = old bit kFromBit[n]).
constexpr int kFromBit[8] = {2, 0, 6, 4, 5, 7, 1, 3};

std::uint32_t unshuffleByte(std::uint32_t b) {
  std::uint32_t out = 0;
  // Moves input bit n to output bit kFromBit[n]; only the low eight bits of b are read.
  for (int n = 0; n < 8; ++n) out |= ((b >> n) & 1u) << kFromBit[n];
  return out;
}

// Swaps the two low bytes, e.g. 0x1234 becomes 0x3412; higher bits of w are dropped.
std::uint16_t swap16(std::uint32_t w) { return static_cast<std::uint16_t>(((w & 0xFF) << 8) | ((w >> 8) & 0xFF)); }

std::string pinText(std::uint8_t levels) {
  std::string s = "CBUS3..0=";
  // Most significant pin first, so levels 0x0B print as CBUS3..0=1011.
  for (int k = 3; k >= 0; --k) s.push_back((levels >> k) & 1 ? '1' : '0');
  return s;
}

std::string waitText(Clock::Duration d) { return "WAIT " + std::to_string(toMs(d)); }

}  // namespace

// XORs with a fixed mask, unshuffles each of the four bytes in place, then stores the high half
// byte-swapped as word 0x43 and the low half byte-swapped as word 0x44.
ChipIdWords eepromWordsForPortId(std::uint32_t portId) {
  const std::uint32_t shuffled = portId ^ 0xA5F0F7D1u;
  std::uint32_t v = 0;
  for (int byte = 0; byte < 4; ++byte) v |= unshuffleByte((shuffled >> (8 * byte)) & 0xFFu) << (8 * byte);
  return {swap16(v >> 16), swap16(v & 0xFFFFu)};
}

SimAdapter::SimAdapter(Clock& clock, const SimAdapterConfig& config)
    : config_(config), clock_(clock), line_(clock), words_(eepromWordsForPortId(config.portId)), pins_(config.initialPins & 0x0F) {}

// Only the two port-ID words are modelled; every other address reads as 0xFFFF.
std::uint16_t SimAdapter::eepromWord(std::uint32_t address) const {
  if (address == 0x43) return words_.word43;
  if (address == 0x44) return words_.word44;
  return 0xFFFF;
}

SimAdapter& SimulatedDriver::addAdapter(const SimAdapterConfig& config) { return addAdapter(config, clock_); }

SimAdapter& SimulatedDriver::addAdapter(const SimAdapterConfig& config, Clock& lineClock) {
  // Each adapter lives behind a unique_ptr, so the reference returned here and captured by the
  // observer stays valid when adapters_ grows.
  adapters_.push_back(std::make_unique<SimAdapter>(lineClock, config));
  SimAdapter& a = *adapters_.back();
  a.line().setDeviceObserver([this, &a](std::span<const std::uint8_t> bytes, Clock::TimePoint at) {
    traceBytes(&a, "DEVICE " + std::to_string(bytes.size()), bytes, at);
  });
  return a;
}

void SimulatedDriver::setTrace(WireTrace* trace) {
  trace_ = trace;
  if (trace_) {
    // The observer reads trace_ each time a wait happens, so it follows later changes of the
    // driver trace.
    clock_.setSleepObserver([this](Clock::TimePoint start, Clock::Duration d) {
      if (trace_) trace_->event(start, "-", waitText(d));
    });
  } else {
    clock_.setSleepObserver(nullptr);
  }
}

void SimulatedDriver::setAdapterTrace(SimAdapter& adapter, WireTrace* trace) {
  adapter.trace_ = trace;
  if (&adapter.clock() == &clock_) return;  // the driver's own trace sees that clock's waits
  if (trace) {
    // The observer holds the trace pointer itself, so that trace has to stay alive until this is
    // called again with nullptr.
    adapter.clock().setSleepObserver(
        [trace](Clock::TimePoint start, Clock::Duration d) { trace->event(start, "-", waitText(d)); });
  } else {
    adapter.clock().setSleepObserver(nullptr);
  }
}

void SimulatedDriver::note(const SimAdapter& adapter, Clock::TimePoint at, const std::string& text) {
  if (WireTrace* t = traceOf(&adapter)) t->event(at, nameOf(&adapter), "NOTE " + text);
}

void SimulatedDriver::replug(SimAdapter& adapter) {
  {
    const std::lock_guard lock(mutex_);
    // Every handle still pointing at the adapter is dropped, so calls on them return InvalidHandle
    // instead of reaching the replugged adapter.
    for (auto it = handles_.begin(); it != handles_.end();) {
      it = it->second == &adapter ? handles_.erase(it) : std::next(it);
    }
    adapter.open_ = false;
    // A pending unplugAfterBytes countdown is cancelled, so the adapter does not vanish again on
    // its own.
    adapter.unplugAfter_.reset();
    adapter.plugged_ = true;
  }
  // A chip that comes back starts with empty queues, whatever was still on
  // its way when it was pulled out.
  adapter.line_.adapterLost();
  trace(&adapter, "REPLUG");
}

std::string SimulatedDriver::nameOf(const SimAdapter* a) const {
  // Names follow position in adapters_, plugged or not: the first adapter added is always A1; one
  // not in the list prints as A?.
  for (std::size_t i = 0; i < adapters_.size(); ++i) {
    if (adapters_[i].get() == a) return "A" + std::to_string(i + 1);
  }
  return "A?";
}

void SimulatedDriver::trace(const SimAdapter* a, const std::string& what) {
  if (WireTrace* t = traceOf(a)) t->event(a->clock_.now(), nameOf(a), what);
}

void SimulatedDriver::traceBytes(const SimAdapter* a, const std::string& what,
                                 std::span<const std::uint8_t> data, std::optional<Clock::TimePoint> at) {
  if (WireTrace* t = traceOf(a)) t->bytes(at.value_or(a->clock_.now()), nameOf(a), what, data);
}

SimAdapter* SimulatedDriver::adapterOf(AdapterHandle h) {
  const std::lock_guard lock(mutex_);
  auto it = handles_.find(h);
  return it == handles_.end() ? nullptr : it->second;
}

std::vector<SimAdapter*> SimulatedDriver::pluggedAdapters() const {
  std::vector<SimAdapter*> out;
  for (const auto& a : adapters_) {
    // plugged_ is atomic, so this reads without mutex_; the result is a snapshot that can change
    // right after.
    if (a->plugged_) out.push_back(a.get());
  }
  return out;
}

SimAdapter* SimulatedDriver::listed(int index) const {
  // The list is rebuilt on every call, so an index means the adapter at that position now: once A1
  // is unplugged, index 0 is A2.
  const auto list = pluggedAdapters();
  if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return nullptr;
  return list[static_cast<std::size_t>(index)];
}

DriverStatus SimulatedDriver::resolve(AdapterHandle h, SimAdapter*& adapter) {
  // A handle outlives an unplug: the adapter is still found, and calls fail with IoError until
  // close or replug removes the handle.
  adapter = adapterOf(h);
  if (!adapter) return DriverStatus::InvalidHandle;
  if (!adapter->plugged_) return DriverStatus::IoError;
  return DriverStatus::Ok;
}

DriverStatus SimulatedDriver::createDeviceInfoList(std::uint32_t& count) {
  // Only the count is taken; no list is kept, so later index calls see the plugged set as it is at
  // that time.
  count = static_cast<std::uint32_t>(pluggedAdapters().size());
  return DriverStatus::Ok;
}

DriverStatus SimulatedDriver::describe(const SimAdapter& a, int index, DeviceDetail& detail) const {
  detail = DeviceDetail{};
  detail.type = a.config_.type;
  detail.flags = a.open_ || a.config_.heldElsewhere ? 1u : 0u;
  detail.usbId = 0x04036001;
  // Location and serial come from the caller's index, not the adapter: index 0 gives location 1
  // and SIM1, so an adapter's serial changes once an earlier adapter is unplugged.
  detail.location = static_cast<std::uint32_t>(index + 1);
  detail.serialNumber = "SIM" + std::to_string(index + 1);
  detail.description = "Simulated Dongle";
  return DriverStatus::Ok;
}

DriverStatus SimulatedDriver::peekEepromOf(const SimAdapter& a, std::uint32_t wordAddress,
                                           std::uint16_t& word) const {
  if (!a.plugged_) return DriverStatus::DeviceNotFound;
  // EEPROM can only be peeked while nobody has the adapter open; an open adapter is read through
  // readEeprom with its handle.
  if (a.open_ || a.config_.heldElsewhere) return DriverStatus::DeviceNotOpened;
  word = a.eepromWord(wordAddress);
  return DriverStatus::Ok;
}

DriverStatus SimulatedDriver::openAdapter(SimAdapter& a, AdapterHandle& handle) {
  handle = 0;
  {
    const std::lock_guard lock(mutex_);
    if (!a.plugged_) return DriverStatus::DeviceNotFound;
    // Checking and setting open_ under one lock keeps two threads from both opening the same
    // adapter.
    if (a.open_ || a.config_.heldElsewhere) return DriverStatus::DeviceNotOpened;
    a.open_ = true;
    // Handles count up from 1 and are not handed out twice by this driver.
    handle = nextHandle_++;
    handles_[handle] = &a;
  }
  trace(&a, "OPEN handle=" + std::to_string(handle));
  return DriverStatus::Ok;
}

DriverStatus SimulatedDriver::getDeviceInfoDetail(int index, DeviceDetail& detail) {
  const SimAdapter* a = listed(index);
  if (!a) return DriverStatus::DeviceNotFound;
  const DriverStatus s = describe(*a, index, detail);
  if (ok(s) && trace_) trace_->adapterListed(clock_.now(), index, detail);
  return s;
}

DriverStatus SimulatedDriver::peekEeprom(int index, std::uint32_t wordAddress, std::uint16_t& word) {
  const SimAdapter* a = listed(index);
  if (!a) return DriverStatus::DeviceNotFound;
  const DriverStatus s = peekEepromOf(*a, wordAddress, word);
  // Traced whatever the outcome; on failure word keeps the value the caller passed in.
  if (trace_) trace_->eepromPeeked(clock_.now(), index, wordAddress, s, word);
  return s;
}

DriverStatus SimulatedDriver::open(int index, AdapterHandle& handle) {
  handle = 0;
  SimAdapter* a = listed(index);
  if (!a) return DriverStatus::DeviceNotFound;
  return openAdapter(*a, handle);
}

DriverStatus SimulatedDriver::readEeprom(AdapterHandle h, std::uint32_t wordAddress, std::uint16_t& word) {
  SimAdapter* a = nullptr;
  if (DriverStatus s = resolve(h, a); !ok(s)) return s;
  word = a->eepromWord(wordAddress);
  return DriverStatus::Ok;
}

DriverStatus SimulatedDriver::setBaudRate(AdapterHandle h, std::uint32_t baud) {
  SimAdapter* a = nullptr;
  if (DriverStatus s = resolve(h, a); !ok(s)) return s;
  // Only bytes queued after this use the new byte time; those already on the line keep their
  // computed times.
  a->line_.setBaud(baud);
  trace(a, "CONFIG baud=" + std::to_string(baud));
  return DriverStatus::Ok;
}

DriverStatus SimulatedDriver::setDataCharacteristics(AdapterHandle h, DataBits bits, StopBits stop, Parity parity) {
  SimAdapter* a = nullptr;
  if (DriverStatus s = resolve(h, a); !ok(s)) return s;
  // The line is always simulated as 8N1; other framings are not used.
  (void)bits;
  (void)stop;
  (void)parity;
  return DriverStatus::Ok;
}

DriverStatus SimulatedDriver::setFlowControl(AdapterHandle h, FlowControl, std::uint8_t, std::uint8_t) {
  SimAdapter* a = nullptr;
  return resolve(h, a);
}

DriverStatus SimulatedDriver::setTimeouts(AdapterHandle h, std::uint32_t readMs, std::uint32_t writeMs) {
  SimAdapter* a = nullptr;
  if (DriverStatus s = resolve(h, a); !ok(s)) return s;
  // Only the read timeout is kept; the write timeout appears just in the trace.
  a->readTimeoutMs_ = readMs;
  trace(a, "CONFIG timeouts read=" + std::to_string(readMs) + " write=" + std::to_string(writeMs));
  return DriverStatus::Ok;
}

DriverStatus SimulatedDriver::write(AdapterHandle h, const std::uint8_t* data, std::uint32_t count,
                                    std::uint32_t& written) {
  written = 0;
  SimAdapter* a = nullptr;
  if (DriverStatus s = resolve(h, a); !ok(s)) {
    // a is set when the handle exists but its adapter is unplugged, so that failure is traced; an
    // unknown handle is not.
    if (a) trace(a, "WRITE " + std::to_string(count) + "/ERR");
    return s;
  }
  std::uint32_t n = count;
  bool vanishes = false;
  // The countdown spans writes: with 3 bytes left, a 5-byte write sends 3 and vanishes with
  // IoError, a 3-byte write vanishes with Ok, and a 2-byte write leaves 1.
  if (a->unplugAfter_) {
    if (*a->unplugAfter_ <= n) {
      n = *a->unplugAfter_;
      vanishes = true;
    }
    *a->unplugAfter_ -= n;
  }
  const std::span<const std::uint8_t> out(data, n);
  traceBytes(a, "WRITE " + std::to_string(count), out);
  const Clock::TimePoint echoBack = a->line_.hostWrite(out);
  if (n > 0) traceBytes(a, "ECHO " + std::to_string(n), out, echoBack);
  written = n;
  if (vanishes) {
    {
      const std::lock_guard lock(mutex_);
      a->plugged_ = false;
    }
    a->unplugAfter_.reset();
    // Bytes sent in this call still reach the device before the receive side is cleared.
    a->line_.adapterLost();
    trace(a, "UNPLUG");
    return n < count ? DriverStatus::IoError : DriverStatus::Ok;
  }
  return DriverStatus::Ok;
}

DriverStatus SimulatedDriver::read(AdapterHandle h, std::uint8_t* data, std::uint32_t count,
                                   std::uint32_t& received) {
  received = 0;
  SimAdapter* a = nullptr;
  if (DriverStatus s = resolve(h, a); !ok(s)) {
    if (a) trace(a, "READ " + std::to_string(count) + "/ERR");
    return s;
  }
  // With the default read timeout of 0, only bytes already arrived are returned; a short read
  // still returns Ok.
  const auto got = a->line_.hostRead(count, std::chrono::milliseconds(a->readTimeoutMs_));
  for (std::size_t i = 0; i < got.size(); ++i) data[i] = got[i];
  received = static_cast<std::uint32_t>(got.size());
  traceBytes(a, "READ " + std::to_string(count) + "/" + std::to_string(received), got);
  return DriverStatus::Ok;
}

DriverStatus SimulatedDriver::purge(AdapterHandle h, std::uint32_t mask) {
  SimAdapter* a = nullptr;
  if (DriverStatus s = resolve(h, a); !ok(s)) return s;
  if (mask & kPurgeRx) a->line_.purgeReceive();
  if (mask & kPurgeTx) a->line_.purgeTransmit();
  trace(a, std::string("PURGE") + (mask & kPurgeRx ? " rx" : "") + (mask & kPurgeTx ? " tx" : ""));
  return DriverStatus::Ok;
}

DriverStatus SimulatedDriver::getStatus(AdapterHandle h, std::uint32_t& rxQueue, std::uint32_t& txQueue,
                                        std::uint32_t& events) {
  rxQueue = txQueue = events = 0;
  SimAdapter* a = nullptr;
  if (DriverStatus s = resolve(h, a); !ok(s)) return s;
  rxQueue = a->line_.receiveQueueCount();
  txQueue = a->line_.transmitQueueCount();
  // While stuck the transmit queue never reads empty, even when no bytes are pending.
  if (a->transmitStuck_ && txQueue == 0) txQueue = 1;
  return DriverStatus::Ok;
}

DriverStatus SimulatedDriver::getBitMode(AdapterHandle h, std::uint8_t& pins) {
  SimAdapter* a = nullptr;
  if (DriverStatus s = resolve(h, a); !ok(s)) return s;
  pins = a->pins_;
  return DriverStatus::Ok;
}

DriverStatus SimulatedDriver::setBitMode(AdapterHandle h, std::uint8_t mask, std::uint8_t mode) {
  SimAdapter* a = nullptr;
  if (DriverStatus s = resolve(h, a); !ok(s)) return s;
  // Modes other than CBUS bit-bang are accepted and change nothing.
  if (mode != kBitModeCbusBitBang) return DriverStatus::Ok;
  if (!a->config_.cbusAsGpio) {
    trace(a, "PINS ignored: CBUS pins are not configured as GPIO");
    return DriverStatus::Ok;
  }
  // The high nibble of mask picks the pins to drive and the low nibble their levels; the rest keep
  // theirs. With pins 0x0F, mask 0x40 drives CBUS2 low, giving 0x0B.
  const std::uint8_t direction = mask >> 4;
  const std::uint8_t levels = static_cast<std::uint8_t>((a->pins_ & ~direction) | (mask & direction)) & 0x0F;
  if (levels != a->pins_) {
    a->pins_ = levels;
    trace(a, "PINS " + pinText(levels));
    a->line_.setPins(levels);
  }
  return DriverStatus::Ok;
}

DriverStatus SimulatedDriver::close(AdapterHandle h) {
  SimAdapter* a = nullptr;
  {
    const std::lock_guard lock(mutex_);
    auto it = handles_.find(h);
    // A second close of a handle, or of one dropped by replug, gives InvalidHandle; plugged_ is
    // not checked, so a handle to an unplugged adapter still closes.
    if (it == handles_.end()) return DriverStatus::InvalidHandle;
    a = it->second;
    handles_.erase(it);
    a->open_ = false;
  }
  trace(a, "CLOSE handle=" + std::to_string(h));
  return DriverStatus::Ok;
}

}  // namespace navk::sim
