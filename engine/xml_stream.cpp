#include "engine/xml_stream.h"

#include <expat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <cstdint>
#include <utility>

namespace tagwise {

namespace {

// The block handed to the parser at a time: a reference of a bulk file is
// a few kilobytes, so a block holds a few of them.
constexpr std::size_t XML_BLOCK_SIZE = 16384;

XML_Parser Parser(void* parser) { return static_cast<XML_Parser>(parser); }

std::string AtLine(XML_Size line, long long shift) {
  if (line == 0) return {};
  return " at line " + std::to_string(static_cast<long long>(line) + shift);
}

// What is wrong with a document that the parser stopped at, for the user:
// a file cut short, text in another encoding than the one declared, or
// plain malformed XML. atLine: " at line 12".
std::string Explain(XML_Error error, bool atEnd, bool highByte, const std::string& atLine) {
  switch (error) {
    case XML_ERROR_NO_ELEMENTS:
    case XML_ERROR_UNCLOSED_TOKEN:
    case XML_ERROR_PARTIAL_CHAR:
    case XML_ERROR_UNCLOSED_CDATA_SECTION:
      if (atEnd) return "the XML ends" + atLine + " before the document does (a file cut short?)";
      break;
    case XML_ERROR_UNKNOWN_ENCODING:
      return "the XML declares an encoding that is not read here" + atLine +
             " (UTF-8, UTF-16, ISO-8859-1 and US-ASCII are)";
    case XML_ERROR_INCORRECT_ENCODING:
      return "the XML declares an encoding that its bytes are not in" + atLine;
    case XML_ERROR_INVALID_TOKEN:
      if (highByte) {
        return "the XML holds bytes" + atLine +
               " that are no text in the encoding it declares (UTF-8 when it declares none)";
      }
      break;
    default:
      break;
  }
  return "the XML is not well-formed" + atLine + ": " + XML_ErrorString(error);
}

}  // namespace

std::string_view XmlAttributes::Value(std::string_view name) const {
  for (const char* const* at = attributes_; at != nullptr && at[0] != nullptr; at += 2) {
    if (name == at[0]) return at[1];
  }
  return {};
}

// The parser's callbacks; user data is the stream.
struct XmlStreamCallbacks {
  static XmlStream& Stream(void* context) { return *static_cast<XmlStream*>(context); }

  // Memory that runs out in a handler stops the parser there: no exception
  // may cross the parser's C frames.
  template <typename Call>
  static void Guarded(void* context, Call call) {
    try {
      call(Stream(context).handler_);
    } catch (const std::bad_alloc&) {
      XmlStream& stream = Stream(context);
      stream.Fail(ENOMEM, {});
      XML_StopParser(Parser(stream.parser_), XML_FALSE);
    }
  }
  static void StartElement(void* context, const XML_Char* name, const XML_Char** attributes) {
    Guarded(context, [&](XmlHandler& h) { h.StartElement(name, XmlAttributes(attributes)); });
  }
  static void EndElement(void* context, const XML_Char* name) {
    Guarded(context, [&](XmlHandler& h) { h.EndElement(name); });
  }
  static void Text(void* context, const XML_Char* text, int length) {
    Guarded(context, [&](XmlHandler& h) { h.Text({text, static_cast<std::size_t>(length)}); });
  }

