/*
 * Builds a throwaway host directory for each test and runs a platform on it. The constructor fills
 * config with paths under that directory and adds drive C:, and start() turns config into a
 * platform, so a test changes config first and starts afterwards. Files can be reached from two
 * sides: write and read go straight to the host, dosWrite and dosRead through the platform's DOS
 * calls.
 */
#include "platform_fixture.h"

#include "support/temp_directory.h"

namespace zebsh::platform::testing {

PlatformTest::PlatformTest() {
  root_ = zebsh::testing::makeTemporaryDirectory("zebsh-platform");
  config.queueDirectory = (root_ / "queues").string();
  config.printerFile = (root_ / "prn.txt").string();
  config.auxFile = (root_ / "aux.txt").string();
  c_ = addDrive('C');
}

PlatformTest::~PlatformTest() {
  // The platform goes first, so that nothing uses the directory while it is being removed.
  platform_.reset();
  std::error_code ignored;
  // Tests may take permissions away. Each directory gets them back before the iterator steps into
  // it; links are passed over because the change would hit their target.
  for (auto it = fs::recursive_directory_iterator(root_, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored)) {
    if (!it->is_symlink(ignored))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(root_, ignored);
}

LocalTime PlatformTest::startTime() {
  LocalTime t;
  t.year = 1991;
  t.month = 5;
  t.day = 6;
  t.hour = 7;
  t.minute = 8;
  t.second = 9;
  return t;
}

Platform& PlatformTest::start(const std::string& input) {
  // The old platform must be gone before its successor opens the same queues and files.
  platform_.reset();
  auto console = std::make_unique<ScriptedConsole>(input);
  // The platform owns the console; this pointer is valid only until the next start().
  console_ = console.get();
  platform_ = std::make_unique<Platform>(config, std::move(console), makeFixedClock(startTime()));
  return *platform_;
}

fs::path PlatformTest::addDrive(char letter, const std::string& label) {
  // Setting bit 0x20 makes the letter lower case: 'F' becomes the directory "f".
  const fs::path directory = root_ / std::string(1, static_cast<char>(letter | 0x20));
  fs::create_directories(directory);
  config.dosDrives.push_back({letter, directory.string(), label, false});
  return directory;
}

void PlatformTest::write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string PlatformTest::read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void PlatformTest::dosWrite(const char* path, const std::string& bytes) {
  const int16_t handle = p().createFile(path, 0);
  ASSERT_GE(handle, 0) << path;
  // A single call carries everything, so the size must fit in 16 bits.
  EXPECT_EQ(p().writeFile(static_cast<uint16_t>(handle), bytes.data(), static_cast<uint16_t>(bytes.size())),
            static_cast<int32_t>(bytes.size()));
  EXPECT_EQ(p().closeFile(static_cast<uint16_t>(handle)), 0);
}

std::string PlatformTest::dosRead(const char* path) {
  const int16_t handle = p().openFile(path, 0);
  // An error becomes text, such as "<error 2>" for -2, so a failed comparison shows it.
  if (handle < 0) return "<error " + std::to_string(-handle) + ">";
  std::string bytes;
  char buffer[256];
  for (int32_t got; (got = p().readFile(static_cast<uint16_t>(handle), buffer, sizeof buffer)) > 0;) {
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  p().closeFile(static_cast<uint16_t>(handle));
  return bytes;
}

}  // namespace zebsh::platform::testing
