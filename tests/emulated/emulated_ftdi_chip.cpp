#include "emulated/emulated_ftdi_chip.h"

#include <algorithm>

#include "sim/device_timing.h"
#include "sim/sim_driver.h"

namespace navk::emulated {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Every bulk IN packet starts with the modem status (CTS/DSR/RI/DCD low,
// bit 0 always set) and the line status (transmitter empty).
constexpr std::uint8_t kModemStatus[2] = {0x01, 0x60};
constexpr std::size_t kPacketSize = 64;
constexpr std::size_t kPacketData = kPacketSize - sizeof kModemStatus;

// Vendor requests (the chip's own numbering).
namespace req {
constexpr std::uint8_t kReset = 0x00;
constexpr std::uint8_t kModemControl = 0x01;
constexpr std::uint8_t kFlowControl = 0x02;
constexpr std::uint8_t kBaudRate = 0x03;
constexpr std::uint8_t kLineProperties = 0x04;
constexpr std::uint8_t kModemStatus = 0x05;
constexpr std::uint8_t kEventChar = 0x06;
constexpr std::uint8_t kErrorChar = 0x07;
constexpr std::uint8_t kSetLatency = 0x09;
constexpr std::uint8_t kGetLatency = 0x0A;
constexpr std::uint8_t kBitMode = 0x0B;
constexpr std::uint8_t kReadPins = 0x0C;
constexpr std::uint8_t kReadEeprom = 0x90;
}  // namespace req

constexpr std::uint8_t kModeCbusBitBang = 0x20;
// 8 data bits, no parity, 1 stop bit: what the device's UART expects.
constexpr std::uint16_t kLine8N1 = 0x0008;
// A device that keeps talking must not keep one transfer for ever.
constexpr Clock::Duration kMostLineTimePerTransfer = std::chrono::seconds(5);

// The data bus in UART mode with nothing happening: every line idles high.
// This is what the pin read returns before CBUS bit-bang is switched on.
constexpr std::uint8_t kDataBusIdle = 0xFF;

// CBUS function codes in the EEPROM (FT232R and FT-X number them apart).
constexpr std::uint8_t kFt232rIoMode = 0x0A, kFt232rTxden = 0x00, kFt232rPwren = 0x01;
constexpr std::uint8_t kFt232rTxLed = 0x03, kFt232rRxLed = 0x02, kFt232rSleep = 0x05;
constexpr std::uint8_t kFtXIoMode = 0x08, kFtXTxLed = 0x01, kFtXRxLed = 0x02, kFtXSleep = 0x05;

std::uint16_t eepromChecksum(const std::array<std::uint16_t, 128>& words, std::size_t last,
                             std::size_t skipFrom, std::size_t skipTo) {
  std::uint16_t sum = 0xAAAA;
  for (std::size_t i = 0; i < last; ++i) {
    if (i >= skipFrom && i < skipTo) continue;
    sum ^= words[i];
    sum = static_cast<std::uint16_t>((sum << 1) | (sum >> 15));
  }
  return sum;
}

// The EEPROM as the chip holds it: configuration, CBUS functions, checksum,
// and the two chip-ID words at 0x43/0x44 that give the port ID.
std::array<std::uint16_t, 128> buildEeprom(const ChipConfig& config) {
  std::array<std::uint8_t, 256> b{};
  const UsbIdentity id = usbIdentityOf(config.kind);
  b[0x02] = id.vendor & 0xFF, b[0x03] = id.vendor >> 8;
  b[0x04] = id.product & 0xFF, b[0x05] = id.product >> 8;
  b[0x06] = id.bcdDevice & 0xFF, b[0x07] = id.bcdDevice >> 8;
  b[0x08] = 0xA0;  // bus powered, remote wake-up
  b[0x09] = 45;    // 90 mA
  if (config.kind == ChipKind::FtX) {
    b[0x1A] = kFtXTxLed;
    b[0x1B] = kFtXRxLed;
    b[0x1C] = config.cbusAsGpio ? kFtXIoMode : kFtXTxLed;
    b[0x1D] = config.cbusAsGpio ? kFtXIoMode : kFtXSleep;
  } else {
    b[0x01] = 0x40;  // 64-byte endpoints
    b[0x14] = static_cast<std::uint8_t>(kFt232rTxLed | (kFt232rRxLed << 4));
    b[0x15] = config.cbusAsGpio ? static_cast<std::uint8_t>(kFt232rIoMode | (kFt232rIoMode << 4))
                                : static_cast<std::uint8_t>(kFt232rTxden | (kFt232rPwren << 4));
    b[0x16] = kFt232rSleep;
  }
  std::array<std::uint16_t, 128> words{};
  for (std::size_t i = 0; i < words.size(); ++i) {
    words[i] = static_cast<std::uint16_t>(b[2 * i] | (b[2 * i + 1] << 8));
  }
  const sim::ChipIdWords chipId = sim::eepromWordsForPortId(config.portId);
  words[0x43] = chipId.word43;
  words[0x44] = chipId.word44;
  if (config.kind == ChipKind::FtX) {
    // 256 bytes, with the user area 0x12..0x3F outside the sum.
    words[0x7F] = eepromChecksum(words, 0x7F, 0x12, 0x40);
  } else {
    // The FT232R's 128 configuration bytes; the chip ID lies beyond them.
    words[0x3F] = eepromChecksum(words, 0x3F, 0, 0);
  }
  return words;
}

// The baud rate an FT232R/FT-X divisor gives: 3 MHz over the divisor, with a
// fraction of eighths coded in value bits 14-15 and index bit 0.
std::uint32_t baudFromDivisor(std::uint16_t value, std::uint16_t index) {
  static constexpr std::uint32_t kEighths[8] = {0, 4, 2, 1, 3, 5, 6, 7};
  const std::uint32_t whole = value & 0x3FFFu;
  const std::uint32_t code = (value >> 14) | ((index & 1u) << 2);
  if (code == 0 && whole == 0) return 3000000;
  if (code == 0 && whole == 1) return 2000000;
  const std::uint32_t eighths = whole * 8 + kEighths[code];
  return (3000000u * 8 + eighths / 2) / eighths;
}

std::size_t dataRoom(std::size_t capacity) {
  const std::size_t tail = capacity % kPacketSize;
  return capacity / kPacketSize * kPacketData + (tail > sizeof kModemStatus ? tail - sizeof kModemStatus : 0);
}

// Whole packets, then a short one (status bytes alone if need be) that ends
// the transfer, unless the transfer is full.
std::vector<std::uint8_t> packetsOf(const std::vector<std::uint8_t>& data, std::size_t capacity) {
  std::vector<std::uint8_t> out;
  std::size_t pos = 0;
  while (out.size() + sizeof kModemStatus <= capacity) {
    const std::size_t chunk = std::min(kPacketData, data.size() - pos);
    out.insert(out.end(), std::begin(kModemStatus), std::end(kModemStatus));
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(pos),
               data.begin() + static_cast<std::ptrdiff_t>(pos + chunk));
    pos += chunk;
    if (chunk < kPacketData) break;
  }
  return out;
}

}  // namespace

