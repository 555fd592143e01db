/*
 * Tests readPreferences, writePreferences and writeSwitch against the PreferenceStore interface.
 * RecordingStore is a fake that records each batch passed to write and can be made to fail one
 * named read or every write. QtStoreTest uses the QSettings-based QtPreferenceStore on a file in a
 * temporary folder. Some of its steps run as an unprivileged user so that file permissions really
 * block that user. A read returns values plus a problem message, and a failed write throws
 * PreferenceError. After a read fails, the store is asked once to set its file aside before the
 * next write.
 */
#include "settings/preferences.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QSettings>
#include <filesystem>
#include <vector>

#include "settings/qt_preference_store.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

namespace navk {
namespace {

namespace fs = std::filesystem;

// Records every write; fails reads or writes when told.
class RecordingStore : public PreferenceStore {
 public:
  // One entry per write call, holding that call's values in the order given.
  std::vector<std::vector<PreferenceValue>> writes;
  // Returned by every write while set; nullopt lets writes succeed.
  std::optional<std::string> failWritesAt;  // the name a failed write reports
  // A read of this name returns `failure`. Left empty, it matches none of the names read.
  std::string failReadOf;
  Read failure = Read::Failed;
  int setAsides = 0;

  bool keyExists() override { return true; }
  bool createKey() override { return true; }
  // Only ComPort is present, with value 7, so a good read shows comPort 7 and every other value at
  // its default.
  Read readInt(const std::string& name, std::int32_t& value) override {
    if (name == failReadOf) return failure;
    if (name != "ComPort") return Read::Missing;
    value = 7;
    return Read::Ok;
  }
  Read readString(const std::string& name, std::string&) override {
    return name == failReadOf ? failure : Read::Missing;
  }
  std::optional<std::string> write(std::span<const PreferenceValue> values) override {
    writes.emplace_back(values.begin(), values.end());
    return failWritesAt;
  }
  void setAsideBeforeNextWrite() override { ++setAsides; }
};

// The 32 values are ComPort, ComPortIndex, Setup0 to Setup27 for the kParameterCount block bytes,
// then edPfadID and Language. block[27] therefore lands at values[29]. The unsigned port
// 4000000000 is stored as the int32 with the same cast value.
TEST(Preferences, ShutdownWritesEveryValueInOneWriteOfTheStore) {
  RecordingStore store;
  ParameterBlock block{};
  block[27] = 200;
  writePreferences(store, 4000000000u, -1, block, "/data/ids.json", "en");
  ASSERT_EQ(store.writes.size(), 1u);
  const std::vector<PreferenceValue>& values = store.writes[0];
  ASSERT_EQ(values.size(), 32u);
  EXPECT_EQ(values[0].name, "ComPort");
  EXPECT_EQ(std::get<std::int32_t>(values[0].value), static_cast<std::int32_t>(4000000000u));
  EXPECT_EQ(values[1].name, "ComPortIndex");
  EXPECT_EQ(std::get<std::int32_t>(values[1].value), -1);
  for (int n = 0; n < kParameterCount; ++n) EXPECT_EQ(values[2 + static_cast<std::size_t>(n)].name, "Setup" + std::to_string(n));
  EXPECT_EQ(std::get<std::int32_t>(values[29].value), 200);
  EXPECT_EQ(values[30].name, "edPfadID");
  EXPECT_EQ(std::get<std::string>(values[30].value), "/data/ids.json");
  EXPECT_EQ(values[31].name, "Language");
  EXPECT_EQ(std::get<std::string>(values[31].value), "en");

  // The error message uses the name the store reports as failed, here ComPortIndex, not the first
  // value of the batch.
  store.failWritesAt = "ComPortIndex";
  try {
    writePreferences(store, 1, 0, block, "x", "de");
    FAIL() << "a failed write must be reported";
  } catch (const PreferenceError& e) {
    EXPECT_STREQ(e.what(), "Konnte Daten für 'ComPortIndex' nicht setzen");
  }
}

// One failed read throws away everything read so far and yields the full defaults, such as comPort
// 1 and idPath "ID.txt". Failed gives "nicht holen" and WrongType gives "Ungültiger Datentyp". A
// clean read asks for no set-aside.
TEST(Preferences, AValueThatCannotBeReadGivesOneMessageAndTheDefaults) {
  struct Case {
    std::string name;
    PreferenceStore::Read failure;
    std::string message;
  };
  const Case cases[] = {
      {"ComPort", PreferenceStore::Read::Failed, "Konnte Daten für 'ComPort' nicht holen"},
      {"Setup12", PreferenceStore::Read::WrongType, "Ungültiger Datentyp für 'Setup12'"},
      {"edPfadID", PreferenceStore::Read::Failed, "Konnte Daten für 'edPfadID' nicht holen"},
      {"Language", PreferenceStore::Read::WrongType, "Ungültiger Datentyp für 'Language'"},
  };
  for (const Case& c : cases) {
    RecordingStore store;
    store.failReadOf = c.name;
    store.failure = c.failure;
    const PreferencesRead read = readPreferences(store);
    EXPECT_EQ(read.problem, c.message);
    EXPECT_EQ(read.values.comPort, 1u) << "the defaults, not the ComPort read before";
    EXPECT_EQ(read.values.idPath, "ID.txt");
    EXPECT_EQ(store.setAsides, 1);
  }
  RecordingStore good;
  const PreferencesRead read = readPreferences(good);
  EXPECT_EQ(read.problem, "");
  EXPECT_EQ(read.values.comPort, 7u);
  EXPECT_EQ(good.setAsides, 0);
}

// The real store on a file of its own.
class QtStoreTest : public ::testing::Test {
 protected:
  // Each test gets an empty folder for Navk.conf, so no earlier state can affect the store.
  QtStoreTest() { fs::create_directory(folder); }

