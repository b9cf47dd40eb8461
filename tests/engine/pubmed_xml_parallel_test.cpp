// PubMed XML translated in blocks side by side gives the text, the failure
// and its line, and the deletions that one thread gives, wherever the blocks
// are cut: real records, damaged and hostile XML, gzip.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/convert_task.h"
#include "engine/gzip_input.h"
#include "engine/pubmed_xml_input.h"
#include "engine/pubmed_xml_parallel.h"
#include "engine/task_setup.h"
#include "fake_host.h"
#include "gzip_bytes.h"
#include "test_files.h"
#include "translated_text.h"

namespace tagwise {
namespace {

const std::string DATA = std::string(TAGWISE_TEST_DATA) + "/xml/";

// On one thread, as the task reads a file that is gzip when gzip is set.
Translated OneThread(const std::string& bytes, bool gzip) {
  MemoryInput file(bytes);
  GzipInput inflated(file);
  // The cast makes both arms of the conditional an InputSource&, so that one PubmedXmlInput can
  // read either the inflated bytes or the file itself.
  PubmedXmlInput input(gzip ? static_cast<InputSource&>(inflated) : file);
  return ReadAll(input, 4096);
}

// bytes is what the file holds, packed when gzip is set, while xml is the document in plain text,
// needed here for its header alone. Start has to succeed before the text is read.
Translated InBlocks(const std::string& bytes, const std::string& xml, bool gzip, unsigned workers,
                    std::size_t blockSize, std::size_t readSize) {
  // The header is looked for in the first 16384 bytes only. If none is found, the expectation
  // fails the test and value_or(0) hands on an empty header instead of reading an empty optional.
  const std::optional<std::size_t> header = PubmedXmlHeaderLength(xml.substr(0, 16384));
  EXPECT_TRUE(header.has_value());
  MemoryInput file(bytes);
  ParallelPubmedXmlInput input(file, gzip, xml.substr(0, header.value_or(0)), workers, blockSize);
  EXPECT_TRUE(input.Start());
  return ReadAll(input, readSize);
}

// Replaces the first match alone, so the texts looked for pin a record by the character behind its
// number: "Title 5<" cannot hit "Title 50<". A text that is not found fails the test, since the
// case would otherwise compare an unchanged document.
std::string Replaced(std::string text, const std::string& what, const std::string& with) {
  const std::size_t at = text.find(what);
  EXPECT_NE(std::string::npos, at) << what;
  if (at != std::string::npos) text.replace(at, what.size(), with);
  return text;
}

// A set of small records, each on lines of its own, the n-th with PMID n.
std::string Records(int count, const std::string& lineEnd = "\n") {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + lineEnd +
                    "<!DOCTYPE PubmedArticleSet PUBLIC \"-//NLM//DTD PubMedArticle//EN\" "
                    "\"pubmed.dtd\">" +
                    lineEnd + "<PubmedArticleSet>" + lineEnd;
  for (int i = 1; i <= count; ++i) {
    xml += "<PubmedArticle>" + lineEnd + "  <MedlineCitation Owner=\"NLM\"><PMID>" +
           std::to_string(i) + "</PMID>" + lineEnd +
           "  <Article><Journal><JournalIssue><Volume>42</Volume><PubDate><Year>2001</Year>"
           "</PubDate></JournalIssue><Title>Cryobiology</Title></Journal><Pagination><MedlinePgn>"
           "244-55</MedlinePgn></Pagination><PublicationTypeList><PublicationType>Journal "
           "Article</PublicationType></PublicationTypeList><ArticleTitle>Title " +
           std::to_string(i) + "</ArticleTitle>" + lineEnd +
           "  <AuthorList><Author><LastName>Griffin</LastName></Author></AuthorList></Article>" +
           lineEnd +
           "  <MedlineJournalInfo><MedlineTA>Cryobiology</MedlineTA></MedlineJournalInfo>" +
           "</MedlineCitation></PubmedArticle>" + lineEnd;
  }
  return xml + "</PubmedArticleSet>" + lineEnd;
}

TEST(ParallelPubmedXmlTest, WhereverTheBlocksAreCutTheTextFailureAndLineAreThoseOfOneThread) {
  const std::string efetch = ReadFile(DATA + "efetch-2.xml");
  const std::string book = ReadFile(DATA + "efetch-book.xml");
  const std::string many = Records(40);
  // The deletions go between records 20 and 21. The second element holds two PMIDs and is followed
  // by the next record on the same line.
  const std::string update =
      Replaced(many, "<PubmedArticle>\n  <MedlineCitation Owner=\"NLM\"><PMID>21<",
               "<DeleteCitation><PMID>9001</PMID></DeleteCitation>\n<DeleteCitation><PMID>9002"
               "</PMID><PMID>9003</PMID></DeleteCitation><PubmedArticle>\n  <MedlineCitation "
               "Owner=\"NLM\"><PMID>21<") +
      "";
  // The order of this list matters: the case of the author outside a list is fetched again below
  // as cases[14], so a new case belongs behind it, or the index has to move along.
  const struct {
    const char* what;
    std::string xml;
  } cases[] = {
      {"a real efetch response", efetch},
      {"a real book", book},
      {"many records", many},
      {"deletions among the records and at the end",
       Replaced(update, "</PubmedArticleSet>",
                "<DeleteCitation><PMID>9004</PMID></DeleteCitation></PubmedArticleSet>")},
      {"lines ended by CR LF, then a tag that does not match",
       Replaced(Records(30, "\r\n"), "Title 17</ArticleTitle>", "Title 17</ArticleTitl>")},
      {"lines ended by CR alone, then a file cut short", Records(30, "\r").substr(0, 1900)},
      {"a tag that does not match in the middle",
       Replaced(many, "Title 23</ArticleTitle>", "Title 23</Title>")},
      {"bytes that are no UTF-8 in the middle", Replaced(many, "Title 31<", "Caf\xE9 31<")},
      {"a file cut short in a record", many.substr(0, many.size() / 2)},
      {"a file cut short where a record begins",
       many.substr(0, many.find("<PubmedArticle>\n  <MedlineCitation Owner=\"NLM\"><PMID>9<"))},
      {"a record start in a comment, in a CDATA section and in a processing instruction",
       Replaced(Replaced(Replaced(many, "Title 5<", "Title 5<!-- <PubmedArticle> -->"), "Title 9<",
                         "Title <![CDATA[ <PubmedArticle> ]]>9"),
                "</PubmedArticle>\n<PubmedArticle>\n  <MedlineCitation Owner=\"NLM\"><PMID>12<",
                "</PubmedArticle>\n<?pi <PubmedArticle> ?><PubmedArticle>\n  <MedlineCitation "
                "Owner=\"NLM\"><PMID>12<")},
      {"a record start in a comment left open",
       Replaced(many, "Title 5<", "Title 5<!-- <PubmedArticle>")},
      {"records inside an element of their own",
       Replaced(Replaced(many, "<PubmedArticle>\n  <MedlineCitation Owner=\"NLM\"><PMID>3<",
                         "<Wrapper><PubmedArticle>\n  <MedlineCitation Owner=\"NLM\"><PMID>3<"),
                "</PubmedArticle>\n<PubmedArticle>\n  <MedlineCitation Owner=\"NLM\"><PMID>7<",
                "</PubmedArticle></Wrapper>\n<PubmedArticle>\n  <MedlineCitation "
                "Owner=\"NLM\"><PMID>7<")},
      {"a record inside a record",
       Replaced(many, "<PubmedArticle>\n  <MedlineCitation Owner=\"NLM\"><PMID>4<",
                "<PubmedArticle><PubmedArticle>\n  <MedlineCitation Owner=\"NLM\"><PMID>4<")},
      // An author outside any list is the record's own author, whatever list
      // the record before ended with.
      {"an author outside a list after a list of editors",
       Replaced(Replaced(many, "Title 11</ArticleTitle>\n  <AuthorList>",
                         "Title 11</ArticleTitle>\n  <AuthorList Type=\"editors\">"),
                "Title 12</ArticleTitle>\n  <AuthorList><Author><LastName>Griffin</LastName>"
                "</Author></AuthorList>",
                "Title 12</ArticleTitle>\n  <Author><LastName>Smith</LastName></Author>")},
      {"junk behind the root", many + "<PubmedArticle></PubmedArticle>"},
      {"nothing but the root", Records(0)},
      {"Latin-1 declared as such",
       Replaced(Replaced(many, "UTF-8", "ISO-8859-1"), "Title 31<", "Caf\xE9 31<")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool gzip : {false, true}) {
      SCOPED_TRACE(gzip ? "gzip" : "plain");
      const std::string bytes = gzip ? Gzip(c.xml) : c.xml;
      const Translated one = OneThread(bytes, gzip);
      // A generated record is about 585 bytes long, so 200 is less than one record, 1000 lies
      // between one and two, and 1 << 20 is more than a whole generated document.
      for (std::size_t blockSize : {1, 200, 1000, 1 << 20}) {
        SCOPED_TRACE(blockSize);
        EXPECT_EQ(one, InBlocks(bytes, c.xml, gzip, 3, blockSize, 7));
      }
      // With one worker the text still goes through ParallelPubmedXmlInput, so cutting into blocks
      // is also compared without several workers side by side.
      EXPECT_EQ(one, InBlocks(bytes, c.xml, gzip, 1, 1, 4096));
    }
  }
  // A record longer than a block may wait for: the rest is read in line.
  const std::string longRecord =
      Replaced(Records(5), "Title 2<", "Title " + std::string(5u << 20, 't') + " 2<");
  // The title of record 2 grows by 5 << 20 letters against a block size of 1. Record 1 stands
  // before it and records 3 to 5 behind it, so the text on both sides of the long record is
  // compared too.
  EXPECT_EQ(OneThread(longRecord, false), InBlocks(longRecord, longRecord, false, 3, 1, 4096));
  // The cases hold what they are about.
  EXPECT_NE(std::string::npos, OneThread(Replaced(Records(30, "\r\n"), "Title 17</ArticleTitle>",
                                                  "Title 17</ArticleTitl>"),
                                         false)
                                   .errorText.find("at line 86:"));
  // update is the document before 9004 is added, so three numbers are expected, in document order
  // and with both PMIDs of the second element.
  EXPECT_EQ((std::vector<std::string>{"9001", "9002", "9003"}), OneThread(update, false).deleted);
  const std::string afterEditors = OneThread(cases[14].xml, false).text;
  // The editors' list of record 11 gives FED. In record 12 Smith must follow the pages as FAU and
  // AU; a list type carried over from record 11 would show here, and a block that begins at record
  // 12 has not seen that list.
  EXPECT_NE(std::string::npos, afterEditors.find("FED - Griffin\n")) << afterEditors;
  EXPECT_NE(std::string::npos, afterEditors.find("PG  - 244-55\nFAU - Smith\nAU  - Smith\n"))
      << afterEditors;
}

TEST(ParallelPubmedXmlTest, ACutOrDamagedGzipFileEndsAsOnOneThread) {
  const std::string xml = Records(200);
  const std::string packed = Gzip(xml);
  std::string damaged = packed;
  // Exclusive or with a value other than zero changes the byte whatever it was, so the damage is
  // certain.
  damaged[damaged.size() / 2] ^= 0x55;
  for (const std::string& bytes :
       {packed.substr(0, packed.size() / 2), damaged, packed + Gzip("<!-- more -->\n"),
        packed + std::string(100, '\0')}) {
    const Translated one = OneThread(bytes, true);
    for (std::size_t blockSize : {1, 3000, 1 << 20}) {
      // xml stays the undamaged text, so the header is right for each of the four files: one cut
      // in half, one with a changed byte, one with a second gzip member behind the first, and one
      // padded with zero bytes.
      EXPECT_EQ(one, InBlocks(bytes, xml, true, 4, blockSize, 4096));
    }
  }
}

TEST(ParallelPubmedXmlTest, OnlyADocumentThatCutsSafelyIsReadInBlocks) {
  EXPECT_TRUE(PubmedXmlHeaderLength(ReadFile(DATA + "efetch-2.xml")));
  // The root's opening tag is 18 characters long, so the header must end right behind it. The
  // DOCTYPE names the root without the angle brackets, so find does not stop there.
  EXPECT_EQ(Records(1).find("<PubmedArticleSet>") + 18, PubmedXmlHeaderLength(Records(1)));
  for (const char* head : {
           // A DTD of its own may declare entities and defaults.
           "<?xml version=\"1.0\"?>\n<!DOCTYPE PubmedArticleSet [\n<!ENTITY a \"b\">\n]>\n"
           "<PubmedArticleSet><PubmedArticle>",
           "<?xml version=\"1.0\" encoding=\"UTF-16\"?><PubmedArticleSet><PubmedArticle>",
           "\xFF\xFE<\0?\0x\0m\0l\0",
           "<PubmedArticle><MedlineCitation>",
           "<PubmedArticleSet/>",
           "<PubmedArticleSetX><PubmedArticle>",
           "<?xml version=\"1.0\"?>\n<PubmedArticleSet",
       }) {
    // Among the other heads, one declares UTF-16, one has a lone record as its root, one has a
    // root that closes itself, one has a longer name that only starts like the right one, and the
    // last stops before the root tag is closed.
    EXPECT_FALSE(PubmedXmlHeaderLength(head)) << head;
  }
}

// Whole tasks on several threads write the files and show the messages of
// one, whatever the blocks.
TEST(ParallelPubmedXmlTest, ATaskOnSeveralThreadsWritesAndSaysWhatOneDoes) {
  TempDir dir;
  const std::string many = Records(300);
  const struct {
    const char* what;
    std::string xml;
  } cases[] = {
      {"a real efetch response", ReadFile(DATA + "efetch-2.xml")},
      {"many records", many},
      {"a tag that does not match",
       Replaced(many, "Title 123</ArticleTitle>", "Title 123</Title>")},
      {"a file cut short", many.substr(0, many.size() * 2 / 3)},
  };
  struct Run {
    TaskOutcome outcome;
    std::string output, log;
    std::vector<std::string> messages;
    // Lets the pipe and stop checks below compare whole runs at once: outcome, output, log and
    // messages.
    bool operator==(const Run&) const = default;
  };
  int runs = 0;
  // abortAtPump: Delete Task at that pump of the window; viaPipe: the file
  // comes through a pipe on standard input.
  const auto convert = [&](const std::string& name, const std::string& bytes, unsigned jobs,
                           std::size_t blockSize, int abortAtPump = 0, bool viaPipe = false) {
    // The files of each run in a folder of their own: the messages name
    // the same paths.
    const std::string folder = dir / std::to_string(++runs);
    std::filesystem::create_directory(folder);
    // The working folder belongs to the whole process. With it changed, input and output have the
    // same relative names in each run, so the output and the log have to be read before the next
    // run moves to another folder.
    std::filesystem::current_path(folder);
    const std::string input = name;
    WriteFile(input, bytes);
    Settings settings;
    settings.DefOutfile = name + ".ris";
    TaskState state = MakeTaskState(settings);
    state.options.jobs = jobs;
    state.options.parallelBlockSize = blockSize;
    FakeHost host(state);
    if (abortAtPump > 0) {
      host.onPump = [&state, abortAtPump](int pump) {
        // The stop is tied to the number of a pump and not to a moment in time, so runs on one
        // thread and on several are stopped at the same count.
        if (pump == abortAtPump) state.abortTask = true;
      };
    }
    Run run;
    if (viaPipe) {
      int ends[2];
      EXPECT_EQ(0, ::pipe(ends));
      // The writer needs a thread of its own: a pipe holds a limited number of bytes, and a write
      // to a full one waits for a reader, which here starts only afterwards.
      std::thread writer([&] {
        // write may take fewer bytes than it was offered, so the loop goes on behind those it
        // took. Closing the end afterwards gives the reader its end of file.
        for (std::size_t at = 0; at < bytes.size();) {
          const ssize_t put = ::write(ends[1], bytes.data() + at, bytes.size() - at);
          if (put <= 0) break;
          at += static_cast<std::size_t>(put);
        }
        ::close(ends[1]);
      });
      run.outcome = ConvertTask("-", state, host, ends[0]).outcome;
      // What the task left unread (it ended at a failure) lets the writer
      // end.
      char rest[4096];
      // Reads until the writer has closed its end. Joining first could wait forever for a writer
      // held up at a full pipe, and closing the read end first could raise SIGPIPE in the writer.
      while (::read(ends[0], rest, sizeof rest) > 0) {
      }
      writer.join();
      ::close(ends[0]);
    } else {
      run.outcome = ConvertTask(input, state, host, -1).outcome;
    }
    run.output = ReadFile(state.outputPath);
    run.log = ReadFile(state.logPath);
    run.messages = host.messages;
    return run;
  };
  // Taken before the first call of convert, which leaves the process in the folder of its run.
  const std::filesystem::path before = std::filesystem::current_path();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* name : {"set.xml", "set.xml.gz"}) {
      SCOPED_TRACE(name);
      const std::string bytes = std::string(name).ends_with(".gz") ? Gzip(c.xml) : c.xml;
      const Run one = convert(name, bytes, 1, 1);
      // The damaged and cut files too must leave output from before the failure. This also keeps
      // two empty outputs from passing as equal.
      EXPECT_FALSE(one.output.empty());
      for (std::size_t blockSize : {1, 5000}) {
        const Run several = convert(name, bytes, 4, blockSize);
        EXPECT_EQ(one.outcome, several.outcome);
        // Compared inside EXPECT_TRUE, so that a difference does not print both whole outputs.
        EXPECT_TRUE(one.output == several.output);
        EXPECT_EQ(one.log, several.log);
        EXPECT_EQ(one.messages, several.messages);
      }
      // Through a pipe, and stopped in the middle: the task ends after the
      // same whole reference.
      EXPECT_TRUE(convert(name, bytes, 1, 1, 0, true) == convert(name, bytes, 4, 300, 0, true));
      const Run stopped = convert(name, bytes, 1, 1, 700);
      EXPECT_TRUE(stopped == convert(name, bytes, 4, 1, 700));
      // Piped runs are compared with each other and not with stopped, because their input goes by
      // the name - instead of a file name.
      EXPECT_TRUE(convert(name, bytes, 1, 1, 700, true) == convert(name, bytes, 4, 300, 700, true));
      // Pump 700 must fall within the 300 records. The other documents may end before that pump,
      // by their length or at their failure, so for them the runs need only agree.
      if (c.xml == many) {
        EXPECT_EQ(TASK_ABORTED, stopped.outcome);
      }
    }
  }
  // Later tests in the same process would otherwise start in a folder inside this test's temporary
  // one.
  std::filesystem::current_path(before);
}

}  // namespace
}  // namespace tagwise
