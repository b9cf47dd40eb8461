// PubMed XML read as MEDLINE text by several threads: one takes the bytes
// of the file (out of gzip when it is gzip) and cuts them into blocks where
// a record begins, workers translate the blocks side by side, each with a
// parser of its own that reads the document's head first, and the task's
// thread hands the text on in the order of the file. Where a block does not
// parse whole (damaged XML, a cut at a place that is no record's start),
// the rest of the document is read from that block's start in line, as
// the one-thread input reads it: the text, the failure and its line are
// the same either way.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/pubmed_xml_input.h"
#include "engine/reference_reader.h"
#include "engine/xml_stream.h"

namespace tagwise {

// The length of a document's head up to and with its root's start tag, when
// the document can be read in blocks: its root is a <PubmedArticleSet>, it
// is in UTF-8, ASCII or Latin-1, and it declares no DTD of its own (whose
// entities or defaults would change how the rest parses). head: the first
// bytes of the document.
std::optional<std::size_t> PubmedXmlHeaderLength(std::string_view head);

class ParallelPubmedXmlInput : public InputSource {
 public:
  // file: the bytes of the file from its start, gzip when gzip is set;
  // header: the document's head (PubmedXmlHeaderLength). workers: threads
  // that translate; blockSize: the bytes of XML in a block, at least. file
  // must outlive the input; only the thread that calls Read reads it.
  ParallelPubmedXmlInput(InputSource& file, bool gzip, std::string header, unsigned workers,
                         std::size_t blockSize);
  ~ParallelPubmedXmlInput() override;
  ParallelPubmedXmlInput(const ParallelPubmedXmlInput&) = delete;
  ParallelPubmedXmlInput& operator=(const ParallelPubmedXmlInput&) = delete;

  // Starts the threads; false when the first could not be started (then
  // nothing was read).
  [[nodiscard]] bool Start();

  // As PubmedXmlInput's.
  long Read(char* dest, std::size_t n) override;
  int Error() const override;
  std::string ErrorText() const override;
  // The PMIDs of the <DeleteCitation> entries met before the text handed
  // on so far, or at the end all of them.
  std::vector<std::string> DeletedPmids() const;

 private:
  struct Piece;
  // Blocks of bytes that one thread hands another, and how they ended.
  struct ByteQueue {
    std::deque<std::string> blocks;
    std::vector<std::string> spare;  // taken, for the next blocks
    std::size_t bytes = 0;
    bool ended = false;
    int error = 0;
    std::string errorText;
    bool readerWaits = false;
    bool writerWaits = false;
    std::condition_variable readable;
    std::condition_variable writable;
  };
  class QueueBytes;
  class PieceBytes;

  // The thread that inflates the file's bytes, when it is gzip.
  void Inflate();
  // The thread that takes the document's bytes and cuts them into pieces.
  void Cut();
  // Hands a piece on in order; false when the input is over.
  bool Emit(std::shared_ptr<Piece> piece);
  void Work();
  static void Translate(Piece& piece, std::string_view header);
  // Fills the queue of the file's bytes, or waits a little for the other
  // threads when it is full; lock is held.
  void Pump(std::unique_lock<std::mutex>& lock);
  void ReadFileBlock(std::unique_lock<std::mutex>& lock);
  // The next piece in order, translated where it can be; null at the end.
  std::shared_ptr<Piece> NextPiece();
  // Goes on in line from piece (null: from the end of the pieces).
  void ReadInLine(std::shared_ptr<Piece> piece);

  InputSource& fileInput_;
  const bool gzip_;
  const std::string header_;
  const unsigned workerCount_;
  const std::size_t blockSize_;
  const std::size_t maxPieces_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;     // the task's thread waits
  std::condition_variable workWanted_;  // workers wait for a piece
  std::condition_variable roomWanted_;  // the cutter waits for room
  // The file's bytes read by the task's thread, for the inflater or the
  // cutter; the bytes inflated, for the cutter.
  ByteQueue file_;
  ByteQueue inflated_;
  // The pieces in order, and those no worker has taken yet.
  std::deque<std::shared_ptr<Piece>> pieces_;
  std::deque<std::shared_ptr<Piece>> work_;
  bool cutEnded_ = false;  // no piece comes after those in pieces_
  int cutError_ = 0;       // what ended the bytes
  std::string cutErrorText_;
  bool inLine_ = false;  // the task's thread reads in line: no more cuts
  bool cancelled_ = false;
  // Who waits, so that the others wake only those.
  bool taskWaits_ = false;
  bool cutterWaits_ = false;  // for room among the pieces

  std::thread inflater_;
  std::thread cutter_;
  std::vector<std::thread> workers_;

  // The task's thread's own.
  std::shared_ptr<Piece> current_;
  std::size_t currentTaken_ = 0;
  std::uint64_t offset_ = 0;  // of the document, where the current piece begins
  std::uint64_t lines_ = 0;   // lines of the document before it
  std::vector<std::string> deleted_;
  // Reading in line.
  std::unique_ptr<PieceBytes> inLineBytes_;
  std::unique_ptr<XmlText> inLineText_;
  std::unique_ptr<PubmedXmlTranslator> inLineTranslator_;
  std::unique_ptr<XmlStream> inLineStream_;
  bool ended_ = false;
};

}  // namespace tagwise
