// Reads and writes of host files held back in memory: every mix of calls a program makes leaves
// the same bytes, and reads the same bytes, as calls straight to the host would; a full disk
// shows at the write that did not fit.
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "platform/platform_fixture.h"

namespace zebsh::platform::testing {
namespace {

std::string pattern(std::size_t size, int seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (i * 7 + seed) % 26);
  return bytes;
}

// Runs steps on "f.dat" through handles a (created) and b (opened later), and on a plain model
// of the file beside them. A step is an operation, a handle and its arguments:
//   w H TEXT      write TEXT            m H SIZE N   N writes of SIZE pattern bytes
//   s H ORG OFF   seek (checks where)   r H N        read N (checks the bytes)
//   z H           write of nothing      o b          open b for reading and writing
//   c H           close                 q            a directory look; the host file then whole
class FileBuffersTest : public PlatformTest {
 protected:
  void run(const std::vector<std::string>& steps) {
    std::map<char, int16_t> handles;
    std::map<char, std::size_t> at;
    handles['a'] = p().createFile("f.dat", 0);
    ASSERT_GE(handles['a'], 0);
    at['a'] = 0;
    int seed = 0;
    for (const std::string& step : steps) {
      SCOPED_TRACE(step);
      std::istringstream words(step);
      char op = 0, h = 0;
      words >> op >> h;
      const auto open = handles.find(h);
      const int16_t handle = open != handles.end() ? open->second : int16_t{-1};
      std::size_t& position = at[h];
      auto put = [&](const std::string& bytes) {
        ASSERT_EQ(p().writeFile(handle, bytes.data(), static_cast<uint16_t>(bytes.size())),
                  static_cast<int32_t>(bytes.size()));
        if (model.size() < position + bytes.size()) model.resize(position + bytes.size());
        model.replace(position, bytes.size(), bytes);
        position += bytes.size();
      };
      if (op == 'w') {
        std::string text;
        words >> text;
        put(text);
      } else if (op == 'm') {
        std::size_t size = 0, count = 0;
        words >> size >> count;
        for (std::size_t i = 0; i < count; ++i) put(pattern(size, ++seed));
      } else if (op == 's') {
        int origin = 0;
        int32_t offset = 0;
        words >> origin >> offset;
        const int64_t base = origin == 0   ? 0
                             : origin == 1 ? static_cast<int64_t>(position)
                                           : static_cast<int64_t>(model.size());
        position = static_cast<std::size_t>(base + offset);
        EXPECT_EQ(p().seekFile(handle, static_cast<uint8_t>(origin), offset), static_cast<int64_t>(position));
      } else if (op == 'r') {
        std::size_t count = 0;
        words >> count;
        std::string got(count, '\0');
        const int32_t read = p().readFile(handle, got.data(), static_cast<uint16_t>(count));
        ASSERT_GE(read, 0);
        got.resize(static_cast<std::size_t>(read));
        EXPECT_TRUE(got == (position < model.size() ? model.substr(position, count) : std::string()))
            << "the bytes read differ from the file's";
        position += got.size();
      } else if (op == 'z') {
        EXPECT_EQ(p().writeFile(handle, "", 0), 0);
        model.resize(position);
      } else if (op == 'o') {
        handles[h] = p().openFile("f.dat", 2);
        ASSERT_GE(handles[h], 0);
        at[h] = 0;
      } else if (op == 'c') {
        EXPECT_EQ(p().closeFile(handle), 0);
        handles.erase(h);
        EXPECT_TRUE(read(c_ / "f.dat") == model) << "a close leaves the file whole";
      } else if (op == 'q') {
        EXPECT_GE(p().fileAttributes("f.dat", 0, 0), 0);
        EXPECT_TRUE(read(c_ / "f.dat") == model) << "a directory call sees every byte written";
      }
    }
    for (const auto& [name, handle] : handles) EXPECT_EQ(p().closeFile(handle), 0);
    EXPECT_TRUE(read(c_ / "f.dat") == model);
  }

