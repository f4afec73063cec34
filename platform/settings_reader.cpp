// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/settings_reader.h"

#include "core/file_access.h"
#include "platform/settings_ini.h"
#include "platform/settings_ini_escapes.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

namespace qel::settings {
namespace {

// The store's contents as last parsed, with the bytes they were parsed from:
// every read reads the file, and parses it again only when its bytes changed.
class ParsedStore {
public:
    // The bytes are compared in full, so a change is noticed whatever the file's time stamp says.
    // Callers share one constant map, and the pointer they got keeps it alive after another thread
    // has put a newer one in place.
    std::shared_ptr<const IniValues> current() {
        // Read before the lock is taken, so a slow disk holds up only this caller. If a thread
        // with older bytes stores its result last, the next call sees the difference and parses
        // again.
        files::ReadResult file = files::readRegularFile(storePath(), kMaxStoreBytes);
        if (file.status != files::ReadStatus::Ok)
            file.bytes.clear();
        const std::lock_guard lock(m_mutex);
        // m_values is null until the first call, so even an empty store is parsed once and no
        // caller gets a null pointer.
        if (!m_values || file.bytes != m_bytes) {
            m_values = std::make_shared<const IniValues>(parseIni(file.bytes));
            m_bytes = std::move(file.bytes);
        }
        return m_values;
    }

private:
    std::mutex m_mutex;
    std::string m_bytes;
    std::shared_ptr<const IniValues> m_values;
};

// The text stored under the key, if there is one the store can read.
std::optional<std::string> storedText(std::string_view section, std::string_view name) {
    static ParsedStore store;
    const std::shared_ptr<const IniValues> values = store.current();
    const auto it = values->find(keyPath(section, name));
    // An entry can be present and still hold nullopt; callers see that just as they see a missing
    // key.
    return it == values->end() ? std::nullopt : it->second;
}

// A whole number as the store's numbers are written and read: an optional
// sign, then decimal, 0x hexadecimal, 0b binary or 0-led octal digits, and
// nothing else.
struct Number {
    bool negative = false;
    unsigned long long magnitude = 0;
};

// The sign comes off first, then the prefix picks the base: "-0x1F" gives magnitude 31 and
// negative, "0b101" gives 5, "017" gives 15. A blank anywhere fails, so callers trim first.
std::optional<Number> parseNumber(std::string_view text) {
    Number number;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        number.negative = text.front() == '-';
        text.remove_prefix(1);
    }
    unsigned base = 10;
    if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X' || text[1] == 'b' || text[1] == 'B')) {
        base = text[1] == 'x' || text[1] == 'X' ? 16 : 2;
        text.remove_prefix(2);
    } else if (!text.empty() && text[0] == '0') {
        // The 0 stays in the text as a digit, so a plain "0" gives 0, while "09" fails.
        base = 8;
    }
    // Reached with nothing left by "", "-" and "0x".
    if (text.empty())
        return std::nullopt;
    for (const char c : text) {
        // A character that is no digit gets the base itself as its value, which the check below
        // refuses.
        const unsigned digit = c >= '0' && c <= '9'   ? unsigned(c - '0')
                               : c >= 'a' && c <= 'f' ? unsigned(c - 'a' + 10)
                               : c >= 'A' && c <= 'F' ? unsigned(c - 'A' + 10)
                                                      : base;
        // Tested before the multiplication, because unsigned arithmetic would wrap without a sign
        // of it.
        if (digit >= base || number.magnitude > (ULLONG_MAX - digit) / base)
            return std::nullopt;
        number.magnitude = number.magnitude * base + digit;
    }
    return number;
}

std::optional<long long> signedNumber(std::string_view text) {
    const std::optional<Number> n = parseNumber(text);
    if (!n)
        return std::nullopt;
    const auto largest = static_cast<unsigned long long>(LLONG_MAX);
    // The negative range reaches one further: magnitude 9223372036854775808 gives LLONG_MIN.
    // Subtracting as unsigned avoids overflow in a signed negation.
    if (n->negative)
        return n->magnitude <= largest + 1 ? std::optional(static_cast<long long>(0ULL - n->magnitude)) : std::nullopt;
    return n->magnitude <= largest ? std::optional(static_cast<long long>(n->magnitude)) : std::nullopt;
}

std::optional<unsigned long long> unsignedNumber(std::string_view text) {
    const std::optional<Number> n = parseNumber(text);
    return n && !n->negative ? std::optional(n->magnitude) : std::nullopt;
}

// Home as the configuration folder's fallback names it: $HOME, else the root.
std::string homeFolder() {
    const char* home = std::getenv("HOME");
    // Normalizing folds repeated slashes, and the loop drops the last one but keeps a lone "/":
    // "/home//u/" becomes "/home/u".
    std::string folder = std::filesystem::path(home && *home ? home : "/").lexically_normal().string();
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

}  // namespace

std::int32_t readInt(std::string_view section, std::string_view name, std::int32_t defaultValue) {
    const std::optional<std::string> text = storedText(section, name);
    if (!text)
        return defaultValue;
    // Stored as a 32-bit pattern: unsigned values above INT32_MAX read back as negative.
    const std::optional<long long> n = signedNumber(ini::trimmed(*text));
    if (!n || *n < INT32_MIN || *n > static_cast<long long>(UINT32_MAX))
        return defaultValue;
    // 4294967295 becomes -1 and 2147483648 becomes INT32_MIN.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(*n));
}

std::uint64_t readUnsigned64(std::string_view section, std::string_view name, std::uint64_t defaultValue) {
    const std::optional<std::string> stored = storedText(section, name);
    if (!stored)
        return defaultValue;
    const std::string_view text = ini::trimmed(*stored);
    if (!text.empty() && text.front() == '-') {
        const std::optional<long long> n = signedNumber(text);
        if (!n || *n < INT32_MIN)
            return defaultValue;
        // Going through 32 unsigned bits makes the widening fill with zeros: -2 gives 4294967294,
        // not 18446744073709551614.
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(*n));
    }
    const std::optional<unsigned long long> n = unsignedNumber(text);
    return n ? static_cast<std::uint64_t>(*n) : defaultValue;
}

std::string readString(std::string_view section, std::string_view name, std::string_view defaultValue) {
    // A stored empty text counts as present and is returned instead of the default.
    return storedText(section, name).value_or(std::string(defaultValue));
}

std::int32_t read(const Key& key) { return readInt(key.section, key.name, key.intDefault); }
std::string readText(const Key& key) { return readString(key.section, key.name, key.stringDefault); }
std::uint64_t readUnsigned64(const Key& key) {
    // The table's default gets the same 32-bit meaning as a stored negative: -1 becomes
    // 4294967295.
    return readUnsigned64(key.section, key.name, static_cast<std::uint32_t>(key.intDefault));
}

Retranslation readRetranslation() {
    return reconcile(read(RetranslationNone), read(RetranslationLow), read(RetranslationDeep));
}

std::string storePath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // An empty variable counts as unset.
    const std::string folder = config && *config ? std::string(config) : homeFolder() + "/.config";
    return folder + "/TRVA/Qelwright.ini";
}

}  // namespace qel::settings
