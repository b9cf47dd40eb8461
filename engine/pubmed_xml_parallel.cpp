#include "engine/pubmed_xml_parallel.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <system_error>
#include <utility>

#include "engine/gzip_input.h"
#include "engine/start_threads.h"

namespace tagwise {

namespace {

// Copies to dest what fits in room of text behind its first taken bytes;
// taken grows by the count, which is returned.
std::size_t CopyOn(std::string_view text, std::size_t& taken, char* dest, std::size_t room) {
  const std::size_t count = std::min(room, text.size() - taken);
  std::memcpy(dest, text.data() + taken, count);
  taken += count;
  return count;
}

constexpr std::string_view ROOT = "PubmedArticleSet";
constexpr std::string_view ROOT_END = "</PubmedArticleSet>";

// The file is read by the task's thread, and inflated, in blocks of this
// size; this many bytes of either wait for the next thread at most.
constexpr std::size_t QUEUE_BLOCK = 65536;
constexpr std::size_t QUEUE_LIMIT = 16 * QUEUE_BLOCK;
// Blocks kept for the next reads once taken.
constexpr std::size_t SPARE_BLOCKS = 20;
// What the cutter takes at a time of the bytes the file holds.
constexpr std::size_t CUT_READ = 65536;
// A record longer than this (a hostile file) is not waited for: the rest of
// the document is read in line.
constexpr std::size_t MAX_RECORD = 4u << 20;
// The pieces between the cutter and the task's thread, whatever the workers.
constexpr std::size_t MAX_PIECES = 16;
// The start tags that begin a record, or the deletions of an update file.
constexpr std::string_view RECORD_STARTS[] = {"PubmedArticle", "PubmedBookArticle",
                                              "DeleteCitation"};
// The longest of them with its "<" and the byte after it.
constexpr std::size_t RECORD_START_LOOK = 19;

// Where markup that begins at from ends (the index behind it), quoted text
// taken as text; npos when head ends first. '[' outside quotes makes
// subset true.
std::size_t MarkupEnd(std::string_view head, std::size_t from, bool& subset) {
  char quote = 0;
  for (std::size_t at = from; at < head.size(); ++at) {
    const char c = head[at];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '[') {
      subset = true;
    } else if (c == '>') {
      return at + 1;
    }
  }
  return std::string_view::npos;
}

// Whether the XML declaration decl names an encoding whose bytes below 128
// are ASCII and that the parser reads, or none.
bool ReadableEncoding(std::string_view decl) {
  const std::size_t at = decl.find("encoding");
  if (at == std::string_view::npos) return true;
  const std::size_t open = decl.find_first_of("\"'", at);
  if (open == std::string_view::npos) return false;
  const std::size_t close = decl.find(decl[open], open + 1);
  if (close == std::string_view::npos) return false;
  std::string name(decl.substr(open + 1, close - open - 1));
  for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return name == "UTF-8" || name == "US-ASCII" || name == "ISO-8859-1";
}

// Where the first record or deletion begins in xml at from or after it, of
// those that can be told from the bytes there; npos when none can.
std::size_t FindRecordStart(std::string_view xml, std::size_t from) {
  if (xml.size() < RECORD_START_LOOK) return std::string_view::npos;
  const std::size_t limit = xml.size() - RECORD_START_LOOK;
  for (std::size_t at = xml.find('<', from); at != std::string_view::npos && at <= limit;
       at = xml.find('<', at + 1)) {
    const std::string_view tag = xml.substr(at + 1, RECORD_START_LOOK - 1);
    for (std::string_view name : RECORD_STARTS) {
      if (tag.starts_with(name) &&
          (IsXmlSpace(tag[name.size()]) || tag[name.size()] == '>' || tag[name.size()] == '/')) {
        return at;
      }
    }
  }
  return std::string_view::npos;
}

}  // namespace

