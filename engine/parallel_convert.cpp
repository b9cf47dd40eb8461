#include "engine/parallel_convert.h"

#include <poll.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "core/export_lines.h"
#include "engine/duplicate_index.h"
#include "engine/lamp_input.h"
#include "engine/reference_check.h"
#include "engine/reference_ends.h"
#include "engine/reference_loop.h"
#include "engine/reference_reader.h"
#include "engine/start_threads.h"
#include "filters/apply_filter.h"

namespace tagwise {

namespace {

// The input bytes of a block, in memory that is used again block after
// block: it is filled with zeros only where it grows.
class InputBytes {
 public:
  std::size_t size() const { return size_; }
  std::string_view View() const { return {memory_.data(), size_}; }
  // Makes room for n more bytes behind the end; returns where they go.
  char* Extend(std::size_t n) {
    if (size_ + n > memory_.size()) {
      // A block is filled to about the same size each time it is used:
      // it grows by a quarter, not twice its size, when it holds a longer
      // rest of the block before.
      memory_.resize(std::max(size_ + n, memory_.size() + memory_.size() / 4));
    }
    return memory_.data() + size_;
  }
  void Grew(std::size_t n) { size_ += n; }
  void Truncate(std::size_t n) { size_ = std::min(size_, n); }
  void Assign(std::string_view bytes) {
    size_ = 0;
    if (bytes.empty()) return;
    std::memcpy(Extend(bytes.size()), bytes.data(), bytes.size());
    size_ = bytes.size();
  }
  void Clear() { size_ = 0; }
  // The memory the bytes stand in, at least size() long, for a reader to
  // read them where they are (ReferenceReader::PrimeWhole).
  std::vector<char>& Memory() { return memory_; }

 private:
  std::vector<char> memory_;
  std::size_t size_ = 0;
};

// What converting one reference gave: where its texts end in its block's
// texts, what it adds to the counts, and what the task's loop needs to
// decide and show what the one-thread loop would.
struct ConvertedReference {
  std::size_t outputEnd = 0;  // its record, when it converts
  std::size_t logEnd = 0;     // its log entry, when it has one
  std::uint32_t fields = 0;   // read, each followed by a pump of the host
  std::int32_t warnings = 0;
  std::int32_t errors = 0;
  std::int32_t notConverted = 0;
  bool suspect = false;
  // Whether it was read to its end; otherwise it is left out: a read failed
  // in its middle, or memory ran out.
  bool whole = true;
  bool outOfMemory = false;  // the task ends after it
  // The offset of the last input byte the reader had needed by its end;
  // none for the last reference of the input.
  std::optional<std::uint64_t> needed;
  ReferenceKeys keys;  // when duplicates are skipped
  // What the run's tally counts of it: the database it names, and when
  // duplicates are skipped, what the audit of a duplicate names.
  std::string database;
  std::string pmid;
  std::string doi;
  std::string title;
};

enum BlockState : int {
  BLOCK_READ = 0,        // waits for a worker
  BLOCK_CONVERTING = 1,  // a worker has it
  BLOCK_CONVERTED = 2,   // waits for the writer
};

// A run of whole references of the input.
struct Block {
  InputBytes input;
  std::uint64_t start = 0;  // the input offset of its first byte
  bool last = false;        // it ends the input
  int readError = 0;        // the errno that ended the input, in the last block
  // Memory ran out while it was read or converted: its references from the
  // one that met it on are not there, and the task ends after those that
  // are.
  bool outOfMemory = false;
  bool outOfMemoryReading = false;  // while it was read
  // The reference it begins with is longer than a block may be: the
  // writer reads it and the rest of the input in line.
  bool tail = false;
  BlockState state = BLOCK_READ;
  std::shared_ptr<const Settings> settings;

  std::string output;
  std::string log;
  std::vector<ConvertedReference> refs;

  // Forgets what converting it gave, so that it is converted again.
  void ClearConverted() {
    output.clear();
    log.clear();
    refs.clear();
    outOfMemory = outOfMemoryReading;
  }

  void Clear() {
    input.Clear();
    last = false;
    readError = 0;
    outOfMemory = false;
    outOfMemoryReading = false;
    tail = false;
    state = BLOCK_READ;
    settings.reset();
    output.clear();
    log.clear();
    refs.clear();
  }
};

// The end of a block for the reader of its bytes: nothing more comes, and
// a read failure of the input that ended in it is reported there.
class BlockEnd : public InputSource {
 public:
  explicit BlockEnd(int error) : error_(error) {}
  long Read(char*, std::size_t) override { return error_ != 0 ? -1 : 0; }
  int Error() const override { return error_; }

