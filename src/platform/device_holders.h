#pragma once

#include <sys/types.h>

#include <set>

namespace navk {

// Which of some character devices (serial ports, say) other processes have
// open. The port search asks before it takes an adapter whose serial port a
// terminal program may be using.
class DeviceHolders {
 public:
  virtual ~DeviceHolders() = default;
  // The devices among `devices` that a process other than this one has open.
  virtual std::set<dev_t> openElsewhere(const std::set<dev_t>& devices) = 0;
};

// Finds holders the way fuser does: it looks at every open file descriptor
// under /proc and compares the device it refers to. Only root (or a holder of
// CAP_SYS_PTRACE) may look into other users' processes; anyone else sees the
// descriptors of their own processes only, and a device another user's
// process holds goes unseen. /proc mounted with hidepid hides even more.
class ProcDeviceHolders final : public DeviceHolders {
 public:
  std::set<dev_t> openElsewhere(const std::set<dev_t>& devices) override;
};

}  // namespace navk