  std::string model;
};

TEST_F(FileBuffersTest, EveryMixOfCallsLeavesTheBytesOfDirectCalls) {
  const std::vector<std::vector<std::string>> cases = {
      // Many small writes, past a buffer's worth.
      {"m a 1000 70", "c a"},
      {"m a 1 3000", "q", "m a 37 3000"},
      // Writes overwriting and past the end, with the position asked for between them.
      {"w a hello_world", "s a 0 6", "w a WORLD", "s a 1 0", "s a 2 0", "w a !", "s a 0 40", "w a x"},
      // Reads and writes of one handle in turn.
      {"m a 300 10", "s a 0 100", "r a 500", "w a XY", "r a 10", "s a 1 -5", "r a 100", "r a 10"},
      {"m a 1000 100", "s a 0 0", "r a 60000", "r a 20000", "s a 1 0", "w a tail", "s a 0 65530", "r a 20"},
      // Large calls among small ones.
      {"w a head", "m a 20000 3", "w a tail", "s a 0 2", "r a 30000", "r a 40000", "m a 5 5"},
      // The file's end set by a write of nothing.
      {"m a 1000 10", "s a 0 2500", "z a", "w a end", "s a 2 -1", "r a 5"},
      // A second handle on the file: each sees the other's writes at once.
      {"w a abc", "o b", "r b 3", "w b def", "w a ghi", "s b 0 0", "r b 9", "c b", "w a jkl"},
      {"m a 1000 100", "s a 0 0", "r a 10", "o b", "s b 0 12", "w b ZZZZ", "r a 10", "s b 0 65600", "w b YY",
       "s a 0 65599", "r a 4", "c a", "r b 10"},
      // A file read a line at a time: seeks back into the bytes read ahead, to their end, before
      // them and past them; the position asked for between them; another handle's write between.
      {"m a 100 30", "s a 0 0",   "r a 128",    "s a 0 13", "r a 128", "s a 0 141", "r a 128",
       "s a 1 -200", "r a 128",   "s a 0 2999", "r a 128",  "s a 0 0", "r a 128",   "s a 0 70000",
       "r a 10",     "s a 0 100", "r a 128",    "s a 1 0",  "w a XY",  "s a 0 99",  "r a 10"},
      {"m a 100 30", "s a 0 0", "r a 128", "r a 128", "o b", "s b 0 200", "w b ZZZZ", "s a 0 190", "r a 30",
       "s b 0 40", "s a 0 30", "r a 20", "s a 1 0", "w a Q", "s b 1 0", "r b 5", "s a 0 0", "r a 50"},
      // Other calls between reads keep the bytes read ahead, until another handle writes.
      {"m a 100 30", "s a 0 0", "r a 10", "r a 10", "q", "o b", "s b 0 25", "w b ABC", "q", "r a 20", "c b",
       "r a 10"},
      // A directory call and a close between writes.
      {"m a 100 50", "q", "m a 100 50", "s a 2 0", "q", "c a"},
  };
  for (const auto& steps : cases) {
    SCOPED_TRACE(steps.front());
    model.clear();
    run(steps);
    fs::remove(c_ / "f.dat");
  }
}

// Another process edits a file while a handle reads it a line at a time (a batch file that is
// changed while it runs): once a moment has passed, the handle reads the new bytes, not those it
// read ahead; in place, cut short, or grown.
TEST_F(FileBuffersTest, AChangeByAnotherProcessIsReadAfterAMoment) {
  const std::string before = pattern(3000, 1);
  struct Edit {
    const char* what;
    std::string after;
  };
  const std::vector<Edit> edits = {
      {"rewritten in place", pattern(3000, 2)},
      {"cut short", before.substr(0, 300)},
      {"grown", before.substr(0, 200) + pattern(5000, 3)},
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.what);
    { std::ofstream(c_ / "job.bat", std::ios::binary) << before; }
    const int16_t h = p().openFile("job.bat", 0);
    ASSERT_GE(h, 0);
    char got[128];
    ASSERT_EQ(p().readFile(h, got, 100), 100);
    ASSERT_EQ(p().readFile(h, got, 100), 100);  // the second small read reads ahead
    {
      std::fstream other(c_ / "job.bat", std::ios::in | std::ios::out | std::ios::binary);
      other.write(edit.after.data(), static_cast<std::streamsize>(edit.after.size()));
    }
    if (edit.after.size() < before.size()) fs::resize_file(c_ / "job.bat", edit.after.size());
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const int32_t read = p().readFile(h, got, 128);
    const std::string expected = edit.after.substr(200, 128);
    ASSERT_EQ(read, static_cast<int32_t>(expected.size()));
    EXPECT_EQ(std::string(got, static_cast<std::size_t>(read)), expected);
    EXPECT_EQ(p().closeFile(h), 0);
  }
}

// A file size limit refuses a file's growth as a full disk does.
TEST_F(FileBuffersTest, AFullDiskShowsAtTheWriteThatDidNotFit) {
  constexpr rlim_t limit = 50000;
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = saved;
  limited.rlim_cur = limit;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);

  const int16_t h = p().createFile("f.dat", 0);
  ASSERT_GE(h, 0);
  std::string accepted;
  int32_t put = 0;
  for (int i = 0; i < 200 && (put = p().writeFile(h, pattern(300, i).data(), 300)) == 300; ++i)
    accepted += pattern(300, i);
  EXPECT_EQ(accepted.size(), 49800u) << "every write that fits is taken whole";
  EXPECT_EQ(put, 200) << "the write that did not fit sees the room there was";
  accepted += pattern(300, 166).substr(0, 200);
  EXPECT_EQ(p().writeFile(h, "more", 4), 0);
  EXPECT_EQ(p().closeFile(h), 0);

  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_TRUE(read(c_ / "f.dat") == accepted) << "the bytes accepted are all in the file";
}

}  // namespace
}  // namespace zebsh::platform::testing
