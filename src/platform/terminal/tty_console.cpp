// The line editor is libedit, fed keys by nextKey: it reads the terminal's bytes itself, so that
// it can tell the DOS keys and the cursor keys from every other sequence (dropped whole), decode
// 8-bit input by the locale, keep the template's place as keys are typed, and see a break or a
// continue from a stop while it waits. Each key it knows reaches libedit as one fixed sequence
// bound to the editor function for it.
#include "platform/terminal/tty_console.h"

#include <histedit.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <string_view>
#include <vector>

#include "host/command_line_assist.h"
#include "platform/base/unique_fd.h"
#include "platform/terminal/line_history.h"
#include "platform/terminal/line_template.h"
#include "platform/terminal/terminal_keys.h"
#include "platform/terminal/terminal_output.h"
#include "platform/terminal/terminal_signals.h"
#include "platform/terminal/wide_text.h"

namespace zebsh::platform {
namespace {

constexpr int historySize = 500;
// How long the rest of an escape sequence may take to arrive; without it the ESC is Esc alone.
constexpr int escapeWaitMs = 50;
constexpr unsigned char escapeByte = 0x1B;
constexpr wchar_t endOfFileMark = 0x1A;  // Ctrl-Z, the end of a text

// The sequence each key reaches libedit as. Esc alone and Right get sequences of our own: no
// terminal sends them, libedit would take a lone ESC as the start of a meta key, and it keeps
// the arrow keys' own sequences for its cursor movement whatever is bound to them.
const wchar_t* boundSequence(TerminalKey key) {
  switch (key) {
    case TerminalKey::f1:
      return L"\033[11~";
    case TerminalKey::f2:
      return L"\033[12~";
    case TerminalKey::f3:
      return L"\033[13~";
    case TerminalKey::f4:
      return L"\033[14~";
    case TerminalKey::f5:
      return L"\033[15~";
    case TerminalKey::f6:
      return L"\033[17~";
    case TerminalKey::insert:
      return L"\033[2~";
    case TerminalKey::escape:
      return L"\033[99~";
    case TerminalKey::up:
      return L"\033[A";
    case TerminalKey::down:
      return L"\033[B";
    case TerminalKey::right:
      return L"\033[98~";
    case TerminalKey::left:
      return L"\033[D";
    case TerminalKey::home:
      return L"\033[H";
    case TerminalKey::end:
      return L"\033[F";
    case TerminalKey::deleteKey:
      return L"\033[3~";
    case TerminalKey::text:
    case TerminalKey::unknown:
      break;
  }
  return nullptr;
}

// The terminal in raw mode for as long as the object lives.
class RawMode {
 public:
  explicit RawMode(const termios& cooked) : cooked_(cooked) {
    termios raw = cooked;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IXON);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  ~RawMode() { tcsetattr(STDIN_FILENO, TCSANOW, &cooked_); }
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;

 private:
  termios cooked_;
};

bool printable(wchar_t c) { return c >= 0x20 && c != 0x7F; }
bool rubOut(wchar_t c) { return c == 0x7F || c == 0x08; }
// Where a word ends for completion: blanks and the characters that part commands.
bool endsWord(char c) { return c == ' ' || c == '\t' || c == '!' || c == '|' || c == '<' || c == '>'; }

class TtyConsole : public Console {
 public:
  explicit TtyConsole(const std::string& historyFile)
      : output_(STDOUT_FILENO, true), historyFile_(historyFile) {
    tcgetattr(STDIN_FILENO, &cooked_);
    catchStops();
    // Characters of the user's locale (UTF-8 most often) are one character each to edit.
    std::setlocale(LC_CTYPE, "");
    history_ = history_winit();
    HistEventW event;
    history_w(history_, &event, H_SETSIZE, historySize);
    history_w(history_, &event, H_SETUNIQUE, 1);
    for (const auto& line : historyFile_.load(historySize)) {
      history_w(history_, &event, H_ENTER, wideOfBytes(line).c_str());
    }
    editor_ = el_init("zebsh", stdin, stdout, stderr);
    el_set(editor_, EL_CLIENTDATA, this);
    el_set(editor_, EL_EDITOR, "emacs");
    el_wset(editor_, EL_HIST, history_w, history_);
    el_set(editor_, EL_PROMPT, &TtyConsole::prompt);
    el_set(editor_, EL_GETCFN, &TtyConsole::nextKey);
    bindKeys();
  }
  ~TtyConsole() override {
    el_end(editor_);
    history_wend(history_);
    tcsetattr(STDIN_FILENO, TCSANOW, &cooked_);
  }
  TtyConsole(const TtyConsole&) = delete;
  TtyConsole& operator=(const TtyConsole&) = delete;

