// The one owner of every buffer a file is read into.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

namespace qln {

// Page size of every system Quillon runs on (x86-64 Linux and Windows).
inline constexpr size_t kPageSize = 4096;

// Bytes that a file is read into, starting at a page boundary.
//
// The heap does not give that: glibc serves a large block from mmap with a 16-byte header in front
// of it, and the Windows heap aligns to 16 bytes too. The system's copy out of its file cache into a
// destination that is not aligned to 32 bytes runs at a third of its speed on some processors (AMD
// Zen 3: 2.4 GB/s against 8 to 9 GB/s), which made the read, not the hashing, the limit of every fast
// algorithm. At a page boundary the copy is aligned whatever the processor, and so are the hash
// kernels' loads. The bytes are left uninitialised: only what a read delivered is ever used.
class ReadBuffer {
public:
    ReadBuffer() = default;
    explicit ReadBuffer(size_t size) : data_(allocate(size)), size_(size) {}
    ReadBuffer(ReadBuffer&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
    ReadBuffer& operator=(ReadBuffer&& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        return *this;
    }
    ReadBuffer(const ReadBuffer&) = delete;
    ReadBuffer& operator=(const ReadBuffer&) = delete;
    ~ReadBuffer() { release(data_); }

    uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    explicit operator bool() const { return data_ != nullptr; }

    // Grows or shrinks to `size` bytes, keeping the first `keep` of them.
    void resize(size_t size, size_t keep) {
        uint8_t* grown = allocate(size);
        if (keep > size) keep = size;
        if (keep != 0) std::memcpy(grown, data_, keep);
        release(std::exchange(data_, grown));
        size_ = size;
    }

private:
    static uint8_t* allocate(size_t size) {
        return size == 0 ? nullptr : static_cast<uint8_t*>(::operator new (size, std::align_val_t{kPageSize}));
    }
    static void release(uint8_t* p) {
        if (p != nullptr) ::operator delete (p, std::align_val_t{kPageSize});
    }

    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace qln
