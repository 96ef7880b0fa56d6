// The host queues: on a shared host directory each queue is a file whose lock is the token, so a
// second table (another process) finds the token taken; on a process's own directory they live
// in memory, and the directory is not even made.
#include "platform/queues.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>

#include "support/temp_directory.h"

namespace zebsh::platform {
namespace {

namespace fs = std::filesystem;

// A queue descriptor (86h: name at offset 6) and a queue block (87h on: name at offset 8).
std::array<uint8_t, 16> descriptor(const char* name) {
  std::array<uint8_t, 16> bytes{};
  std::memset(bytes.data() + 6, ' ', 8);
  std::memcpy(bytes.data() + 6, name, std::strlen(name));
  return bytes;
}

std::array<uint8_t, 16> block(const char* name) {
  std::array<uint8_t, 16> bytes{};
  std::memset(bytes.data() + 8, ' ', 8);
  std::memcpy(bytes.data() + 8, name, std::strlen(name));
  return bytes;
}

class Queues : public ::testing::Test {
 protected:
  Queues() : root_(testing::makeTemporaryDirectory("zebsh-queues")) {}
  ~Queues() override { testing::removeTree(root_); }
  std::string directory() const { return (root_ / "host").string(); }

  fs::path root_;
};

// One table's view of a queue's token: taken, taken again (the one message is with us already),
// given back, taken once more.
void takeGiveTake(QueueTable& table, const char* name) {
  auto created = descriptor(name);
  auto opened = block(name);
  ASSERT_EQ(table.create(created.data()), queueOk);
  ASSERT_EQ(table.open(opened.data()), queueOk);
  EXPECT_EQ(table.read(opened.data(), false), queueOk);
  EXPECT_EQ(table.read(opened.data(), false), queueEmpty);
  EXPECT_EQ(table.write(opened.data()), queueOk);
  EXPECT_EQ(table.read(opened.data(), false), queueOk);
  EXPECT_EQ(table.nameOf(opened.data()), name);
}

TEST_F(Queues, APrivateDirectoryKeepsItsQueuesInMemory) {
  QueueTable table(directory(), true);
  ASSERT_TRUE(table.problem().empty());
  table.provide("MXdisk", true);
  takeGiveTake(table, "DOzod");
  auto provided = block("MXdisk");
  EXPECT_EQ(table.open(provided.data()), queueOk);
  EXPECT_EQ(table.read(provided.data(), true), queueOk);
  auto unknown = block("OTHER");
  EXPECT_EQ(table.open(unknown.data()), queueNotFound);
  EXPECT_FALSE(fs::exists(root_ / "host")) << "the directory is neither made nor needed";
}

TEST_F(Queues, ASharedDirectoryKeepsTheTokenInAFileForEveryTable) {
  QueueTable first(directory());
  takeGiveTake(first, "DOzod");
  EXPECT_TRUE(fs::exists(root_ / "host" / "queue.DOzod"));
  QueueTable second(directory());
  auto opened = block("DOzod");
  ASSERT_EQ(second.open(opened.data()), queueOk);
  EXPECT_EQ(second.read(opened.data(), false), queueEmpty);  // the first table holds it
  auto firstBlock = block("DOzod");
  ASSERT_EQ(first.open(firstBlock.data()), queueOk);
  EXPECT_EQ(first.write(firstBlock.data()), queueOk);
  EXPECT_EQ(second.read(opened.data(), false), queueOk);
}

TEST_F(Queues, BadNamesAreRefusedInBothKinds) {
  for (const bool privateDirectory : {false, true}) {
    SCOPED_TRACE(privateDirectory ? "private" : "shared");
    QueueTable table(directory(), privateDirectory);
    auto climbing = descriptor("../x");
    EXPECT_EQ(table.create(climbing.data()), queueBadName);
    auto blank = block("");
    EXPECT_EQ(table.open(blank.data()), queueBadName);
  }
}

}  // namespace
}  // namespace zebsh::platform
