/*
 * Checks an address once against the URI grammar and from then on works with offsets into the
 * stored text. The parser cuts the text into scheme, authority, path, query and fragment, tests
 * the characters of each part, and stores offsets that the accessors later slice by. Resolving a
 * reference splits both texts loosely, merges their pieces, and sends the recomposed text through
 * the parser again, so its result meets the same rules. Percent-decoding happens when path
 * segments or query items are asked for, after the split, so an escaped separator never acts as
 * one.
 */
#include "RovanCore/Support/URL.hpp"

#include <algorithm>

namespace rovancore {

namespace {

// Plain ASCII ranges, so the answer does not depend on the locale, and the bytes of a non-ASCII
// character fail every class below.
bool isAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isHexDigit(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool isUnreserved(char c) {
    return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}
bool isSubDelim(char c) {
    switch (c) {
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
        return true;
    default:
        return false;
    }
}

// Whether every character of `part` is allowed by `allowed` or starts a well-formed "%XX" escape.
template <class Allowed> bool validPart(std::string_view part, Allowed allowed) {
    for (std::size_t i = 0; i < part.size(); ++i) {
        const char c = part[i];
        if (c == '%') {
            // The length test comes first so that the two reads after it stay inside the part:
            // "%4" has size 2, so 0 + 2 >= 2 rejects it before a missing digit is read.
            if (i + 2 >= part.size() || !isHexDigit(part[i + 1]) || !isHexDigit(part[i + 2])) return false;
            // Steps over the two digits; the loop's own increment then passes the "%" position.
            i += 2;
        } else if (!allowed(c)) {
            return false;
        }
    }
    return true;
}

bool isPathChar(char c) {
    return isUnreserved(c) || isSubDelim(c) || c == ':' || c == '@' || c == '/';
}

bool validHost(std::string_view host) {
    if (!host.empty() && host.front() == '[') {
        if (host.size() < 3 || host.back() != ']') return false;
        const std::string_view inner = host.substr(1, host.size() - 2);
        bool colon = false;
        for (char c : inner) {
            if (c == ':')
                colon = true;
            else if (!isHexDigit(c) && c != '.')
                return false;
        }
        return colon;
    }
    return validPart(host, [](char c) { return isUnreserved(c) || isSubDelim(c); });
}

} // namespace

std::optional<URL> URL::parse(std::string_view text) {
    // Positions are kept as offsets into the text, so they stay valid when the value is copied.
    std::size_t i = 0;
    // The first character must be a letter, so "/a", "?q" and an empty text end here as having no
    // scheme.
    if (text.empty() || !isAlpha(text[0])) return std::nullopt;
    while (i < text.size() &&
           (isAlpha(text[i]) || isDigit(text[i]) || text[i] == '+' || text[i] == '-' || text[i] == '.'))
        ++i;
    // A relative text such as "a/b" stops at the "/" and is refused here.
    if (i >= text.size() || text[i] != ':') return std::nullopt;
    URL url;
    url.schemeEnd_ = i;
    ++i;

    // The fragment is located first because a "?" after "#" belongs to the fragment: in "s:p#f?x"
    // the query position is capped to that of the "#", which means no query. A missing mark gives
    // npos, which the minimum turns into the end of the text.
    const std::size_t fragmentAt = std::min(text.find('#', i), text.size());
    const std::size_t queryAt = std::min(text.find('?', i), fragmentAt);
    std::string_view hier = text.substr(i, queryAt - i);
    if (hier.substr(0, 2) == "//") {
        const std::size_t authorityEnd = std::min(hier.find('/', 2), hier.size());
        std::string_view authority = hier.substr(2, authorityEnd - 2);
        std::size_t hostOffset = i + 2;
        // The last "@" splits off the user information. An earlier "@" then lands inside it and
        // fails the check, so "a@b@c" is refused.
        if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
            const auto userinfo = authority.substr(0, at);
            if (!validPart(userinfo, [](char c) { return isUnreserved(c) || isSubDelim(c) || c == ':'; }))
                return std::nullopt;
            authority.remove_prefix(at + 1);
            hostOffset += at + 1;
            url.hasUserInfo_ = true;
        }
        // A port follows the last colon that lies outside an IP literal's brackets.
        std::size_t hostSize = authority.size();
        const std::size_t colon = authority.rfind(':');
        const std::size_t bracket = authority.rfind(']');
        // In "[::1]:80" the last colon (5) lies after the bracket (4) and starts a port; in
        // "[::1]" it lies before the bracket and belongs to the address. For "a:b:80" the host
        // becomes "a:b", which validHost refuses.
        if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
            // No digits at all is accepted, so "h:" has a port that is empty. The range is not
            // checked here; httpsPort does that.
            for (char c : authority.substr(colon + 1))
                if (!isDigit(c)) return std::nullopt;
            hostSize = colon;
            url.hasPort_ = true;
        }
        const std::string_view host = authority.substr(0, hostSize);
        if (!validHost(host)) return std::nullopt;
        url.hostBegin_ = hostOffset;
        url.hostSize_ = hostSize;
        hier.remove_prefix(authorityEnd);
        // Moves to the end of the authority, port included. port() relies on the path beginning
        // exactly there.
        i += authorityEnd;
    }
    if (!validPart(hier, isPathChar)) return std::nullopt;
    url.pathBegin_ = i;
    url.pathSize_ = hier.size();
    // "#" is not in this set, so a second "#" within the fragment makes the whole text fail.
    const auto queryOrFragment = [](char c) { return isPathChar(c) || c == '?'; };
    if (queryAt < fragmentAt &&
        !validPart(text.substr(queryAt + 1, fragmentAt - queryAt - 1), queryOrFragment))
        return std::nullopt;
    if (queryAt < fragmentAt) {
        url.queryBegin_ = queryAt + 1;
        url.querySize_ = fragmentAt - queryAt - 1;
    }
    if (fragmentAt < text.size() && !validPart(text.substr(fragmentAt + 1), queryOrFragment))
        return std::nullopt;
    // The whole text is stored unchanged, which keeps the offsets measured on the argument correct
    // for the copy.
    url.text_ = std::string(text);
    return url;
}

