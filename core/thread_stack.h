// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A thread stack of reserved address space: the system takes memory for its
// pages only as the thread first touches them, and does not count the rest
// against the memory it may promise, so a very large stack costs nothing
// until deep recursion reaches into it.  An inaccessible page below the
// stack turns running off its end into a fault instead of a write elsewhere.

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <utility>

namespace qel {

class ReservedStack {
public:
    ReservedStack() = default;
    // At least `bytes` of stack; not valid() when the system refuses them.
    explicit ReservedStack(std::size_t bytes) {
        const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        m_bytes = (bytes + page - 1) / page * page;
        m_guard = page;
        void* mapped = mmap(nullptr, m_guard + m_bytes, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
        if (mapped == MAP_FAILED || mprotect(mapped, m_guard, PROT_NONE) != 0) {
            if (mapped != MAP_FAILED)
                munmap(mapped, m_guard + m_bytes);
            m_bytes = 0;
            return;
        }
        m_mapping = static_cast<char*>(mapped);
    }
    ~ReservedStack() {
        if (m_mapping)
            munmap(m_mapping, m_guard + m_bytes);
    }
    ReservedStack(ReservedStack&& other) noexcept { *this = std::move(other); }
    ReservedStack& operator=(ReservedStack&& other) noexcept {
        std::swap(m_mapping, other.m_mapping);
        std::swap(m_bytes, other.m_bytes);
        std::swap(m_guard, other.m_guard);
        return *this;
    }

    bool valid() const { return m_mapping != nullptr; }
    std::size_t bytes() const { return m_bytes; }
    // Makes the thread created with `attributes` run on this stack.
    bool use(pthread_attr_t& attributes) const {
        return valid() && pthread_attr_setstack(&attributes, m_mapping + m_guard, m_bytes) == 0;
    }
    // Gives back the memory of the pages well below `frame`, an address in
    // the running thread's own frame when nothing deeper is in use; the
    // calls it makes meanwhile stay within the margin.
    void releaseBelow(const void* frame) const {
        constexpr std::ptrdiff_t kMargin = 64 * 1024;
        char* const low = m_mapping + m_guard;
        const std::ptrdiff_t below = static_cast<const char*>(frame) - low - kMargin;
        const auto page = static_cast<std::ptrdiff_t>(m_guard);
        if (valid() && below >= page)
            madvise(low, static_cast<std::size_t>(below / page * page), MADV_DONTNEED);
    }

private:
    char* m_mapping = nullptr;
    std::size_t m_bytes = 0;
    std::size_t m_guard = 0;
};

}  // namespace qel
