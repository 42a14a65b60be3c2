#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>

namespace AgentUnix {

// The allocator of the job data chunks. A chunk is sized before it is read into, and most of
// its bytes are then overwritten at once; so elements are default-initialised (for bytes: left
// as they are) and pages that are never read into are never touched. Large chunks are mapped
// directly and may use transparent huge pages beyond their first 2 MiB, which makes copying a
// large job cheaper while a small job still costs only the pages it fills.
template <typename T>
class ChunkAllocator {
 public:
  using value_type = T;

  ChunkAllocator() = default;
  template <typename U>
  ChunkAllocator(const ChunkAllocator<U>&) noexcept {}  // NOLINT(google-explicit-constructor)

  T* allocate(std::size_t count) {
    const std::size_t bytes = count * sizeof(T);
    if (bytes < mappedFrom) {
      if (void* memory = std::malloc(bytes == 0 ? 1 : bytes)) return static_cast<T*>(memory);
      throw std::bad_alloc();
    }
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
    madvise(static_cast<char*>(memory) + hugePageSize, bytes - hugePageSize, MADV_HUGEPAGE);
    return static_cast<T*>(memory);
  }

  void deallocate(T* memory, std::size_t count) noexcept {
    const std::size_t bytes = count * sizeof(T);
    if (bytes < mappedFrom) {
      std::free(memory);
    } else {
      munmap(memory, bytes);
    }
  }

  template <typename U>
  void construct(U* place) noexcept {
    ::new (static_cast<void*>(place)) U;
  }
  template <typename U, typename... Args>
  void construct(U* place, Args&&... args) {
    ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
  }

  template <typename U>
  bool operator==(const ChunkAllocator<U>&) const noexcept { return true; }
  template <typename U>
  bool operator!=(const ChunkAllocator<U>&) const noexcept { return false; }

 private:
  static constexpr std::size_t hugePageSize = std::size_t{2} << 20;
  static constexpr std::size_t mappedFrom = 2 * hugePageSize;
};

}  // namespace AgentUnix
