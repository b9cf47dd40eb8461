// A streaming reader of XML exports: the document is parsed block by block
// as its bytes come, and its elements and text are handed on as events; it
// is never held whole. What the file declares is not trusted: no DTD or
// other file is loaded, nothing is fetched from the network, and a file
// that declares entities of its own is refused before any is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/reference_reader.h"

namespace tagwise {

// The attributes of a start tag, valid during the StartElement call only.
class XmlAttributes {
 public:
  // names and values in turn, ended by a null pointer.
  explicit XmlAttributes(const char* const* attributes) : attributes_(attributes) {}
  // The value of the attribute name, or empty.
  std::string_view Value(std::string_view name) const;

 private:
  const char* const* attributes_;
};

// The text of a captured element is kept up to this length, as much as the
// reader keeps of a field, so that an endless text element cannot take the
// memory.
inline constexpr std::size_t XML_VALUE_MAX_LENGTH = std::size_t{1} << 20;

// Whether c is white space as XML has it: blank, tab, line feed, return.
constexpr bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Appends a piece of an element's text to captured, up to
// XML_VALUE_MAX_LENGTH in all.
void AppendCapped(std::string& captured, std::string_view text);

// The text with its line ends and runs of blanks made one blank, and none
// at either end: a value is one line.
std::string CollapsedXmlText(std::string_view text);

// Receives the events of a document in order. Text may come in several
// pieces; entity and character references are resolved in it.
class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  virtual void StartElement(std::string_view name, const XmlAttributes& attributes) = 0;
  virtual void EndElement(std::string_view name) = 0;
  virtual void Text(std::string_view text) = 0;
};

// Where a stream takes up a document in its middle: header, the document's
// bytes up to and with its root's start tag, is parsed first; the input
// then gives the bytes from offset on, at a place between two elements
// under the root, whose line is lineShift more than the parser counts
// there. The blocks read are those of a stream of the whole document.
struct XmlResume {
  std::string_view header;
  std::uint64_t offset = 0;
  long long lineShift = 0;
};

// The lines that XML counts in text: line feeds, carriage returns with one,
// and carriage returns alone.
std::uint64_t XmlLines(std::string_view text);

class XmlStream {
 public:
  // Takes the document from input and hands its events to handler; both
  // must outlive the stream.
  XmlStream(InputSource& input, XmlHandler& handler);
  // Takes the document up where resume says; header must outlive the
  // stream.
  XmlStream(InputSource& input, XmlHandler& handler, const XmlResume& resume);
  ~XmlStream();
  XmlStream(const XmlStream&) = delete;
  XmlStream& operator=(const XmlStream&) = delete;

  // Parses the next block of the input. False once the document is over:
  // it ended (Error() is 0) or failed.
  bool Step();

  // The input's errno when a read of it failed; EILSEQ when the document is
  // no well-formed XML or is refused, with ErrorText() saying what is wrong
  // and at which line ("the XML is not well-formed at line 12: ...").
  int Error() const { return error_; }
  const std::string& ErrorText() const { return errorText_; }

  // Parses the document made of the three parts at once, the input aside.
  // True when it is well-formed and nothing failed.
  bool ParseWhole(std::string_view header, std::string_view body, std::string_view footer);

 private:
  friend struct XmlStreamCallbacks;
  void Fail(int error, std::string text);

  InputSource& input_;
  XmlHandler& handler_;
  void* parser_ = nullptr;  // the expat parser
  bool ended_ = false;
  std::uint64_t parsed_ = 0;  // bytes handed to the parser before this block
  std::uint64_t offset_ = 0;  // of the document, where the next block begins
  long long lineShift_ = 0;
  int error_ = 0;
  std::string errorText_;
};

// The tagged text that a translator makes of a document, handed out as it
// grows: whole records, a few at a time.
class XmlText {
 public:
  // Fills dest from the text, parsing more of the document while it holds
  // fewer than n bytes; fewer than n only at the end of the document or
  // where it failed (-1 when none came and it failed).
  long Read(XmlStream& stream, char* dest, std::size_t n);
  bool Ended() const { return ended_; }

  std::string text;  // what the translator appends to

 private:
  std::size_t taken_ = 0;
  bool ended_ = false;
};

}  // namespace tagwise