namespace {

// Expects a character that has passed isHexDigit; anything else would give a meaningless number.
int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

} // namespace

// Works in one pass and never decodes its own output: "%2541" becomes "%41", not "A". A "%"
// without two hex digits after it is copied as it is.
std::string URL::percentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && isHexDigit(text[i + 1]) && isHexDigit(text[i + 2])) {
            // For "%4A" this is 4 * 16 + 10 = 74, the letter "J".
            out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

namespace {

// RFC 3986 section 5.2.4.
std::string removedDotSegments(std::string_view in) {
    std::string out;
    while (!in.empty()) {
        // Each round consumes input or replaces it with something shorter, so the loop ends. For
        // "/a/b/../c", out grows to "/a/b", the "/../" step cuts it to "/a" and leaves "/c", and
        // the result is "/a/c".
        if (in.starts_with("../")) {
            in.remove_prefix(3);
        } else if (in.starts_with("./")) {
            in.remove_prefix(2);
        } else if (in.starts_with("/./")) {
            in.remove_prefix(2);
        } else if (in == "/.") {
            in = "/";
        } else if (in.starts_with("/../") || in == "/..") {
            in = in.size() == 3 ? std::string_view("/") : in.substr(3);
            // Drops the last segment together with its slash. With nothing left to drop, out stays
            // empty, so extra ".." steps cannot climb above the root.
            const std::size_t slash = out.rfind('/');
            out.erase(slash == std::string::npos ? 0 : slash);
        } else if (in == "." || in == "..") {
            in = {};
        } else {
            // The search starts at 1 so that a leading slash moves along with its segment.
            const std::size_t next = std::min(in.find('/', 1), in.size());
            out.append(in.substr(0, next));
            in.remove_prefix(next);
        }
    }
    return out;
}

// The pieces of a reference (RFC 3986 appendix B); an absent piece is none.
struct Reference {
    // The pieces are views into the split text, which must outlive them. An absent query differs
    // from an empty one: only the latter writes a "?" when the address is put back together.
    std::optional<std::string_view> scheme;
    std::optional<std::string_view> authority;
    std::string_view path;
    std::optional<std::string_view> query;
    std::optional<std::string_view> fragment;
};

// Only cuts and checks no characters, so it accepts any text; resolving leaves the checking to its
// final parse.
Reference split(std::string_view text) {
    Reference r;
    // A colon marks a scheme only if it comes before any "/", "?" or "#": "b:c" has the scheme
    // "b", while "a/b:c" is all path.
    const std::size_t colon = text.find_first_of(":/?#");
    if (colon != std::string_view::npos && colon > 0 && text[colon] == ':') {
        r.scheme = text.substr(0, colon);
        text.remove_prefix(colon + 1);
    }
    if (text.starts_with("//")) {
        const std::size_t end = std::min(text.find_first_of("/?#", 2), text.size());
        r.authority = text.substr(2, end - 2);
        text.remove_prefix(end);
    }
    const std::size_t pathEnd = std::min(text.find_first_of("?#"), text.size());
    r.path = text.substr(0, pathEnd);
    text.remove_prefix(pathEnd);
    if (text.starts_with('?')) {
        const std::size_t end = std::min(text.find('#'), text.size());
        r.query = text.substr(1, end - 1);
        text.remove_prefix(end);
    }
    if (text.starts_with('#')) r.fragment = text.substr(1);
    return r;
}

} // namespace

std::optional<URL> URL::resolving(std::string_view reference) const {
    const Reference base = split(text_);
    const Reference r = split(reference);
    Reference t;
    std::string path;
    if (r.scheme) {
        t = r;
        path = removedDotSegments(r.path);
    } else {
        t.scheme = base.scheme;
        if (r.authority) {
            t.authority = r.authority;
            path = removedDotSegments(r.path);
            t.query = r.query;
        } else {
            t.authority = base.authority;
            if (r.path.empty()) {
                path = std::string(base.path);
                t.query = r.query ? r.query : base.query;
            } else {
                if (r.path.starts_with('/')) {
                    path = removedDotSegments(r.path);
                } else {
                    // Merge (section 5.2.3).
                    std::string merged;
                    if (base.authority && base.path.empty()) {
                        merged = "/" + std::string(r.path);
                    } else {
                        // Keeps the base path up to and including its last slash: "/a/b" with
                        // "../c" merges to "/a/../c", which reduces to "/c".
                        const std::size_t slash = base.path.rfind('/');
                        merged =
                            std::string(base.path.substr(0, slash == std::string_view::npos ? 0 : slash + 1));
                        merged += r.path;
                    }
                    path = removedDotSegments(merged);
                }
                t.query = r.query;
            }
        }
        t.fragment = r.fragment;
    }
    // Recomposition (section 5.3).
    std::string out;
    if (t.scheme) out.append(*t.scheme).append(":");
    if (t.authority) out.append("//").append(*t.authority);
    out += path;
    if (t.query) out.append("?").append(*t.query);
    if (t.fragment) out.append("#").append(*t.fragment);
    // Parsing again computes fresh offsets and refuses characters that came in with the reference.
    return parse(out);
}

std::string_view URL::port() const noexcept {
    if (!hasPort_) return {};
    const std::size_t from = hostBegin_ + hostSize_ + 1; // after the colon
    return std::string_view(text_).substr(from, pathBegin_ - from);
}

std::optional<std::uint32_t> URL::httpsPort() const noexcept {
    const std::string_view digits = port();
    std::uint32_t number = 0;
    for (const char c : digits) {
        number = number * 10 + static_cast<std::uint32_t>(c - '0');
        // Stopping inside the loop keeps the number from overflowing however many digits there
        // are: it is at most 65535 before the next multiplication. Leading zeros do no harm.
        if (number > 65'535) return std::nullopt;
    }
    return digits.empty() ? 443 : number;
}

// Splits before decoding, so "/a//b%2Fc/" gives "a" and "b/c".
std::vector<std::string> URL::pathSegments() const {
    std::vector<std::string> out;
    std::string_view path = std::string_view(text_).substr(pathBegin_, pathSize_);
    while (!path.empty()) {
        const std::size_t slash = std::min(path.find('/'), path.size());
        if (slash > 0) out.push_back(percentDecoded(path.substr(0, slash)));
        path.remove_prefix(std::min(slash + 1, path.size()));
    }
    return out;
}

std::vector<URL::QueryItem> URL::queryItems() const {
    std::vector<QueryItem> out;
    std::string_view query = std::string_view(text_).substr(queryBegin_, querySize_);
    if (query.empty()) return out;
    // Runs once more after a trailing "&", so "a&" gives "a" and then an item with an empty name
    // and no value. Order and repeated names are kept.
    while (true) {
        const std::size_t amp = std::min(query.find('&'), query.size());
        const std::string_view piece = query.substr(0, amp);
        const std::size_t eq = piece.find('=');
        QueryItem item;
        item.name = percentDecoded(piece.substr(0, eq));
        // "c=" gets an empty value, while "c" alone gets none.
        if (eq != std::string_view::npos) item.value = percentDecoded(piece.substr(eq + 1));
        out.push_back(std::move(item));
        if (amp == query.size()) break;
        query.remove_prefix(amp + 1);
    }
    return out;
}

// A "%" is escaped too unless `alsoKept` holds it, so text that is already encoded gets encoded
// twice: "%20" becomes "%2520".
std::string URL::percentEncoded(std::string_view text, std::string_view alsoKept) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (isUnreserved(c) || alsoKept.find(c) != std::string_view::npos) {
            out.push_back(c);
        } else {
            // Where char is signed, bytes from 0x80 up are negative and would index outside the
            // digits without this cast.
            const auto b = static_cast<unsigned char>(c);
            out.push_back('%');
            out.push_back(digits[b >> 4]);
            out.push_back(digits[b & 15]);
        }
    }
    return out;
}

} // namespace rovancore
