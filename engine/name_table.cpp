// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/name_table.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace qel::engine {

namespace {

constexpr unsigned char kLongText = 255;

// A byte of the hash that the bucket's place does not tell, never 0 (an
// empty slot): a slot's text is read for one probe in 255 that do not find it.
std::uint8_t tagOf(std::uint64_t hash) {
    const auto tag = static_cast<std::uint8_t>(hash >> 56);
    return tag != 0 ? tag : 1;
}

}  // namespace

// The slots of `bucket` whose tag is `tag`, a bit each.
unsigned NameTable::slotsTagged(const Bucket& bucket, std::uint8_t tag) {
#ifdef __SSE2__
    const __m128i tags = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bucket.tags));
    // The tag in every byte, made from a register (a byte broadcast would go
    // through memory and wait for it).
    const __m128i wanted = _mm_set1_epi32(static_cast<int>(tag * 0x01010101u));
    const auto same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(tags, wanted)));
    return same & ((1u << kSlots) - 1);
#else
    unsigned same = 0;
    for (unsigned i = 0; i < kSlots; ++i)
        same |= unsigned{bucket.tags[i] == tag} << i;
    return same;
#endif
}

NameTable::NameTable() {
    m_buckets.resize(8);
    add({});
}

NameId NameTable::intern(std::string_view text, std::uint64_t hash) {
    if (text.empty())
        return 0;
    const std::uint8_t tag = tagOf(hash);
    const std::size_t mask = m_buckets.size() - 1;
    // A name lies in the first bucket from its own that had room for it.
    for (std::size_t b = hash & mask;; b = (b + 1) & mask) {
        Bucket& bucket = m_buckets[b];
        for (unsigned same = slotsTagged(bucket, tag); same != 0; same &= same - 1) {
            const NameId id = bucket.ids[__builtin_ctz(same)];
            if (this->text(id) == text)
                return id;
        }
        if (const unsigned empty = slotsTagged(bucket, 0)) {
            const unsigned slot = static_cast<unsigned>(__builtin_ctz(empty));
            const NameId added = add(text);
            bucket.tags[slot] = tag;
            bucket.ids[slot] = added;
            if (6 * std::size_t{m_count} > 5 * kSlots * m_buckets.size())
                growIndex();
            return added;
        }
    }
}

std::string_view NameTable::textAt(std::uint32_t entry) const {
    const char* at = m_blocks[entry >> kBlockBits].get() + (entry & ((1u << kBlockBits) - 1));
    std::size_t length = static_cast<unsigned char>(*at++);
    if (length == kLongText) {
        std::uint32_t longLength;
        std::memcpy(&longLength, at, 4);
        length = longLength;
        at += 4;
    }
    return {at, length};
}

NameId NameTable::add(std::string_view text) {
    const NameId id = m_count;
    if ((id >> kPageBits) == m_pages.size())
        m_pages.push_back(std::make_unique_for_overwrite<std::uint32_t[]>(std::size_t(1) << kPageBits));
    m_pages.back()[id & ((1u << kPageBits) - 1)] = store(text);
    ++m_count;
    return id;
}

std::uint32_t NameTable::store(std::string_view text) {
    if (text.size() > UINT32_MAX)
        throw std::length_error("name too long");
    const bool isLong = text.size() >= kLongText;
    const std::size_t bytes = (isLong ? 5 : 1) + text.size();
    if (m_blocks.empty() || m_blockUsed + bytes > m_blockSize) {
        if (m_blocks.size() >> (32 - kBlockBits))
            throw std::length_error("too many names");
        // Blocks grow to 1 MB; a text longer than that gets a block of its own.
        m_blockSize = std::max(std::min(m_blockSize * 2, std::size_t(1) << kBlockBits), kFirstBlock);
        m_blockSize = std::max(m_blockSize, bytes);
        m_blocks.push_back(std::make_unique_for_overwrite<char[]>(m_blockSize));
        m_blockUsed = 0;
        m_textBytes += m_blockSize;
    }
    const auto entry = static_cast<std::uint32_t>((m_blocks.size() - 1) << kBlockBits | m_blockUsed);
    char* at = m_blocks.back().get() + m_blockUsed;
    if (isLong) {
        *at++ = static_cast<char>(kLongText);
        const auto length = static_cast<std::uint32_t>(text.size());
        std::memcpy(at, &length, 4);
        at += 4;
    } else {
        *at++ = static_cast<char>(text.size());
    }
    if (!text.empty())
        std::memcpy(at, text.data(), text.size());
    m_blockUsed += bytes;
    return entry;
}

void NameTable::growIndex() {
    // The texts lie in the order of their ids: read in that order, one after
    // the other.
    // Each text is hashed a few ids ahead of its insertion and its bucket
    // fetched then, so that the misses on the new buckets overlap.
    std::vector<Bucket> grown(m_buckets.size() * 2);
    const std::size_t mask = grown.size() - 1;
    constexpr NameId kAhead = 16;
    std::uint64_t ahead[kAhead];
    auto hashAhead = [&](NameId id) {
        if (id < m_count) {
            ahead[id % kAhead] = hashOf(text(id));
            __builtin_prefetch(&grown[ahead[id % kAhead] & mask]);
        }
    };
    for (NameId id = 1; id <= kAhead; ++id)
        hashAhead(id);
    for (NameId id = 1; id < m_count; ++id) {
        const std::uint64_t hash = ahead[id % kAhead];
        hashAhead(id + kAhead);
        for (std::size_t b = hash & mask;; b = (b + 1) & mask)
            if (const unsigned empty = slotsTagged(grown[b], 0)) {
                const unsigned slot = static_cast<unsigned>(__builtin_ctz(empty));
                grown[b].tags[slot] = tagOf(hash);
                grown[b].ids[slot] = id;
                break;
            }
    }
    m_buckets.swap(grown);
}

std::size_t NameTable::bytesUsed() const {
    return m_pages.size() * (sizeof(std::uint32_t) << kPageBits) + m_textBytes + m_buckets.capacity() * sizeof(Bucket);
}

}  // namespace qel::engine
