#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "cli/station/unit_record.h"

namespace navk::cli {

// The station log (--log FILE): one line per unit and run, appended. CSV with
// a header line when the file is new (empty), or JSON lines when the name ends
// in ".jsonl". Several runs may write one log at the same time, and the units
// of a station run from several threads: each line is written whole under a
// lock on the file (flock) and on this object, so the header comes once and
// no two lines mix.
class StationLog {
 public:
  // Opens the log for appending; nullptr with the reason when it cannot be
  // written. Only a regular file will do: a folder, a FIFO (whose open would
  // wait for a reader), a device or a socket is refused at once, without
  // being opened. A log that does not exist yet is made with the first line,
  // so that a run refused before any unit started leaves no empty log; its
  // folder must exist and be writable now.
  static std::unique_ptr<StationLog> open(const std::string& path, std::string& error);
  ~StationLog();
  StationLog(const StationLog&) = delete;
  StationLog& operator=(const StationLog&) = delete;

  // Appends the record's line; returns the reason when it could not.
  std::string append(const UnitRecord& record);

  const std::string& path() const { return path_; }

  // The header and the line of a record in each form.
  static std::string csvHeader();
  static std::string csvLine(const UnitRecord& record);
  static std::string jsonLine(const UnitRecord& record);

 private:
  StationLog(std::string path, int fd, bool json) : path_(std::move(path)), fd_(fd), json_(json) {}
  bool writeAll(const std::string& text) const;
  // Opens a log that did not exist when the run started; the reason when it
  // cannot.
  std::string openNow();

  std::string path_;
  int fd_;  // -1 until a log that did not exist is made
  bool json_;
  std::mutex mutex_;
};

}  // namespace navk::cli
