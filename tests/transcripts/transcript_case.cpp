/*
 * Turns the text of a case file into TranscriptCase values and later compares recorded bytes with
 * what a case expects. parseCases reads line by line: a '===' line opens a case, a keyword line
 * fills a field or opens a block, and the '| ' lines after it are decoded by blockLine and token
 * and appended to that block. A hole travels as holeMarker inside the expected string, so
 * matchOutput and visible both treat that byte specially. Lines the parser rejects go through
 * fault, which throws and so gives up the whole file.
 */
#include "transcript_case.h"

#include <sstream>
#include <stdexcept>

namespace zebsh::testing {

// A byte the shell never writes stands for a hole.
const char holeMarker = '\x7f';

namespace {

[[noreturn]] void fault(const std::string& file, int line, const std::string& what) {
  throw std::runtime_error(file + ":" + std::to_string(line) + ": " + what);
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One {{...}} token of a block line (the text between the braces); the bytes it stands for.
std::string token(const std::string& name, bool holes, const std::string& file, int line) {
  if (name == "*") {
    // Input and host files need exact bytes, so a hole is refused there.
    if (!holes) fault(file, line, "{{*}} holes belong in output");
    return std::string(1, holeMarker);
  }
  if (name.empty()) return {};
  if (name == "CR") return "\r";
  if (name == "LF") return "\n";
  if (name == "TAB") return "\t";
  if (name == "ESC") return "\x1b";
  if (name == "BS") return "\b";
  if (name == "^C") return "\x03";
  if (name == "^Z") return "\x1a";
  if (name.size() == 3 && name[0] == 'x' && hexDigit(name[1]) >= 0 && hexDigit(name[2]) >= 0) {
    // Two hex digits in either case: x1B gives 1 * 16 + 11 = 27.
    return std::string(1, static_cast<char>(hexDigit(name[1]) * 16 + hexDigit(name[2])));
  }
  fault(file, line, "unknown token {{" + name + "}}");
}

// One block line: {{...}} tokens decoded, then the line end (CR LF for output and files, LF
// for input) unless the line ends with the empty token {{}}.
std::string blockLine(const std::string& text, const std::string& lineEnd, bool holes,
                      const std::string& file, int line) {
  // A hole alone on its line gets no line end, so it can stand for no lines at all as well as for
  // several.
  if (holes && text == "{{*}}") return std::string(1, holeMarker);
  std::string out;
  std::size_t at = 0;
  while (true) {
    const std::size_t open = text.find("{{", at);
    if (open == std::string::npos) break;
    const std::size_t close = text.find("}}", open + 2);
    if (close == std::string::npos) break;
    out += text.substr(at, open - at);
    out += token(text.substr(open + 2, close - open - 2), holes, file, line);
    at = close + 2;
  }
  out += text.substr(at);
  // "abc{{}}" gives just "abc", which is how a case writes text that stops in the middle of a
  // line. The test is on the raw text, since the token itself decodes to nothing.
  const bool ended = !(text.size() >= 4 && text.compare(text.size() - 4, 4, "{{}}") == 0);
  if (ended) out += lineEnd;
  return out;
}

std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> result;
  for (std::string word; in >> word;) result.push_back(word);
  return result;
}

// Accepts either case and returns the upper-case letter: setting bit 0x20 folds to lower case for
// the range test, clearing it folds to upper, so "c:" gives 'C'.
char driveOf(const std::string& word, const std::string& file, int line) {
  if (word.size() != 2 || word[1] != ':' || (word[0] | 0x20) < 'a' || (word[0] | 0x20) > 'z') {
    fault(file, line, "a drive is written X:, not '" + word + "'");
  }
  return static_cast<char>(word[0] & ~0x20);
}

DriveSetup parseDrive(const std::vector<std::string>& w, const std::string& file, int line) {
  DriveSetup drive;
  // Index of the first optional setting: 2 after "drive X:", 3 once a format is taken, 4 once a
  // fixture and a format are.
  std::size_t next = 2;
  if (w.size() < 2) fault(file, line, "'" + w[0] + "' wants a drive");
  drive.letter = driveOf(w[1], file, line);
  if (w[0] == "zeb") {
    drive.kind = DriveSetup::Kind::zeb;
    if (w.size() < 3) fault(file, line, "zeb X: FORMAT [label=NAME] [nostamps] [ro]");
    drive.format = w[2];
    next = 3;
  } else if (w[0] == "image") {
    drive.kind = DriveSetup::Kind::image;
    if (w.size() < 4) fault(file, line, "image X: FIXTURE FORMAT");
    drive.fixture = w[2];
    drive.format = w[3];
    next = 4;
  }
  for (; next < w.size(); ++next) {
    if (w[next].rfind("label=", 0) == 0) {
      drive.label = w[next].substr(6);
    } else if (w[next] == "ro") {
      drive.readOnly = true;
    } else if (w[next].rfind("fault=", 0) == 0 && drive.kind != DriveSetup::Kind::dos) {
      // Kept whole, prefix included, because the test appends it unchanged to the drive option.
      drive.faults.push_back(w[next]);
    } else if (w[next] == "nostamps" && drive.kind == DriveSetup::Kind::zeb) {
      drive.stamps = false;
    } else {
      fault(file, line, "unknown drive setting '" + w[next] + "'");
    }
  }
  return drive;
}

}  // namespace

std::vector<TranscriptCase> parseCases(const std::string& text, const std::string& fileName) {
  std::vector<TranscriptCase> cases;
  std::istringstream in(text);
  std::string raw;
  int number = 0;
  // The block that "| " lines add to, and its line end; null outside a block.
  std::string* block = nullptr;
  std::string lineEnd;
  bool holes = false;
  auto current = [&]() -> TranscriptCase& {
    if (cases.empty()) fault(fileName, number, "a case starts with '=== name'");
    return cases.back();
  };
  while (std::getline(in, raw)) {
    ++number;
    // A case file saved with CR LF parses like one with LF; the CRs a block needs come from
    // lineEnd or a token.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    // Tested before anything else, so block text may itself look like a header, a comment or a
    // keyword.
    if (raw.rfind("|", 0) == 0) {
      if (block == nullptr)
        fault(fileName, number, "a '|' line outside input, output, errors, file or expect");
      if (raw.size() > 1 && raw[1] != ' ') fault(fileName, number, "a block line is '| ' and its text");
      *block += blockLine(raw.size() > 2 ? raw.substr(2) : "", lineEnd, holes, fileName, number);
      continue;
    }
    if (raw == "{{*}}" && block != nullptr && holes) {
      block->push_back(holeMarker);
      continue;
    }
    // Any other line, even a blank one or a comment, closes the block. This also keeps the pointer
    // valid: block points into elements of vectors, and those grow only after it has been cleared
    // here.
    block = nullptr;
    if (raw.empty() || raw[0] == '#') continue;
    if (raw.rfind("===", 0) == 0) {
      TranscriptCase c;
      c.name = raw.substr(raw.find_first_not_of("= ") == std::string::npos ? raw.size()
                                                                           : raw.find_first_not_of("= "));
      if (c.name.empty()) fault(fileName, number, "a case needs a name after '==='");
      c.file = fileName;
      c.line = number;
      cases.push_back(std::move(c));
      continue;
    }
    const std::vector<std::string> w = words(raw);
    const std::string& key = w[0];
    TranscriptCase& c = current();
    if (key == "drive" || key == "zeb" || key == "image") {
      c.drives.push_back(parseDrive(w, fileName, number));
    } else if (key == "current") {
      if (w.size() != 2) fault(fileName, number, "current X:");
      c.current = driveOf(w[1], fileName, number);
    } else if (key == "options") {
      c.options.insert(c.options.end(), w.begin() + 1, w.end());
    } else if (key == "tail") {
      // Taken from the raw line rather than from the split words, so spacing inside the tail
      // survives; only the spaces after the keyword are dropped.
      const auto start = raw.find_first_not_of(' ', 4);
      c.tail = start == std::string::npos ? "" : raw.substr(start);
    } else if (key == "exit") {
      if (w.size() != 2) fault(fileName, number, "exit N");
      c.exitCode = std::stoi(w[1]);
    } else if (key == "input" || key == "output" || key == "errors") {
      if (w.size() != 1) fault(fileName, number, key + " stands alone; its lines follow as '| text'");
      // Nothing is cleared here, so a second block of the same kind in a case continues the first.
      block = key == "input" ? &c.input : key == "output" ? &c.output : &c.errors;
      lineEnd = key == "output" ? "\r\n" : "\n";
      holes = key != "input";
      // Tells an output block without lines, which demands that nothing is printed, from a case
      // that leaves output unchecked.
      if (key == "output") c.outputGiven = true;
      if (key == "errors") c.errorsGiven = true;
    } else if (key == "file" || key == "expect") {
      if (w.size() != 2) fault(fileName, number, key + " X:PATH, its lines following as '| text'");
      auto& list = key == "file" ? c.before : c.after;
      // The string is present though empty, so a file without '|' lines means an empty file, not
      // an absent one.
      list.push_back({w[1], std::string()});
      // Called only for its check: it guarantees a letter and a colon in front, which the test
      // relies on when it cuts the path after two characters.
      driveOf(w[1].substr(0, 2), fileName, number);
      block = &*list.back().bytes;
      lineEnd = "\r\n";
      holes = false;
    } else if (key == "absent") {
      if (w.size() != 2) fault(fileName, number, "absent X:PATH");
      driveOf(w[1].substr(0, 2), fileName, number);
      c.after.push_back({w[1], std::nullopt});
    } else {
      fault(fileName, number, "unknown line '" + key + "'");
    }
  }
  return cases;
}

bool matchOutput(const std::string& expected, const std::string& actual) {
  // Glob matching with the hole as "*": on a mismatch, let the last hole take one byte more.
  std::size_t e = 0, a = 0, holeAt = std::string::npos, resumeAt = 0;
  while (a < actual.size()) {
    if (e < expected.size() && expected[e] == holeMarker) {
      holeAt = e++;
      resumeAt = a;
    } else if (e < expected.size() && expected[e] == actual[a]) {
      ++e;
      ++a;
    } else if (holeAt != std::string::npos) {
      // Only the last hole is ever retried, as earlier ones already ended at their first fit. With
      // expected a, hole, b, c and actual "abbc", the first b fits but c meets the second b; the
      // hole then swallows one b and "bc" matches to the end.
      e = holeAt + 1;
      a = ++resumeAt;
    } else {
      return false;
    }
  }
  while (e < expected.size() && expected[e] == holeMarker) ++e;
  return e == expected.size();
}

std::string visible(const std::string& bytes) {
  std::string out;
  for (char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    // Has to come before the range test below, which would print the marker as \x7f.
    if (c == holeMarker) {
      out += "{{*}}";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      // The real line break after the written \n keeps the message laid out in lines like the
      // output itself.
      out += "\\n\n";
    } else if (c == '\\') {
      // Doubled so that a backslash followed by r in the output can't be mistaken for a CR.
      out += "\\\\";
    } else if (u < 0x20 || u >= 0x7F) {
      static const char digits[] = "0123456789abcdef";
      out += "\\x";
      out += digits[u >> 4];
      out += digits[u & 15];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace zebsh::testing