 private:
  int error_;
};

// The most blocks read, converted or written at once.
constexpr std::size_t MAX_BLOCKS = 40;
// The blocks read, and not yet taken, for which the reading thread wakes a
// worker; fewer wait for a worker to be done or to be woken by another.
constexpr std::size_t WAKE_BATCH = 4;
// The blocks besides one per worker: those read ahead, those converted
// ahead of their turn and those the writer holds.
constexpr std::size_t SPARE_BLOCKS = 6;
// A file shorter than this many blocks is converted in line.
constexpr std::uint64_t SMALL_FILE_BLOCKS = 4;
// The most bytes a block grows to while no reference ends in it: a longer
// reference, and all after it, are read and converted in line.
constexpr std::size_t MAX_BLOCK_BYTES = std::size_t{8} << 20;
// The most blocks done with whose records the output gathers where they
// stand; a block in the writer's hands besides, and two in the reader's,
// leave one for the workers at the fewest blocks. With more blocks in
// flight, a few more are held, so that the records of a block of writes
// are seldom copied: it spans a few blocks of the default size.
constexpr std::size_t MAX_HELD_BLOCKS = 2;
constexpr std::size_t MAX_HELD_BLOCKS_OF_MANY = 4;
constexpr std::size_t MANY_BLOCKS = 16;

// How much less the workers' threads are to the scheduler than the
// reading and the writing thread.
constexpr int WORKER_NICENESS = 5;

// What the threads of a task share and never change while it runs.
struct TaskConstants {
  SourceType source;
  bool keys;  // duplicates are skipped: each reference's keys are taken
  std::uint64_t seed;
  bool identifiers;
  std::size_t blockSize;
};

// Converts blocks, one after another, as the one-thread loop converts
// their references, with the texts kept in memory.
class BlockConverter {
 public:
  explicit BlockConverter(const TaskConstants& constants) : constants_(constants) {
    output_.KeepInMemory();
    log_.KeepInMemory();
  }

  // Converts the references of block; when memory runs out, the block keeps
  // those before and the one that met it, marked.
  void Convert(Block& block) {
    output_.SwapPending(block.output);
    log_.SwapPending(block.log);
    try {
      BlockEnd end(block.readError);
      // The reader reads the whole block where it stands and never reads
      // more; the block has its memory back at the end.
      ReferenceReader reader(end, constants_.source, 1);
      const std::string_view bytes = block.input.View();
      reader.PrimeWhole(block.input.Memory(), bytes.size(), block.readError);
      struct HandBack {
        ReferenceReader& reader;
        std::vector<char>& memory;
        ~HandBack() { reader.SwapBuffer(memory); }
      } handBack{reader, block.input.Memory()};
      while (!ConvertOne(reader, block, !block.last, *block.settings, bytes)) {
      }
    } catch (const std::bad_alloc&) {
      block.outOfMemory = true;
    }
    output_.SwapPending(block.output);
    log_.SwapPending(block.log);
  }

  // Converts the next reference of reader into block, as its last. bytes:
  // what the reader was primed with, the input from block.start on, when
  // the reader reads nothing else (the reference's look-ahead is told from
  // it). inputGoesOn: behind the reader's input, the input goes on, so that
  // where the reader's ends, a reference ends. Returns true when it was the
  // reader's last, or memory ran out (block.outOfMemory).
  bool ConvertOne(ReferenceReader& reader, Block& block, bool inputGoesOn, const Settings& settings,
                  std::string_view bytes) {
    const bool errorAuthor = settings.ErrorAuthor != 0;
    const IncompleteReferences incomplete = IncompleteReferencesOf(settings);
    bool ended = false;
    ConvertedReference converted;
    // The number of the reference is the writer's to give.
    TaskProgress progress;
    progress.numberedLater = true;
    ConversionStats stats;
    const std::uint64_t from = block.start + reader.Position();
    try {
      long readResult;
      do {
        readResult = reader.ReadReference(field_);
        ++converted.fields;
        if (readResult == READ_END_OF_INPUT) {
          ended = true;
          if (inputGoesOn) readResult = READ_END_OF_REFERENCE;
        }
        if (reader.FieldWasCut()) ref_.tooLong = true;
        const FilterResult result = ApplyFilter(field_, ref_, constants_.source, settings);
        if (result == FILTER_ERROR && readResult != READ_END_OF_REFERENCE) {
          progress.conversionError = true;
        } else if (result == FILTER_NO_MEMORY) {
          converted.outOfMemory = true;
        }
      } while (readResult > 0);
      if (readResult == READ_END_OF_REFERENCE) {
        const std::uint64_t next = block.start + reader.Position();
        converted.needed =
            bytes.empty() ? next
                          : NeededByReference(bytes, block.start, from, next, constants_.source);
      }
      const bool cut = readResult == READ_END_OF_INPUT && reader.ReadError() != 0 &&
                       !reader.LastFieldEndedReference();
      if (cut) {
        converted.whole = false;
        ref_.Clear();
      } else {
        CompleteReference(ref_, errorAuthor);
        const TallyFacts facts = TallyFactsOf(ref_, constants_.keys);
        converted.database = facts.database;
        if (constants_.keys) {
          converted.keys =
              KeysOfReference(ref_, collector_, constants_.seed, constants_.identifiers);
          converted.pmid = facts.pmid;
          converted.doi = facts.doi;
          converted.title = facts.title;
        }
        FinishReference(ref_, progress, {errorAuthor, incomplete}, {output_, log_, nullptr}, stats,
                        scratch_);
      }
    } catch (const std::bad_alloc&) {
      // The reader or the writing of this reference: it is left out, and
      // the task ends after the whole references before it.
      ref_ = Reference{};
      output_.DropUnfinishedReference();
      log_.DropUnfinishedReference();
      const std::uint32_t fields = converted.fields;
      converted = ConvertedReference{};
      converted.fields = fields;
      converted.whole = false;
      converted.outOfMemory = true;
      block.refs.push_back(converted);
      block.outOfMemory = true;
      return true;
    }
    converted.warnings = stats.Warnings;
    converted.errors = stats.Errors;
    converted.notConverted = stats.ReferencesNotConverted;
    converted.suspect = progress.suspects > 0;
    output_.EndReference();
    log_.EndReference();
    converted.outputEnd = output_.PendingBytes();
    converted.logEnd = log_.PendingBytes();
    block.refs.push_back(converted);
    if (converted.outOfMemory) block.outOfMemory = true;
    return ended || converted.outOfMemory;
  }