  int readKey() override {
    RawMode raw(cooked_);
    unsigned char key = 0;
    ssize_t got;
    do {
      got = ::read(STDIN_FILENO, &key, 1);
    } while (got < 0 && errno == EINTR);
    ended_ = got != 1;
    return got == 1 ? key : -1;
  }

  bool keyWaiting() override {
    RawMode raw(cooked_);
    pollfd ready{STDIN_FILENO, POLLIN, 0};
    return poll(&ready, 1, 0) > 0;
  }

  bool readLine(std::string& line, std::size_t max, bool& interrupted) override {
    interrupted = false;
    max_ = max;
    template_.start(templateText_);
    queued_.clear();
    decoder_ = WideDecoder();
    previousKeyWasTab_ = thisKeyIsTab_ = false;
    takeContinued();  // a stop while a command ran left nothing to redraw
    // The shell has printed its prompt already; the editor redraws it from the start of the line.
    prompt_ = output_.currentLine();
    writeRaw("\r");
    int count = 0;
    const wchar_t* text = el_wgets(editor_, &count);
    host::CommandLineAssist* const assist = assist_;
    assist_ = nullptr;  // lent for this one read
    ended_ = false;
    if (text == nullptr) {
      if (!takeSignalledBreak()) {
        // Ctrl-D on an empty line (or a hang-up): the line the user saw ends here, so that
        // whatever answers the end starts on a line of its own.
        ended_ = true;
        output_.write("\r\n", 2);
        return false;
      }
      interrupted = true;
      line = interruptedText_;
      return true;
    }
    line = bytesOfWide(text, text + count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.size() > max) line.resize(max);
    if (assist != nullptr && !line.empty()) {
      HistEventW event;
      history_w(history_, &event, H_ENTER, wideOfBytes(line).c_str());
      historyFile_.append(line);
    }
    // DOS echoes only CR at the end of the line: back to the start of the line just typed, so
    // that the shell's own line end follows as it would on DOS.
    writeRaw("\033[A");
    return true;
  }

  bool inputEnded() override { return ended_; }
  void write(const char* bytes, std::size_t count) override { output_.write(bytes, count); }
  bool takeBreak() override { return takeSignalledBreak(); }
  void offerTemplate(const std::string& line) override { templateText_ = wideOfBytes(line); }
  void offerAssist(host::CommandLineAssist* assist) override { assist_ = assist; }
  void endLine() override {
    if (!output_.currentLine().empty()) output_.write("\r\n", 2);
  }

 private:
  using EditorFunction = unsigned char (*)(EditLine*, int);

  void bindKeys() {
    const struct {
      const char* name;
      EditorFunction function;
      TerminalKey key;
    } ours[] = {
        {"dos-copy-one", &TtyConsole::copyOne, TerminalKey::f1},
        {"dos-copy-up-to", &TtyConsole::copyUpTo, TerminalKey::f2},
        {"dos-copy-rest", &TtyConsole::copyRest, TerminalKey::f3},
        {"dos-skip-up-to", &TtyConsole::skipUpTo, TerminalKey::f4},
        {"dos-new-template", &TtyConsole::newTemplate, TerminalKey::f5},
        {"dos-end-of-file", &TtyConsole::endOfFile, TerminalKey::f6},
        {"dos-insert-mode", &TtyConsole::toggleInsert, TerminalKey::insert},
        {"dos-abandon-line", &TtyConsole::abandonLine, TerminalKey::escape},
        {"dos-right", &TtyConsole::right, TerminalKey::right},
    };
    for (const auto& function : ours) {
      el_set(editor_, EL_ADDFN, function.name, function.name, function.function);
      el_wset(editor_, EL_BIND, boundSequence(function.key), toWide(function.name).c_str(), nullptr);
    }
    const struct {
      TerminalKey key;
      const wchar_t* function;
    } cursorKeys[] = {
        {TerminalKey::up, L"ed-prev-history"}, {TerminalKey::down, L"ed-next-history"},
        {TerminalKey::left, L"ed-prev-char"},  {TerminalKey::home, L"ed-move-to-beg"},
        {TerminalKey::end, L"ed-move-to-end"}, {TerminalKey::deleteKey, L"ed-delete-next-char"},
    };
    for (const auto& binding : cursorKeys) {
      el_wset(editor_, EL_BIND, boundSequence(binding.key), binding.function, nullptr);
    }
    el_set(editor_, EL_ADDFN, "dos-complete", "dos-complete", &TtyConsole::complete);
    el_set(editor_, EL_BIND, "\t", "dos-complete", nullptr);
    // The editor's own Ctrl keys (searches, kills, quoting, the Ctrl-X prefix) are no DOS keys:
    // they are dropped, and none of them can leave a mode whose keys would end up as text.
    el_set(editor_, EL_ADDFN, "dos-drop-key", "dos-drop-key", &TtyConsole::dropKey);
    for (const char letter : std::string_view("ABEFGKLNOPQRSTUVWXY")) {
      const char sequence[] = {'^', letter, '\0'};
      el_set(editor_, EL_BIND, sequence, "dos-drop-key", nullptr);
    }
  }

