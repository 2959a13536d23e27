// What the app needs to send a map to the gallery's submission queue on the game's site: the
// queue's address and the mailbox to use instead, the reasons a map can't be sent, the cleaning of
// the rider's note, the request body, and the reading of the queue's reply. The HTTPS exchange is
// the caller's: it posts body(...) to defaultHelper() and hands the reply's status and bytes to
// read(...). Nothing here keeps state or does input or output; any thread may call it.
#pragma once

#include "RovanCore/Support/URL.hpp"
#include "RovanJSON/JSON.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace rovancore {

struct MapReport;

struct MapSubmission {
    // The queue took the map.
    struct Receipt {
        std::string ticket{}; // the queue's reference, at most 300 characters
        bool already = false; // the queue held this map already
        bool operator==(const Receipt&) const = default;
    };

    // The queue did not take the map. `tryEmail` tells the caller to offer e-mailing the map to
    // email() instead; it is false only where the queue turned the map down for a reason of its own.
    class Failure : public std::runtime_error {
    public:
        Failure(std::string message, bool tryEmail);
        std::string message;
        bool tryEmail = false;
        bool operator==(const Failure& other) const {
            return message == other.message && tryEmail == other.tryEmail;
        }
    };

    static constexpr std::size_t maxNote = 500;         // characters
    static constexpr std::int64_t maxBytes = 4'000'000; // the largest map file the app sends
    static constexpr std::size_t maxReplyText = 300;    // characters of a reply's text kept
    static constexpr JSONParseLimits replyLimits{4, 64, 1'024};

    // The queue: the game's site and "/hs/serverless/rovan-gallery-submit".
    static URL defaultHelper();
    // The support mailbox, the same as the report mail's.
    static std::string_view email();

    // Why the map of the report, a file of `bytes` bytes, can't be sent (in the interface
    // language): it fails its check, it breaks the listing rule, it is too big. Empty when it can.
    static std::vector<std::string> problems(const MapReport& report, std::int64_t bytes);
    // The note as it is sent: control characters but the line feed dropped, blanks and line breaks
    // trimmed from both ends, at most 500 characters.
    static std::string cleanNote(std::string_view note);
    // The request body: canonical JSON of "app", "author", "bytes", "file" (standard Base64, padded),
    // "id", "name", "note" (cleaned) and "version".
    static voveravu::Bytes body(voveravu::ByteView file, std::string_view id, std::string_view name,
                                std::string_view author, std::int64_t version, std::string_view note,
                                std::string_view app);
    // The queue's reply: a receipt, or why it failed. Any bytes give one of the two; a body that is
    // not JSON within replyLimits counts as an empty object.
    static std::variant<Receipt, Failure> read(int status, voveravu::ByteView body);
};

} // namespace rovancore
