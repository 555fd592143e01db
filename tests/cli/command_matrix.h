#pragma once

// The navkctl commands as a production line gives them, and the faults of
// the simulated unit: the table that the tests run every command against
// every fault with.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace navk::test {

struct MatrixCommand {
  const char* name;               // as in the JSON report
  std::vector<std::string> args;  // after the options; @-words are files
};

// Every command that talks to a unit, each after what it needs before it.
const std::vector<MatrixCommand>& matrixCommands();

// The faults of docs/simulator.md ("" for none), unplugging at several
// places.
const std::vector<std::string>& simulatorFaults();

// The command's arguments with its @-words replaced by files: the settings
// file and the catalogue of the test data, a firmware image (version 31)
// written into dir, and a file to save to in dir.
std::vector<std::string> commandArgs(const MatrixCommand& command, const TempDir& dir);

// "none", "unplug_10": a fault as a test name.
std::string faultTestName(const ::testing::TestParamInfo<std::string>& fault);

}  // namespace navk::test
