#include "VoverAvu/Discovery/LocalDiscovery.hpp"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/strlst.h>
#include <avahi-common/thread-watch.h>
#include <avahi-common/timeval.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <mutex>
#include <unordered_set>

// Threading. Avahi runs on its own threaded poll: libdbus may watch one descriptor twice (once per
// direction), which does not map onto Asio's one-object-per-descriptor reactor, and the threaded poll
// is Avahi's supported way into a multi-threaded program. Avahi's callbacks run on the poll thread
// with the poll's lock held; they only keep the browse state and post work to the node's queue. Calls
// from the queue into Avahi take that lock. `guard` keeps the Avahi objects alive while the queue
// uses them, so stop() from any thread is safe. The re-scan is a timeout of the poll itself, so it
// needs no timer from the node's queue (which may be one the owner drains by hand).

namespace voveravu {

namespace {

bool sameKey(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::string decimal(std::uint16_t value) {
    char buffer[8];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, end);
}

Endpoint addressOnly(const Endpoint& e) {
    return Endpoint{e.high, e.low, 0};
}

} // namespace

std::optional<LocalDiscovery::TextRecord> LocalDiscovery::textRecord(std::uint16_t port,
                                                                     std::span<const Endpoint> endpoints,
                                                                     std::string_view network) {
    std::string n = "n=";
    n += network;
    if (n.size() > maxTextString) return std::nullopt;

    // Pick whole endpoints by rank while they fit, then write the picked ones in their given order.
    std::vector<std::size_t> ranked(endpoints.size());
    for (std::size_t i = 0; i < ranked.size(); ++i)
        ranked[i] = i;
    auto rank = [&](std::size_t i) {
        return (endpoints[i].isGlobal() ? 0 : 2) + (endpoints[i].isV4() ? 0 : 1);
    };
    std::stable_sort(ranked.begin(), ranked.end(),
                     [&](std::size_t a, std::size_t b) { return rank(a) < rank(b); });
    std::vector<std::string> texts(endpoints.size());
    std::vector<bool> picked(endpoints.size(), false);
    std::size_t length = 2; // "e="
    std::size_t count = 0;
    for (const auto i : ranked) {
        texts[i] = endpoints[i].description();
        const std::size_t more = texts[i].size() + (count > 0 ? 1 : 0);
        if (length + more > maxTextString) continue;
        length += more;
        ++count;
        picked[i] = true;
    }
    std::string e = "e=";
    for (std::size_t i = 0; i < endpoints.size(); ++i) {
        if (!picked[i]) continue;
        if (e.size() > 2) e += ',';
        e += texts[i];
    }
    std::string v = "v=";
    v += recordVersion;
    return TextRecord{"p=" + decimal(port), std::move(e), std::move(n), std::move(v)};
}

std::optional<std::string_view> LocalDiscovery::textValue(const TextRecord& record, std::string_view key) {
    for (const auto& entry : record) {
        const std::string_view text(entry);
        const auto equals = text.find('=');
        if (!sameKey(text.substr(0, equals), key)) continue;
        // Only the first string with a key counts, even a bare one.
        if (equals == std::string_view::npos) return std::nullopt;
        return text.substr(equals + 1);
    }
    return std::nullopt;
}

std::vector<Endpoint> LocalDiscovery::endpointsIn(std::span<const std::optional<TextRecord>> results,
                                                  std::string_view network, std::span<const Endpoint> own) {
    std::unordered_set<Endpoint> ownAddresses;
    for (const auto& e : own)
        ownAddresses.insert(addressOnly(e));
    std::vector<Endpoint> found;
    for (const auto& result : results) {
        if (!result) continue;
        if (textValue(*result, "n") != network || textValue(*result, "v") != recordVersion) continue;
        const auto p = textValue(*result, "p");
        const auto port = p ? Endpoint::portFromText(*p) : std::nullopt;
        if (!port) continue;
        std::string_view list = textValue(*result, "e").value_or(std::string_view{});
        while (!list.empty()) {
            const auto comma = list.find(',');
            const auto piece = list.substr(0, comma);
            list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
            if (piece.empty()) continue;
            const auto endpoint = Endpoint::fromText(piece);
            if (!endpoint) continue;
            // Another node on this machine is tried over loopback as well.
            if (ownAddresses.count(addressOnly(*endpoint))) found.push_back(Endpoint::local(*port));
            found.push_back(*endpoint);
        }
    }
    return found;
}

struct LocalDiscovery::Core {
    const std::string serviceType;
    const std::string name;
    const std::uint16_t port;
    const std::string network;
    const bool advertise;
    const Post post;
    const Addresses addresses;
    const Found onFound;
    const unsigned rescanMs; // at least 1: a zero period would spin the poll thread
    Log log;
    std::weak_ptr<Core> self;

