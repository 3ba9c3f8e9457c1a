#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

namespace hc {

// The memory of one script engine, under a budget: past it, allocations fail (nullptr), so no
// script or data can take the whole machine. The engine takes at most twice the budget from the
// system.
//
// An engine makes and drops small blocks by the hundred thousand when it reads a large answer,
// and ends with all of them at once. Small blocks therefore come from chunks kept per engine,
// one free list per size class, and go back to the system with the engine; larger blocks come
// from malloc. Each block keeps its size in a header, so that release and reallocate know what
// returns to the budget.
class EngineMemory {
 public:
  explicit EngineMemory(std::size_t limit) : limit_(limit) {}
  ~EngineMemory();
  EngineMemory(const EngineMemory&) = delete;
  EngineMemory& operator=(const EngineMemory&) = delete;

  // The three operations an engine asks for, with malloc's meaning; a block is aligned for any
  // type. Zero bytes give nullptr, and reallocating to zero releases.
  [[nodiscard]] void* allocate(std::size_t size);
  [[nodiscard]] void* reallocate(void* block, std::size_t size);
  void release(void* block);

  // Bytes held elsewhere for the engine, counted as in use so that the budget bounds them too:
  // the tape that the engine builds a parsed value from. False, holding nothing, when they do
  // not fit.
  [[nodiscard]] bool hold(std::size_t bytes);
  void let_go(std::size_t bytes) { used_ -= bytes; }

  // Bytes of the blocks in use, headers included, and of what is held.
  [[nodiscard]] std::size_t in_use() const { return used_; }
  // Bytes that may still be taken within the budget.
  [[nodiscard]] std::size_t room() const { return used_ < limit_ ? limit_ - used_ : 0; }
  // Bytes taken from the system: chunks, whatever of them is in use, and large blocks.
  [[nodiscard]] std::size_t reserved() const { return reserved_; }

 private:
  static constexpr std::size_t granule = alignof(std::max_align_t);
  static constexpr std::size_t largest_pooled = 512;
  static constexpr std::size_t class_count = largest_pooled / granule;
  static constexpr std::size_t chunk_size = std::size_t{64} << 10;

  struct FreeBlock {
    FreeBlock* next;
  };

  // The space a block of the size takes, header included; pooled when at most largest_pooled.
  static std::size_t space_for(std::size_t size);
  [[nodiscard]] void* take_pooled(std::size_t space);
  [[nodiscard]] bool fits(std::size_t used_by_others, std::size_t space) const;
  [[nodiscard]] bool may_reserve(std::size_t space) const;

  std::size_t limit_;
  std::size_t used_ = 0;
  // Bytes taken from the system: chunks and large blocks. Freed pooled blocks stay in their
  // chunks for reuse, so this may pass the bytes in use; it is kept within twice the budget, so
  // that blocks freed in one size class and wanted in another cannot grow the engine without end.
  std::size_t reserved_ = 0;
  std::array<FreeBlock*, class_count> free_lists_{};
  std::vector<std::unique_ptr<unsigned char[]>> chunks_;
  unsigned char* chunk_next_ = nullptr;
  unsigned char* chunk_end_ = nullptr;
};

}  // namespace hc