std::optional<std::size_t> PubmedXmlHeaderLength(std::string_view head) {
  std::size_t at = head.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  const std::size_t start = at;
  for (;;) {
    while (at < head.size() && IsXmlSpace(head[at])) ++at;
    if (at >= head.size() || head[at] != '<') return std::nullopt;
    const std::string_view rest = head.substr(at);
    std::size_t end = std::string_view::npos;
    if (rest.starts_with("<?")) {
      end = head.find("?>", at + 2);
      if (end == std::string_view::npos) return std::nullopt;
      end += 2;
      if (at == start && rest.starts_with("<?xml") &&
          !ReadableEncoding(head.substr(at, end - at))) {
        return std::nullopt;
      }
    } else if (rest.starts_with("<!--")) {
      end = head.find("-->", at + 4);
      if (end == std::string_view::npos) return std::nullopt;
      end += 3;
    } else if (rest.starts_with("<!DOCTYPE")) {
      bool subset = false;
      end = MarkupEnd(head, at, subset);
      if (end == std::string_view::npos || subset) return std::nullopt;
    } else if (rest.starts_with("<!")) {
      return std::nullopt;
    } else {
      // The root's start tag.
      const std::string_view name = rest.substr(1, ROOT.size());
      if (name != ROOT || rest.size() <= ROOT.size() + 1) return std::nullopt;
      const char after = rest[ROOT.size() + 1];
      if (!IsXmlSpace(after) && after != '>') return std::nullopt;
      bool subset = false;
      end = MarkupEnd(head, at, subset);
      if (end == std::string_view::npos || head[end - 2] == '/') return std::nullopt;
      return end;
    }
    at = end;
  }
}

// A run of the document's bytes, and what a worker made of it.
struct ParallelPubmedXmlInput::Piece {
  std::string xml;
  // It begins and ends where a record may begin: a worker translates it.
  // Otherwise it is read in line.
  bool cut = false;
  bool taken = false;  // by a worker or the task's thread
  bool done = false;
  bool whole = false;  // it parsed whole: its text is the document's
  std::string text;
  std::vector<std::string> deleted;
  std::vector<std::size_t> deletedAt;
  std::uint64_t lines = 0;
};

// The bytes of a queue as one input: the file's bytes for the inflater or
// the cutter, or the inflated bytes for the cutter.
class ParallelPubmedXmlInput::QueueBytes : public InputSource {
 public:
  QueueBytes(ParallelPubmedXmlInput& owner, ByteQueue& queue) : owner_(owner), queue_(queue) {}

  long Read(char* dest, std::size_t n) override {
    std::size_t done = 0;
    while (done < n && !ended_) {
      if (taken_ == block_.size()) {
        std::unique_lock lock(owner_.mutex_);
        if (block_.size() == QUEUE_BLOCK && queue_.spare.size() < SPARE_BLOCKS) {
          queue_.spare.push_back(std::move(block_));
        }
        queue_.readerWaits = true;
        queue_.readable.wait(
            lock, [this] { return owner_.cancelled_ || !queue_.blocks.empty() || queue_.ended; });
        queue_.readerWaits = false;
        if (owner_.cancelled_ || queue_.blocks.empty()) {
          ended_ = true;
          error_ = owner_.cancelled_ ? EINTR : queue_.error;
          errorText_ = queue_.errorText;
          break;
        }
        block_ = std::move(queue_.blocks.front());
        queue_.blocks.pop_front();
        queue_.bytes -= block_.size();
        taken_ = 0;
        // The task's thread fills the file's queue when it comes by.
        const bool wakeTask = &queue_ == &owner_.file_ && owner_.taskWaits_;
        const bool wakeWriter = queue_.writerWaits;
        lock.unlock();
        if (wakeTask) owner_.changed_.notify_one();
        if (wakeWriter) queue_.writable.notify_one();
      }
      const std::size_t count = std::min(n - done, block_.size() - taken_);
      std::memcpy(dest + done, block_.data() + taken_, count);
      taken_ += count;
      done += count;
    }
    if (done == 0 && error_ != 0) return -1;
    return static_cast<long>(done);
  }
  int Error() const override { return error_; }
  std::string ErrorText() const override { return errorText_; }

