/*
 * Tests catalogueSummaryLine, which joins the type, legend, TK and date of a lookup into one
 * comma-separated line. Its output is checked both for given values and after real lookups. The TK
 * part is left out for kNoTk, and a not-found result gives a fixed message whatever the info
 * holds.
 */
#include "identity/catalogue.h"

#include <gtest/gtest.h>

#include <string>

namespace navk {
namespace {

const std::string kDir = std::string(NAVK_TEST_DATA_DIR) + "/catalogue/";

TEST(CatalogueSummary, JoinsTypeLegendTkAndDate) {
  struct Case {
    int result;
    CatalogueInfo info;
    const char* line;
  };
  // TK 0 is printed like any other value; only kNoTk is left out. An empty date still leaves the
  // trailing separator.
  const Case cases[] = {
      {kCatalogueFound, {"C", "A", kNoTk, "B"}, "A, B, C"},
      {kCatalogueFound, {"C", "A", 120, "B"}, "A, B, TK=120, C"},
      {kCatalogueFound, {"C", "A", 0, "B"}, "A, B, TK=0, C"},
      {kCatalogueFound, {"", "A", kNoTk, "B"}, "A, B, "},
      {kCatalogueNotFound, {"C", "A", 120, "B"}, "Die ID wurde NICHT gefunden!!!"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(catalogueSummaryLine(c.result, c.info), c.line);
  }
}

// What a caller shows after starting from empty texts and TK -1.
std::string summaryFor(const std::string& file, unsigned id) {
  CatalogueInfo info;
  const int result = lookupCatalogue(kDir + file, id, info);
  return catalogueSummaryLine(result, info);
}

TEST(CatalogueSummary, LinesForRealCatalogues) {
  EXPECT_EQ(summaryFor("catalogue.json", 4660),
            "NK-3 static, three channels, TK=120, 2024-03-18");
  // A TK written as -1 in the file equals kNoTk, so the line has no TK part.
  EXPECT_EQ(summaryFor("catalogue.json", 21), "TK given as -1, no TK, 2024-03-18");
  EXPECT_EQ(summaryFor("no_date.json", 1), "NK-2, no date in file, TK=33, ");
  EXPECT_EQ(summaryFor("catalogue.json", 9999), "Die ID wurde NICHT gefunden!!!");
}

}  // namespace
}  // namespace navk
