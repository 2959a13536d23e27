// The plan service's sign-in: client settings, the sign-in page and its redirect, the sign-in
// helper's requests, replies and refusals, the stored tokens, and the withdrawal of access.
#include "RovanCore/Links/TrainingPeaksSignIn.hpp"

#include "RovanCore/Language/CaseMapping.hpp"
#include "RovanCore/Language/Language.hpp"
#include "RovanJSON/JSON.hpp"
#include "RovanJSON/JSONFields.hpp"
#include "VoverAvu/Crypto/Primitives.hpp"
#include "VoverAvu/Support/UTF8.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <ostream>

namespace rovancore::TrainingPeaks {

namespace {

constexpr std::size_t mostSettingCharacters = 200;
// Seconds before its expiry at which a token already counts as expiring.
constexpr double soonSeconds = 60;
// Seconds a token is taken to live when the reply gives no usable lifetime.
constexpr double fallbackLifetime = 600;
constexpr double longestLifetime = 2'592'000; // 30 days
constexpr std::chrono::seconds helperTimeout{20};

// A setting trimmed of white space and line breaks: 1 to 200 printable ASCII characters, no space.
std::optional<std::string> cleaned(std::optional<std::string_view> setting) {
    if (!setting) return std::nullopt;
    // Trimming comes before the length test, so blanks around a pasted setting don't count towards
    // the 200.
    const std::string_view text = voveravu::trimmedBlanks(*setting, true);
    if (text.empty() || text.size() > mostSettingCharacters) return std::nullopt;
    if (!std::all_of(text.begin(), text.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            // 33 to 126 leaves out the space (32), the control characters and DEL (127). The
            // unsigned byte keeps bytes from 0x80 up out as well.
            return byte >= 33 && byte <= 126;
        }))
        return std::nullopt;
    return std::string(text);
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return lowercased(a) == lowercased(b);
}

// The reply as an object; none when it is no JSON object.
std::optional<JSONValue> replyObject(std::string_view body) {
    std::optional<JSONValue> reply = serviceReply::json(body);
    // A document that reads but is an array or a bare scalar is treated like one that does not
    // read, so callers have a single case to handle.
    if (!reply || !reply->isObject()) return std::nullopt;
    return reply;
}

// The failure is returned, not thrown; App::fromHelper throws it wherever the reply can't be used.
Failure unreadableHelperReply() {
    return Failure::helper(tr("it sent something Rovan couldn't read.",
                              "TrainingPeaks: follows Rovan's TrainingPeaks sign-in: … (the sign-in helper's "
                              "reply was wrong)."));
}

// The environment of a stored record: its raw value exactly.
Environment storedEnvironment(JSONFields& fields) {
    const std::optional<Environment> found = environment(fields.string("environment"));
    // The error carries the field's own path, so a bad record can be traced to the member that
    // spoiled it.
    if (!found) throw MapDecodeError(fields.at("environment"), "expected \"sandbox\" or \"production\"");
    return *found;
}

bool isTokenCharacter(char c) {
    // The "=" is missing on purpose: it may stand only at the end of a token, and isBearerToken
    // deals with it there.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '+' || c == '/';
}

} // namespace

std::optional<App> App::from(std::optional<std::string_view> clientID,
                             std::optional<std::string_view> environment,
                             std::optional<std::string_view> redirectURI) {
    // A missing or malformed client ID, or an environment that can't be read, leaves no app at
    // all. A bad redirect only falls back to the default, so the two kinds of setting fail
    // differently.
    std::optional<std::string> id = cleaned(clientID);
    if (!id) return std::nullopt;
    const std::optional<Environment> where = environmentFromSetting(environment);
    if (!where) return std::nullopt;
    std::optional<std::string> redirect = cleaned(redirectURI);
    if (redirect) {
        const std::optional<URL> url = URL::parse(*redirect);
        const std::string scheme = url ? lowercased(url->scheme()) : std::string();
        // The scheme was lower-cased for this test alone; the redirect kept in the app has the
        // spelling that was given.
        if (scheme != "https" && scheme != callbackScheme) redirect.reset();
    }
    return App{std::move(*id), *where, redirect ? std::move(*redirect) : std::string(defaultRedirect)};
}