  // The texts of block's references are gathered from now on, and handed
  // to it by Take.
  void Give(Block& block) {
    output_.SwapPending(block.output);
    log_.SwapPending(block.log);
  }
  void Take(Block& block) { Give(block); }

 private:
  // A copy of its own: what a worker reads for every field stays in its
  // cache, whatever the task's thread writes beside the task's constants.
  const TaskConstants constants_;
  AppendFile output_;
  AppendFile log_;
  Reference ref_;
  std::string field_;
  std::string scratch_;
  KeyCollector collector_;
};

// The reading thread, the workers and the blocks between them and the
// task's thread, which takes the converted blocks in input order.
class Pipeline {
 public:
  Pipeline(RunningTask& task, std::size_t firstTagLine, const TaskConstants& constants)
      : constants_(constants),
        head_(std::string_view(task.files.head).substr(firstTagLine)),
        firstTagLine_(firstTagLine),
        fd_(task.files.input.fd()),
        settings_(std::make_shared<const Settings>(task.state.settings)) {
    const unsigned jobs = std::max(1u, task.state.options.jobs);
    // The blocks in flight bound the memory, whatever the input's size.
    // A few blocks besides the workers' own are enough to keep them busy
    // and to let the writer hold the blocks its writes gather.
    maxBlocks_ = std::min({2 * static_cast<std::size_t>(jobs) + 2,
                           static_cast<std::size_t>(jobs) + SPARE_BLOCKS, MAX_BLOCKS});
    jobs_ = jobs;
  }

  // Starts the threads. False: the reading thread could not be started,
  // and nothing was read. A worker that cannot be started leaves its work
  // to the others; the task's thread converts what no worker takes.
  [[nodiscard]] bool Start() {
    try {
      reader_ = std::thread([this] { ReadInput(); });
    } catch (const std::system_error&) {
      return false;
    }
    StartThreads(workers_, jobs_, [this] { Work(); });
    return true;
  }

  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;

  ~Pipeline() {
    {
      std::lock_guard lock(mutex_);
      cancelled_ = true;
    }
    readable_.notify_all();
    freed_.notify_all();
    if (reader_.joinable()) reader_.join();
    for (std::thread& w : workers_) w.join();
  }

  // The next block in input order, converted. When stop() says so while it
  // waits, the input ends where the reading stands, as a read given up at
  // a stop request ends it (EINTR). The block stays the caller's until
  // Release.
  template <typename Stop>
  Block* NextConverted(Stop stop) {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (!order_.empty()) {
        Block* front = order_.front();
        if (front->state == BLOCK_CONVERTED) {
          order_.pop_front();
          return front;
        }
        if (front->state == BLOCK_READ) {
          // Every worker is busy with a later block: this one is
          // converted here.
          front->state = BLOCK_CONVERTING;
          --readable_count_;
          front->settings = settings_;
          lock.unlock();
          own_.Convert(*front);
          lock.lock();
          order_.pop_front();
          return front;
        }
      }
      if (!stopReading_ && stop()) stopReading_ = true;
      converted_.wait_for(lock, std::chrono::milliseconds(20));
    }
  }