    std::atomic<bool> running{false};
    std::atomic<bool> processPosted{false};
    std::atomic<bool> loggedMissing{false};

    // Held while the Avahi objects below are made, used from the queue, or destroyed. Recursive so
    // that onFound, which runs under it, may call stop().
    std::recursive_mutex guard;

    // Touched by the poll thread under the poll's lock, by the queue under `guard` and that lock.
    AvahiThreadedPoll* poll = nullptr;
    AvahiClient* client = nullptr;
    AvahiEntryGroup* group = nullptr;
    AvahiServiceBrowser* browser = nullptr;
    AvahiTimeout* timer = nullptr;
    std::optional<TextRecord> wanted; // the record to advertise; absent when none can be
    bool wantAdvert = false;
    std::string advertisedName; // `name`, or an alternative Avahi picked after a name clash
    bool advertised = false;

    struct Sighting {
        AvahiIfIndex interface;
        AvahiProtocol protocol;
        AvahiServiceResolver* resolver = nullptr;
    };
    // One service instance, seen on one or more interfaces and protocols; `record` is the latest text
    // record any of them resolved to.
    struct Instance {
        std::string name;
        std::string type;
        std::string domain;
        std::vector<Sighting> sightings;
        std::optional<TextRecord> record;
    };
    std::vector<Instance> instances; // in the order they appeared

    Core(std::string serviceType, std::string name, std::uint16_t port, std::string network, bool advertise,
         Post post, Addresses addresses, Found onFound, std::chrono::milliseconds rescan)
        : serviceType(std::move(serviceType)), name(std::move(name)), port(port), network(std::move(network)),
          advertise(advertise), post(std::move(post)), addresses(std::move(addresses)),
          onFound(std::move(onFound)),
          rescanMs(static_cast<unsigned>(std::clamp<std::int64_t>(rescan.count(), 1, 86'400'000))) {}

    ~Core() { stop(); }

    void writeLog(std::string_view line) {
        if (loggedMissing.exchange(true)) return;
        if (log) {
            log(line);
        } else {
            std::fwrite(line.data(), 1, line.size(), stderr);
            std::fputc('\n', stderr);
        }
    }

    void start() {
        std::lock_guard lock(guard);
        if (poll) return;
        poll = avahi_threaded_poll_new();
        int error = AVAHI_ERR_NO_MEMORY;
        // Its first state change is reported from inside avahi_client_new, while `client` is still
        // null: publish() waits for the later ones.
        if (poll)
            client = avahi_client_new(avahi_threaded_poll_get(poll), AvahiClientFlags(0), clientChanged, this,
                                      &error);
        if (!client) {
            if (poll) avahi_threaded_poll_free(poll);
            poll = nullptr;
            writeLog(std::string("voveravu: no Avahi daemon (") + avahi_strerror(error) +
                     "); local-network discovery is off");
            return;
        }
        running = true;
        // The poll thread is not running yet: no lock needed until avahi_threaded_poll_start.
        if (advertise) {
            wantAdvert = true;
            wanted = textRecord(port, addresses ? addresses() : std::vector<Endpoint>{}, network);
            advertisedName = name;
            publish();
        }
        browser = avahi_service_browser_new(client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, serviceType.c_str(),
                                            nullptr, AvahiLookupFlags(0), browsed, this);
        const AvahiPoll* api = avahi_threaded_poll_get(poll);
        timeval when;
        timer = api->timeout_new(api, avahi_elapse_time(&when, rescanMs, 0), rescanDue, this);
        if (avahi_threaded_poll_start(poll) < 0) {
            running = false;
            teardown();
        }
    }

    void startListener() {
        std::lock_guard lock(guard);
        if (!poll || !advertise) return;
        auto record = textRecord(port, addresses ? addresses() : std::vector<Endpoint>{}, network);
        avahi_threaded_poll_lock(poll);
        wantAdvert = true;
        wanted = std::move(record);
        if (advertisedName.empty()) advertisedName = name;
        publish();
        avahi_threaded_poll_unlock(poll);
    }

    void stop() {
        std::lock_guard lock(guard);
        running = false;
        teardown();
    }

