#include "app/tracing_driver.h"

#include <cstdio>

namespace navk::app {

TracingDriver::TracingDriver(AdapterDriver& inner, Clock& clock, sim::WireTrace& trace)
    : inner_(inner), clock_(clock), trace_(trace) {
  clock_.setSleepObserver([this](Clock::TimePoint start, Clock::Duration d) {
    trace_.event(start, "-", "WAIT " + std::to_string(toMs(d)));
  });
}

TracingDriver::~TracingDriver() { clock_.setSleepObserver(nullptr); }

void TracingDriver::note(const std::string& text) { trace_.event(clock_.now(), "-", "NOTE " + text); }

void TracingDriver::line(AdapterHandle h, const std::string& what) {
  trace_.event(clock_.now(), "H" + std::to_string(h), what);
}

std::string TracingDriver::failed(DriverStatus s) {
  return ok(s) ? std::string() : " status=" + std::to_string(static_cast<int>(s));
}

DriverStatus TracingDriver::createDeviceInfoList(std::uint32_t& count) { return inner_.createDeviceInfoList(count); }

DriverStatus TracingDriver::getDeviceInfoDetail(int index, DeviceDetail& detail) {
  const DriverStatus s = inner_.getDeviceInfoDetail(index, detail);
  if (ok(s)) trace_.adapterListed(clock_.now(), index, detail);
  return s;
}

DriverStatus TracingDriver::peekEeprom(int index, std::uint32_t wordAddress, std::uint16_t& word) {
  const DriverStatus s = inner_.peekEeprom(index, wordAddress, word);
  trace_.eepromPeeked(clock_.now(), index, wordAddress, s, word);
  return s;
}

DriverStatus TracingDriver::open(int index, AdapterHandle& handle) {
  const DriverStatus s = inner_.open(index, handle);
  if (ok(s)) line(handle, "OPEN handle=" + std::to_string(handle) + " index=" + std::to_string(index));
  return s;
}

DriverStatus TracingDriver::readEeprom(AdapterHandle h, std::uint32_t wordAddress, std::uint16_t& word) {
  return inner_.readEeprom(h, wordAddress, word);
}

DriverStatus TracingDriver::setBaudRate(AdapterHandle h, std::uint32_t baud) {
  const DriverStatus s = inner_.setBaudRate(h, baud);
  line(h, "CONFIG baud=" + std::to_string(baud) + failed(s));
  return s;
}

DriverStatus TracingDriver::setDataCharacteristics(AdapterHandle h, DataBits bits, StopBits stop, Parity parity) {
  return inner_.setDataCharacteristics(h, bits, stop, parity);
}

DriverStatus TracingDriver::setFlowControl(AdapterHandle h, FlowControl flow, std::uint8_t xon, std::uint8_t xoff) {
  return inner_.setFlowControl(h, flow, xon, xoff);
}

DriverStatus TracingDriver::setTimeouts(AdapterHandle h, std::uint32_t readMs, std::uint32_t writeMs) {
  const DriverStatus s = inner_.setTimeouts(h, readMs, writeMs);
  line(h, "CONFIG timeouts read=" + std::to_string(readMs) + " write=" + std::to_string(writeMs) + failed(s));
  return s;
}

DriverStatus TracingDriver::write(AdapterHandle h, const std::uint8_t* data, std::uint32_t count,
                                  std::uint32_t& written) {
  const DriverStatus s = inner_.write(h, data, count, written);
  trace_.bytes(clock_.now(), "H" + std::to_string(h), "WRITE " + std::to_string(count) + (ok(s) ? "" : "/ERR"),
               std::span<const std::uint8_t>(data, written));
  return s;
}

DriverStatus TracingDriver::read(AdapterHandle h, std::uint8_t* data, std::uint32_t count, std::uint32_t& received) {
  const DriverStatus s = inner_.read(h, data, count, received);
  const std::string got = ok(s) ? std::to_string(received) : "ERR";
  trace_.bytes(clock_.now(), "H" + std::to_string(h), "READ " + std::to_string(count) + "/" + got,
               std::span<const std::uint8_t>(data, ok(s) ? received : 0));
  return s;
}

DriverStatus TracingDriver::purge(AdapterHandle h, std::uint32_t mask) {
  const DriverStatus s = inner_.purge(h, mask);
  line(h, std::string("PURGE") + (mask & kPurgeRx ? " rx" : "") + (mask & kPurgeTx ? " tx" : "") + failed(s));
  return s;
}

DriverStatus TracingDriver::getStatus(AdapterHandle h, std::uint32_t& rxQueue, std::uint32_t& txQueue,
                                      std::uint32_t& events) {
  return inner_.getStatus(h, rxQueue, txQueue, events);
}

DriverStatus TracingDriver::getBitMode(AdapterHandle h, std::uint8_t& pins) { return inner_.getBitMode(h, pins); }

DriverStatus TracingDriver::setBitMode(AdapterHandle h, std::uint8_t mask, std::uint8_t mode) {
  const DriverStatus s = inner_.setBitMode(h, mask, mode);
  std::string levels = "CBUS3..0=";
  for (int k = 3; k >= 0; --k) levels.push_back((mask >> k) & 1 ? '1' : '0');
  line(h, "PINS " + levels + failed(s));
  return s;
}

DriverStatus TracingDriver::close(AdapterHandle h) {
  const DriverStatus s = inner_.close(h);
  line(h, "CLOSE handle=" + std::to_string(h) + failed(s));
  return s;
}

}  // namespace navk::app