  void Release(Block* block) {
    block->Clear();
    bool wake;
    {
      std::lock_guard lock(mutex_);
      free_.push_back(block);
      // A reader that waits is woken for a few blocks at once, not for each.
      wake = readerWaits_ && free_.size() >= FreeBlocksToWake();
    }
    if (wake) freed_.notify_one();
  }

  // The settings that blocks converted from now on use. The blocks that
  // were converted ahead with those before are converted again, so that
  // the settings hold from the next block the writer takes, as they would
  // from the next reference on one thread.
  void PublishSettings(const Settings& settings) {
    auto copy = std::make_shared<const Settings>(settings);
    bool again = false;
    {
      std::lock_guard lock(mutex_);
      settings_ = std::move(copy);
      for (Block* block : order_) {
        if (block->state == BLOCK_CONVERTED && !block->tail) {
          ConvertAgain(*block);
          again = true;
        }
      }
    }
    if (again) readable_.notify_all();
  }

  // How many blocks done with the writer may hold while their records
  // wait in the output.
  std::size_t MaxHeldBlocks() const {
    return maxBlocks_ >= MANY_BLOCKS ? MAX_HELD_BLOCKS_OF_MANY : MAX_HELD_BLOCKS;
  }

  // The offset where the input ended, once the last block has been read.
  std::uint64_t InputEnd() const { return inputEnd_; }

 private:
  // A block to fill, when one may be filled: null once the task is over.
  Block* FreeBlock() {
    std::unique_lock lock(mutex_);
    if (free_.empty() && blocks_.size() >= maxBlocks_) {
      // The blocks handed without a wake are not left waiting meanwhile.
      if (readable_count_ > 0) readable_.notify_one();
      readerWaits_ = true;
      freed_.wait(lock, [this] { return cancelled_ || free_.size() >= FreeBlocksToWake(); });
      readerWaits_ = false;
    }
    if (cancelled_) return nullptr;
    if (!free_.empty()) {
      Block* block = free_.back();
      free_.pop_back();
      return block;
    }
    lock.unlock();
    auto block = std::make_unique<Block>();
    Block* raw = block.get();
    lock.lock();
    blocks_.push_back(std::move(block));
    return raw;
  }

  void Hand(Block* block) {
    bool front;
    bool wake;
    {
      std::lock_guard lock(mutex_);
      // The tail is no worker's.
      block->state = block->tail ? BLOCK_CONVERTED : BLOCK_READ;
      order_.push_back(block);
      if (!block->tail) ++readable_count_;
      front = order_.front() == block;
      // Waking a worker costs the reading thread more than cutting a
      // block: it wakes one for a few blocks, which wakes the next (Work),
      // unless the block is wanted at once: the writer waits for it, it
      // is the last, or no worker is busy, which would take it when done.
      wake = readable_count_ >= WAKE_BATCH || front || block->last || busyWorkers_ == 0;
    }
    if (wake) readable_.notify_one();
    // The writer waits for the first block only.
    if (front) converted_.notify_one();
  }

  // Hands block back to the workers to be converted again; mutex_ is held.
  void ConvertAgain(Block& block) {
    block.ClearConverted();
    block.state = BLOCK_READ;
    ++readable_count_;
  }

  std::size_t FreeBlocksToWake() const { return std::max<std::size_t>(1, maxBlocks_ / 4); }

  // Reads up to n bytes behind the end of block's input. Returns the number
  // read, fewer at the end of the input; error is set when a read failed.
  // A pipe is waited for in short turns, so that the end of the task ends
  // the wait.
  std::size_t ReadInto(Block& block, std::size_t n, bool regular, int& error) {
    char* dest = block.input.Extend(n);
    std::size_t done = 0;
    while (done < n) {
      if (!regular) {
        pollfd wanted{fd_, POLLIN, 0};
        const int ready = ::poll(&wanted, 1, 50);
        if (Ended(error)) break;
        if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
      } else if (Ended(error)) {
        break;
      }
      const ssize_t got = ::read(fd_, dest + done, n - done);
      if (got < 0) {
        if (errno == EINTR) continue;
        error = errno;
        break;
      }
      if (got == 0) break;
      done += static_cast<std::size_t>(got);
    }
    block.input.Grew(done);
    return done;
  }

  bool Cancelled() {
    std::lock_guard lock(mutex_);
    return cancelled_;
  }

  // Whether reading is to end: the task is over, or the input is to end
  // here at a stop request (error is then EINTR).
  bool Ended(int& error) {
    std::lock_guard lock(mutex_);
    if (stopReading_) error = EINTR;
    return cancelled_ || stopReading_;
  }