 private:
  ParallelPubmedXmlInput& owner_;
  ByteQueue& queue_;
  std::string block_;
  std::size_t taken_ = 0;
  bool ended_ = false;
  int error_ = 0;
  std::string errorText_;
};

// The document's bytes from a piece on, for the parser that reads in line:
// prefix, the pieces in order, then the end of the bytes with what ended
// them.
class ParallelPubmedXmlInput::PieceBytes : public InputSource {
 public:
  PieceBytes(ParallelPubmedXmlInput& owner, std::string_view prefix, std::shared_ptr<Piece> first)
      : owner_(owner), prefix_(prefix), piece_(std::move(first)) {}

  long Read(char* dest, std::size_t n) override {
    std::size_t done = 0;
    while (done < n && !ended_) {
      if (prefixTaken_ < prefix_.size()) {
        done += CopyOn(prefix_, prefixTaken_, dest + done, n - done);
        continue;
      }
      if (piece_ != nullptr && taken_ < piece_->xml.size()) {
        done += CopyOn(piece_->xml, taken_, dest + done, n - done);
        continue;
      }
      piece_ = Next();
      taken_ = 0;
      if (piece_ == nullptr) ended_ = true;
    }
    if (done == 0 && error_ != 0) return -1;
    return static_cast<long>(done);
  }
  int Error() const override { return error_; }
  std::string ErrorText() const override { return errorText_; }

 private:
  std::shared_ptr<Piece> Next() {
    std::unique_lock lock(owner_.mutex_);
    if (!owner_.file_.ended && owner_.file_.bytes < QUEUE_LIMIT) owner_.Pump(lock);
    while (owner_.pieces_.empty() && !owner_.cutEnded_) owner_.Pump(lock);
    if (owner_.pieces_.empty()) {
      error_ = owner_.cutError_;
      errorText_ = owner_.cutErrorText_;
      return nullptr;
    }
    std::shared_ptr<Piece> next = std::move(owner_.pieces_.front());
    owner_.pieces_.pop_front();
    if (owner_.cutterWaits_) owner_.roomWanted_.notify_one();
    return next;
  }

  ParallelPubmedXmlInput& owner_;
  std::string_view prefix_;
  std::size_t prefixTaken_ = 0;
  std::shared_ptr<Piece> piece_;
  std::size_t taken_ = 0;
  bool ended_ = false;
  int error_ = 0;
  std::string errorText_;
};

ParallelPubmedXmlInput::ParallelPubmedXmlInput(InputSource& file, bool gzip, std::string header,
                                               unsigned workers, std::size_t blockSize)
    : fileInput_(file),
      gzip_(gzip),
      header_(std::move(header)),
      workerCount_(workers),
      blockSize_(std::max<std::size_t>(blockSize, 1)),
      maxPieces_(std::min<std::size_t>(2 * static_cast<std::size_t>(workers) + 4, MAX_PIECES)),
      offset_(header_.size()) {}

ParallelPubmedXmlInput::~ParallelPubmedXmlInput() {
  {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
  }
  for (ByteQueue* queue : {&file_, &inflated_}) {
    queue->readable.notify_all();
    queue->writable.notify_all();
  }
  workWanted_.notify_all();
  roomWanted_.notify_all();
  if (inflater_.joinable()) inflater_.join();
  if (cutter_.joinable()) cutter_.join();
  for (std::thread& worker : workers_) worker.join();
}

bool ParallelPubmedXmlInput::Start() {
  try {
    if (gzip_) inflater_ = std::thread([this] { Inflate(); });
    cutter_ = std::thread([this] { Cut(); });
  } catch (const std::system_error&) {
    if (inflater_.joinable()) {
      {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
      }
      file_.readable.notify_all();
      inflated_.writable.notify_all();
      inflater_.join();
    }
    return false;
  }
  // A worker that cannot be started leaves its work to the others and to
  // the task's thread.
  StartThreads(workers_, workerCount_, [this] { Work(); });
  return true;
}

