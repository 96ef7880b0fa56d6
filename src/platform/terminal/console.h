// The console device on a terminal or a stream: what the platform asks of a console (keys,
// edited lines, output, Ctrl-C), the terminal's console and the scripted one of tests and
// scripted runs. This folder serves the console alone: it includes base/ and host/, never the
// platform that owns a console, nor the drives.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "host/command_line_assist.h"

namespace zebsh::platform {

// The console device (system file number 1).
class Console {
 public:
  virtual ~Console() = default;
  // One key, waiting for it; -1 when input has ended. Ctrl-C arrives as 03h.
  virtual int readKey() = 0;
  virtual bool keyWaiting() = 0;
  // One edited line of at most max characters, without its line end. Returns false when input
  // has ended; sets interrupted when Ctrl-C or Ctrl-Break ended the line.
  virtual bool readLine(std::string& line, std::size_t max, bool& interrupted) = 0;
  // The input has ended: the next read would find nothing (a file or pipe at its end, a terminal
  // whose last read met the end).
  virtual bool inputEnded() = 0;
  virtual void write(const char* bytes, std::size_t count) = 0;
  // A Ctrl-C typed while the shell was busy, taken once.
  virtual bool takeBreak() = 0;
  // The previous line, which the next readLine may offer for editing (DOS's template).
  virtual void offerTemplate(const std::string& line) { (void)line; }
  // The shell's help for the next readLine, which is then a command line; none for other lines.
  virtual void offerAssist(host::CommandLineAssist* assist) { (void)assist; }
  // The process ends: a terminal's cursor goes to the start of a line of its own, so that what
  // runs next does not start after the last message. Output that is no terminal is left as is.
  virtual void endLine() {}
  // Output written so far is shown now (a console that gathers its output).
  virtual void flush() {}
};

// The terminal the program runs on: on a terminal a line editor (libedit) whose history is kept
// in historyFile (none when empty) and raw single-key reads; otherwise standard input read as
// lines and keys, echoed as DOS echoes typed input.
// terminalOutput: standard output is a terminal (the caller has asked already).
std::unique_ptr<Console> makeTerminalConsole(const std::string& historyFile, bool terminalOutput);

class ByteStreamInput;

// Input given in advance and output kept, for tests and scripted runs. Input is a byte string:
// lines end with "\r", "\n" or "\r\n"; "\x03" is Ctrl-C (as a key, or ending a line read as
// interrupted, or as a break when it is the next byte while the shell is busy). Lines read are
// echoed into the output as DOS echoes typed lines.
class ScriptedConsole : public Console {
 public:
  explicit ScriptedConsole(std::string input = {});
  ~ScriptedConsole() override;
  void feed(const std::string& more);
  const std::string& output() const { return output_; }
  void clearOutput() { output_.clear(); }

  int readKey() override;
  bool keyWaiting() override;
  bool readLine(std::string& line, std::size_t max, bool& interrupted) override;
  bool inputEnded() override;
  void write(const char* bytes, std::size_t count) override;
  bool takeBreak() override;

 private:
  std::unique_ptr<ByteStreamInput> input_;
  std::string output_;
};

}  // namespace zebsh::platform
