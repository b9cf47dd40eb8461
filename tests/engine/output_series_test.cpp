/*
 * Checks three things behind split output: how a piece is named from the first file, how records
 * in an existing file are counted, and where a run goes on writing. The second test lays two files
 * in a temporary folder and drives one OutputSeries as a run would: SetLimit, Choose for each
 * task, RecordWritten for each record, with Full telling when the piece has reached its limit.
 */
#include "engine/output_series.h"

#include <gtest/gtest.h>

#include "test_files.h"

namespace tagwise {
namespace {

TEST(OutputSeriesTest, PiecesAreNumberedBesideTheFirst) {
  const struct {
    const char* base;
    int piece;
    const char* expected;
  } kCases[] = {
      {"rm000.txt", 0, "rm000.txt"},
      {"rm000.txt", 1, "rm001.txt"},
      {"rm000.txt", 12, "rm012.txt"},
      {"RM000.TXT", 1000, "RM1000.TXT"},
      {"/refs/rm005.txt", 2, "/refs/rm007.txt"},
      {"out.txt", 1, "out-001.txt"},
      {"out.ris.txt", 3, "out.ris-003.txt"},
      {"results", 1, "results-001"},
      {"/my.dir/results", 2, "/my.dir/results-002"},
      {".hidden", 1, ".hidden-001"},
      {"rm.txt", 1, "rm-001.txt"},
      {"refs2024.txt", 1, "refs2024-001.txt"},
  };
  // The piece is added to a three-digit number in the name, so rm005 with piece 2 gives rm007,
  // while refs2024 gets a suffix.
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.base) + " " + std::to_string(c.piece));
    EXPECT_EQ(c.expected, PiecePath(c.base, c.piece));
  }
}

std::string Records(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "\r\nTY  - JOUR\r\nTI  - T\r\nER  - \r\n";
  return text;
}

TEST(OutputSeriesTest, ARunContinuesInTheLastPieceAndFillsEachInTurn) {
  TempDir dir;
  const std::string base = dir / "rm000.txt";
  WriteFile(base, Records(2));
  WriteFile(dir / "rm001.txt", Records(1) + "\nER  - \n");  // an LF end line too
  std::int64_t count = 0;
  ASSERT_TRUE(CountRecords(dir / "rm001.txt", count));
  EXPECT_EQ(2, count);

  OutputSeries series;
  series.SetLimit(3);
  std::string path;
  // The first file has room for one more record, yet the last piece is chosen; its 2 records and
  // one more reach the limit of 3.
  ASSERT_TRUE(series.Choose(base, path));
  EXPECT_EQ(dir / "rm001.txt", path);
  series.RecordWritten();
  EXPECT_TRUE(series.Full());
  // The next task of the run starts in the next piece.
  ASSERT_TRUE(series.Choose(base, path));
  EXPECT_EQ(dir / "rm002.txt", path);
  EXPECT_FALSE(series.Full());

  OutputSeries unsplit;
  ASSERT_TRUE(unsplit.Choose(base, path));
  EXPECT_EQ(base, path);
  unsplit.RecordWritten();
  EXPECT_FALSE(unsplit.Full());

  ASSERT_TRUE(CountRecords(dir / "missing.txt", count));
  EXPECT_EQ(0, count);
  EXPECT_FALSE(CountRecords(dir.path().string(), count));
}

}  // namespace
}  // namespace tagwise
