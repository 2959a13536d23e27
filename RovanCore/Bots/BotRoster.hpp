// The fleet's bots kept from one start to the next in "bots.json" in the bots' folder: the active
// bots in slot order, then idle ones kept for a fleet that grows again. The file holds every bot's
// private key, so it is written 0600 and its contents are never logged. A plain value; the proof of
// work steps block their caller while they run on one thread per core.
#pragma once

#include "RovanCore/Bots/BotRecord.hpp"
#include "VoverAvu/Support/AtomicFile.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string_view>
#include <system_error>
#include <vector>

namespace rovancore {

struct BotRoster {
    static constexpr std::string_view fileName = "bots.json";
    // The most idle bots kept after the active ones.
    static constexpr std::size_t keepSpare = 300;
    // A larger file is not read: far above the largest fleet with its idle bots.
    static constexpr std::uint64_t maxBytes = 16u << 20;

    std::vector<BotRecord> bots;

    bool operator==(const BotRoster&) const = default;

    // {"bots": [records]}. Throws MapDecodeError when "bots" or any record is bad.
    JSONValue toJSON() const;
    static BotRoster fromJSON(const JSONValue& value);

    struct Loaded {
        std::vector<BotRecord> bots;
        // False when a bad file could not be moved aside: it must not be overwritten.
        bool writable = true;
    };
    // The roster in the folder's "bots.json", empty when there is none. A file others may read is
    // first made 0600. One that is too large or does not hold a roster is moved aside with a log
    // line and the roster starts empty; one that exists but cannot be read throws
    // voveravu::UnreadableFile.
    static Loaded load(const std::filesystem::path& folder, const voveravu::FileLog& log = {});
    // Pretty-printed with sorted keys, replacing the file atomically as a 0600 file (folders made
    // 0700). On failure the old file stays and the error says why.
    std::error_code save(const std::filesystem::path& folder) const;

    // Gives every bot whose identity falls short of `bits` a new nonce for the same key, the searches
    // running in parallel; records whose key does not read are left alone. True when any was
    // renewed. A stop ends the searches: bots whose search was cut short keep their old nonce.
    bool meetWork(int bits, std::stop_token stop = {});

    // Called from the worker threads, possibly at once and out of order: identities made, wanted.
    using Progress = std::function<void(std::size_t done, std::size_t total)>;
    // Fits the stored bots to the wanted slots: a bot keeps its slot when its style and gender
    // still fit, else fitting idle bots move in, and new bots are made only for the slots left,
    // from unused `spare` identities first and freshly generated ones (in parallel) after them.
    // `women` says per slot whether it wants a woman; slots past its end take either. Returns
    // the slots' records in order; the roster becomes them, then up to keepSpare idle bots.
    // Throws std::invalid_argument for `bits` above Identity::maxSearchBits. A stop ends the
    // searches: the result is then empty and the roster stays as it was.
    std::vector<BotRecord> assign(std::span<const BotStyle> styles,
                                  const std::optional<std::vector<bool>>& women, int bits,
                                  std::span<const voveravu::Identity> spare, const Progress& progress = {},
                                  std::stop_token stop = {});
};

} // namespace rovancore
