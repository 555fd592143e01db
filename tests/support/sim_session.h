#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "link/adapter_access.h"
#include "link/connection.h"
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

  // The program's own connect sequence up to the moment the connect frame is
  // due: restart into setup mode, discard the queues, pause.
  void restartIntoSetup() { ASSERT_TRUE(enterSetupMode(link, handle, nullptr)); }

  // The program's own disconnect sequence: restart with the mode line low.
  void restartIntoOperating() { ASSERT_TRUE(restartIntoOperatingMode(link, handle)); }

  ExchangeResult request(const Frame& frame, const RequestSpec& spec) {
    return exchange(link, handle, frame, spec, buffer);
  }
  std::vector<std::uint8_t> replyBytes(const ExchangeResult& r) { return {r.reply.begin(), r.reply.end()}; }

  // A write request, then a read request for the same byte: what the device
  // keeps. (The program's verified write, identity/, paces them itself.)
  std::optional<std::uint8_t> writeThenRead(std::uint8_t address, std::uint8_t value) {
    request(*writeByteFrame(address, value), request::kWriteByte);
    return readByte(address);
  }
  std::optional<std::uint8_t> readByte(std::uint8_t address) {
    const auto r = request(readByteFrame(address), request::kReadByte);
    if (!r.valid()) return std::nullopt;
    return r.reply[0];
  }
};

}  // namespace navk::test