  static std::wstring toWide(const char* ascii) {
    return std::wstring(ascii, ascii + std::char_traits<char>::length(ascii));
  }

  static TtyConsole& of(EditLine* editor) {
    void* self = nullptr;
    el_get(editor, EL_CLIENTDATA, &self);
    return *static_cast<TtyConsole*>(self);
  }

  static char* prompt(EditLine* editor) { return of(editor).prompt_.data(); }

  static std::wstring lineText(EditLine* editor) {
    const LineInfoW* info = el_wline(editor);
    return std::wstring(info->buffer, info->lastchar);
  }
  std::size_t lineBytes() const { return bytesOfWide(lineText(editor_)).size(); }

  static constexpr int endOfInput = -1;
  static constexpr int timedOut = -2;
  static constexpr int brokenOff = -3;

  // One byte of the terminal, waiting for it at most waitMs (for ever when negative); or one of
  // the three above. A continue from a stop redraws the line and the wait goes on.
  int readByte(int waitMs) {
    while (true) {
      if (breakRequested != 0) return brokenOff;
      if (waitMs >= 0) {
        pollfd ready{STDIN_FILENO, POLLIN, 0};
        const int seen = poll(&ready, 1, waitMs);
        if (seen == 0) return timedOut;
        if (seen < 0) {
          if (errno != EINTR) return endOfInput;
          redrawAfterSignals();
          continue;
        }
      }
      unsigned char byte = 0;
      const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
      if (got == 1) return byte;
      if (got == 0 || errno != EINTR) return endOfInput;
      redrawAfterSignals();
    }
  }

  // A continue from a stop, or a new width of the terminal: the line is drawn afresh where the
  // cursor is, laid out for the width the terminal has now.
  void redrawAfterSignals() {
    const bool resized = takeResized();
    if (resized) startRedrawAtNewWidth();
    if (takeContinued() || resized) el_set(editor_, EL_REFRESH);
  }

  // The terminal has rewrapped the line to its new width, while the editor still counts rows by
  // the old one. The cursor goes to the line's first row as the terminal now has it, the rows
  // below are cleared, and line ends put the cursor as many rows down as the editor believes it
  // is, so that the editor's redraw, going up by that many, starts where the line starts.
  void startRedrawAtNewWidth() {
    int oldColumns = 0;
    el_get(editor_, EL_GETTC, "co", &oldColumns);
    el_resize(editor_);
    int newColumns = 0;
    el_get(editor_, EL_GETTC, "co", &newColumns);
    if (oldColumns <= 0 || newColumns <= 0) return;
    const LineInfoW* info = el_wline(editor_);
    const auto offset = static_cast<int>(wideOfBytes(prompt_).size() + (info->cursor - info->buffer));
    const int actualRow = offset / newColumns;
    const int believedRow = offset / oldColumns;
    std::string moves = "\r";
    if (actualRow > 0) moves += "\033[" + std::to_string(actualRow) + "A";
    moves += "\033[J" + std::string(static_cast<std::size_t>(believedRow), '\n');
    writeRaw(moves.c_str());
  }

  // Keys for the editor (see the top of the file).
  static int nextKey(EditLine* editor, wchar_t* key) {
    TtyConsole& self = of(editor);
    while (self.queued_.empty()) {
      const int got = self.takeKeys();
      if (got <= 0) return got;
    }
    *key = self.queued_.front();
    self.queued_.erase(0, 1);
    return 1;
  }

