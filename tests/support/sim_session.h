#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "link/adapter_access.h"
#include "link/exchange.h"
#include "link/frame.h"
#include "sim/sim_options.h"
#include "sim/sim_world.h"

namespace navk::test {

// A simulated world built from an option string, on virtual time, with the
// adapter layer opened on its first adapter: what the program sees, plus the
// device for switching faults.
class SimSession {
 public:
  explicit SimSession(const std::string& options = "") : world_(build(options, clock)), link(world_->driver(), clock) {
    link.setComPort(world_->adapter(0).config().portId);
    link.EnsureAdapterOpen();
    handle = link.handle();
  }

  VirtualClock clock;

 private:
  static std::unique_ptr<sim::SimWorld> build(const std::string& options, Clock& clock) {
    const auto parsed = sim::parseSimOptions(options);
    if (!parsed.ok()) throw std::runtime_error(parsed.error);
    std::string error;
    auto world = sim::SimWorld::create(*parsed.config, clock, error);
    if (!world) throw std::runtime_error(error);
    return world;
  }
  std::unique_ptr<sim::SimWorld> world_;

 public:
  AdapterAccess link;
  AdapterHandle handle = 0;
  ReceiveBuffer buffer{};

  sim::SimWorld& world() { return *world_; }
  sim::NavkDevice& device() { return *world_->device(0); }

  void pins(std::uint8_t select) { link.SetCbusPins(handle, kCbusAllOutputs, select); }

  // The connect sequence's restart into setup mode, up to the moment the
  // connect frame is due.
  void restartIntoSetup() {
    pins(kCbus3Low);
    pins(kCbus2Low);
    clock.sleepMs(500);
    pins(kCbus3High);
    pins(kCbus2High);
    clock.sleepMs(250);
    pins(kCbus3Low);
    link.PurgeAdapter(handle);
    clock.sleepMs(50);
  }

  // The disconnect sequence: restart with the mode line low.
  void restartIntoOperating() {
    pins(kCbus3Low);
    pins(kCbus2Low);
    clock.sleepMs(500);
    pins(kCbus2High);
  }

  ExchangeResult request(const Frame& frame, const RequestSpec& spec) {
    return exchange(link, handle, frame, spec, buffer);
  }
  std::vector<std::uint8_t> replyBytes(const ExchangeResult& r) { return {r.reply.begin(), r.reply.end()}; }

  // Writes a byte, then reads it back the way a verified write does.
  std::optional<std::uint8_t> writeAndReadBack(std::uint8_t address, std::uint8_t value) {
    request(*writeByteFrame(address, value), request::kWriteByte);
    clock.sleepMs(333);
    return readByte(address);
  }
  std::optional<std::uint8_t> readByte(std::uint8_t address) {
    const auto r = request(readByteFrame(address), request::kReadByte);
    if (!r.valid()) return std::nullopt;
    return r.reply[0];
  }
};

}  // namespace navk::test