App App::fromHelper(std::string_view body) {
    const std::optional<JSONValue> reply = replyObject(body);
    if (!reply) throw unreadableHelperReply();
    serviceReply::StrictMembers read;
    const std::optional<std::string> service = read.text(*reply, "service");
    const std::optional<std::string> clientID = read.text(*reply, "client_id");
    const std::optional<std::string> environment = read.text(*reply, "environment");
    const std::optional<std::string> redirect = read.text(*reply, "redirect_uri");
    // `ok` is looked at after the last read, so one test covers all four members. A reply without
    // "service" fails too, because an empty optional never equals the text.
    if (!read.ok || service != "trainingpeaks") throw unreadableHelperReply();
    // The helper's values pass the same checks as local settings. A reply without "redirect_uri"
    // is therefore accepted with the default redirect, while one without "client_id" is refused.
    std::optional<App> app = from(clientID, environment, redirect);
    if (!app) throw unreadableHelperReply();
    return std::move(*app);
}

// fromJSON reads these same three names, so a name changed here alone would make records already
// stored unreadable.
JSONValue App::toJSON() const {
    return JSONValue::makeObject({{"clientID", JSONValue(clientID)},
                                  {"environment", JSONValue(rawValue(environment))},
                                  {"redirectURI", JSONValue(redirectURI)}});
}

App App::fromJSON(const JSONValue& value, std::string_view path) {
    JSONFields fields(value, std::string(path));
    App app;
    app.clientID = fields.string("clientID");
    app.environment = storedEnvironment(fields);
    app.redirectURI = fields.string("redirectURI");
    return app;
}

std::string App::description() const {
    return "TrainingPeaks app " + clientID + " (" + std::string(rawValue(environment)) + ")";
}

std::ostream& operator<<(std::ostream& out, const App& app) {
    return out << app.description();
}

bool Tokens::expiresSoon(double now) const {
    // With expiresAt 1000, the answer is false at 940 (60 seconds left) and true at 941 (59 left).
    // A token already past its expiry gives a negative difference and so true.
    return expiresAt - now < soonSeconds;
}

bool Tokens::belong(const App& app) const {
    // The redirect is not compared: changing it alone keeps stored tokens usable, while another
    // client ID or environment makes them foreign.
    return environment == app.environment && clientID == app.clientID;
}

JSONValue Tokens::toJSON() const {
    JSONObjectBuilder out;
    out.set("access", access);
    out.set("refresh", refresh);
    out.set("expiresAt", JSONValue(expiresAt));
    out.set("scope", scope);
    out.set("environment", JSONValue(rawValue(environment)));
    out.set("clientID", clientID);
    // An unknown athlete is left out rather than written as some number; fromJSON reads the member
    // as optional to match.
    if (athleteID) out.set("athleteID", JSONValue(*athleteID));
    out.set("athleteName", athleteName);
    return out.value();
}

Tokens Tokens::fromJSON(const JSONValue& value, std::string_view path) {
    JSONFields fields(value, std::string(path));
    Tokens out;
    out.access = fields.string("access");
    out.refresh = fields.string("refresh");
    out.expiresAt = fields.number("expiresAt");
    out.scope = fields.optString("scope");
    out.environment = storedEnvironment(fields);
    out.clientID = fields.string("clientID");
    out.athleteID = fields.optInt64("athleteID");
    out.athleteName = fields.optString("athleteName");
    return out;
}

// Neither the access nor the refresh token appears here, and operator<< prints just this text, so
// streaming a Tokens value doesn't reveal them. Keep it so when adding fields.
std::string Tokens::description() const {
    return "TrainingPeaks tokens (" + std::string(rawValue(environment)) + ", athlete " +
           (athleteID ? std::to_string(*athleteID) : std::string("?")) + ")";
}

std::ostream& operator<<(std::ostream& out, const Tokens& tokens) {
    return out << tokens.description();
}

std::string signInState() {
    // Sixteen random bytes become 32 hexadecimal digits. The caller has to keep the text, since
    // code() accepts only a redirect that brings the same one back.
    std::array<std::uint8_t, 16> bits{};
    voveravu::randomBytes(bits);
    return voveravu::hex(bits);
}