  void ReadInput() {
    struct stat info {};
    const bool regular = ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode);
    const std::size_t blockSize = std::max<std::size_t>(constants_.blockSize, 1);
    Block* block = FreeBlock();
    if (block == nullptr) return;
    bool ended = false;
    int error = 0;
    try {
      block->start = firstTagLine_;
      block->input.Assign(head_);
      // Where the last look for a reference's beginning stopped: beginnings
      // before it showed there already.
      std::uint64_t lookedAt = block->start;
      for (;;) {
        if (block->input.size() >= blockSize) {
          // A block ends where the last reference that it holds whole ends.
          const std::optional<std::uint64_t> cut = LastReferenceStart(
              block->input.View(), block->start, block->start, lookedAt, constants_.source);
          lookedAt = block->start + block->input.size();
          if (!cut && !ended && block->input.size() >= MAX_BLOCK_BYTES) {
            block->tail = true;
            Hand(block);
            return;
          }
          if (cut) {
            Block* next = FreeBlock();
            if (next == nullptr) return;
            const std::size_t length = static_cast<std::size_t>(*cut - block->start);
            next->start = *cut;
            next->input.Assign(block->input.View().substr(length));
            block->input.Truncate(length);
            Hand(block);
            block = next;
            lookedAt = block->start;
          }
        }
        if (ended) break;
        if (Cancelled()) {
          Release(block);
          return;
        }
        if (ReadInto(*block, blockSize, regular, error) < blockSize) ended = true;
      }
    } catch (const std::bad_alloc&) {
      // The references read whole before are converted; the task ends
      // where this block begins.
      block->outOfMemory = true;
      block->outOfMemoryReading = true;
    }
    block->last = true;
    block->readError = error;
    inputEnd_ = block->start + block->input.size();
    Hand(block);
  }

  void Work() {
    // The reading and the writing thread go first when the cores are
    // busy: every worker waits for them.
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, 0);
    if (errno == 0)
      (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), nice + WORKER_NICENESS);
    BlockConverter converter(constants_);
    for (;;) {
      Block* block = nullptr;
      bool wakeNext;
      {
        std::unique_lock lock(mutex_);
        readable_.wait(lock, [&] {
          if (cancelled_) return true;
          if (readable_count_ == 0) return false;
          for (Block* b : order_) {
            if (b->state == BLOCK_READ) {
              block = b;
              return true;
            }
          }
          return false;
        });
        if (cancelled_) return;
        --readable_count_;
        ++busyWorkers_;
        block->state = BLOCK_CONVERTING;
        block->settings = settings_;
        wakeNext = readable_count_ > 0;
      }
      // The blocks the reading thread handed without a wake go to the
      // workers one after another.
      if (wakeNext) readable_.notify_one();
      converter.Convert(*block);
      bool front;
      bool again = false;
      {
        std::lock_guard lock(mutex_);
        --busyWorkers_;
        if (block->settings != settings_) {
          // The settings changed while it was converted.
          ConvertAgain(*block);
          again = true;
        } else {
          block->state = BLOCK_CONVERTED;
        }
        front = order_.front() == block;
      }
      if (again) readable_.notify_one();
      if (front) converted_.notify_one();
    }
  }

  const TaskConstants& constants_;
  std::string head_;
  std::uint64_t firstTagLine_;
  int fd_;
  BlockConverter own_{constants_};

  std::mutex mutex_;
  std::condition_variable readable_;   // a block waits for a worker
  std::condition_variable converted_;  // a block was read or converted
  std::condition_variable freed_;      // a block can be filled
  std::size_t readable_count_ = 0;
  unsigned busyWorkers_ = 0;  // converting a block
  bool cancelled_ = false;
  bool readerWaits_ = false;  // for free blocks
  bool stopReading_ = false;  // the input ends where the reading stands
  unsigned jobs_;
  std::shared_ptr<const Settings> settings_;
  std::vector<std::unique_ptr<Block>> blocks_;  // all there are
  std::size_t maxBlocks_;
  std::vector<Block*> free_;
  std::deque<Block*> order_;    // read, in input order, not yet taken by the writer
  std::uint64_t inputEnd_ = 0;  // set before the last block is handed over

  std::thread reader_;
  std::vector<std::thread> workers_;
};

int ProgressPercent(std::uint64_t taken, long long length) {
  if (length <= 0) return 0;
  const std::uint64_t percent = taken * 100 / static_cast<std::uint64_t>(length);
  return percent > 100 ? 100 : static_cast<int>(percent);
}

// The task's side: takes the converted references in input order and
// hands them to the output and the log as the one-thread loop does,
// reference by reference, with the same pumps, lamp and progress.
class ParallelLoop {
 public:
  // pipeline must have started and outlive the loop.
  ParallelLoop(RunningTask& task, Pipeline& pipeline, const TaskConstants& constants)
      : task_(task),
        state_(task.state),
        headLength_(task.files.head.size()),
        readBlock_(std::max<std::size_t>(task.state.options.readBlockSize, 1)),
        output_(task, referenceCounter_),
        published_(task.state.settings),
        pipeline_(pipeline),
        inLine_(constants),
        stop_([&host = task.host] { return host.StopRequested(); }) {
    BeginTaskTally(task);
    state_.status.taskRunning = true;
    state_.status.task = {};
  }

