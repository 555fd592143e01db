#include "cli/station/station_log.h"

#include <cjson/cJSON.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

namespace navk::cli {

namespace {

bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A CSV field: quoted when it holds a separator, a quote or a line break.
std::string csvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string secondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", seconds);
  return text;
}

// What a path names when it is no regular file, in the words the tool uses
// for input files; nullptr for a regular file.
const char* notRegularFile(mode_t mode) {
  if (S_ISREG(mode)) return nullptr;
  if (S_ISDIR(mode)) return "it is a directory";
  if (S_ISFIFO(mode)) return "it is a FIFO";
  if (S_ISSOCK(mode)) return "it is a socket";
  return "it is a device";
}

// Holds the lock on the log file for the life of the object.
class FileLock {
 public:
  explicit FileLock(int fd) : fd_(fd) {
    while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~FileLock() { flock(fd_, LOCK_UN); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_;
};

}  // namespace

std::unique_ptr<StationLog> StationLog::open(const std::string& path, std::string& error) {
  const auto refuse = [&](const std::string& why) {
    error = "cannot write the log " + path + ": " + why;
    return nullptr;
  };
  const bool json = endsWith(path, ".jsonl");
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) return refuse(std::strerror(errno));
    // The folder it is to be made in.
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return refuse(std::strerror(errno));
    return std::unique_ptr<StationLog>(new StationLog(path, -1, json));
  }
  if (const char* kind = notRegularFile(st.st_mode)) return refuse(kind);
  // O_NONBLOCK: should the name have become a FIFO since the look above, the
  // open returns at once instead of waiting for a reader.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return refuse(std::strerror(errno));
  const char* kind = ::fstat(fd, &st) == 0 ? notRegularFile(st.st_mode) : "it cannot be examined";
  if (kind) {
    ::close(fd);
    return refuse(kind);
  }
  return std::unique_ptr<StationLog>(new StationLog(path, fd, json));
}

StationLog::~StationLog() {
  if (fd_ >= 0) ::close(fd_);
}

std::string StationLog::openNow() {
  fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
  if (fd_ < 0) return "cannot write the log " + path_ + ": " + std::strerror(errno);
  struct stat st {};
  if (::fstat(fd_, &st) == 0 && !notRegularFile(st.st_mode)) return {};
  ::close(fd_);
  fd_ = -1;
  return "cannot write the log " + path_ + ": it is no regular file";
}

std::string StationLog::csvHeader() {
  return "time,port,hardwareId,type,firmwareBefore,firmwareAfter,commands,result,exit,seconds\n";
}

std::string StationLog::csvLine(const UnitRecord& r) {
  return r.time + "," + (r.port ? std::to_string(*r.port) : "") + "," +
         (r.hardwareId ? std::to_string(*r.hardwareId) : "") + "," + csvField(r.type) + "," +
         csvField(r.firmwareBefore) + "," + csvField(r.firmwareAfter) + "," + csvField(r.commands) + "," +
         outcomeName(r.code) + "," + std::to_string(exitStatus(r.code)) + "," + secondsText(r.seconds) + "\n";
}

std::string StationLog::jsonLine(const UnitRecord& r) {
  cJSON* o = cJSON_CreateObject();
  const auto addText = [o](const char* key, const std::string& value) {
    if (value.empty()) {
      cJSON_AddNullToObject(o, key);
    } else {
      cJSON_AddStringToObject(o, key, value.c_str());
    }
  };
  cJSON_AddStringToObject(o, "time", r.time.c_str());
  if (r.port) {
    cJSON_AddNumberToObject(o, "port", *r.port);
  } else {
    cJSON_AddNullToObject(o, "port");
  }
  if (r.hardwareId) {
    cJSON_AddNumberToObject(o, "hardwareId", *r.hardwareId);
  } else {
    cJSON_AddNullToObject(o, "hardwareId");
  }
  addText("type", r.type);
  addText("firmwareBefore", r.firmwareBefore);
  addText("firmwareAfter", r.firmwareAfter);
  cJSON_AddStringToObject(o, "commands", r.commands.c_str());
  cJSON_AddStringToObject(o, "result", outcomeName(r.code));
  cJSON_AddNumberToObject(o, "exit", exitStatus(r.code));
  cJSON_AddNumberToObject(o, "seconds", std::round(r.seconds * 1000) / 1000);
  char* text = cJSON_PrintUnformatted(o);
  std::string line = text ? std::string(text) + "\n" : std::string("{}\n");
  cJSON_free(text);
  cJSON_Delete(o);
  return line;
}

bool StationLog::writeAll(const std::string& text) const {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::string StationLog::append(const UnitRecord& record) {
  // The lock on the file keeps other runs out; the mutex keeps out the other
  // units of this run, which share the one open file and so the one flock.
  const std::lock_guard lock(mutex_);
  if (fd_ < 0) {
    if (std::string error = openNow(); !error.empty()) return error;
  }
  const FileLock fileLock(fd_);
  std::string text = json_ ? jsonLine(record) : csvLine(record);
  struct stat st {};
  if (!json_ && fstat(fd_, &st) == 0 && st.st_size == 0) text = csvHeader() + text;
  if (!writeAll(text)) return "cannot write the log " + path_ + ": " + std::strerror(errno);
  return {};
}

}  // namespace navk::cli
