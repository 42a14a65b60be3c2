#pragma once

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <new>
#include <utility>

namespace AgentUnix {

// The allocator of the job data chunks. A chunk is sized before it is read into, and most of
// its bytes are then overwritten at once; so elements are default-initialised (for bytes: left
// as they are) and pages that are never read into are never touched. Every chunk is a private
// mapping of its own, however small, released only by munmap: no other data ever shares its
// pages, and the process never writes to them again after it is done with them, which is what
// lets the write-out hand them to a pipe (ChunkWriter.cpp). Beyond their first 2 MiB, chunks may use
// transparent huge pages, which makes filling a large job cheaper while a small job still costs
// only the pages it fills.
template <typename T>
class ChunkAllocator {
 public:
  using value_type = T;

  ChunkAllocator() = default;
  template <typename U>
  ChunkAllocator(const ChunkAllocator<U>&) noexcept {}  // NOLINT(google-explicit-constructor)

  T* allocate(std::size_t count) {
    const std::size_t bytes = MappedSize(count);
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
    if (bytes > hugePageSize) {
      madvise(static_cast<char*>(memory) + hugePageSize, bytes - hugePageSize, MADV_HUGEPAGE);
    }
    // Under AddressSanitizer a read past the chunk's end is reported, as it is for heap memory,
    // at least up to the end of the chunk's last page. Without it, this does nothing.
    ASAN_POISON_MEMORY_REGION(static_cast<char*>(memory) + bytes, Slack(bytes));
    return static_cast<T*>(memory);
  }

  void deallocate(T* memory, std::size_t count) noexcept {
    const std::size_t bytes = MappedSize(count);
    ASAN_UNPOISON_MEMORY_REGION(reinterpret_cast<char*>(memory) + bytes, Slack(bytes));
    munmap(memory, bytes);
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
  bool operator==(const ChunkAllocator<U>&) const noexcept {
    return true;
  }
  template <typename U>
  bool operator!=(const ChunkAllocator<U>&) const noexcept {
    return false;
  }

 private:
  static constexpr std::size_t hugePageSize = std::size_t{2} << 20;

  // A mapping needs at least one byte.
  static std::size_t MappedSize(std::size_t count) { return count == 0 ? 1 : count * sizeof(T); }
  // The bytes of the last page beyond the mapping's length.
  static std::size_t Slack(std::size_t bytes) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return (page - bytes % page) % page;
  }
};

}  // namespace AgentUnix
