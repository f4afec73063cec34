// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Interned names: every distinct text gets one small id, and equal names are
// equal ids.  Loading interns a name for almost every node, so interning is a
// probe of an open-addressed table of ids, and the table, the entries and the
// texts grow in pieces that are never moved.  A name costs its bytes and one
// more, four bytes of entry and between six and thirteen bytes of the table.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace qel::engine {

using NameId = std::uint32_t;  // index into NameTable; 0 is the empty string

class NameTable {
public:
    NameTable();
    NameId intern(std::string_view text) { return intern(text, hashOf(text)); }
    // The same with the text's `hashOf` taken before: a caller that interns
    // many names can `prefetch` where each will be looked for, and intern it
    // a little later, so that the lookups' cache misses overlap.
    NameId intern(std::string_view text, std::uint64_t hash);
    // A quick hash of short texts, eight bytes at a time; the last one to
    // eight bytes are read in two overlapping words, or three bytes, so that
    // no load waits for bytes copied one by one.
    static std::uint64_t hashOf(std::string_view text) {
        constexpr std::uint64_t kOdd = 0x9e3779b97f4a7c15ull, kOther = 0xe7037ed1a0b428dbull;
        const char* at = text.data();
        std::size_t left = text.size();
        std::uint64_t h = kOdd ^ left;
        for (; left > 8; left -= 8, at += 8)
            h = folded(h ^ load<std::uint64_t>(at), kOther);
        std::uint64_t rest = 0;
        if (left >= 4)
            rest = std::uint64_t{load<std::uint32_t>(at)} << 32 | load<std::uint32_t>(at + left - 4);
        else if (left > 0)
            rest = std::uint64_t{static_cast<unsigned char>(at[0])} << 16 |
                   std::uint64_t{static_cast<unsigned char>(at[left / 2])} << 8 |
                   static_cast<unsigned char>(at[left - 1]);
        return folded(h ^ rest ^ kOther, kOdd);
    }
    void prefetch(std::uint64_t hash) const { __builtin_prefetch(&m_buckets[hash & (m_buckets.size() - 1)]); }
    std::string_view text(NameId id) const { return textAt(entry(id)); }
    // The name without its renaming suffix (everything from the first "_").
    std::string_view shortText(NameId id) const {
        const std::string_view whole = text(id);
        return whole.substr(0, whole.find('_'));
    }
    std::string_view shown(NameId id, bool showRenaming) const { return showRenaming ? text(id) : shortText(id); }
    std::size_t bytesUsed() const;

private:
    // The two halves of the full product: every bit of either factor reaches
    // many bits of the result.
    template <class Word>
    static Word load(const char* at) {
        Word word;
        std::memcpy(&word, at, sizeof word);
        return word;
    }
    static std::uint64_t folded(std::uint64_t a, std::uint64_t b) {
        const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
        return static_cast<std::uint64_t>(product >> 64) ^ static_cast<std::uint64_t>(product);
    }
    // An entry is where its text lies: the block (above kBlockBits) and the
    // place in it.  A text is stored after its length: one byte, or 255 and
    // four bytes for a longer one.
    static constexpr unsigned kPageBits = 12;   // entries per page: 4096
    static constexpr unsigned kBlockBits = 20;  // blocks of at most 1 MB, and one of its own for a longer text
    static constexpr std::size_t kFirstBlock = 4096;

    std::uint32_t entry(NameId id) const { return m_pages[id >> kPageBits][id & ((1u << kPageBits) - 1)]; }
    std::string_view textAt(std::uint32_t entry) const;
    NameId add(std::string_view text);
    std::uint32_t store(std::string_view text);
    void growIndex();

    std::vector<std::unique_ptr<std::uint32_t[]>> m_pages;
    std::uint32_t m_count = 0;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::size_t m_blockSize = 0;  // of the last block
    std::size_t m_blockUsed = 0;
    std::size_t m_textBytes = 0;
    // Ids by hash of their text, in buckets of a cache line: a byte of the
    // hash for each slot (0: empty) and the ids.  A probe reads a name only
    // where its byte agrees.
    static constexpr unsigned kSlots = 12;
    struct alignas(64) Bucket {
        std::uint8_t tags[16];  // the last four are never used
        NameId ids[kSlots];
    };
    static unsigned slotsTagged(const Bucket& bucket, std::uint8_t tag);
    std::vector<Bucket> m_buckets;
};

}  // namespace qel::engine
