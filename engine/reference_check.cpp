#include "engine/reference_check.h"

#include <string_view>

namespace tagwise {

namespace {

constexpr std::string_view TYPE_LINE = "TY  - JOUR\r\n";
constexpr std::string_view END_LINE = "ER  - \r\n";

struct ErrorLine {
  std::uint8_t bit;
  std::string_view line;
};

constexpr ErrorLine CONVERSION_ERROR_LINES[] = {
    {ERR_TITLE, "<<Conversion error in TI or CM string: Title may be corrupted>>\r\n"},
    {ERR_SOURCE,
     "<<Conversion error in SO string: Journal, year, volume, page may be corrupted>>\r\n"},
    {ERR_AUTHOR, "<<Conversion error in AU string: Author(s) may be corrupted>>\r\n"},
    {ERR_UNKNOWN_TAG, "<<Conversion error: Tag unknown, information may get lost>>\r\n"},
};

constexpr std::string_view TOO_LONG_LINE =
    "<<Conversion error: Reference too long, information was left out>>\r\n";

constexpr ErrorLine MISSING_FIELD_LINES[] = {
    {FOUND_TITLE, "<<Error: No title string detected>>\r\n"},
    {FOUND_YEAR, "<<Error: No publication year detected>>\r\n"},
    {FOUND_JOURNAL, "<<Error: No journal detected>>\r\n"},
    {FOUND_VOLUME, "<<Error: No volume detected>>\r\n"},
    {FOUND_START_PAGE, "<<Error: No starting page detected>>\r\n"},
    {FOUND_AUTHOR, "<<Error: No author(s) detected>>\r\n"},
};

void AppendBody(std::string& text, const Reference& ref) {
  text.append(TYPE_LINE);
  if (ref.titlePresent) text.append(ref.title).append("\r\n");
  text.append(ref.record);
  text.append(END_LINE);
}

void WriteTo(AppendFile& file, std::string_view text, bool& failed, int& lastError) {
  if (!file.Write(text)) {
    failed = true;
    lastError = file.LastError();
  }
}

}  // namespace

ReferenceEnd FinishReference(Reference& ref, TaskProgress& progress, bool errorAuthor,
                             AppendFile& output, AppendFile& log, ConversionStats& stats,
                             std::string& scratch, TaskDuplicates* duplicates) {
  if (!errorAuthor && (ref.foundMask & FOUND_AUTHOR) == 0) {
    ref.Append("AU  - Anonymous\r\n");
    ref.foundMask |= FOUND_AUTHOR;
  }
  // A reference that did not fit under the cap is never written out.
  const bool conversionError = progress.conversionError || ref.tooLong;
  const bool suspect = conversionError || ref.foundMask != FOUND_COMPLETE;
  const bool converts =
      !conversionError && (ref.foundMask == FOUND_COMPLETE || ref.foundMask == FOUND_REQUIRED);

  // A copy of a reference written before is only named in the log; it
  // counts neither as a warning nor as not converted.
  if (converts && duplicates != nullptr) {
    if (const std::optional<FirstCopy> first = duplicates->Check(ref)) {
      scratch.clear();
      scratch.append("Reference ").append(std::to_string(progress.ordinal)).append(":\r\n");
      scratch.append("<<Duplicate of reference ").append(std::to_string(first->ordinal));
      scratch.append(" of ").append(first->file).append(">>\r\n");
      WriteTo(log, scratch, progress.logWriteFailed, progress.lastWriteError);
      ++stats.DuplicatesSkipped;
      ref.Clear();
      progress.conversionError = false;
      return REFERENCE_DUPLICATE;
    }
  }

  if (suspect) {
    scratch.clear();
    scratch.append("Reference ").append(std::to_string(progress.ordinal)).append(":\r\n");
    if (conversionError) {
      for (const ErrorLine& e : CONVERSION_ERROR_LINES) {
        if (ref.errorMask & e.bit) scratch.append(e.line);
      }
      if (ref.tooLong) scratch.append(TOO_LONG_LINE);
      ++stats.Errors;
    }
    for (const ErrorLine& e : MISSING_FIELD_LINES) {
      if ((ref.foundMask & e.bit) == 0) {
        ++stats.Errors;
        scratch.append(e.line);
      }
    }
    if ((ref.foundMask & FOUND_PUB_TYPE) == 0) {
      ++stats.Warnings;
      scratch.append("<<Warning: No publication type detected>>\r\n");
    }
    if (converts) {
      scratch.append("<<Standard publication type added to reference>>\r\n");
    } else {
      AppendBody(scratch, ref);
      ++stats.ReferencesNotConverted;
    }
    ++progress.suspects;
    WriteTo(log, scratch, progress.logWriteFailed, progress.lastWriteError);
  }

  if (converts) {
    // The reference goes straight into the output's buffer, as one text:
    // an empty line, then its body as AppendBody builds it.
    std::string_view parts[6];
    std::size_t count = 0;
    parts[count++] = "\r\n";
    parts[count++] = TYPE_LINE;
    if (ref.titlePresent) {
      parts[count++] = ref.title;
      parts[count++] = "\r\n";
    }
    parts[count++] = ref.record;
    parts[count++] = END_LINE;
    ReferenceEnd end = REFERENCE_WRITTEN;
    if (output.WriteParts(parts, count)) {
      ++stats.ReferencesWritten;
      if (duplicates != nullptr) duplicates->Written(progress.ordinal);
    } else {
      progress.outputWriteFailed = true;
      progress.lastWriteError = output.LastError();
      end = REFERENCE_NOT_WRITTEN;
    }
    ref.Clear();
    progress.conversionError = false;
    return end;
  }

  ref.Clear();
  progress.conversionError = false;
  return REFERENCE_NOT_CONVERTED;
}

}  // namespace tagwise