  // Reads the next key into queued_; 1, 0 at the end of input, -1 on a break.
  int takeKeys() {
    const int byte = escapeHeld_ ? escapeByte : readByte(-1);
    escapeHeld_ = false;
    if (byte == brokenOff) {
      interruptedText_ = bytesOfWide(lineText(editor_));
      return -1;
    }
    if (byte == endOfInput) return 0;
    if (byte == escapeByte) {
      std::string sequence(1, static_cast<char>(escapeByte));
      int next = 0;
      while (!sequenceComplete(sequence) && (next = readByte(escapeWaitMs)) >= 0) {
        // An ESC inside a sequence starts the next key (Esc pressed just before F7): the one
        // begun so far ends there, and none of the next one's bytes is taken as text.
        if (next == escapeByte) {
          escapeHeld_ = true;
          break;
        }
        sequence.push_back(static_cast<char>(next));
      }
      const TerminalKey key = sequence.size() == 1         ? TerminalKey::escape
                              : sequenceComplete(sequence) ? keyOfSequence(sequence)
                                                           : TerminalKey::unknown;
      if (awaitingStop_) {
        // A key that is no character cannot be searched for: the search finds nothing.
        queued_.push_back(L'\0');
        return 1;
      }
      if (const wchar_t* bound = boundSequence(key)) {
        noteKey(false);
        queued_ += bound;
      }
      return 1;
    }
    std::wstring characters;
    decoder_.put(static_cast<unsigned char>(byte), characters);
    for (const wchar_t c : characters) takeCharacter(c);
    return 1;
  }

  void takeCharacter(wchar_t c) {
    noteKey(c == L'\t');
    if (awaitingStop_) {
      queued_.push_back(c);
      return;
    }
    if (printable(c)) {
      // Beyond the record's maximum DOS refuses further characters with the bell.
      if (lineBytes() + bytesOfWide(std::wstring(1, c)).size() > max_) {
        writeRaw("\a");
        return;
      }
      template_.typed();
    } else if (rubOut(c) && el_wline(editor_)->cursor > el_wline(editor_)->buffer) {
      template_.rubbedOut();
    }
    queued_.push_back(c);
  }

  void noteKey(bool tab) {
    previousKeyWasTab_ = thisKeyIsTab_;
    thisKeyIsTab_ = tab;
  }

  // Puts text in at the cursor, as much of it as the record's maximum leaves room for.
  unsigned char insert(const std::wstring& text) {
    std::wstring fits;
    std::size_t bytes = lineBytes();
    for (const wchar_t c : text) {
      bytes += bytesOfWide(std::wstring(1, c)).size();
      if (bytes > max_) break;
      fits.push_back(c);
    }
    if (fits.empty()) return CC_NORM;
    el_winsertstr(editor_, fits.c_str());
    return CC_REFRESH;
  }

  // The key after F2 or F4: the character the template is searched for.
  bool stopCharacter(wchar_t& stop) {
    awaitingStop_ = true;
    const int got = el_wgetc(editor_, &stop);
    awaitingStop_ = false;
    return got == 1;
  }

  void clearLine() {
    const LineInfoW* info = el_wline(editor_);
    el_cursor(editor_, static_cast<int>(info->lastchar - info->cursor));
    el_deletestr(editor_, static_cast<int>(info->lastchar - info->buffer));
  }