UsbIdentity usbIdentityOf(ChipKind kind) {
  switch (kind) {
    case ChipKind::Ft232R: return {0x0403, 0x6001, 0x0600};
    case ChipKind::FtX: return {0x0403, 0x6015, 0x1000};
    case ChipKind::Ft2232H: return {0x0403, 0x6010, 0x0700};
  }
  return {0, 0, 0};
}

EmulatedFtdiChip::EmulatedFtdiChip(const ChipConfig& config) : config_(config), eeprom_(buildEeprom(config)) {
  if (config_.deviceAttached) device_ = std::make_unique<sim::NavkDevice>(config_.device, pinLevels_);
  updateFraming();
}

std::vector<std::uint8_t> EmulatedFtdiChip::descriptors() const {
  const UsbIdentity id = identity();
  const auto lo = [](std::uint16_t v) { return static_cast<std::uint8_t>(v & 0xFF); };
  const auto hi = [](std::uint16_t v) { return static_cast<std::uint8_t>(v >> 8); };
  return {
      // Device: USB 2.0, class per interface, 8-byte control endpoint,
      // manufacturer/product/serial strings 1/2/3, one configuration.
      18, 1, 0x00, 0x02, 0, 0, 0, 8, lo(id.vendor), hi(id.vendor), lo(id.product), hi(id.product),
      lo(id.bcdDevice), hi(id.bcdDevice), 1, 2, 3, 1,
      // Configuration 1: 32 bytes in all, one interface, bus powered, 90 mA.
      9, 2, 32, 0, 1, 1, 0, 0xA0, 45,
      // Interface 0: vendor class, two endpoints.
      9, 4, 0, 0, 2, 0xFF, 0xFF, 0xFF, 2,
      // Bulk IN 0x81 and bulk OUT 0x02, 64-byte packets.
      7, 5, 0x81, 2, 64, 0, 0,
      7, 5, 0x02, 2, 64, 0, 0,
  };
}

