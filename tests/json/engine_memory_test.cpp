#include "json/engine_memory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hc {
namespace {

struct Block {
  unsigned char* data;
  std::size_t size;
  unsigned char fill;
};

void fill(const Block& block) {
  for (std::size_t i = 0; i < block.size; ++i) {
    block.data[i] = static_cast<unsigned char>(block.fill + i);
  }
}

// Whether the first `size` bytes still hold what fill wrote.
bool holds_fill(const Block& block, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    if (block.data[i] != static_cast<unsigned char>(block.fill + i)) {
      return false;
    }
  }
  return true;
}

bool aligned(const void* p) {
  return reinterpret_cast<std::uintptr_t>(p) % alignof(std::max_align_t) == 0;
}

// Blocks of every kind of size, resized within their size class, across classes, between the
// pool and malloc, and back, keep what they hold and are given back in full.
TEST(EngineMemory, BlocksKeepTheirBytesThroughEveryResize) {
  EngineMemory memory(std::size_t{64} << 20);
  const std::size_t sizes[] = {1, 8, 15, 16, 17, 100, 495, 496, 497, 512, 4000, 100000};
  const std::size_t resized[] = {1, 2, 16, 40, 300, 496, 497, 700, 5000, 200000};
  std::vector<Block> blocks;
  unsigned char next_fill = 1;
  for (int round = 0; round < 3; ++round) {
    for (const std::size_t size : sizes) {
      Block block{static_cast<unsigned char*>(memory.allocate(size)), size, next_fill++};
      ASSERT_NE(block.data, nullptr) << size;
      EXPECT_TRUE(aligned(block.data)) << size;
      fill(block);
      blocks.push_back(block);
    }
  }
  EXPECT_GT(memory.in_use(), std::size_t{0});
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    Block& block = blocks[i];
    const std::size_t size = resized[i % std::size(resized)];
    auto* moved = static_cast<unsigned char*>(memory.reallocate(block.data, size));
    ASSERT_NE(moved, nullptr) << block.size << " -> " << size;
    EXPECT_TRUE(aligned(moved));
    block.data = moved;
    EXPECT_TRUE(holds_fill(block, std::min(block.size, size))) << block.size << " -> " << size;
    block.size = size;
    fill(block);
  }
  // Every other block released, then the rest: freed blocks are handed out again intact.
  for (std::size_t i = 0; i < blocks.size(); i += 2) {
    memory.release(blocks[i].data);
  }
  for (std::size_t i = 0; i < blocks.size(); i += 2) {
    blocks[i].data = static_cast<unsigned char*>(memory.allocate(blocks[i].size));
    ASSERT_NE(blocks[i].data, nullptr);
    fill(blocks[i]);
  }
  for (const Block& block : blocks) {
    EXPECT_TRUE(holds_fill(block, block.size)) << block.size;
    memory.release(block.data);
  }
  EXPECT_EQ(memory.in_use(), std::size_t{0});
}

TEST(EngineMemory, KeepsToItsBudget) {
  const std::size_t limit = std::size_t{1} << 20;
  EngineMemory memory(limit);
  EXPECT_EQ(memory.allocate(0), nullptr);
  EXPECT_EQ(memory.allocate(limit + 1), nullptr);
  EXPECT_EQ(memory.allocate(SIZE_MAX), nullptr);

  std::vector<void*> small;
  while (void* block = memory.allocate(100)) {
    small.push_back(block);
  }
  EXPECT_LE(memory.in_use(), limit);
  EXPECT_GT(memory.in_use(), limit / 2);

  // A resize that does not fit fails and leaves the block as it was.
  Block kept{static_cast<unsigned char*>(small.back()), 100, 7};
  fill(kept);
  EXPECT_EQ(memory.reallocate(kept.data, limit / 2), nullptr);
  EXPECT_TRUE(holds_fill(kept, 100));

  for (void* block : small) {
    memory.release(block);
  }
  EXPECT_EQ(memory.in_use(), std::size_t{0});
  // What was given back can be had again, in the same size class or as one large block.
  void* again = memory.allocate(100);
  EXPECT_NE(again, nullptr);
  memory.release(again);
  void* large = memory.allocate(limit / 4);
  EXPECT_NE(large, nullptr);
  memory.release(large);
}

}  // namespace
}  // namespace hc
