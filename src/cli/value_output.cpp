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

void putLiveValues(cJSON* object, const LiveValues& v) {
  cJSON* live = cJSON_AddObjectToObject(object, "live");
  const auto add = [live](const char* name, unsigned value) { cJSON_AddNumberToObject(live, name, value); };
  add("P0", v.p0);
  add("ADC_IN", v.adcIn);
  add("ADCTemp", v.adcTemp);
  add("Max0", v.max0);
  add("Max1", v.max1);
  add("Max2", v.max2);
  add("Summe", v.summe);
  add("DAC", v.dac);
  add("DACLin", v.dacLin);
  add("CH0Time", v.time0);
  add("CH1Time", v.time1);
  add("CH2Time", v.time2);
  add("CH0Poti", v.pot0);
  add("CH1Poti", v.pot1);
  add("CH2Poti", v.pot2);
  add("State", v.stateBits);
  add("RefMin", v.refMin);
  add("RefMax", v.refMax);
  // In dynamic evaluation the two level words carry other values.
  add(v.dynamic ? "DeltaLevel" : "LevelMin", v.levelMin);
  add(v.dynamic ? "MessSwitch" : "LevelMax", v.levelMax);
  add("RefTemp", v.refTemp);
  add("SummeTK", v.summeTk);
  cJSON_AddStringToObject(live, "evaluation", v.dynamic ? "dynamic" : "static");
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
