// Console output gathered into few writes: a write per line when the output is a terminal, large
// blocks otherwise. Everything gathered goes out before the console is read or asked for a key
// (so a question, a pause or a dialogue is on the screen before the answer is awaited), when a
// Ctrl-C is taken, on flush() and when the console goes at exit. Output that no one can watch as
// it is written (a regular file) need not go out before a key is awaited: a pause answered from
// a script then costs no write.
#pragma once

#include <memory>
#include <string>

#include "platform/terminal/console.h"

namespace zebsh::platform {

class BufferedConsole final : public Console {
 public:
  // watched: the output may be seen as it is written (anything but a regular file).
  BufferedConsole(std::unique_ptr<Console> inner, bool byLines, bool watched);
  static bool watchedAsWritten(int fd);
  ~BufferedConsole() override;
  BufferedConsole(const BufferedConsole&) = delete;
  BufferedConsole& operator=(const BufferedConsole&) = delete;

  int readKey() override;
  bool keyWaiting() override;
  bool inputEnded() override { return inner_->inputEnded(); }
  bool readLine(std::string& line, std::size_t max, bool& interrupted) override;
  void write(const char* bytes, std::size_t count) override;
  bool takeBreak() override;
  void offerTemplate(const std::string& line) override;
  void offerAssist(host::CommandLineAssist* assist) override;
  void endLine() override;
  void flush() override;

 private:
  static constexpr std::size_t blockSize = 16 * 1024;
  std::unique_ptr<Console> inner_;
  bool byLines_;
  bool watched_;
  std::string pending_;
};

}  // namespace zebsh::platform
