// Whether the program starts when the user logs in. Confined to the main queue. IdleLoginItem
// stands in where the desktop's autostart is not wired: it registers nothing and says so.
#pragma once

#include <optional>
#include <string>

namespace monitor {

class LoginItem {
public:
    virtual ~LoginItem() = default;
    // Registers (on) or unregisters (off); none on success, else the error text for the operator.
    virtual std::optional<std::string> set(bool on) = 0;
    virtual bool registered() const = 0;
};

class IdleLoginItem final : public LoginItem {
public:
    std::optional<std::string> set(bool on) override {
        if (!on) return std::nullopt;
        return std::string("Couldn't add Rovan Server to your login items: not available in this build");
    }
    bool registered() const override { return false; }
};

} // namespace monitor
