// Untrusted bytes as the plan service's replies: the lenient JSON value with every accessor, member
// lookups at every level, and the failure of an error reply. Nothing may crash or throw; the
// accessors keep their promises (numbers finite and within 1e9, ids below 9e15 unless read from
// text, a failure's message in UTF-8 with no blanks around it and at most 200 characters).
#include "RovanCore/Language/Graphemes.hpp"
#include "RovanCore/Links/TrainingPeaks.hpp"
#include "VoverAvu/Support/UTF8.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace rovancore::TrainingPeaks;

namespace {

void visit(const JSON& value, int depth) {
    if (depth > 64) std::abort();
    if (const auto number = value.number(); number && (!std::isfinite(*number) || std::fabs(*number) > 1e9))
        std::abort();
    (void)value.id();
    (void)value.boolean();
    (void)value.string();
    (void)value.unwrapped();
    for (const std::string_view key : {"Message", "errors", "Id", "Structure"})
        if (const JSON* member = value.member(key)) (void)member->number();
    if (const auto elements = value.array())
        for (const JSON& element : *elements)
            visit(element, depth + 1);
    for (const JSON& member : value.values())
        visit(member, depth + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    if (const std::optional<JSON> value = JSON::parse(body)) visit(*value, 1);
    const Failure failure = rovancore::TrainingPeaks::failure(500, body, {});
    if (failure.kind() != Failure::Kind::http || failure.status() != 500) std::abort();
    const std::string& message = failure.message();
    if (!voveravu::isValidUTF8(message) || voveravu::trimmedBlanks(message, true) != message) std::abort();
    if (rovancore::graphemeCount(message) > 200) std::abort();
    (void)failure.errorDescription();
    return 0;
}