sim::NavkDevice* EmulatedFtdiChip::device() {
  std::lock_guard lock(mutex_);
  catchUp();
  return device_.get();
}

ControlReply EmulatedFtdiChip::control(const ControlRequest& r) {
  std::lock_guard lock(mutex_);
  catchUp();
  const bool vendorToDevice = (r.requestType & 0x7F) == 0x40;
  if (!vendorToDevice) return {true, {}};  // descriptors come from sysfs; nothing else is asked
  if (r.requestType & 0x80) return vendorIn(r);
  return vendorOut(r) ? ControlReply{} : ControlReply{true, {}};
}

ControlReply EmulatedFtdiChip::vendorIn(const ControlRequest& r) {
  ControlReply reply;
  switch (r.request) {
    case req::kReadEeprom: {
      const std::uint16_t word = eepromWordAt(r.index);
      reply.data = {static_cast<std::uint8_t>(word & 0xFF), static_cast<std::uint8_t>(word >> 8)};
      break;
    }
    case req::kReadPins: reply.data = {bitMode_ == kModeCbusBitBang ? pinLevels_ : kDataBusIdle}; break;
    case req::kGetLatency: reply.data = {latencyMs_}; break;
    case req::kModemStatus: reply.data = {kModemStatus[0], kModemStatus[1]}; break;
    default: reply.stall = true; return reply;
  }
  if (reply.data.size() > r.length) reply.data.resize(r.length);
  return reply;
}

bool EmulatedFtdiChip::vendorOut(const ControlRequest& r) {
  switch (r.request) {
    case req::kReset:
      // 1 empties what the host sent and the line has not taken yet, 2 what
      // came from the line for the host; 0 resets both.
      if (r.value == 0 || r.value == 1) line_.purgeTransmit();
      if (r.value == 0 || r.value == 2) line_.purgeReceive();
      return r.value <= 2;
    case req::kModemControl:
    case req::kEventChar:
    case req::kErrorChar: return true;
    case req::kFlowControl: flowControl_ = static_cast<std::uint16_t>(r.index >> 8); return true;
    case req::kBaudRate:
      baud_ = baudFromDivisor(r.value, r.index);
      updateFraming();
      return true;
    case req::kLineProperties:
      lineProperties_ = r.value;
      updateFraming();
      return true;
    case req::kSetLatency:
      if ((r.value & 0xFF) == 0) return false;
      latencyMs_ = static_cast<std::uint8_t>(r.value & 0xFF);
      return true;
    case req::kBitMode: setBitMode(static_cast<std::uint8_t>(r.value >> 8), static_cast<std::uint8_t>(r.value & 0xFF)); return true;
    default: return false;
  }
}

void EmulatedFtdiChip::setBitMode(std::uint8_t mode, std::uint8_t mask) {
  bitModeChanges_.push_back({SteadyClock::now(), mode, mask});
  bitMode_ = mode;
  if (mode == kModeCbusBitBang) cbusMask_ = mask;
  updatePins();
}

void EmulatedFtdiChip::updatePins() {
  std::uint8_t levels = 0;
  for (int k = 0; k < 4; ++k) {
    // CBUS0/1 carry the LED functions; CBUS2/3 are GPIO only when the
    // EEPROM says so. A pin nobody drives idles high.
    const bool gpio = k >= 2 && config_.cbusAsGpio;
    const bool driven = gpio && bitMode_ == kModeCbusBitBang && ((cbusMask_ >> (4 + k)) & 1);
    const bool high = driven ? ((cbusMask_ >> k) & 1) != 0 : true;
    levels = static_cast<std::uint8_t>(levels | (high ? 1u << k : 0u));
  }
  if (levels == pinLevels_) return;
  pinLevels_ = levels;
  if (!device_) return;
  // The pins are wired to the device whatever the UART's framing.
  if (uartUnderstood_) {
    line_.setPins(levels);
  } else {
    // What the device sends at once is framed as the chip does not read it.
    struct Unheard : sim::LineOutput {
      void send(std::span<const std::uint8_t>, Clock::TimePoint) override {}
    } unheard;
    device_->onPins(levels, clock_.now(), unheard);
  }
}