  ~ParallelLoop() {
    // Whatever is still gathered no longer stands in the blocks.
    output_.Writes().Output().Own();
    for (Block* block : held_) pipeline_.Release(block);
    if (block_ != nullptr) pipeline_.Release(block_);
  }

  bool InputEnded() const { return inputEnded_; }

  void Next() {
    const ConvertedReference* converted = NextReference();
    ++referenceCounter_;
    progress_.ordinal = referenceCounter_ - 1;
    task_.host.PumpMessages(converted->fields);
    ShowReads(*converted);
    if (published_ != state_.settings) {
      published_ = state_.settings;
      pipeline_.PublishSettings(published_);
    }
    const std::int32_t writtenBefore = state_.stats.ReferencesWritten;
    const bool whole = Apply(*converted);
    if (!whole) --referenceCounter_;
    if (state_.stats.ReferencesWritten > writtenBefore) state_.series.RecordWritten();
    Commit(whole);
  }

  std::optional<TaskOutcome> StopReason() {
    Host& host = task_.host;
    if (const std::optional<TaskOutcome> stop = WriteOrMemoryStop(progress_, outOfMemory_, host)) {
      return stop;
    }
    const int readError = InputEnded() ? readError_ : 0;
    if (readError == EINTR) return TASK_ABORTED;
    if (readError != 0) {
      host.ShowTaskFailure(CannotRead(task_.inputPath, readError));
      return TASK_READ_FAILED;
    }
    if (state_.abortTask) return TASK_ABORTED;
    return std::nullopt;
  }

  void ShowProgress() {
    state_.status.task = {ProgressPercent(bytesTaken_, task_.files.input.Length()),
                          referenceCounter_ - 1, progress_.suspects};
    task_.host.RepaintStatus(state_.status);
  }

  [[nodiscard]] bool NextPieceWhenFull() {
    if (!state_.series.Full() || InputEnded()) return true;
    return output_.NextPiece(referenceCounter_, progress_);
  }

  std::int32_t End(bool stopped) {
    output_.Writes().End();
    output_.EndSection(referenceCounter_, progress_, stopped);
    CommitTaskTally(task_);
    return referenceCounter_ - 1;
  }

 private:
  // The next reference in input order, its block converted.
  const ConvertedReference* NextReference() {
    if (tailReader_) return NextInLine();
    while (block_ == nullptr || next_ == block_->refs.size()) {
      if (block_ != nullptr) {
        if (block_->outOfMemory) {
          // Memory ran out while the block was read or converted: the task
          // ends after the whole references before.
          lastOfInput_ = true;
          return &NotRead();
        }
        // Its records may wait in the output until the next block is written.
        held_.push_back(block_);
        block_ = nullptr;
      }
      block_ = pipeline_.NextConverted([this] { return task_.host.StopRequested(); });
      next_ = 0;
      outputAt_ = logAt_ = 0;
      if (block_->tail) {
        // The reader stopped at a reference too long for a block; the file
        // goes on where it stopped.
        tailFile_.emplace(task_.files.input.fd(), &stop_);
        tailLamp_.emplace(*tailFile_, state_.status, task_.host);
        tailReader_.emplace(*tailLamp_, task_.report.source, readBlock_);
        tailReader_->Prime(block_->input.View());
        return NextInLine();
      }
    }
    const ConvertedReference& converted = block_->refs[next_++];
    outputText_ =
        std::string_view(block_->output).substr(outputAt_, converted.outputEnd - outputAt_);
    logText_ = std::string_view(block_->log).substr(logAt_, converted.logEnd - logAt_);
    outputAt_ = converted.outputEnd;
    logAt_ = converted.logEnd;
    lastOfInput_ = block_->last && !block_->outOfMemory && next_ == block_->refs.size();
    if (lastOfInput_) readError_ = block_->readError;
    return &converted;
  }

  // The next reference of the input's tail, read and converted here.
  const ConvertedReference* NextInLine() {
    block_->output.clear();
    block_->log.clear();
    block_->refs.clear();
    next_ = 0;
    outputAt_ = logAt_ = 0;
    inLine_.Give(*block_);
    bool ended;
    try {
      ended = inLine_.ConvertOne(*tailReader_, *block_, false, state_.settings, {});
    } catch (const std::bad_alloc&) {
      ended = true;
    }
    inLine_.Take(*block_);
    if (block_->refs.empty()) {
      lastOfInput_ = true;
      return &NotRead();
    }
    const ConvertedReference& converted = block_->refs[next_++];
    outputText_ = block_->output;
    logText_ = block_->log;
    lastOfInput_ = ended && !block_->outOfMemory;
    if (lastOfInput_) readError_ = tailReader_->ReadError();
    return &converted;
  }