void ParallelPubmedXmlInput::Pump(std::unique_lock<std::mutex>& lock) {
  if (file_.ended || file_.bytes >= QUEUE_LIMIT) {
    taskWaits_ = true;
    changed_.wait_for(lock, std::chrono::milliseconds(20));
    taskWaits_ = false;
    return;
  }
  // The cutter is kept in bytes for as long as the task's thread is busy
  // elsewhere.
  while (!file_.ended && file_.bytes < QUEUE_LIMIT) ReadFileBlock(lock);
}

void ParallelPubmedXmlInput::ReadFileBlock(std::unique_lock<std::mutex>& lock) {
  std::string block;
  if (!file_.spare.empty()) {
    block = std::move(file_.spare.back());
    file_.spare.pop_back();
  }
  lock.unlock();
  block.resize(QUEUE_BLOCK);
  const long got = fileInput_.Read(block.data(), block.size());
  block.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
  const bool ended = block.size() < QUEUE_BLOCK;
  const int error = ended ? fileInput_.Error() : 0;
  std::string errorText = ended ? fileInput_.ErrorText() : std::string();
  lock.lock();
  file_.bytes += block.size();
  if (!block.empty()) file_.blocks.push_back(std::move(block));
  if (ended) {
    file_.ended = true;
    file_.error = error != 0 || got >= 0 ? error : EIO;
    file_.errorText = std::move(errorText);
  }
  if (file_.readerWaits) file_.readable.notify_one();
}

void ParallelPubmedXmlInput::Inflate() {
  QueueBytes file(*this, file_);
  GzipInput gzip(file);
  for (bool ended = false; !ended;) {
    std::string block;
    {
      std::lock_guard lock(mutex_);
      if (!inflated_.spare.empty()) {
        block = std::move(inflated_.spare.back());
        inflated_.spare.pop_back();
      }
    }
    int error = 0;
    std::string errorText;
    try {
      block.resize(QUEUE_BLOCK);
      const long got = gzip.Read(block.data(), block.size());
      block.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
      ended = block.size() < QUEUE_BLOCK;
      if (ended) {
        error = gzip.Error() != 0 || got >= 0 ? gzip.Error() : EIO;
        errorText = gzip.ErrorText();
      }
    } catch (const std::bad_alloc&) {
      block.clear();
      ended = true;
      error = ENOMEM;
    }
    std::unique_lock lock(mutex_);
    inflated_.writerWaits = true;
    inflated_.writable.wait(lock, [this] { return cancelled_ || inflated_.bytes < QUEUE_LIMIT; });
    inflated_.writerWaits = false;
    if (cancelled_) return;
    inflated_.bytes += block.size();
    if (!block.empty()) inflated_.blocks.push_back(std::move(block));
    if (ended) {
      inflated_.ended = true;
      inflated_.error = error;
      inflated_.errorText = std::move(errorText);
    }
    if (inflated_.readerWaits) inflated_.readable.notify_one();
  }
}

bool ParallelPubmedXmlInput::Emit(std::shared_ptr<Piece> piece) {
  bool wake;
  {
    std::unique_lock lock(mutex_);
    cutterWaits_ = true;
    roomWanted_.wait(lock, [this] { return cancelled_ || pieces_.size() < maxPieces_; });
    cutterWaits_ = false;
    if (cancelled_) return false;
    if (inLine_) piece->cut = false;
    if (piece->cut) {
      work_.push_back(piece);
      workWanted_.notify_one();
    } else {
      piece->taken = piece->done = true;
    }
    pieces_.push_back(std::move(piece));
    wake = taskWaits_;
  }
  if (wake) changed_.notify_one();
  return true;
}

