#include "cli/value_output.h"

#include <cjson/cJSON.h>

namespace navk::cli {

void putParameters(cJSON* object, const ParameterBlock& block) {
  cJSON* parameters = cJSON_AddObjectToObject(object, "parameters");
  for (const ParameterInfo& p : kParameters) {
    if (p.key) cJSON_AddNumberToObject(parameters, p.key, block[static_cast<std::size_t>(p.address)]);
  }
  cJSON* bytes = cJSON_AddArrayToObject(object, "block");
  for (std::uint8_t b : block) cJSON_AddItemToArray(bytes, cJSON_CreateNumber(b));
}

std::vector<LiveNumber> liveNumbers(const LiveValues& v) {
  return {
      {"P0", v.p0},
      {"ADC_IN", v.adcIn},
      {"ADCTemp", v.adcTemp},
      {"Max0", v.max0},
      {"Max1", v.max1},
      {"Max2", v.max2},
      {"Summe", v.summe},
      {"DAC", v.dac},
      {"DACLin", v.dacLin},
      {"CH0Time", v.time0},
      {"CH1Time", v.time1},
      {"CH2Time", v.time2},
      {"CH0Poti", v.pot0},
      {"CH1Poti", v.pot1},
      {"CH2Poti", v.pot2},
      {"State", v.stateBits},
      {"RefMin", v.refMin},
      {"RefMax", v.refMax},
      // In dynamic evaluation the two level words carry other values.
      {v.dynamic ? "DeltaLevel" : "LevelMin", v.levelMin},
      {v.dynamic ? "MessSwitch" : "LevelMax", v.levelMax},
      {"RefTemp", v.refTemp},
      {"SummeTK", v.summeTk},
  };
}

const char* evaluationName(const LiveValues& v) { return v.dynamic ? "dynamic" : "static"; }

void putLiveValues(cJSON* object, const LiveValues& v) {
  cJSON* live = cJSON_AddObjectToObject(object, "live");
  for (const LiveNumber& n : liveNumbers(v)) cJSON_AddNumberToObject(live, n.name, n.value);
  cJSON_AddStringToObject(live, "evaluation", evaluationName(v));
  cJSON_AddBoolToObject(live, "Q", v.outputOn());
  cJSON_AddBoolToObject(live, "Signal", !v.noSignal());
}

void putIdentity(cJSON* parent, const Identity& id) {
  cJSON* object = cJSON_AddObjectToObject(parent, "identity");
  cJSON_AddStringToObject(object, "firmware", firmwareVersionText(id.firmwareVersion).c_str());
  cJSON_AddNumberToObject(object, "firmwareVersion", id.firmwareVersion);
  cJSON_AddNumberToObject(object, "hardwareId", id.hardwareId);
  cJSON_AddStringToObject(object, "required", requiredVersionText(id.requiredVersion).c_str());
  cJSON_AddNumberToObject(object, "requiredVersion", id.requiredVersion);
  cJSON_AddBoolToObject(object, "compatible", id.requiredVersion == kCompatibleRequiredVersion);
}

std::vector<std::string> liveValueLines(const LiveValues& values) {
  const InfoTexts t = infoTexts(values);
  std::vector<std::string> lines;
  for (const std::string* s : {&t.info0, &t.info1, &t.info5, &t.info4, &t.info16, &t.dac, &t.info6, &t.info7, &t.info8,
                               &t.info10, &t.info11, &t.info12, &t.info13, &t.info15, &t.ch0, &t.ch1, &t.ch2, &t.output,
                               &t.signal}) {
    if (!s->empty()) lines.push_back(*s);  // the RefMin label is empty in dynamic evaluation
  }
  return lines;
}

std::vector<std::string> parameterLines(const ParameterBlock& block) {
  std::vector<std::string> lines;
  for (const ParameterInfo& p : kParameters) {
    if (p.key) lines.push_back(std::string(p.key) + "=" + std::to_string(block[static_cast<std::size_t>(p.address)]));
  }
  return lines;
}

}  // namespace navk::cli