  // A reference that could not be read for want of memory.
  static const ConvertedReference& NotRead() {
    static const ConvertedReference notRead = [] {
      ConvertedReference c;
      c.whole = false;
      c.outOfMemory = true;
      return c;
    }();
    return notRead;
  }

  // Lights the lamp for every read of the input that the one-thread reader
  // would have made by the end of this reference, and takes the bytes it
  // would have taken: it reads blocks of the read block size behind the
  // head, each when it needs a byte that it has not read.
  void ShowReads(const ConvertedReference& converted) {
    if (tailReader_) {
      // The lamp was lit by the reads themselves.
      bytesTaken_ = block_->start + tailReader_->BytesTaken();
      return;
    }
    std::uint64_t reads;
    std::uint64_t taken;
    if (!converted.needed) {
      const std::uint64_t end = std::max<std::uint64_t>(pipeline_.InputEnd(), headLength_);
      reads = (end - headLength_) / readBlock_ + 1;
      taken = end;
    } else {
      const std::uint64_t needed = *converted.needed + 1;
      reads = needed <= headLength_ ? 0 : (needed - headLength_ + readBlock_ - 1) / readBlock_;
      taken = headLength_ + reads * readBlock_;
      const long long length = task_.files.input.Length();
      if (length > 0 && taken > static_cast<std::uint64_t>(length)) {
        // The read that reached the end of the file was its last.
        const std::uint64_t end =
            std::max<std::uint64_t>(static_cast<std::uint64_t>(length), headLength_);
        reads = std::min(reads, (end - headLength_) / readBlock_ + 1);
        taken = end;
      }
    }
    for (; readsShown_ < reads; ++readsShown_) {
      state_.status.inputIdle = false;
      task_.host.RepaintIndicator(state_.status);
      state_.status.inputIdle = true;
      task_.host.RepaintIndicator(state_.status);
    }
    bytesTaken_ = std::max(bytesTaken_, taken);
  }

  // Hands the reference's texts to the files as FinishReference would, with
  // the duplicate decided here, in input order. Returns false when it was
  // left out; the counts are then as they were before it.
  bool Apply(const ConvertedReference& converted) {
    GatheredWrites& writes = output_.Writes();
    if (converted.outOfMemory) outOfMemory_ = true;
    if (!converted.whole) {
      if (converted.outOfMemory || lastOfInput_) inputEnded_ = true;
      writes.DropUnfinished();
      return false;
    }
    inputEnded_ = lastOfInput_;
    const ConversionStats statsBefore = state_.stats;
    const std::size_t tallyBefore = state_.tally.Mark();
    const std::int32_t suspectsBefore = progress_.suspects;
    const TallyFacts facts{converted.database, converted.pmid, converted.doi, converted.title};
    try {
      TaskDuplicates* duplicates = output_.Duplicates();
      if (!outputText_.empty() && duplicates != nullptr) {
        if (const std::optional<FirstCopy> first = duplicates->CheckKeys(converted.keys)) {
          scratch_.clear();
          AppendDuplicateEntry(scratch_, progress_.ordinal, *first);
          Write(writes.Log(), scratch_, progress_.logWriteFailed);
          ++state_.stats.DuplicatesSkipped;
          state_.tally.Note(facts, TALLY_DUPLICATE, progress_.ordinal, &*first);
          return true;
        }
      }
      if (!logText_.empty()) {
        // Every log entry has text of its own behind its first line.
        scratch_.clear();
        AppendEntryHeader(scratch_, progress_.ordinal);
        scratch_.append(logText_);
        Write(writes.Log(), scratch_, progress_.logWriteFailed);
      }
      state_.stats.Warnings += converted.warnings;
      state_.stats.Errors += converted.errors;
      state_.stats.ReferencesNotConverted += converted.notConverted;
      if (converted.suspect) ++progress_.suspects;
      if (outputText_.empty()) {
        state_.tally.Note(facts, TALLY_NOT_CONVERTED, progress_.ordinal);
        return true;
      }
      // The record stays in its block until the block is written.
      // A record read in line goes with the next one: it is copied.
      const bool written =
          tailReader_ ? Write(writes.Output(), outputText_, progress_.outputWriteFailed)
                      : WriteInPlace(writes.Output(), outputText_, progress_.outputWriteFailed);
      if (written) {
        ++state_.stats.ReferencesWritten;
        if (duplicates != nullptr) {
          duplicates->Written(progress_.ordinal, state_.tally.DatabaseNamed(facts.database));
        }
      }
      state_.tally.Note(facts, written ? TALLY_WRITTEN : TALLY_NOT_WRITTEN, progress_.ordinal);
      return true;
    } catch (const std::bad_alloc&) {
      outOfMemory_ = true;
      inputEnded_ = true;
      state_.stats = statsBefore;
      state_.tally.RollBack(tallyBefore);
      progress_.suspects = suspectsBefore;
      writes.DropUnfinished();
      return false;
    }
  }

