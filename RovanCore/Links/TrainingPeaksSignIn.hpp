// The plan service's sign-in: the client settings the game's sign-in helper hands out, the sign-in
// page and the redirect that comes back from it, the requests to the sign-in helper and the reading
// of its replies and refusals, the stored tokens with their expiry, and the withdrawal of access.
// Every operation is a pure function over values; any thread may call it. The application opens
// the page, sends the requests through its transport and keeps App and Tokens (the tokens in its
// SecretStore, never in the settings file).
//
// The tokens are secrets: no description, failure or printed form holds either of them.
#pragma once

#include "RovanCore/Links/TrainingPeaks.hpp"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace rovancore {

class JSONValue;

namespace TrainingPeaks {

// The client settings: the game's client at the service, its environment and where the sign-in
// page sends the rider back.
struct App {
    std::string clientID;
    Environment environment = Environment::sandbox;
    std::string redirectURI;

    static constexpr std::string_view defaultRedirect = "rovan://trainingpeaks";
    // The scheme under which the application catches the redirect.
    static constexpr std::string_view callbackScheme = "rovan";

    // Settings as typed or handed out: the client id trimmed of white space and line breaks and of
    // 1 to 200 printable ASCII characters without a space, else no App; the environment as
    // environmentFromSetting reads it (absent or empty is sandbox, an unknown word no App); the
    // redirect cleaned like the client id and kept exactly as written when it is a URL whose
    // scheme, lower-cased, is "https" or the callback scheme, else the default redirect.
    static std::optional<App> from(std::optional<std::string_view> clientID,
                                   std::optional<std::string_view> environment,
                                   std::optional<std::string_view> redirectURI);
    // The sign-in helper's client-settings reply: an object whose "service" is exactly
    // "trainingpeaks" and whose "client_id", "environment" and "redirect_uri" make an App. Throws
    // Failure::helper ("it sent something Rovan couldn't read.") otherwise.
    static App fromHelper(std::string_view body);

    // The stored form: "clientID", "environment" (raw value) and "redirectURI". Reading needs all
    // three and cleans nothing; it throws MapDecodeError naming the member at fault.
    JSONValue toJSON() const;
    static App fromJSON(const JSONValue& value, std::string_view path = {});

    // "TrainingPeaks app ID (environment)", for logs.
    std::string description() const;

    bool operator==(const App&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const App& app);
};

// The access asked for, in order.
inline constexpr std::array<std::string_view, 3> scopes{"athlete:profile", "workouts:read", "file:write"};

// What the sign-in helper is asked to exchange: a sign-in code or a refresh token.
struct Grant {
    enum class Kind : std::uint8_t { code, refresh };
    Kind kind = Kind::code;
    std::string value;

    static Grant code(std::string value) { return Grant{Kind::code, std::move(value)}; }
    static Grant refresh(std::string value) { return Grant{Kind::refresh, std::move(value)}; }
    bool operator==(const Grant&) const = default;
};

// The stored sign-in. Its JSON keys are the field names; `expiresAt` is seconds since 1970 (not
// the 2001 form of other stored records); `athleteID` an exact 64-bit integer; absent optionals
// are left out.
struct Tokens {
    std::string access;
    std::string refresh;
    double expiresAt = 0;
    std::optional<std::string> scope;
    Environment environment = Environment::sandbox;
    std::string clientID;
    std::optional<std::int64_t> athleteID;
    std::optional<std::string> athleteName;

    // Whether the access token runs out within 60 seconds of `now` (seconds since 1970).
    bool expiresSoon(double now) const;
    // Whether the tokens were obtained for this client: the same environment and client id.
    bool belong(const App& app) const;

    // Reading needs "access", "refresh", "expiresAt", "environment" and "clientID"; it throws
    // MapDecodeError naming the member at fault, never quoting a token.
    JSONValue toJSON() const;
    static Tokens fromJSON(const JSONValue& value, std::string_view path = {});

    // "TrainingPeaks tokens (environment, athlete ID or ?)", for logs: never a token.
    std::string description() const;

    bool operator==(const Tokens&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Tokens& tokens);
};

// A fresh state for one sign-in: 128 random bits as 32 lower-case hex digits. The redirect must
// bring it back, so a code that another page or program hands the callback is not taken.
std::string signInState();

// The sign-in page: the environment's sign-in base, "/OAuth/Authorize?", then "response_type",
// "client_id", "scope" (the scopes joined by a space), "redirect_uri" and "state", names and
// values percent-encoded.
URL authorizeURL(const App& app, std::string_view state);

// The sign-in code of the redirect the page came back to. Unless the redirect's scheme and host
// (ignoring case) and path equal those of app.redirectURI and its first "state" equals
// `expectedState` (not empty), Failure::noCode. Then the first "code" when not empty; else
// Failure::declined when the first "error" is "access_denied"; else Failure::noCode.
std::string code(const URL& redirect, std::string_view expectedState, const App& app);

// The body for the sign-in helper: "action" = "code" and "code", or "action" = "refresh" and
// "refresh_token".
std::map<std::string, std::string> helperBody(const Grant& grant);

// A request to the sign-in helper: 20 s, "User-Agent" and "Accept" = "application/json"; with a
// body also "Content-Type" = "application/json", POST, and the body as one compact JSON object with
// sorted keys; GET without. Plain http is not allowed: the transport refuses such an address.
HttpRequest helperRequest(const URL& helper, const std::optional<std::map<std::string, std::string>>& body,
                          std::string_view userAgent);

// New tokens from the helper's token reply (an object; "access_token", "refresh_token" and "scope"
// texts, "expires_in" a number, null counting as absent, any other kind making it unreadable):
// the access token, which must be an RFC 6750 b64token; the reply's refresh token, else the
// previous one, not empty; a lifetime of "expires_in" when above 0, at most 30 days, else 600 s
// from `now` (seconds since 1970); the reply's scope, else the previous; the App's environment and
// client id; the previous athlete id and name. Throws Failure::unreadable otherwise.
Tokens tokens(std::string_view body, const App& app, const std::optional<Tokens>& previous, double now);

// Whether a text may stand as a bearer token in a header (RFC 6750 b64token): letters, digits,
// "-", ".", "_", "~", "+" and "/", at least one, then only "=".
bool isBearerToken(std::string_view token);

// An error reply of the helper: its "from" and "message" members (any letter case when no key
// matches exactly), each only when a text; none when the body is no JSON object.
struct Refusal {
    std::optional<std::string> from;
    std::optional<std::string> message;
    bool operator==(const Refusal&) const = default;
};
std::optional<Refusal> helperRefusal(std::string_view body);

// Whether a failed refresh means the sign-in is gone: 400 or 401 refused by the service itself.
bool signInIsGone(std::int64_t status, std::string_view body);

// The failure of any error reply of the helper: the service's refusal passed on is http (status,
// message); the helper's own with a message is helper; anything else helperDown. The message is
// trimmed and at most 200 characters, with every one of `secrets` (what the request carried: a
// code, a refresh token) replaced by "…" first, so a helper that echoes one does not pass it on.
// The list is the caller's to give, empty only for a request that carried no secret.
Failure helperFailure(std::int64_t status, std::string_view body,
                      std::initializer_list<std::string_view> secrets);

// The withdrawal of the game's access: POST to the environment's sign-in base + "/oauth/deauthorize",
// 20 s, "Authorization" ("Bearer " and the token) and "User-Agent", no body, and neither an
// "Accept" nor a "Content-Type" field.
HttpRequest deauthorizeRequest(const App& app, std::string_view accessToken, std::string_view userAgent);

} // namespace TrainingPeaks

} // namespace rovancore
