/*
 * Tests lookupCatalogue against JSON catalogue files: which fields of a CatalogueInfo it fills for
 * a hardware ID, and what it returns when the ID, the file or the file's structure is missing or
 * wrong. The optional InputFile it reports into names the problem. Every case starts from
 * untouched() values, so the checks show exactly which fields a lookup overwrote. Fixed cases read
 * files from the test data directory. Other tests write files into a temporary directory: a
 * catalogue holding every 16-bit ID, files that are oversized or deeply nested, and paths that are
 * no regular file.
 */
#include "identity/catalogue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace navk {
namespace {

// The path ends in a slash, so a case with an empty file name names the directory itself.
const std::string kDir = std::string(NAVK_TEST_DATA_DIR) + "/catalogue/";

// Starting values that no catalogue holds, so that a field the lookup leaves
// alone is told apart from one it overwrote.
CatalogueInfo untouched() { return {"date?", "type?", 999, "legend?"}; }

// One lookup: the file under kDir, the ID asked for, the expected return code and the four fields
// expected afterwards.
struct LookupCase {
  const char* what;
  std::string file;
  unsigned id;
  int result;
  CatalogueInfo expected;
};

TEST(CatalogueLookup, FillsOnlyWhatTheCatalogueHolds) {
  // When the file parses, DATE is copied even if the ID is then not found. Only unreadable or
  // invalid files leave every field untouched. Fields an entry lacks keep their starting values,
  // and values of the wrong JSON type come out as empty text or 0.
  const LookupCase cases[] = {
      {"full entry", "catalogue.json", 4660, kCatalogueFound,
       {"2024-03-18", "NK-3 static", 120, "three channels"}},
      {"entry without TK keeps TK", "catalogue.json", 17, kCatalogueFound,
       {"2024-03-18", "NK-1", 999, "single channel"}},
      {"first of duplicate IDs wins", "catalogue.json", 300, kCatalogueFound,
       {"2024-03-18", "first of two", 5, "first"}},
      {"TK written as -1", "catalogue.json", 21, kCatalogueFound,
       {"2024-03-18", "TK given as -1", -1, "no TK"}},
      {"values of the wrong JSON type", "catalogue.json", 22, kCatalogueFound,
       {"2024-03-18", "", 0, ""}},
      {"fractional ID compares by its integer part", "catalogue.json", 23, kCatalogueFound,
       {"2024-03-18", "fractional ID", 999, "legend?"}},
      {"entry with only an ID", "catalogue.json", 24, kCatalogueFound,
       {"2024-03-18", "type?", 999, "legend?"}},
      // The quoted ID "512" has the integer value 0, and the entry without
      // any ID before it is skipped rather than taken as ID 0.
      {"ID written as text matches 0", "catalogue.json", 0, kCatalogueFound,
       {"2024-03-18", "ID written as text", 999, "quoted"}},
      {"ID written as text never matches its digits", "catalogue.json", 512,
       kCatalogueNotFound, {"2024-03-18", "type?", 999, "legend?"}},
      {"entry key in lower case", "catalogue.json", 25, kCatalogueNotFound,
       {"2024-03-18", "type?", 999, "legend?"}},
      {"unlisted ID still gives the date", "catalogue.json", 9999, kCatalogueNotFound,
       {"2024-03-18", "type?", 999, "legend?"}},
      {"catalogue without DATE", "no_date.json", 1, kCatalogueFound,
       {"date?", "NK-2", 33, "no date in file"}},
      {"\"ids\" in lower case", "lower_case_ids.json", 1, kCatalogueNotFound,
       {"2023-01-01", "type?", 999, "legend?"}},
      {"IDS is no array", "ids_not_array.json", 1, kCatalogueNotFound,
       {"2023-02-02", "type?", 999, "legend?"}},
      {"invalid JSON", "truncated.json", 1, kCatalogueNotFound, untouched()},
      {"empty file", "empty.json", 1, kCatalogueNotFound, untouched()},
      {"file that is no JSON", "not_json.json", 1, kCatalogueNotFound, untouched()},
      {"missing file", "does_not_exist.json", 1, kCatalogueNotFound, untouched()},
      {"directory instead of a file", "", 1, kCatalogueNotFound, untouched()},
  };
  // All cases run in one test, so SCOPED_TRACE labels each failure with its case.
  for (const LookupCase& c : cases) {
    SCOPED_TRACE(c.what);
    CatalogueInfo info = untouched();
    // The return code and all four fields are checked. A lookup that overwrites a field it should
    // leave alone fails here.
    EXPECT_EQ(lookupCatalogue(kDir + c.file, c.id, info), c.result);
    EXPECT_EQ(info.date, c.expected.date);
    EXPECT_EQ(info.type, c.expected.type);
    EXPECT_EQ(info.tk, c.expected.tk);
    EXPECT_EQ(info.legend, c.expected.legend);
  }
}

// The overload that takes separate references must give the same results as the CatalogueInfo one.
TEST(CatalogueLookup, SeparateValuesGetTheSameResults) {
  std::string date, type, legend = "kept?";
  int tk = kNoTk;
  EXPECT_EQ(lookupCatalogue(kDir + "catalogue.json", 4660, date, type, tk, legend),
            kCatalogueFound);
  EXPECT_EQ(date, "2024-03-18");
  EXPECT_EQ(type, "NK-3 static");
  EXPECT_EQ(tk, 120);
  EXPECT_EQ(legend, "three channels");

  // Both values are reset first, so finding the starting values afterwards proves that this
  // not-found lookup left type and TK alone.
  type = "type?";
  tk = kNoTk;
  EXPECT_EQ(lookupCatalogue(kDir + "no_date.json", 2, date, type, tk, legend),
            kCatalogueNotFound);
  EXPECT_EQ(type, "type?");
  EXPECT_EQ(tk, kNoTk);
}

// The same path is looked up twice with different contents, so nothing may be cached between
// calls.
TEST(CatalogueLookup, ReadsTheFileAgainAtEveryLookup) {
  test::TempDir dir;
  const std::string path = dir.file("ids.json");
  test::writeBytes(path, R"({"IDS": [{"ID": 7, "TYP": "old"}]})");
  CatalogueInfo info;
  ASSERT_EQ(lookupCatalogue(path, 7, info), kCatalogueFound);
  EXPECT_EQ(info.type, "old");

  test::writeBytes(path, R"({"IDS": [{"ID": 7, "TYP": "new"}]})");
  ASSERT_EQ(lookupCatalogue(path, 7, info), kCatalogueFound);
  EXPECT_EQ(info.type, "new");
}

// Every hardware ID with texts of 64 characters: about 6.5 MB, more than the
// 4 MiB a look-up once took before giving up with "not found".
std::string fullCatalogue() {
  const std::string text(64, 't');
  std::string json = R"({"DATE": "full", "IDS": [)";
  // There are 65536 entries, IDs 0 to 0xFFFF. TK is id % 256 and each legend ends in its ID, so
  // the last entry has TK 255 and a legend of 64 t's followed by 65535.
  for (unsigned id = 0; id <= 0xFFFF; ++id) {
    if (id > 0) json += ",\n";
    json += R"({"ID": )" + std::to_string(id) + R"(, "TYP": ")" + text + R"(", "TK": )" + std::to_string(id % 256) +
            R"(, "LEGENDE": ")" + text + std::to_string(id) + R"("})";
  }
  return json + "]}";
}

TEST(CatalogueLookup, AFullCatalogueIsReadAndAFileAboveTheLimitIsNamedAsSuch) {
  test::TempDir dir;
  const std::string full = dir.file("full.json");
  test::writeBytes(full, fullCatalogue());
  CatalogueInfo last;
  InputFile file;
  // The last ID sits at the end of the file, so it is found only if the whole text was read and
  // parsed.
  EXPECT_EQ(lookupCatalogue(full, 0xFFFF, last, &file), kCatalogueFound);
  EXPECT_EQ(last.legend, std::string(64, 't') + "65535");
  EXPECT_EQ(last.tk, 255);
  EXPECT_TRUE(file.ok());
  EXPECT_TRUE(file.text.empty()) << "the text is not kept";

  const std::string big = dir.file("big.json");
  test::writeBytes(big, "");
  // The empty file is grown to one byte past kMaxCatalogueFileBytes. The reported problem must
  // then be TooLarge, not a parse failure.
  std::filesystem::resize_file(big, kMaxCatalogueFileBytes + 1);
  CatalogueInfo overLimit = untouched();
  EXPECT_EQ(lookupCatalogue(big, 1, overLimit, &file), kCatalogueNotFound);
  EXPECT_EQ(file.problem, InputProblem::TooLarge);
  // The file is refused outright, so not even DATE is touched.
  EXPECT_EQ(overLimit.date, "date?");
  EXPECT_EQ(overLimit.type, "type?");
}

TEST(CatalogueLookup, APathThatIsNoFileFindsNothingAndSaysWhatItIs) {
  test::TempDir dir;
  // A directory that bears a catalogue file's name.
  std::filesystem::create_directory(dir.file("ids.json"));
  InputFile file;
  CatalogueInfo info = untouched();
  EXPECT_EQ(lookupCatalogue(dir.file("ids.json"), 1, info, &file), kCatalogueNotFound);
  EXPECT_EQ(file.problem, InputProblem::Directory);
  // /dev/zero is a device rather than a regular file. Reading /proc/self/mem at its start fails,
  // which is reported as ReadError.
  EXPECT_EQ(lookupCatalogue("/dev/zero", 1, info, &file), kCatalogueNotFound);
  EXPECT_EQ(file.problem, InputProblem::Device);
  EXPECT_EQ(lookupCatalogue("/proc/self/mem", 1, info, &file), kCatalogueNotFound);
  EXPECT_EQ(file.problem, InputProblem::ReadError);
  // None of the three lookups touched the info, as its DATE still shows.
  EXPECT_EQ(info.date, "date?");
}

TEST(CatalogueLookup, DeeplyNestedJsonIsRefusedNotRecursedInto) {
  constexpr std::size_t kDepth = 100000;  // far beyond cJSON's nesting limit
  test::TempDir dir;
  const std::string bare = dir.file("brackets.json");
  // Only opening brackets, never closed.
  test::writeBytes(bare, std::string(kDepth, '['));
  const std::string inside = dir.file("inside.json");
  // A valid catalogue holding ID 1 is followed by a deeply nested value under X. The whole file is
  // refused, so even that entry is not found.
  test::writeBytes(inside, R"({"DATE": "d", "IDS": [{"ID": 1}], "X": )" +
                               std::string(kDepth, '[') + std::string(kDepth, ']') + "}");

  for (const std::string& path : {bare, inside}) {
    SCOPED_TRACE(path);
    CatalogueInfo info = untouched();
    EXPECT_EQ(lookupCatalogue(path, 1, info), kCatalogueNotFound);
    EXPECT_EQ(info.date, "date?");
  }
}

}  // namespace
}  // namespace navk
