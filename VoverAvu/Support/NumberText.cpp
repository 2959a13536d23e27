#include "VoverAvu/Support/NumberText.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace voveravu {

namespace {

// Room for the integer digits of the largest double (309), a sign and a point.
constexpr std::size_t fixedRoom = 312;

template <class Float> void appendShortestOf(std::string& out, Float value, Float exponentAbove) {
    if (std::isnan(value)) {
        out += "nan";
        return;
    }
    if (std::signbit(value)) out.push_back('-');
    if (std::isinf(value)) {
        out += "inf";
        return;
    }
    if (value == 0) {
        out += "0.0";
        return;
    }
    // d.ddde±XX: the shortest digits that read back exactly, and the exponent of the first.
    char buf[40];
    const char* const end =
        std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific).ptr;
    char digits[24];
    int k = 0;
    const char* p = buf;
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.') digits[k++] = *p;
    int exponent = 0;
    std::from_chars(p + 2, end, exponent);
    if (p[1] == '-') exponent = -exponent;

    if (exponent < -4 || std::fabs(value) > exponentAbove) {
        out.push_back(digits[0]);
        if (k > 1) {
            out.push_back('.');
            out.append(digits + 1, static_cast<std::size_t>(k - 1));
        }
        out.push_back('e');
        out.push_back(exponent < 0 ? '-' : '+');
        const int magnitude = exponent < 0 ? -exponent : exponent;
        if (magnitude < 10) out.push_back('0');
        appendInteger(out, static_cast<std::int64_t>(magnitude));
        return;
    }
    const int whole = exponent + 1; // digits before the point
    if (whole <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-whole), '0');
        out.append(digits, static_cast<std::size_t>(k));
    } else if (whole < k) {
        out.append(digits, static_cast<std::size_t>(whole));
        out.push_back('.');
        out.append(digits + whole, static_cast<std::size_t>(k - whole));
    } else {
        out.append(digits, static_cast<std::size_t>(k));
        out.append(static_cast<std::size_t>(whole - k), '0');
        out += ".0";
    }
}

bool isDigit(char c, bool hex) {
    if (c >= '0' && c <= '9') return true;
    return hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
}

// Whether a number text that std::from_chars found out of range lies above the range (else it
// is below the smallest subnormal). Its magnitude is about base^(digits before the point, leading
// zeros dropped, or minus the zeros after the point) times the exponent's power.
bool overflows(std::string_view text, bool hex) {
    std::size_t i = 0;
    long long order = 0;
    bool seenNonZero = false, afterPoint = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.') {
            afterPoint = true;
            continue;
        }
        if (!isDigit(c, hex)) break;
        if (c != '0') seenNonZero = true;
        if (!afterPoint && seenNonZero) ++order;
        if (afterPoint && !seenNonZero) --order;
    }
    if (hex) order *= 4; // the exponent after "p" counts powers of two
    long long exponent = 0;
    if (i < text.size()) {
        ++i; // 'e' or 'p'
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
        for (; i < text.size() && exponent < 1'000'000'000; ++i)
            exponent = exponent * 10 + (text[i] - '0');
        if (negative) exponent = -exponent;
    }
    return order + exponent > 0;
}

template <class Integer> std::optional<Integer> parseWhole(std::string_view text) {
    if (text.empty()) return std::nullopt;
    bool negative = false;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || !isDigit(text[0], false)) return std::nullopt;
    Integer value{};
    const char* const end = text.data() + text.size();
    if constexpr (std::is_signed_v<Integer>) {
        // Read the digits as unsigned so that the most negative value fits on the way.
        std::uint64_t magnitude = 0;
        const auto [at, ec] = std::from_chars(text.data(), end, magnitude);
        if (ec != std::errc() || at != end) return std::nullopt;
        const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
        if (magnitude > limit) return std::nullopt;
        value = negative ? static_cast<Integer>(0 - magnitude) : static_cast<Integer>(magnitude);
    } else {
        const auto [at, ec] = std::from_chars(text.data(), end, value);
        if (ec != std::errc() || at != end) return std::nullopt;
        if (negative && value != 0) return std::nullopt;
    }
    return value;
}

} // namespace