URL authorizeURL(const App& app, std::string_view state) {
    std::string scope;
    for (const std::string_view each : scopes)
        scope.append(scope.empty() ? "" : " ").append(each);
    // The pairs' "?" is the one that "/OAuth/Authorize?" ends with.
    const std::string pairs = serviceRequest::query({{"response_type", "code"},
                                                     {"client_id", app.clientID},
                                                     {"scope", scope},
                                                     {"redirect_uri", app.redirectURI},
                                                     {"state", std::string(state)}});
    const std::optional<URL> url = URL::parse(oauth(app.environment).string() + "/OAuth/Authorize" + pairs);
    // The base is an https host, and encoding leaves only characters a query may hold.
    if (!url) throw std::logic_error("the sign-in page's address does not parse");
    return *url;
}

std::string code(const URL& redirect, std::string_view expectedState, const App& app) {
    const std::optional<URL> expected = URL::parse(app.redirectURI);
    // Scheme and host are compared in any letter case, the path exactly. An empty expected state
    // is refused at once, because a redirect with an empty "state" would otherwise match it.
    if (!expected || expectedState.empty() || !sameIgnoringCase(redirect.scheme(), expected->scheme()) ||
        !sameIgnoringCase(redirect.host(), expected->host()) || redirect.path() != expected->path())
        throw Failure::noCode();
    const std::vector<URL::QueryItem> items = redirect.queryItems();
    const auto first = [&](std::string_view name) {
        // When a name is repeated in the query, its first item counts and later ones are ignored.
        return std::find_if(items.begin(), items.end(),
                            [&](const URL::QueryItem& item) { return item.name == name; });
    };
    const auto state = first("state");
    // The state is judged before "code" and "error" are looked at, so a redirect that belongs to
    // another sign-in can neither deliver a code nor report a refusal.
    if (state == items.end() || state->value != expectedState) throw Failure::noCode();
    // A code that is not empty wins even if an "error" stands beside it; an empty one is passed
    // over and the error is looked at next.
    if (const auto found = first("code"); found != items.end() && found->value && !found->value->empty())
        return *found->value;
    // Only "access_denied" means that the user said no. Any other error ends as noCode, like a
    // redirect with neither item.
    if (const auto error = first("error"); error != items.end() && error->value == "access_denied")
        throw Failure::declined();
    throw Failure::noCode();
}

std::map<std::string, std::string> helperBody(const Grant& grant) {
    if (grant.kind == Grant::Kind::refresh) return {{"action", "refresh"}, {"refresh_token", grant.value}};
    return {{"action", "code"}, {"code", grant.value}};
}

HttpRequest helperRequest(const URL& helper, const std::optional<std::map<std::string, std::string>>& body,
                          std::string_view userAgent) {
    HttpRequest out;
    out.url = helper.string();
    out.totalTimeout = helperTimeout;
    out.maxBytes = serviceReply::smallBytes;
    out.headers = {{"User-Agent", std::string(userAgent)}, {"Accept", "application/json"}};
    // Without a body the request is finished here as a GET, before the content type and the JSON
    // text are added. A map that is present but empty still makes a POST, with an empty object.
    if (!body) {
        out.method = "GET";
        return out;
    }
    out.method = "POST";
    out.headers.emplace_back("Content-Type", "application/json");
    std::vector<std::pair<std::string, JSONValue>> members;
    for (const auto& [name, value] : *body)
        members.emplace_back(name, JSONValue(value));
    // Texts only, so it always writes.
    out.body = JSONValue::makeObject(std::move(members)).compactString();
    return out;
}

bool isBearerToken(std::string_view token) {
    // find_last_not_of gives npos when nothing is found, and adding 1 wraps it to 0. "ab==" gives
    // 2, so only "ab" is checked; "a=b" gives 3, and its inner "=" then fails the character test.
    const std::size_t end = token.find_last_not_of('=') + 1; // 0 when all "=" (or empty)
    return end > 0 &&
           std::all_of(token.begin(), token.begin() + static_cast<std::ptrdiff_t>(end), isTokenCharacter);
}

