// The references of a run counted per database, for a flow diagram of a
// review: identified, duplicates removed (and the database of the copy
// kept), not converted and left; with the audit rows of the duplicates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/reference.h"
#include "engine/duplicate_audit.h"
#include "engine/duplicate_index.h"

namespace tagwise {

// The name under which references that name no database are counted,
// where their source names none either.
inline constexpr std::string_view UNNAMED_DATABASE = "(no database named)";

// The counts of one database. identified = left + duplicates +
// notConverted + notWritten.
struct DatabaseCount {
  std::string database;
  std::int32_t identified = 0;
  std::int32_t duplicates = 0;  // skipped as copies of a reference kept
  std::int32_t notConverted = 0;
  std::int32_t notWritten = 0;  // their record's write failed
  std::int32_t left = 0;        // written to the output
  // Of the duplicates, how many had their kept copy in each database, by
  // the database's number in the tally's counts; 0 for those of none.
  std::vector<std::int32_t> keptFrom;
};

// How a finished reference is counted: what FinishReference decided.
enum TallyEnd : int {
  TALLY_WRITTEN = 0,
  TALLY_NOT_CONVERTED = 1,
  TALLY_DUPLICATE = 2,
  TALLY_NOT_WRITTEN = 3,
};

// What the tally takes of a reference: the database it names (empty: none)
// and, for the audit row of a duplicate, its PMID, DOI and title.
struct TallyFacts {
  std::string_view database;
  std::string_view pmid;
  std::string_view doi;
  std::string_view title;
};

// The facts of ref, valid while it is unchanged; audit: those of the audit
// row too.
TallyFacts TallyFactsOf(const Reference& ref, bool audit);

// Counts each finished reference under its database. What a task notes
// stays pending until it is committed: when the references behind a point
// are left out (their block could not be written, a reference was given
// up), the tally is rolled back to it, as the task's counters are.
class DatabaseTally {
 public:
  DatabaseTally();

  // The task whose references are noted from now on: its input, the name
  // for references without a "DB" line (empty: UNNAMED_DATABASE), and the
  // audit file for its duplicates (empty: none).
  void BeginTask(std::string input, std::string_view unnamedDatabase, std::string auditPath);
  // Counts ref (before it is cleared) as it ended; first: the copy kept of
  // a duplicate, ordinal its number in the input.
  void Note(const Reference& ref, TallyEnd end, std::int32_t ordinal,
            const FirstCopy* first = nullptr);
  // The same for a reference already cleared, by what it held.
  void Note(const TallyFacts& facts, TallyEnd end, std::int32_t ordinal,
            const FirstCopy* first = nullptr);

  // The database under which ref is counted: its "DB" line, else the
  // task's name for references without one. Valid until the next Note.
  std::string_view DatabaseOf(const Reference& ref) const {
    return DatabaseNamed(DatabaseOfReference(ref));
  }
  // The database under which a reference that names named is counted.
  std::string_view DatabaseNamed(std::string_view named) const {
    return named.empty() ? std::string_view(unnamed_) : named;
  }

  // The point to roll back to: everything noted so far.
  std::size_t Mark() const { return events_.size(); }
  // Forgets what was noted after mark (no later than the last commit's).
  void RollBack(std::size_t mark);
  // What was noted stays: the audit rows of its duplicates are appended to
  // the audit file. False when they could not be written (the first time
  // only; AuditError says why); later rows of the run are then dropped.
  [[nodiscard]] bool Commit();

  // Per database, in the order they were met; the first entry is
  // UNNAMED_DATABASE (it may count nothing).
  const std::vector<DatabaseCount>& Counts() const { return counts_; }
  // The audit files written to in this run, in order.
  const std::vector<std::string>& AuditFiles() const { return auditFiles_; }
  int AuditError() const { return auditError_; }
  const std::string& AuditPath() const { return auditPath_; }

  // Adds the counts of another tally (its Counts(), all committed), as if
  // its references had been noted here after those noted so far: its
  // databases not counted here yet follow in its order.
  void AddCounts(const std::vector<DatabaseCount>& counts);

  // Forgets everything, as at the start of a run.
  void Clear();

 private:
  struct Event {
    std::uint32_t database;
    TallyEnd end;
    std::uint32_t kept;  // of a duplicate
  };
  std::uint32_t Number(std::string_view database);
  void Count(const Event& event, std::int32_t by);

  std::vector<DatabaseCount> counts_;
  std::vector<Event> events_;       // since the last commit
  std::vector<std::size_t> rowAt_;  // of each event, the rows noted before it
  std::vector<std::string> rows_;   // the audit lines since the last commit
  std::string input_;
  std::string unnamed_;
  std::string auditPath_;
  std::vector<std::string> auditFiles_;
  DuplicateAudit audit_;
  int auditError_ = 0;
};

}  // namespace tagwise
