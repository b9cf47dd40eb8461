#include "engine/database_tally.h"

#include "core/text.h"
#include "ris/line_reader.h"

namespace tagwise {

namespace {

// The value of the first line of ref's record that begins with column
// ("DO  - "), to its line end; empty without one.
std::string_view FirstValue(std::string_view record, std::string_view column) {
  const std::size_t at = FindRisLine(record, column);
  if (at == std::string_view::npos) return {};
  std::string_view value = record.substr(at + column.size());
  return value.substr(0, value.find_first_of("\r\n"));
}

// The PMID of ref, as the program writes it: a number under "AN".
std::string_view PmidOf(std::string_view record) {
  for (std::size_t at = FindRisLine(record, "AN  - "); at != std::string_view::npos;
       at = FindRisLine(record, "AN  - ", at + 1)) {
    std::string_view value = record.substr(at + 6);
    value = value.substr(0, value.find_first_of("\r\n"));
    if (AllDigits(value)) return value;
  }
  return {};
}

std::string_view TitleOf(const Reference& ref) {
  if (ref.titlePresent) {
    std::string_view title = ref.title;
    if (title.size() >= 6 && title.substr(2, 4) == "  - ") title.remove_prefix(6);
    return title.substr(0, title.find_first_of("\r\n"));
  }
  std::string_view title = FirstValue(ref.record, "TI  - ");
  return title.empty() ? FirstValue(ref.record, "T1  - ") : title;
}

}  // namespace

DatabaseTally::DatabaseTally() : unnamed_(UNNAMED_DATABASE) { Clear(); }

void DatabaseTally::Clear() {
  counts_.assign(1, DatabaseCount{std::string(UNNAMED_DATABASE), 0, 0, 0, 0, 0, {}});
  events_.clear();
  rowAt_.clear();
  rows_.clear();
  input_.clear();
  unnamed_ = UNNAMED_DATABASE;
  auditPath_.clear();
  auditFiles_.clear();
  audit_.Close();
  auditError_ = 0;
}

void DatabaseTally::BeginTask(std::string input, std::string_view unnamedDatabase,
                              std::string auditPath) {
  input_ = std::move(input);
  unnamed_ = unnamedDatabase.empty() ? std::string(UNNAMED_DATABASE) : std::string(unnamedDatabase);
  auditPath_ = std::move(auditPath);
}

std::uint32_t DatabaseTally::Number(std::string_view database) {
  if (database.empty()) database = UNNAMED_DATABASE;
  for (std::size_t i = 0; i < counts_.size(); ++i) {
    if (counts_[i].database == database) return static_cast<std::uint32_t>(i);
  }
  counts_.push_back(DatabaseCount{std::string(database), 0, 0, 0, 0, 0, {}});
  return static_cast<std::uint32_t>(counts_.size() - 1);
}

void DatabaseTally::Count(const Event& event, std::int32_t by) {
  DatabaseCount& count = counts_[event.database];
  count.identified += by;
  switch (event.end) {
    case TALLY_WRITTEN:
      count.left += by;
      break;
    case TALLY_NOT_CONVERTED:
      count.notConverted += by;
      break;
    case TALLY_NOT_WRITTEN:
      count.notWritten += by;
      break;
    case TALLY_DUPLICATE:
      count.duplicates += by;
      if (count.keptFrom.size() <= event.kept) count.keptFrom.resize(event.kept + 1);
      count.keptFrom[event.kept] += by;
      break;
  }
}

void DatabaseTally::AddCounts(const std::vector<DatabaseCount>& counts) {
  // The copies kept are counted by the other tally's numbers of their
  // databases, which are numbered again here.
  std::vector<std::uint32_t> numbers;
  numbers.reserve(counts.size());
  for (const DatabaseCount& other : counts) numbers.push_back(Number(other.database));
  for (std::size_t i = 0; i < counts.size(); ++i) {
    const DatabaseCount& other = counts[i];
    DatabaseCount& count = counts_[numbers[i]];
    count.identified += other.identified;
    count.duplicates += other.duplicates;
    count.notConverted += other.notConverted;
    count.notWritten += other.notWritten;
    count.left += other.left;
    for (std::size_t kept = 0; kept < other.keptFrom.size(); ++kept) {
      const std::uint32_t here = numbers[kept];
      if (count.keptFrom.size() <= here) count.keptFrom.resize(here + 1);
      count.keptFrom[here] += other.keptFrom[kept];
    }
  }
}

TallyFacts TallyFactsOf(const Reference& ref, bool audit) {
  TallyFacts facts;
  facts.database = DatabaseOfReference(ref);
  if (audit) {
    facts.pmid = PmidOf(ref.record);
    facts.doi = FirstValue(ref.record, "DO  - ");
    facts.title = TitleOf(ref);
  }
  return facts;
}

void DatabaseTally::Note(const Reference& ref, TallyEnd end, std::int32_t ordinal,
                         const FirstCopy* first) {
  Note(TallyFactsOf(ref, end == TALLY_DUPLICATE), end, ordinal, first);
}

void DatabaseTally::Note(const TallyFacts& facts, TallyEnd end, std::int32_t ordinal,
                         const FirstCopy* first) {
  Event event{Number(DatabaseNamed(facts.database)), end, 0};
  rowAt_.push_back(rows_.size());
  if (end == TALLY_DUPLICATE && first != nullptr) {
    event.kept = Number(first->database);
    if (!auditPath_.empty() && auditError_ == 0) {
      AuditRow row;
      row.input = input_;
      row.ordinal = ordinal;
      row.database = counts_[event.database].database;
      row.pmid = facts.pmid;
      row.doi = facts.doi;
      row.title = facts.title;
      row.keptFile = first->file;
      row.keptOrdinal = first->ordinal;
      row.keptDatabase = counts_[event.kept].database;
      row.writtenTo = first->output;
      row.key = first->key;
      rows_.push_back(AuditLine(row));
    }
  }
  events_.push_back(event);
  Count(event, 1);
}

void DatabaseTally::RollBack(std::size_t mark) {
  if (mark >= events_.size()) return;
  for (std::size_t i = mark; i < events_.size(); ++i) Count(events_[i], -1);
  rows_.resize(rowAt_[mark]);
  events_.resize(mark);
  rowAt_.resize(mark);
}

bool DatabaseTally::Commit() {
  bool ok = true;
  if (!rows_.empty() && auditError_ == 0) {
    // The rows of what the files hold now go in with one write: a kill
    // leaves at most a half row at the end, which the next opening cuts
    // off, and a write that does not go in whole is taken back.
    std::size_t size = 0;
    for (const std::string& line : rows_) size += line.size();
    std::string batch;
    batch.reserve(size);
    for (const std::string& line : rows_) batch += line;
    // A batch that does not go in whole is taken back; its rows then go in
    // one by one, as far as they fit, so that the file holds the same rows
    // whether the records were written in blocks or one at a time.
    bool written = audit_.Append(auditPath_, batch);
    for (std::size_t i = 0; !written && i < rows_.size(); ++i) {
      if (!audit_.Append(auditPath_, rows_[i])) break;
      written = i + 1 == rows_.size();
    }
    if (!written) {
      auditError_ = audit_.LastError();
      ok = false;
    } else if (auditFiles_.empty() || auditFiles_.back() != auditPath_) {
      bool known = false;
      for (const std::string& f : auditFiles_) known = known || f == auditPath_;
      if (!known) auditFiles_.push_back(auditPath_);
    }
  }
  events_.clear();
  rowAt_.clear();
  rows_.clear();
  return ok;
}

}  // namespace tagwise
