// Untrusted bytes as the interval service's replies: the athlete, upload and events readers and the
// failure of an error reply. Nothing may crash or throw; the readers' answers keep their promises
// (at most 2,000 events; an error message in UTF-8 with no blanks around it).
#include "RovanCore/Links/IntervalsICU.hpp"

#include "VoverAvu/Support/UTF8.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace rovancore::IntervalsICU;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    (void)Athlete::fromReply(body);
    (void)Upload::fromReply(body);
    if (const auto events = Event::listFromReply(body)) {
        if (events->size() > Event::mostEvents) std::abort();
        for (const Event& event : *events) {
            (void)event.isRide();
            (void)event.zwo();
            (void)event.day();
        }
    }
    for (const long status : {401L, 404L, 500L}) {
        const Failure failure = rovancore::IntervalsICU::failure(status, body, {"key-in-the-body"});
        if (status == 500) {
            if (failure.kind() != Failure::Kind::http || failure.status() != 500) std::abort();
            if (voveravu::trimmedBlanks(failure.message(), true) != failure.message()) std::abort();
            if (!voveravu::isValidUTF8(failure.message())) std::abort();
        }
        (void)failure.errorDescription();
    }
    return 0;
}