void ParallelPubmedXmlInput::Cut() {
  QueueBytes document(*this, gzip_ ? inflated_ : file_);
  InputSource* source = &document;
  int error = 0;
  std::string errorText;
  try {
    std::unique_ptr<char[]> chunk(new char[CUT_READ]);
    std::string pending;  // from where a record may begin
    std::size_t searchFrom = 0;
    std::size_t headerLeft = header_.size();  // every worker's own
    bool cutting = true;
    for (bool ended = false; !ended;) {
      const long got = source->Read(chunk.get(), CUT_READ);
      ended = got < static_cast<long>(CUT_READ);
      if (ended) {
        error = source->Error() != 0 || got >= 0 ? source->Error() : EIO;
        errorText = source->ErrorText();
      }
      std::string_view bytes(chunk.get(), got < 0 ? 0 : static_cast<std::size_t>(got));
      const std::size_t skipped = std::min(headerLeft, bytes.size());
      headerLeft -= skipped;
      pending.append(bytes.substr(skipped));
      if (cutting) {
        {
          std::lock_guard lock(mutex_);
          cutting = !inLine_;
        }
        for (std::size_t at;
             cutting && (at = FindRecordStart(pending, std::max(blockSize_, searchFrom))) !=
                            std::string_view::npos;) {
          auto piece = std::make_shared<Piece>();
          std::string rest = pending.substr(at);
          pending.resize(at);
          piece->xml = std::move(pending);
          piece->cut = true;
          pending = std::move(rest);
          pending.reserve(blockSize_ + 2 * CUT_READ);
          searchFrom = 0;
          if (!Emit(std::move(piece))) return;
        }
        searchFrom = pending.size() < RECORD_START_LOOK ? 0 : pending.size() - RECORD_START_LOOK;
        if (pending.size() > blockSize_ + MAX_RECORD) cutting = false;
      }
      if ((!cutting || ended) && !pending.empty()) {
        auto piece = std::make_shared<Piece>();
        piece->xml = std::move(pending);
        pending.clear();
        if (!Emit(std::move(piece))) return;
      }
    }
  } catch (const std::bad_alloc&) {
    error = ENOMEM;
    errorText.clear();
  }
  {
    std::lock_guard lock(mutex_);
    cutEnded_ = true;
    cutError_ = error;
    cutErrorText_ = std::move(errorText);
  }
  changed_.notify_one();
}

void ParallelPubmedXmlInput::Translate(Piece& piece, std::string_view header) {
  try {
    std::string text;
    PubmedXmlTranslator translator(text);
    MemoryInput nothing({});
    XmlStream stream(nothing, translator);
    piece.whole = stream.ParseWhole(header, piece.xml, ROOT_END);
    if (!piece.whole) return;
    piece.text = std::move(text);
    piece.deleted = translator.DeletedPmids();
    piece.deletedAt = translator.DeletedAt();
    piece.lines = XmlLines(piece.xml);
  } catch (const std::bad_alloc&) {
    // Read in line, where memory that runs out is told as it is there.
    piece.whole = false;
  }
}

void ParallelPubmedXmlInput::Work() {
  for (;;) {
    std::shared_ptr<Piece> piece;
    {
      std::unique_lock lock(mutex_);
      workWanted_.wait(lock, [this] { return cancelled_ || !work_.empty(); });
      if (cancelled_) return;
      piece = std::move(work_.front());
      work_.pop_front();
      piece->taken = true;
    }
    Translate(*piece, header_);
    bool wake;
    {
      std::lock_guard lock(mutex_);
      piece->done = true;
      wake = taskWaits_;
    }
    if (wake) changed_.notify_one();
  }
}