Tokens tokens(std::string_view body, const App& app, const std::optional<Tokens>& previous, double now) {
    const std::optional<JSONValue> reply = replyObject(body);
    if (!reply) throw Failure::unreadable();
    serviceReply::StrictMembers read;
    std::optional<std::string> access = read.text(*reply, "access_token");
    std::optional<std::string> refresh = read.text(*reply, "refresh_token");
    const std::optional<double> expiresIn = read.number(*reply, "expires_in");
    std::optional<std::string> scope = read.text(*reply, "scope");
    if (!read.ok) throw Failure::unreadable();
    // The access token goes into a header as it is: anything but a b64token could add lines to it.
    if (!access || !isBearerToken(*access)) throw Failure::unreadable();
    // A reply may leave out the refresh token, and the earlier one then stays in use. An empty
    // text in the reply is not replaced by it and makes the reply unreadable.
    if (!refresh && previous) refresh = previous->refresh;
    if (!refresh || refresh->empty()) throw Failure::unreadable();
    // A lifetime of 3600 is used as it is, 5,000,000 is cut to 2,592,000, and a missing, zero,
    // negative or infinite one becomes 600.
    const double lifetime = expiresIn && std::isfinite(*expiresIn) && *expiresIn > 0
                                ? std::min(*expiresIn, longestLifetime)
                                : fallbackLifetime;
    Tokens out;
    out.access = std::move(*access);
    out.refresh = std::move(*refresh);
    out.expiresAt = now + lifetime;
    // A reply without a scope keeps the earlier one, so a refresh doesn't wipe what is known about
    // the access granted.
    out.scope = scope ? std::move(scope) : (previous ? previous->scope : std::nullopt);
    out.environment = app.environment;
    out.clientID = app.clientID;
    // The athlete isn't read from this reply, so without this copy every refresh would lose who is
    // signed in.
    if (previous) {
        out.athleteID = previous->athleteID;
        out.athleteName = previous->athleteName;
    }
    return out;
}

std::optional<Refusal> helperRefusal(std::string_view body) {
    const std::optional<JSON> reply = JSON::parse(body);
    if (!reply || reply->kind() != JSON::Kind::object) return std::nullopt;
    // A member that is missing or not a text becomes none without spoiling the other:
    // {"From":"helper","message":5} gives the sender "helper" and no message.
    const auto text = [&](std::string_view key) -> std::optional<std::string> {
        const JSON* member = reply->member(key);
        if (!member) return std::nullopt;
        const std::optional<std::string_view> value = member->string();
        return value ? std::optional<std::string>(*value) : std::nullopt;
    };
    return Refusal{text("from"), text("message")};
}

bool signInIsGone(std::int64_t status, std::string_view body) {
    // The status alone proves nothing, since the helper can answer 401 on its own account. Only a
    // 400 or 401 whose body names the plan service as the sender counts as the end of the sign-in.
    if (status != 400 && status != 401) return false;
    const std::optional<Refusal> refusal = helperRefusal(body);
    return refusal && refusal->from == "trainingpeaks";
}

Failure helperFailure(std::int64_t status, std::string_view body,
                      std::initializer_list<std::string_view> secrets) {
    const std::optional<Refusal> refusal = helperRefusal(body);
    // A body that names no sender, such as an HTML error page, can't be put down to either side
    // and counts as the helper being down.
    if (!refusal || !refusal->from) return Failure::helperDown();
    // The message goes through failureMessage together with the secrets before either branch uses
    // it, so no branch passes on the raw text.
    std::string message = serviceReply::failureMessage(refusal->message.value_or(""), secrets);
    if (*refusal->from == "trainingpeaks") return Failure::http(status, std::move(message));
    // A helper refusal needs a message to be worth showing; without one it ends as helperDown. The
    // plan service's refusal above may have an empty message because its status goes with it.
    if (*refusal->from == "helper" && !message.empty()) return Failure::helper(std::move(message));
    return Failure::helperDown();
}

HttpRequest deauthorizeRequest(const App& app, std::string_view accessToken, std::string_view userAgent) {
    HttpRequest out;
    // This request goes to the plan service's own host for the app's environment, not to the
    // helper, and so carries the access token itself.
    out.url = oauth(app.environment).string() + "/oauth/deauthorize";
    out.method = "POST";
    out.totalTimeout = helperTimeout;
    out.maxBytes = serviceReply::smallBytes;
    // The token is put into the header unchanged, which relies on the isBearerToken check that
    // tokens() makes before it accepts one.
    out.headers = {{"Authorization", "Bearer " + std::string(accessToken)},
                   {"User-Agent", std::string(userAgent)}};
    out.withoutFields = {"Accept", "Content-Type"};
    return out;
}

} // namespace rovancore::TrainingPeaks
