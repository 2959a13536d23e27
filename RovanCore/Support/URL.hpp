// An absolute web address, held as its text once it has passed the generic URI grammar (RFC 3986):
// scheme, optional authority (user information, host, port), path, query and fragment, with only
// the characters that grammar allows and well-formed percent escapes. A plain value; two addresses
// are equal when their texts are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {

class URL {
public:
    // None for a relative reference, a text with a character the grammar does not allow (white
    // space, line breaks, non-ASCII) or a malformed authority.
    static std::optional<URL> parse(std::string_view text);
    // The text with every byte outside the unreserved characters (letters, digits, "-._~") and
    // `alsoKept` written as "%" and two upper-case hex digits: a space is "%20", "é" "%C3%A9".
    static std::string percentEncoded(std::string_view text, std::string_view alsoKept = {});
    // The text with every well-formed "%XX" escape replaced by its byte; other characters as they
    // are ("+" stays a plus).
    static std::string percentDecoded(std::string_view text);
    // A reference (absolute, or relative such as "/a/b", "b?q" or "//host/a") resolved against
    // this address by RFC 3986 section 5.2, dot segments removed; none when the reference or the
    // result does not parse.
    std::optional<URL> resolving(std::string_view reference) const;

    const std::string& string() const noexcept { return text_; }
    // As written (compare without regard to case).
    std::string_view scheme() const noexcept { return std::string_view(text_).substr(0, schemeEnd_); }
    // The host as written, brackets of an IP literal included; empty when the address has no
    // authority or an empty host.
    std::string_view host() const noexcept { return std::string_view(text_).substr(hostBegin_, hostSize_); }
    // Whether the authority holds user information (a user name, a password, or just "@").
    bool hasUserInfo() const noexcept { return hasUserInfo_; }
    // Whether the authority names a port (":" after the host, even with no digits).
    bool hasPort() const noexcept { return hasPort_; }
    // The port's digits as written; empty without a port or with an empty one.
    std::string_view port() const noexcept;
    // The port an https address reaches: 443 when it names none (or an empty one), none when it
    // names one past 65535. Two https addresses reach the same server when their hosts match
    // (without regard to case) and so do these.
    std::optional<std::uint32_t> httpsPort() const noexcept;
    // The path as written (percent escapes kept).
    std::string_view path() const noexcept { return std::string_view(text_).substr(pathBegin_, pathSize_); }
    // The path split at "/", each piece percent-decoded; empty pieces are left out.
    std::vector<std::string> pathSegments() const;
    // One "name=value" piece of the query; a piece without "=" has no value.
    struct QueryItem {
        std::string name;
        std::optional<std::string> value;
        bool operator==(const QueryItem&) const = default;
    };
    // The query split at "&", then at each piece's first "=", names and values percent-decoded
    // ("+" stays a plus); empty without a query or with an empty one. Decoded bytes are kept as
    // they are, even when they are not UTF-8.
    std::vector<QueryItem> queryItems() const;

    bool operator==(const URL& other) const noexcept { return text_ == other.text_; }

private:
    URL() = default;

    std::string text_;
    std::size_t schemeEnd_ = 0;
    std::size_t hostBegin_ = 0;
    std::size_t hostSize_ = 0;
    std::size_t pathBegin_ = 0;
    std::size_t pathSize_ = 0;
    std::size_t queryBegin_ = 0; // after the "?"
    std::size_t querySize_ = 0;
    bool hasUserInfo_ = false;
    bool hasPort_ = false;
};

} // namespace rovancore
