/*
 * Serves an engine's allocations within a byte limit. Each block starts with a header holding its
 * requested size, so release and reallocate find the block's rounded space from the pointer alone.
 * Blocks up to largest_pooled come from per-size free lists or are carved from fixed chunks kept
 * until the memory object ends, and larger ones come from malloc. used_ counts the space of live
 * blocks and stays within limit_, while reserved_ counts chunks and malloc'd space and may reach
 * twice the limit.
 */
#include "json/engine_memory.h"

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace hc {
namespace {

// The header keeps the user part as aligned as malloc's result, and it must be large enough to
// hold a size_t.
constexpr std::size_t header_size = alignof(std::max_align_t);

std::size_t size_of_block(const unsigned char* header) {
  std::size_t size = 0;
  std::memcpy(&size, header, sizeof size);
  return size;
}

void* user_part(unsigned char* header, std::size_t size) {
  std::memcpy(header, &size, sizeof size);
  return header + header_size;
}

unsigned char* header_of(void* user) {
  return static_cast<unsigned char*>(user) - header_size;
}

}  // namespace

EngineMemory::~EngineMemory() {
  // Pooled blocks go with their chunks; the engine has released every large one by now.
  for (auto& chunk : chunks_) {
    ASAN_UNPOISON_MEMORY_REGION(chunk.get(), chunk_size);
  }
}

// Rounds the request plus its header up to whole granules, so all sizes that round to the same
// space share one size class.
std::size_t EngineMemory::space_for(std::size_t size) {
  return (size + header_size + granule - 1) / granule * granule;
}

// Checking used_by_others first keeps limit_ - used_by_others from wrapping: with a limit of 8 and
// 10 in use, this fails instead of subtracting.
bool EngineMemory::fits(std::size_t used_by_others, std::size_t space) const {
  return used_by_others <= limit_ && space <= limit_ - used_by_others;
}

bool EngineMemory::may_reserve(std::size_t space) const {
  return reserved_ <= 2 * limit_ && space <= 2 * limit_ - reserved_;
}

bool EngineMemory::hold(std::size_t bytes) {
  if (!fits(used_, bytes)) {
    return false;
  }
  used_ += bytes;
  return true;
}

void* EngineMemory::take_pooled(std::size_t space) {
  // Free lists are indexed by granule count minus one, so the one-granule class uses the first
  // list.
  FreeBlock*& free_list = free_lists_[space / granule - 1];
  if (free_list != nullptr) {
    FreeBlock* block = free_list;
    ASAN_UNPOISON_MEMORY_REGION(block, space);
    free_list = block->next;
    return block;
  }
  if (static_cast<std::size_t>(chunk_end_ - chunk_next_) < space) {
    // A new chunk counts as reserved in full, whether or not its blocks are ever handed out.
    if (!may_reserve(chunk_size)) {
      return nullptr;
    }
    // The rest of the old chunk stays unused: less than the largest pooled block.
    auto chunk = std::make_unique_for_overwrite<unsigned char[]>(chunk_size);
    ASAN_POISON_MEMORY_REGION(chunk.get(), chunk_size);
    chunk_next_ = chunk.get();
    chunk_end_ = chunk_next_ + chunk_size;
    chunks_.push_back(std::move(chunk));
    reserved_ += chunk_size;
  }
  unsigned char* block = chunk_next_;
  chunk_next_ += space;
  ASAN_UNPOISON_MEMORY_REGION(block, space);
  return block;
}

void* EngineMemory::allocate(std::size_t size) {
  // Zero bytes, or more than the whole limit, fail before space_for could wrap on a size near the
  // maximum.
  if (size == 0 || size > limit_) {
    return nullptr;
  }
  const std::size_t space = space_for(size);
  if (!fits(used_, space)) {
    return nullptr;
  }
  unsigned char* header = nullptr;
  if (space <= largest_pooled) {
    header = static_cast<unsigned char*>(take_pooled(space));
  } else if (may_reserve(space)) {
    header = static_cast<unsigned char*>(std::malloc(space));
    if (header != nullptr) {
      reserved_ += space;
    }
  }
  if (header == nullptr) {
    return nullptr;
  }
  used_ += space;
  return user_part(header, size);
}

void* EngineMemory::reallocate(void* block, std::size_t size) {
  if (block == nullptr) {
    return allocate(size);
  }
  if (size == 0) {
    release(block);
    return nullptr;
  }
  if (size > limit_) {
    return nullptr;
  }
  unsigned char* header = header_of(block);
  const std::size_t old_size = size_of_block(header);
  const std::size_t old_space = space_for(old_size);
  const std::size_t space = space_for(size);
  // A new size within the same space only rewrites the stored size, and the block stays where it
  // is.
  if (space == old_space) {
    return user_part(header, size);
  }
  if (old_space > largest_pooled && space > largest_pooled) {
    const std::size_t others = used_ - old_space;
    // Only growth needs new reservation, since shrinking asks may_reserve for zero. On failure the
    // old block stays valid and its counts are unchanged.
    if (!fits(others, space) || !may_reserve(space - std::min(space, old_space))) {
      return nullptr;
    }
    void* moved = std::realloc(header, space);
    if (moved == nullptr) {
      return nullptr;
    }
    used_ = others + space;
    reserved_ = reserved_ - old_space + space;
    return user_part(static_cast<unsigned char*>(moved), size);
  }
  // Into another size class, or between the pool and malloc: a new block and a copy.
  void* moved = allocate(size);
  if (moved == nullptr) {
    return nullptr;
  }
  // Copies the shorter of the two sizes: a shrink truncates, and a growth leaves the new tail
  // unset.
  std::memcpy(moved, block, old_size < size ? old_size : size);
  release(block);
  return moved;
}

void EngineMemory::release(void* block) {
  if (block == nullptr) {
    return;
  }
  unsigned char* header = header_of(block);
  const std::size_t space = space_for(size_of_block(header));
  used_ -= space;
  if (space > largest_pooled) {
    reserved_ -= space;
    std::free(header);
    return;
  }
  // The freed block's own bytes hold the list link, and it is written before the block is
  // poisoned.
  auto* free_block = reinterpret_cast<FreeBlock*>(header);
  free_block->next = free_lists_[space / granule - 1];
  free_lists_[space / granule - 1] = free_block;
  ASAN_POISON_MEMORY_REGION(header, space);
}

}  // namespace hc