  // Reads a value through a separate QSettings object on the same file in IniFormat.
  std::string value(const char* name) {
    return QSettings(QString::fromStdString(file), QSettings::IniFormat).value(name).toString().toStdString();
  }

  test::TempDir dir;
  std::string folder = dir.file("prefs");
  std::string file = folder + "/Navk.conf";
};

// Qt saves a file through a new file beside it: in a folder the user may not
// write, every save fails. The folder is closed for one write and opened
// again, by its owner, the unprivileged user.
TEST_F(QtStoreTest, AFailedWriteSpoilsNoLaterOneAndIsNotStoredBehindTheProgramsBack) {
  // openToAll lets the unprivileged user reach the temporary directory. The folder is removed so
  // that this user recreates and owns it, and can later change its permissions.
  dir.openToAll();
  fs::remove(folder);
  const std::string verdict = test::runUnprivileged([&]() -> std::string {
    try {
      fs::create_directory(folder);
      QtPreferenceStore store(QString::fromStdString(file));
      if (!readPreferences(store).problem.empty()) return "the new store does not read";
      writeSwitch(store, "Warning", true);

      // Read and execute only: the user can still see Navk.conf but can no longer create the new
      // file that a save needs beside it.
      fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
      try {
        writeSwitch(store, "Warning", false);
        return "the write into the closed folder succeeded";
      } catch (const PreferenceError& e) {
        if (std::string(e.what()) != "Konnte Daten für 'Warning' nicht setzen") return e.what();
      }
      // Write permission is restored before the next writes, which must then succeed.
      fs::permissions(folder, fs::perms::owner_all);

      // A fresh status: the next writes succeed, and the value that failed
      // is not among what they store.
      writePreferences(store, 5, 0, ParameterBlock{}, "ids.json", "de");
      writeSwitch(store, "Admin", true);
      return "";
    } catch (const std::exception& e) {
      return e.what();
    }
  });
  // An empty verdict means every step of the unprivileged run went as planned. Otherwise it holds
  // the first unexpected message.
  EXPECT_EQ(verdict, "");
  // Warning is still "1" from the first write, so the failed write of false did not reach the file
  // through the later writes.
  EXPECT_EQ(value("Warning"), "1");
  EXPECT_EQ(value("ComPort"), "5");
  EXPECT_EQ(value("Admin"), "1");
}

// The line without "=" makes the store report the ComPort read as failed, so the defaults apply
// and comPort is 1. The file stays as it is until the first write, which moves it to file +
// ".unreadable" and writes a fresh file.
TEST_F(QtStoreTest, AMalformedFileGivesTheDefaultsAndIsKeptAsideBeforeTheFirstWrite) {
  const std::string malformed = "[General]\nComPort=9\nthis line is no value\n";
  test::writeBytes(file, malformed);
  QtPreferenceStore store(QString::fromStdString(file));
  const PreferencesRead read = readPreferences(store);
  EXPECT_EQ(read.problem, "Konnte Daten für 'ComPort' nicht holen");
  EXPECT_EQ(read.values.comPort, 1u);
  EXPECT_EQ(test::readBytes(file), malformed) << "nothing is changed before a write";

  writePreferences(store, 3, 0, ParameterBlock{}, "ids.json", "en");
  EXPECT_EQ(store.setAsideLocation().toStdString(), file + ".unreadable");
  EXPECT_EQ(test::readBytes(file + ".unreadable"), malformed);
  EXPECT_EQ(value("ComPort"), "3");
  EXPECT_EQ(value("edPfadID"), "ids.json");

  QtPreferenceStore again(QString::fromStdString(file));
  const PreferencesRead reread = readPreferences(again);
  EXPECT_EQ(reread.problem, "") << "the new file reads";
  EXPECT_EQ(reread.values.language, "en");
  EXPECT_EQ(reread.values.idPath, "ids.json");
}

// Mode 0 makes the file unreadable to the unprivileged user, which should also lead to the
// set-aside. The reread must show Admin true as extendedMode.
TEST_F(QtStoreTest, AFileTheUserMayNotReadIsKeptAsideToo) {
  dir.openToAll();
  fs::permissions(folder, fs::perms::all);
  test::writeBytes(file, "[General]\nComPort=9\n");
  ::chmod(file.c_str(), 0);
  EXPECT_EQ(test::runUnprivileged([&]() -> std::string {
              QtPreferenceStore store(QString::fromStdString(file));
              const PreferencesRead read = readPreferences(store);
              if (read.problem != "Konnte Daten für 'ComPort' nicht holen") return "read: '" + read.problem + "'";
              writeSwitch(store, "Admin", true);
              if (store.setAsideLocation().toStdString() != file + ".unreadable") return "not kept aside";
              QtPreferenceStore again(QString::fromStdString(file));
              const PreferencesRead reread = readPreferences(again);
              return reread.problem.empty() && reread.values.extendedMode ? "" : "the new file does not read";
            }),
            "");
  ::chmod((file + ".unreadable").c_str(), 0600);
  EXPECT_EQ(test::readBytes(file + ".unreadable"), "[General]\nComPort=9\n");
}

}  // namespace
}  // namespace navk
