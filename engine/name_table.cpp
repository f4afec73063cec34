// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/name_table.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace qel::engine {

namespace {

// A quick hash of short texts, eight bytes at a time.
std::uint64_t hashOf(std::string_view text) {
    std::uint64_t h = 0x9e3779b97f4a7c15ull ^ text.size();
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        h = (h ^ word) * 0xbf58476d1ce4e5b9ull;
        h ^= h >> 31;
    }
    std::uint64_t rest = 0;
    std::memcpy(&rest, text.data() + i, text.size() - i);
    h = (h ^ rest) * 0x94d049bb133111ebull;
    return h ^ (h >> 29);
}

constexpr unsigned char kLongText = 255;

// A byte of the hash that the slot's place does not tell, never 0 (an empty slot).
std::uint8_t tagOf(std::uint64_t hash) { return static_cast<std::uint8_t>((hash >> 56) | 1); }

}  // namespace

NameTable::NameTable() {
    m_index.assign(64, 0);
    m_tags.assign(64, 0);
    add({});
}

NameId NameTable::intern(std::string_view text) {
    if (text.empty())
        return 0;
    const std::uint64_t hash = hashOf(text);
    const std::uint8_t tag = tagOf(hash);
    const std::size_t mask = m_index.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const std::uint8_t seen = m_tags[slot];
        if (seen == 0) {
            const NameId added = add(text);
            m_index[slot] = added;
            m_tags[slot] = tag;
            if (2 * std::size_t{m_count} > m_index.size())
                growIndex();
            return added;
        }
        if (seen == tag && this->text(m_index[slot]) == text)
            return m_index[slot];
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
    std::vector<NameId> grown(m_index.size() * 2, 0);
    std::vector<std::uint8_t> tags(grown.size(), 0);
    const std::size_t mask = grown.size() - 1;
    for (NameId id = 1; id < m_count; ++id) {
        const std::uint64_t hash = hashOf(text(id));
        std::size_t slot = hash & mask;
        while (tags[slot] != 0)
            slot = (slot + 1) & mask;
        grown[slot] = id;
        tags[slot] = tagOf(hash);
    }
    m_index.swap(grown);
    m_tags.swap(tags);
}

std::size_t NameTable::bytesUsed() const {
    return m_pages.size() * (sizeof(std::uint32_t) << kPageBits) + m_textBytes +
           m_index.capacity() * (sizeof(NameId) + 1);
}

}  // namespace qel::engine