  bool Write(AppendFile& file, std::string_view text, bool& failed) {
    if (file.Write(text)) return true;
    failed = true;
    progress_.lastWriteError = file.LastError();
    return false;
  }

  bool WriteInPlace(AppendFile& file, std::string_view text, bool& failed) {
    if (file.WriteInPlace(text)) return true;
    failed = true;
    progress_.lastWriteError = file.LastError();
    return false;
  }

  void Commit(bool whole) {
    GatheredWrites& writes = output_.Writes();
    if (!writes.On()) {
      CommitTaskTally(task_);
      ReleaseWritten();
      return;
    }
    CommitGathered(task_, writes, progress_, referenceCounter_, whole,
                   InputEnded() || outOfMemory_);
    ReleaseWritten();
  }

  // Hands back the blocks done with whose records the output no longer
  // keeps; when too many wait, the output takes a copy of their records.
  void ReleaseWritten() {
    if (held_.empty()) return;
    AppendFile& output = output_.Writes().Output();
    if (held_.size() >= pipeline_.MaxHeldBlocks()) output.Own();
    if (output.KeepsInPlace()) return;
    for (Block* block : held_) pipeline_.Release(block);
    held_.clear();
  }

  RunningTask& task_;
  TaskState& state_;
  std::uint64_t headLength_;
  std::uint64_t readBlock_;
  std::int32_t referenceCounter_ = 1;
  TaskProgress progress_;
  TaskOutput output_;
  Settings published_;
  bool outOfMemory_ = false;
  bool inputEnded_ = false;
  bool lastOfInput_ = false;
  int readError_ = 0;
  std::uint64_t readsShown_ = 0;
  std::uint64_t bytesTaken_ = 0;
  std::string scratch_;

  Block* block_ = nullptr;
  std::vector<Block*> held_;  // done with, their records still gathered
  std::size_t next_ = 0;
  std::size_t outputAt_ = 0;
  std::size_t logAt_ = 0;
  std::string_view outputText_;
  std::string_view logText_;
  Pipeline& pipeline_;
  // The tail of an input whose reference is too long for a block, read in
  // line from the file.
  BlockConverter inLine_;
  std::function<bool()> stop_;
  std::optional<FileInput> tailFile_;
  std::optional<LampInput> tailLamp_;
  std::optional<ReferenceReader> tailReader_;
};

}  // namespace

unsigned AvailableCores() {
  cpu_set_t cores;
  if (::sched_getaffinity(0, sizeof cores, &cores) == 0) {
    const int count = CPU_COUNT(&cores);
    if (count > 0) return static_cast<unsigned>(count);
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

bool WorkersRead(SourceType source, bool compressed) {
  // The records of today's exports end at their own end lines, and the
  // reader holds the line that begins the next; a gzip file and an XML
  // export come through their own layers: they are read in line.
  return !IsExportSource(source) && source != SRC_PUBMED_XML && source != SRC_ENDNOTE_XML &&
         !compressed;
}

bool LargeEnoughForWorkers(long long length, std::size_t blockSize) {
  // A file of a few blocks is done in line before the workers would have
  // started (a queue of many small files above all).
  const std::uint64_t block = std::max<std::size_t>(blockSize, 1);
  return length <= 0 || static_cast<std::uint64_t>(length) >= SMALL_FILE_BLOCKS * block;
}

std::optional<TaskOutcome> ConvertInParallel(RunningTask& task, std::size_t firstTagLine) {
  if (!WorkersRead(task.report.source, !task.files.compressedHead.empty()) ||
      !LargeEnoughForWorkers(task.files.input.Length(), task.state.options.parallelBlockSize)) {
    return std::nullopt;
  }
  TaskState& state = task.state;
  const TaskConstants constants{
      task.report.source, state.settings.SkipDuplicates != 0, state.duplicates.Seed(),
      FilterWritesIdentifiers(task.report.source, state.settings), state.options.parallelBlockSize};
  Pipeline pipeline(task, firstTagLine, constants);
  if (!pipeline.Start()) return std::nullopt;
  ++state.stats.FilesProcessed;
  ParallelLoop loop(task, pipeline, constants);
  return RunReferenceLoop(loop, task, std::nullopt);
}

}  // namespace tagwise
