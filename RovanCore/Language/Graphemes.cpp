#include "RovanCore/Language/Graphemes.hpp"

#include "VoverAvu/Support/UTF8.hpp"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <climits>
#include <memory>

namespace rovancore {

namespace {

// Between two ASCII characters there is a break, except inside CR LF: no ASCII character extends
// or joins another. A text of ASCII alone therefore needs no break iterator.
std::size_t asciiCount(std::string_view text) {
    std::size_t count = text.size();
    for (std::size_t i = 1; i < text.size(); ++i)
        if (text[i] == '\n' && text[i - 1] == '\r') --count;
    return count;
}

// Walks the cluster boundaries of a UTF-8 text, in byte offsets, with this thread's iterator.
// ICU's break iterators change inside as they work, so one is never shared between threads.
class Boundaries {
public:
    explicit Boundaries(std::string_view text) {
        static thread_local std::unique_ptr<icu::BreakIterator> mine = [] {
            UErrorCode status = U_ZERO_ERROR;
            std::unique_ptr<icu::BreakIterator> made(
                icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
            return U_SUCCESS(status) ? std::move(made) : nullptr;
        }();
        // ICU counts offsets in 32 bits; no name or label comes near that size.
        iterator_ = text.size() <= INT32_MAX ? mine.get() : nullptr;
        UErrorCode status = U_ZERO_ERROR;
        utext_openUTF8(&text_, text.data(), static_cast<std::int64_t>(text.size()), &status);
        if (iterator_ && U_SUCCESS(status)) iterator_->setText(&text_, status);
        if (U_FAILURE(status)) iterator_ = nullptr;
        size_ = text.size();
    }
    Boundaries(const Boundaries&) = delete;
    Boundaries& operator=(const Boundaries&) = delete;
    ~Boundaries() { utext_close(&text_); }

    // The next boundary after the last one given, or none at the end. Without break rules (ICU's
    // data missing) every byte would be a cluster, so the whole text counts as one instead.
    bool next(std::size_t& at) {
        if (!iterator_) {
            if (done_ || size_ == 0) return false;
            done_ = true;
            at = size_;
            return true;
        }
        const std::int32_t end = iterator_->next();
        if (end == icu::BreakIterator::DONE) return false;
        at = static_cast<std::size_t>(end);
        return true;
    }

private:
    UText text_ = UTEXT_INITIALIZER;
    icu::BreakIterator* iterator_ = nullptr;
    std::size_t size_ = 0;
    bool done_ = false;
};

} // namespace

std::size_t graphemeCount(std::string_view text) {
    if (voveravu::isASCII(text)) return asciiCount(text);
    Boundaries boundaries(text);
    std::size_t count = 0, at = 0;
    while (boundaries.next(at))
        ++count;
    return count;
}

std::string_view graphemePrefix(std::string_view text, std::size_t count) {
    if (count == 0) return text.substr(0, 0);
    if (voveravu::isASCII(text)) {
        std::size_t end = 0;
        for (std::size_t taken = 0; end < text.size() && taken < count; ++taken)
            end += text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1;
        return text.substr(0, end);
    }
    Boundaries boundaries(text);
    std::size_t at = 0, end = 0;
    for (std::size_t taken = 0; taken < count && boundaries.next(at); ++taken)
        end = at;
    return text.substr(0, end);
}

std::vector<std::size_t> graphemeEnds(std::string_view text) {
    std::vector<std::size_t> ends;
    Boundaries boundaries(text);
    std::size_t at = 0;
    while (boundaries.next(at))
        ends.push_back(at);
    return ends;
}

std::string utf16Padded(std::string_view text, std::size_t units) {
    const std::string valid = voveravu::isValidUTF8(text) ? std::string(text) : voveravu::repairUTF8(text);
    std::size_t used = 0, end = 0;
    std::size_t at = 0;
    Boundaries boundaries(valid);
    while (boundaries.next(at)) {
        std::size_t width = 0;
        for (std::size_t i = end; i < at; ++i) {
            const auto byte = static_cast<unsigned char>(valid[i]);
            // A lead byte counts one unit; one of four bytes (beyond U+FFFF) a surrogate pair.
            if ((byte & 0xC0) != 0x80) width += byte >= 0xF0 ? 2 : 1;
        }
        if (used + width > units) break;
        used += width;
        end = at;
    }
    std::string out = valid.substr(0, end);
    out.append(units - used, ' ');
    return out;
}

} // namespace rovancore