  static unsigned char copyOne(EditLine* editor, int) {
    TtyConsole& self = of(editor);
    return self.insert(self.template_.copyOne());
  }
  static unsigned char copyUpTo(EditLine* editor, int) {
    TtyConsole& self = of(editor);
    wchar_t stop = 0;
    if (!self.stopCharacter(stop)) return CC_NORM;
    return self.insert(self.template_.copyUpTo(stop));
  }
  static unsigned char copyRest(EditLine* editor, int) {
    TtyConsole& self = of(editor);
    return self.insert(self.template_.copyRest());
  }
  static unsigned char skipUpTo(EditLine* editor, int) {
    TtyConsole& self = of(editor);
    wchar_t stop = 0;
    if (self.stopCharacter(stop)) self.template_.skipUpTo(stop);
    return CC_NORM;
  }
  // The line typed so far becomes the template; DOS marks the line given up with "@".
  static unsigned char newTemplate(EditLine* editor, int) {
    TtyConsole& self = of(editor);
    self.template_.start(lineText(editor));
    self.clearLine();
    self.writeRaw("@\r\n");
    return CC_REDISPLAY;
  }
  // Right moves within the line; at its end it copies one character of the template, as F1.
  static unsigned char right(EditLine* editor, int) {
    TtyConsole& self = of(editor);
    const LineInfoW* info = el_wline(editor);
    if (info->cursor == info->lastchar) return self.insert(self.template_.copyOne());
    el_cursor(editor, 1);
    return CC_CURSOR;
  }
  static unsigned char endOfFile(EditLine* editor, int) {
    return of(editor).insert(std::wstring(1, endOfFileMark));
  }
  static unsigned char toggleInsert(EditLine* editor, int) {
    of(editor).template_.toggleInsert();
    return CC_NORM;
  }
  static unsigned char dropKey(EditLine*, int) { return CC_NORM; }
  static unsigned char abandonLine(EditLine* editor, int) {
    TtyConsole& self = of(editor);
    self.clearLine();
    self.template_.start(self.template_.text());
    return CC_REFRESH;
  }

  // Tab: the file name before the cursor completed as far as its candidates agree; a second Tab
  // lists them. Where nothing completes (a line that is no command) Tab is a character.
  static unsigned char complete(EditLine* editor, int) {
    TtyConsole& self = of(editor);
    if (self.assist_ == nullptr) return self.insert(L"\t");
    const LineInfoW* info = el_wline(editor);
    const std::string before = bytesOfWide(info->buffer, info->cursor);
    std::size_t start = before.size();
    while (start > 0 && !endsWord(before[start - 1])) --start;
    const std::string word = before.substr(start);
    const std::vector<std::string> candidates = self.assist_->completeFileName(word);
    if (candidates.empty()) return CC_ERROR;
    if (candidates.size() > 1 && self.previousKeyWasTab_) {
      self.listCandidates(candidates, word);
      return CC_REDISPLAY;
    }
    std::string agreed = candidates.front();
    for (const auto& candidate : candidates) {
      std::size_t same = 0;
      while (same < agreed.size() && same < candidate.size() && agreed[same] == candidate[same]) ++same;
      agreed.resize(same);
    }
    if (agreed.size() < word.size()) return CC_ERROR;
    el_deletestr(editor, static_cast<int>(wideOfBytes(word).size()));
    el_winsertstr(editor, wideOfBytes(agreed).c_str());
    return candidates.size() == 1 ? CC_REFRESH : CC_REFRESH_BEEP;
  }

  void listCandidates(const std::vector<std::string>& candidates, const std::string& word) {
    std::size_t nameStart = word.size();
    while (nameStart > 0 && word[nameStart - 1] != ':' && word[nameStart - 1] != '\\' &&
           word[nameStart - 1] != '/')
      --nameStart;
    std::string listing = "\r\n";
    constexpr std::size_t column = 16;
    constexpr std::size_t perLine = 5;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      std::string name = candidates[i].substr(nameStart);
      if ((i + 1) % perLine != 0 && i + 1 < candidates.size())
        name.resize(std::max(column, name.size() + 1), ' ');
      listing += name;
      if ((i + 1) % perLine == 0 || i + 1 == candidates.size()) listing += "\r\n";
    }
    writeAll(STDOUT_FILENO, listing.data(), listing.size());
  }

  void writeRaw(const char* text) { writeAll(STDOUT_FILENO, text, std::char_traits<char>::length(text)); }

  TerminalOutput output_;
  LineHistoryFile historyFile_;
  termios cooked_{};
  HistoryW* history_ = nullptr;
  EditLine* editor_ = nullptr;
  std::string prompt_;
  std::wstring templateText_;
  LineTemplate template_;
  std::wstring queued_;  // keys taken from the terminal, not yet handed to the editor
  WideDecoder decoder_;
  bool awaitingStop_ = false;
  bool previousKeyWasTab_ = false;
  bool ended_ = false;       // the last read met the end of the input
  bool escapeHeld_ = false;  // an ESC read ended the previous sequence and begins the next key
  bool thisKeyIsTab_ = false;
  host::CommandLineAssist* assist_ = nullptr;
  std::string interruptedText_;
  std::size_t max_ = 127;
};

}  // namespace

std::unique_ptr<Console> makeTtyConsole(const std::string& historyFile) {
  return std::make_unique<TtyConsole>(historyFile);
}

}  // namespace zebsh::platform