void appendFixed(std::string& out, double value, int decimals) {
    if (decimals < 0) decimals = 0;
    // The usual few decimals go through a buffer on the stack, so a short result stays in the
    // string's own storage.
    if (decimals <= 40) {
        char buf[fixedRoom + 40];
        const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
        out.append(buf, result.ptr);
        return;
    }
    const std::size_t start = out.size();
    out.resize(start + fixedRoom + static_cast<std::size_t>(decimals));
    const auto result =
        std::to_chars(out.data() + start, out.data() + out.size(), value, std::chars_format::fixed, decimals);
    out.resize(static_cast<std::size_t>(result.ptr - out.data()));
}

std::string fixedText(double value, int decimals) {
    std::string out;
    appendFixed(out, value, decimals);
    return out;
}

std::string signedFixedText(double value, int decimals) {
    std::string out;
    if (!std::signbit(value)) out += '+';
    appendFixed(out, value, decimals);
    return out;
}

void appendGeneral(std::string& out, double value, int precision) {
    // std::to_chars in general form with a precision is defined as printf's %.*g in the C
    // locale. The fixed form is taken only while the exponent is below the precision, so the
    // text never needs more than the digits plus a sign, "0.000", a point and "e-308".
    // A double's exact decimal form has fewer than 800 significant digits, so a larger precision
    // would only add zeros that %g drops.
    precision = std::clamp(precision, 1, 800);
    if (std::isnan(value)) {
        out += std::signbit(value) ? "-nan" : "nan";
        return;
    }
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(precision) + 16);
    const auto result = std::to_chars(out.data() + start, out.data() + out.size(), value,
                                      std::chars_format::general, precision);
    out.resize(static_cast<std::size_t>(result.ptr - out.data()));
}

std::string generalText(double value, int precision) {
    std::string out;
    appendGeneral(out, value, precision);
    return out;
}

void appendShortest(std::string& out, double value) {
    appendShortestOf(out, value, 18014398509481984.0); // 2^54
}

std::string shortestText(double value) {
    std::string out;
    appendShortest(out, value);
    return out;
}

void appendShortest(std::string& out, float value) {
    appendShortestOf(out, value, 33554432.0f); // 2^25
}

std::string shortestText(float value) {
    std::string out;
    appendShortest(out, value);
    return out;
}

void appendInteger(std::string& out, std::int64_t value) {
    char buf[24];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, value).ptr);
}

void appendInteger(std::string& out, std::uint64_t value) {
    char buf[24];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, value).ptr);
}

std::string integerText(std::int64_t value) {
    std::string out;
    appendInteger(out, value);
    return out;
}

std::string integerText(std::uint64_t value) {
    std::string out;
    appendInteger(out, value);
    return out;
}

std::optional<double> parseNumber(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // std::from_chars takes no sign of its own here (one was read above) and no white space.
    if (text.empty() || text[0] == '+' || text[0] == '-') return std::nullopt;
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
                     (isDigit(text[2], true) || text[2] == '.');
    if (hex) {
        text.remove_prefix(2);
        // libstdc++'s hexadecimal reader takes "p+-3" for the exponent -3, where strtod reads no
        // exponent at all and stops at the "p".
        const std::size_t p = text.find_first_of("pP");
        if (p != std::string_view::npos && text.substr(p + 1, 2) == "+-") return std::nullopt;
    }
    double value = 0;
    const char* const end = text.data() + text.size();
    const auto [at, ec] =
        std::from_chars(text.data(), end, value, hex ? std::chars_format::hex : std::chars_format::general);
    if (at != end || (ec != std::errc() && ec != std::errc::result_out_of_range)) return std::nullopt;
    if (ec == std::errc::result_out_of_range)
        value = overflows(text, hex) ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -value : value;
}

std::optional<double> parseDecimal(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
    if (digits.empty() || !(isDigit(digits[0], false) || digits[0] == '.')) return std::nullopt;
    if (digits.size() > 1 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) return std::nullopt;
    const auto value = parseNumber(text);
    if (!value || std::isinf(*value)) return std::nullopt;
    return value;
}

std::optional<std::int64_t> parseInt64(std::string_view text) {
    return parseWhole<std::int64_t>(text);
}

std::optional<std::uint64_t> parseUInt64(std::string_view text) {
    return parseWhole<std::uint64_t>(text);
}

} // namespace voveravu