void EmulatedFtdiChip::updateFraming() {
  line_.setBaud(baud_);
  // At another rate or framing the device's UART makes nothing of the bytes.
  uartUnderstood_ = baud_ == sim::kDeviceBaud && (lineProperties_ & 0x7FFF) == kLine8N1;
  line_.plug(uartUnderstood_ ? device_.get() : nullptr);
}

std::uint16_t EmulatedFtdiChip::eepromWordAt(std::uint16_t address) const {
  return address < eeprom_.size() ? eeprom_[address] : 0xFFFF;
}

void EmulatedFtdiChip::bulkOut(std::span<const std::uint8_t> data) {
  std::lock_guard lock(mutex_);
  catchUp();
  line_.hostWrite(data);
}

std::uint32_t EmulatedFtdiChip::gatherForHost(std::uint32_t room) {
  std::uint32_t arrived = line_.receiveQueueCount();
  if (delivery_ == Delivery::Burst) {
    const Clock::TimePoint limit = clock_.now() + kMostLineTimePerTransfer;
    while (arrived < room) {
      const auto next = line_.nextByteAt();
      if (!next || *next > limit) break;
      clock_.skipTo(*next);
      arrived = line_.receiveQueueCount();
    }
  } else if (arrived == 0 && line_.nextByteAt()) {
    clock_.skipTo(clock_.now() + std::chrono::milliseconds(latencyMs_));
    arrived = line_.receiveQueueCount();
  }
  return arrived;
}

std::optional<std::vector<std::uint8_t>> EmulatedFtdiChip::bulkIn(std::size_t capacity,
                                                                  SteadyClock::time_point waitingSince) {
  std::lock_guard lock(mutex_);
  std::uint32_t room = static_cast<std::uint32_t>(dataRoom(capacity));
  if (bytesBeforeVanish_) room = std::min(room, *bytesBeforeVanish_);
  const bool lineWasBusy = line_.nextByteAt().has_value();
  const std::uint32_t held = gatherForHost(room);
  // In latency-timer delivery a period has passed on the line whenever it
  // had something to do: the chip sends what it has, perhaps nothing.
  const bool timerRanOut = SteadyClock::now() - waitingSince >= std::chrono::milliseconds(latencyMs_) ||
                           (delivery_ == Delivery::LatencyTimer && lineWasBusy);
  if (held == 0 && !timerRanOut) return std::nullopt;
  const std::vector<std::uint8_t> data = line_.hostRead(std::min(held, room), Clock::Duration{0});
  if (bytesBeforeVanish_) *bytesBeforeVanish_ -= static_cast<std::uint32_t>(data.size());
  std::vector<std::uint8_t> packets = packetsOf(data, capacity);
  if (!data.empty()) {
    ++hostTransfers_.withData;
    const int count = static_cast<int>((packets.size() + kPacketSize - 1) / kPacketSize);
    hostTransfers_.mostPackets = std::max(hostTransfers_.mostPackets, count);
  }
  return packets;
}

EmulatedFtdiChip::HostTransfers EmulatedFtdiChip::hostTransfers() const {
  std::lock_guard lock(mutex_);
  return hostTransfers_;
}

void EmulatedFtdiChip::setDelivery(Delivery delivery) {
  std::lock_guard lock(mutex_);
  delivery_ = delivery;
}

void EmulatedFtdiChip::setLatencyTimer(std::uint8_t ms) {
  std::lock_guard lock(mutex_);
  latencyMs_ = std::max<std::uint8_t>(ms, 1);
}

void EmulatedFtdiChip::vanishAfterBytesToHost(std::uint32_t bytes) {
  std::lock_guard lock(mutex_);
  bytesBeforeVanish_ = bytes;
}

bool EmulatedFtdiChip::vanishDue() const {
  std::lock_guard lock(mutex_);
  return bytesBeforeVanish_ && *bytesBeforeVanish_ == 0;
}

std::uint32_t EmulatedFtdiChip::baudRate() const {
  std::lock_guard lock(mutex_);
  return baud_;
}

std::uint16_t EmulatedFtdiChip::lineProperties() const {
  std::lock_guard lock(mutex_);
  return lineProperties_;
}

std::uint16_t EmulatedFtdiChip::flowControl() const {
  std::lock_guard lock(mutex_);
  return flowControl_;
}

std::vector<BitModeChange> EmulatedFtdiChip::bitModeChanges() const {
  std::lock_guard lock(mutex_);
  return bitModeChanges_;
}

std::uint8_t EmulatedFtdiChip::pinLevels() const {
  std::lock_guard lock(mutex_);
  return pinLevels_;
}

}  // namespace navk::emulated
