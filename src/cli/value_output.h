#pragma once

#include <string>
#include <vector>

#include "device/parameter_block.h"
#include "device/read_all_reply.h"
#include "link/identity.h"

struct cJSON;

namespace navk::cli {

// The device's values as JSON members and as printed lines.

// "parameters": {"Cycle": 3, ...} by settings key, and "block": all 28 bytes.
void putParameters(cJSON* object, const ParameterBlock& block);
// The read-all reply's numeric live values by name, in the order every output
// gives them; then come the evaluation ("static", "dynamic"), Q and Signal.
struct LiveNumber {
  const char* name;
  unsigned value;
};
std::vector<LiveNumber> liveNumbers(const LiveValues& values);
const char* evaluationName(const LiveValues& values);

// "live": the read-all reply's live values by name.
void putLiveValues(cJSON* object, const LiveValues& values);
// "identity": {"firmware": "V2.3", "firmwareVersion": 23, "hardwareId": 42,
// "required": "V1.4x", "requiredVersion": 14, "compatible": true}.
void putIdentity(cJSON* object, const Identity& identity);

// The information panel's label texts ("P0      :512(50/50%)", ...).
std::vector<std::string> liveValueLines(const LiveValues& values);
// "Cycle=3" ... "ucTempKompFaktor=0", in settings-file order.
std::vector<std::string> parameterLines(const ParameterBlock& block);

}  // namespace navk::cli