    void teardown() {
        if (!poll) return;
        avahi_threaded_poll_stop(poll);
        const AvahiPoll* api = avahi_threaded_poll_get(poll);
        if (timer) api->timeout_free(timer);
        // Frees the group, the browser and the resolvers with it; the daemon withdraws our service.
        avahi_client_free(client);
        avahi_threaded_poll_free(poll);
        poll = nullptr;
        client = nullptr;
        group = nullptr;
        browser = nullptr;
        timer = nullptr;
        instances.clear();
        wanted.reset();
        wantAdvert = false;
        advertised = false;
        advertisedName.clear();
    }

    // Under the poll's lock (or before the poll thread runs).
    void publish() {
        if (!wantAdvert || !client) return;
        if (!wanted) {
            // The record cannot be written (the network name is too long): advertise nothing.
            if (group) avahi_entry_group_reset(group);
            advertised = false;
            return;
        }
        // Until the daemon has settled its host name it takes no services; clientChanged calls again.
        if (avahi_client_get_state(client) != AVAHI_CLIENT_S_RUNNING) return;
        if (!group) group = avahi_entry_group_new(client, groupChanged, this);
        if (!group) return;

        std::vector<const char*> strings;
        for (const auto& s : *wanted)
            strings.push_back(s.c_str());
        AvahiStringList* text =
            avahi_string_list_new_from_array(strings.data(), static_cast<int>(strings.size()));

        if (advertised && avahi_entry_group_get_state(group) == AVAHI_ENTRY_GROUP_ESTABLISHED &&
            avahi_entry_group_update_service_txt_strlst(group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
                                                        AvahiPublishFlags(0), advertisedName.c_str(),
                                                        serviceType.c_str(), nullptr, text) == 0) {
            avahi_string_list_free(text);
            return;
        }
        avahi_entry_group_reset(group);
        advertised = false;
        // Another client of the same daemon may hold the name already; take Avahi's next choice.
        for (int tries = 0; tries < 16; ++tries) {
            const int result = avahi_entry_group_add_service_strlst(
                group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0), advertisedName.c_str(),
                serviceType.c_str(), nullptr, nullptr, port, text);
            if (result == AVAHI_ERR_COLLISION) {
                renameAfterClash();
                continue;
            }
            if (result == 0 && avahi_entry_group_commit(group) == 0) advertised = true;
            break;
        }
        avahi_string_list_free(text);
    }

    void renameAfterClash() {
        char* next = avahi_alternative_service_name(advertisedName.c_str());
        if (!next) return;
        advertisedName = next;
        avahi_free(next);
    }

    static void clientChanged(AvahiClient* c, AvahiClientState state, void* context) {
        auto* core = static_cast<Core*>(context);
        switch (state) {
        case AVAHI_CLIENT_S_RUNNING:
            core->publish();
            break;
        case AVAHI_CLIENT_S_COLLISION:
        case AVAHI_CLIENT_S_REGISTERING:
            // The host name is being (re)settled; services go up again once it runs.
            if (core->group) avahi_entry_group_reset(core->group);
            core->advertised = false;
            break;
        case AVAHI_CLIENT_FAILURE:
            // The daemon went away. What the browser held keeps being reported, as after any failure.
            core->postLog(std::string("voveravu: lost the Avahi daemon (") +
                          avahi_strerror(avahi_client_errno(c)) + "); local-network discovery is off");
            break;
        case AVAHI_CLIENT_CONNECTING:
            break;
        }
    }

    static void groupChanged(AvahiEntryGroup*, AvahiEntryGroupState state, void* context) {
        auto* core = static_cast<Core*>(context);
        if (state != AVAHI_ENTRY_GROUP_COLLISION) return;
        // Another host on the network uses our name.
        core->renameAfterClash();
        core->advertised = false;
        core->publish();
    }

    Instance* find(const char* name, const char* type, const char* domain) {
        for (auto& instance : instances)
            if (instance.name == name && instance.type == type && instance.domain == domain) return &instance;
        return nullptr;
    }

    AvahiServiceResolver* resolve(const Instance& instance, const Sighting& sighting) {
        // Only the text record matters; the endpoints are inside it.
        return avahi_service_resolver_new(
            client, sighting.interface, sighting.protocol, instance.name.c_str(), instance.type.c_str(),
            instance.domain.c_str(), AVAHI_PROTO_UNSPEC, AVAHI_LOOKUP_NO_ADDRESS, resolved, this);
    }