  // An entity of the file's own (the seed of an entity bomb, or a door to
  // other files) is refused where it is declared: none is ever expanded.
  static void EntityDecl(void* context, const XML_Char* name, int, const XML_Char*, int,
                         const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
    XmlStream& stream = Stream(context);
    const XML_Parser parser = Parser(stream.parser_);
    stream.Fail(EILSEQ, "the XML declares an entity of its own (\"" + std::string(name) + "\")" +
                            AtLine(XML_GetCurrentLineNumber(parser), stream.lineShift_) +
                            ", which is not read");
    XML_StopParser(parser, XML_FALSE);
  }
};

XmlStream::XmlStream(InputSource& input, XmlHandler& handler) : input_(input), handler_(handler) {
  // The encoding is the one the document declares (UTF-8 by default); the
  // text comes in UTF-8 whatever it is.
  const XML_Parser parser = XML_ParserCreate(nullptr);
  if (parser == nullptr) {
    Fail(ENOMEM, {});
    ended_ = true;
    return;
  }
  parser_ = parser;
  XML_SetUserData(parser, this);
  XML_SetElementHandler(parser, XmlStreamCallbacks::StartElement, XmlStreamCallbacks::EndElement);
  XML_SetCharacterDataHandler(parser, XmlStreamCallbacks::Text);
  XML_SetEntityDeclHandler(parser, XmlStreamCallbacks::EntityDecl);
  // Neither the DTD that a document names nor any other external entity is
  // read: no parameter entities, no handler that would open a file.
  XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
}

XmlStream::XmlStream(InputSource& input, XmlHandler& handler, const XmlResume& resume)
    : XmlStream(input, handler) {
  offset_ = resume.offset;
  lineShift_ = resume.lineShift;
  if (ended_ || resume.header.empty()) return;
  const XML_Parser parser = Parser(parser_);
  if (XML_Parse(parser, resume.header.data(), static_cast<int>(resume.header.size()), XML_FALSE) !=
      XML_STATUS_OK) {
    // A header that parsed before fails only where memory runs out.
    Fail(error_ != 0 ? error_ : ENOMEM, {});
    ended_ = true;
  }
  parsed_ = resume.header.size();
}

bool XmlStream::ParseWhole(std::string_view header, std::string_view body,
                           std::string_view footer) {
  if (ended_) return false;
  ended_ = true;
  const XML_Parser parser = Parser(parser_);
  const std::string_view parts[] = {header, body, footer};
  for (std::size_t i = 0; i < 3; ++i) {
    // In blocks, so that the parser's buffer stays the size of one.
    std::string_view rest = parts[i];
    do {
      const std::size_t size = std::min(rest.size(), XML_BLOCK_SIZE);
      void* block = XML_GetBuffer(parser, static_cast<int>(size));
      if (block == nullptr) return false;
      std::memcpy(block, rest.data(), size);
      rest.remove_prefix(size);
      const bool final = i == 2 && rest.empty();
      if (XML_ParseBuffer(parser, static_cast<int>(size), final ? XML_TRUE : XML_FALSE) !=
          XML_STATUS_OK) {
        return false;
      }
    } while (!rest.empty());
  }
  return error_ == 0;
}

std::uint64_t XmlLines(std::string_view text) {
  std::uint64_t lines = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
  for (std::size_t at = text.find('\r'); at != std::string_view::npos;
       at = text.find('\r', at + 1)) {
    if (at + 1 == text.size() || text[at + 1] != '\n') ++lines;
  }
  return lines;
}

XmlStream::~XmlStream() {
  if (parser_ != nullptr) XML_ParserFree(Parser(parser_));
}

void XmlStream::Fail(int error, std::string text) {
  if (error_ != 0) return;
  error_ = error;
  errorText_ = std::move(text);
}

bool XmlStream::Step() {
  if (ended_) return false;
  const XML_Parser parser = Parser(parser_);
  // The input is read straight into the parser's own buffer.
  // The blocks are those of the whole document: where it was taken up in
  // its middle, the first one ends where a block of the whole would.
  const std::size_t size = XML_BLOCK_SIZE - offset_ % XML_BLOCK_SIZE;
  auto* block = static_cast<char*>(XML_GetBuffer(parser, static_cast<int>(size)));
  if (block == nullptr) {
    Fail(ENOMEM, {});
    ended_ = true;
    return false;
  }
  const long got = input_.Read(block, size);
  const bool inputFailed = got < 0 || input_.Error() != 0;
  const bool last = inputFailed || got < static_cast<long>(size);
  // Bytes that came before a failed read are parsed, but the document is
  // not ended with them: the failure is what the task reports.
  const XML_Status status =
      XML_ParseBuffer(parser, got < 0 ? 0 : static_cast<int>(got), last && !inputFailed);
  if (inputFailed) {
    error_ = input_.Error() != 0 ? input_.Error() : EIO;
    errorText_ = input_.ErrorText();
  } else if (status != XML_STATUS_OK) {
    const XML_Index at = XML_GetCurrentByteIndex(parser) - static_cast<XML_Index>(parsed_);
    const bool highByte = at >= 0 && at < got && static_cast<unsigned char>(block[at]) >= 0x80;
    Fail(EILSEQ, Explain(XML_GetErrorCode(parser), last, highByte,
                         AtLine(XML_GetCurrentLineNumber(parser), lineShift_)));
  }
  if (got > 0) {
    parsed_ += static_cast<std::uint64_t>(got);
    offset_ += static_cast<std::uint64_t>(got);
  }
  if (last || error_ != 0) ended_ = true;
  return !ended_;
}

long XmlText::Read(XmlStream& stream, char* dest, std::size_t n) {
  while (text.size() - taken_ < n && !ended_) {
    // What was taken goes before more comes, so that the text holds no
    // more than a few records at a time.
    if (taken_ > 0) {
      text.erase(0, taken_);
      taken_ = 0;
    }
    if (!stream.Step()) ended_ = true;
  }
  const std::size_t count = std::min(n, text.size() - taken_);
  std::memcpy(dest, text.data() + taken_, count);
  taken_ += count;
  if (count == 0 && ended_ && stream.Error() != 0) return -1;
  return static_cast<long>(count);
}

void AppendCapped(std::string& captured, std::string_view text) {
  const std::size_t room = XML_VALUE_MAX_LENGTH - std::min(XML_VALUE_MAX_LENGTH, captured.size());
  captured.append(text.substr(0, room));
}

std::string CollapsedXmlText(std::string_view text) {
  std::string value;
  value.reserve(text.size());
  bool blank = false;
  for (char c : text) {
    if (IsXmlSpace(c)) {
      blank = !value.empty();
      continue;
    }
    if (blank) value += ' ';
    blank = false;
    value += c;
  }
  return value;
}

}  // namespace tagwise