std::shared_ptr<ParallelPubmedXmlInput::Piece> ParallelPubmedXmlInput::NextPiece() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // The queue of the file's bytes is topped up whenever the task's
    // thread comes by.
    if (!file_.ended && file_.bytes < QUEUE_LIMIT) Pump(lock);
    if (!pieces_.empty()) {
      std::shared_ptr<Piece> front = pieces_.front();
      if (front->done) {
        pieces_.pop_front();
        if (cutterWaits_) roomWanted_.notify_one();
        return front;
      }
      if (!front->taken) {
        // Every worker is busy with a later piece (or none could be
        // started): this one is translated here.
        front->taken = true;
        work_.erase(std::find(work_.begin(), work_.end(), front));
        lock.unlock();
        Translate(*front, header_);
        lock.lock();
        front->done = true;
        continue;
      }
    } else if (cutEnded_) {
      return nullptr;
    }
    Pump(lock);
  }
}

void ParallelPubmedXmlInput::ReadInLine(std::shared_ptr<Piece> piece) {
  {
    std::lock_guard lock(mutex_);
    inLine_ = true;
    for (const std::shared_ptr<Piece>& left : work_) left->taken = true;
    work_.clear();
  }
  // Nothing handed on yet: the document is read from its start, head and
  // all, as the one-thread input reads it.
  const bool fromStart = offset_ == header_.size();
  inLineBytes_ = std::make_unique<PieceBytes>(*this, fromStart ? std::string_view(header_) : "",
                                              std::move(piece));
  inLineText_ = std::make_unique<XmlText>();
  inLineTranslator_ = std::make_unique<PubmedXmlTranslator>(inLineText_->text);
  if (fromStart) {
    inLineStream_ = std::make_unique<XmlStream>(*inLineBytes_, *inLineTranslator_);
  } else {
    inLineStream_ =
        std::make_unique<XmlStream>(*inLineBytes_, *inLineTranslator_,
                                    XmlResume{header_, offset_, static_cast<long long>(lines_)});
  }
}

long ParallelPubmedXmlInput::Read(char* dest, std::size_t n) {
  std::size_t done = 0;
  while (done < n && !ended_) {
    if (inLineStream_ != nullptr) {
      const long got = inLineText_->Read(*inLineStream_, dest + done, n - done);
      const std::size_t count = got < 0 ? 0 : static_cast<std::size_t>(got);
      if (count < n - done) ended_ = true;
      done += count;
      break;
    }
    if (current_ != nullptr && currentTaken_ < current_->text.size()) {
      done += CopyOn(current_->text, currentTaken_, dest + done, n - done);
      continue;
    }
    if (current_ != nullptr) {
      deleted_.insert(deleted_.end(), current_->deleted.begin(), current_->deleted.end());
      offset_ += current_->xml.size();
      lines_ += current_->lines;
      current_.reset();
    }
    std::shared_ptr<Piece> next = NextPiece();
    if (next == nullptr || !next->whole) {
      ReadInLine(std::move(next));
      continue;
    }
    current_ = std::move(next);
    currentTaken_ = 0;
  }
  if (done == 0 && Error() != 0) return -1;
  return static_cast<long>(done);
}

int ParallelPubmedXmlInput::Error() const {
  if (inLineStream_ == nullptr || !inLineText_->Ended()) return 0;
  return inLineStream_->Error();
}

std::string ParallelPubmedXmlInput::ErrorText() const {
  return inLineStream_ != nullptr ? inLineStream_->ErrorText() : std::string();
}

std::vector<std::string> ParallelPubmedXmlInput::DeletedPmids() const {
  std::vector<std::string> deleted = deleted_;
  if (current_ != nullptr) {
    for (std::size_t i = 0; i < current_->deleted.size(); ++i) {
      if (current_->deletedAt[i] <= currentTaken_) deleted.push_back(current_->deleted[i]);
    }
  }
  if (inLineTranslator_ != nullptr) {
    const std::vector<std::string>& more = inLineTranslator_->DeletedPmids();
    deleted.insert(deleted.end(), more.begin(), more.end());
  }
  return deleted;
}

}  // namespace tagwise