    static void browsed(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocol,
                        AvahiBrowserEvent event, const char* name, const char* type, const char* domain,
                        AvahiLookupResultFlags, void* context) {
        auto* core = static_cast<Core*>(context);
        if (event == AVAHI_BROWSER_NEW) {
            Instance* instance = core->find(name, type, domain);
            if (!instance) instance = &core->instances.emplace_back(Instance{name, type, domain, {}, {}});
            for (const auto& s : instance->sightings)
                if (s.interface == interface && s.protocol == protocol) return;
            Sighting sighting{interface, protocol, nullptr};
            sighting.resolver = core->resolve(*instance, sighting);
            instance->sightings.push_back(sighting);
        } else if (event == AVAHI_BROWSER_REMOVE) {
            Instance* instance = core->find(name, type, domain);
            if (!instance) return;
            auto& list = instance->sightings;
            for (auto it = list.begin(); it != list.end(); ++it) {
                if (it->interface != interface || it->protocol != protocol) continue;
                if (it->resolver) avahi_service_resolver_free(it->resolver);
                list.erase(it);
                break;
            }
            if (!list.empty()) return;
            const bool mattered = instance->record.has_value();
            core->instances.erase(core->instances.begin() + (instance - core->instances.data()));
            if (mattered) core->requestProcess();
        }
    }

    static void resolved(AvahiServiceResolver* resolver, AvahiIfIndex, AvahiProtocol,
                         AvahiResolverEvent event, const char*, const char*, const char*, const char*,
                         const AvahiAddress*, std::uint16_t, AvahiStringList* text, AvahiLookupResultFlags,
                         void* context) {
        auto* core = static_cast<Core*>(context);
        for (auto& instance : core->instances) {
            for (auto& sighting : instance.sightings) {
                if (sighting.resolver != resolver) continue;
                if (event != AVAHI_RESOLVER_FOUND) {
                    // Tried again at the next re-scan.
                    avahi_service_resolver_free(resolver);
                    sighting.resolver = nullptr;
                    return;
                }
                TextRecord record;
                for (AvahiStringList* s = text; s; s = avahi_string_list_get_next(s))
                    record.emplace_back(reinterpret_cast<const char*>(avahi_string_list_get_text(s)),
                                        avahi_string_list_get_size(s));
                if (instance.record == record) return;
                instance.record = std::move(record);
                core->requestProcess();
                return;
            }
        }
    }

    static void rescanDue(AvahiTimeout* timeout, void* context) {
        auto* core = static_cast<Core*>(context);
        for (auto& instance : core->instances)
            for (auto& sighting : instance.sightings)
                if (!sighting.resolver) sighting.resolver = core->resolve(instance, sighting);
        timeval when;
        avahi_threaded_poll_get(core->poll)
            ->timeout_update(timeout, avahi_elapse_time(&when, core->rescanMs, 0));
        core->requestProcess();
    }

    // From the poll thread: one processing of the result set on the queue, however many changes
    // arrive before it runs.
    void requestProcess() {
        if (processPosted.exchange(true)) return;
        post([weak = self] {
            if (const auto core = weak.lock()) {
                core->processPosted = false;
                core->process();
            }
        });
    }

    void postLog(std::string line) {
        post([weak = self, line = std::move(line)] {
            if (const auto core = weak.lock()) core->writeLog(line);
        });
    }

    // On the queue.
    void process() {
        std::lock_guard lock(guard);
        if (!running || !poll) return;
        std::vector<std::optional<TextRecord>> results;
        avahi_threaded_poll_lock(poll);
        for (const auto& instance : instances)
            results.push_back(instance.record);
        avahi_threaded_poll_unlock(poll);
        if (results.empty()) return;
        const auto own = addresses ? addresses() : std::vector<Endpoint>{};
        const auto found = endpointsIn(results, network, own);
        if (!found.empty() && onFound) onFound(found);
    }
};

LocalDiscovery::LocalDiscovery(std::string serviceType, std::string name, std::uint16_t port,
                               std::string network, bool advertise, Post queue, Addresses addresses,
                               Found onFound, std::chrono::milliseconds rescan)
    : serviceType_(serviceType), name_(name), port_(port), network_(network), advertise_(advertise),
      core_(std::make_shared<Core>(std::move(serviceType), std::move(name), port, std::move(network),
                                   advertise, std::move(queue), std::move(addresses), std::move(onFound),
                                   rescan)) {
    core_->self = core_;
}

LocalDiscovery::~LocalDiscovery() {
    stop();
}

void LocalDiscovery::start() {
    if (log) core_->log = log;
    core_->start();
}

void LocalDiscovery::startListener() {
    core_->startListener();
}

void LocalDiscovery::stop() {
    core_->stop();
}

} // namespace voveravu
