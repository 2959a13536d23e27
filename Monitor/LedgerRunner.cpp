/*
 * Keeps a ledger server running beside a relay node and copies its results into fields the pane
 * can read. The order of calls is configure, which fixes the network, the trust and the archive
 * settings, then attach, which builds the server on the started node, then refresh on each poll,
 * and detach at the end. Fields change on the main queue, while the gallery is fetched on a
 * background queue and its answer posted back. Author names and the rating witness sit in locked
 * boxes that the server's callbacks read, so these callbacks need no pointer to the runner.
 */
#include "Monitor/LedgerRunner.hpp"

#include "Monitor/MapGroups.hpp"
#include "RovanCore/Courses/CustomMapNet.hpp"
#include "RovanCore/Ledger/GalleryFeed.hpp"
#include "RovanCore/Multiplayer/LedgerDay.hpp"
#include "RovanCore/Multiplayer/ModerationBook.hpp"
#include "RovanWire/VoverAvuwork.hpp"
#include "VoverAvu/Archive/ArchiveLog.hpp"
#include "VoverAvu/Support/NumberText.hpp"
#include "VoverAvu/Support/WallClock.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>

namespace monitor {

using namespace rovancore;

namespace {

// Strips spaces and tabs at both ends and lowers A to Z by hand, so the result does not depend on
// the locale: " AB12\t" becomes "ab12". A piece of blanks alone gives an empty string.
std::string lowerTrimmed(std::string_view piece) {
    while (!piece.empty() && (piece.front() == ' ' || piece.front() == '\t'))
        piece.remove_prefix(1);
    while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\t'))
        piece.remove_suffix(1);
    std::string out(piece);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Turns the trust's binary keys back into text, the form TallyTrust::of takes, so that configure
// can build a new trust on top of the present one.
std::vector<std::string> hexKeys(const TallyTrust& trust) {
    std::vector<std::string> out;
    for (const auto& key : trust.keys)
        out.push_back(voveravu::hex(key));
    return out;
}

std::filesystem::path ledgerBase(const std::filesystem::path& data) {
    return data / "Ledger";
}

} // namespace

// Fills each option left empty with its default, so later code calls them unchecked. The main
// queue has no default and must be given by the caller. Until configure runs, the network is the
// main one and the trust comes from the maintainer keys alone.
LedgerRunner::LedgerRunner(Options options)
    : options_(std::move(options)), network_(rovanwire::VoverAvuwork::main),
      keys_(std::make_shared<TallyKeys>(TallyTrust::of(ModerationBook::maintainerKeys(), {}))),
      authors_(std::make_shared<LockedBox<std::map<std::string, std::string>>>()),
      witness_(std::make_shared<LockedBox<RatingWitness>>(RatingWitness(witnessKeys))) {
    if (!options_.wall) options_.wall = voveravu::wallSeconds;
    if (!options_.print) options_.print = [](std::string_view line) { std::cout << line << std::endl; };
    if (!options_.fetchGallery)
        options_.fetchGallery = [] { return GalleryFeed::fetch(MapGallery::liveURL()); };
    if (!options_.background) options_.background = voveravu::makeStrandQueue("rovan.ledger.gallery");
    home_->main = options_.main;
}

// Cuts the way home under its lock. A fetch that is just posting its answer finishes doing so
// first, and the posted task then finds a null queue and returns before it uses the runner; a
// fetch that ends later posts nothing.
LedgerRunner::~LedgerRunner() {
    {
        std::lock_guard guard(home_->lock);
        home_->main = nullptr;
    }
    gallery_.reset();
}

// Stores and reports only a real change, so an unchanged poll causes no redraw. The callback runs
// synchronously, after the field holds its new value, and may therefore read it through the
// accessors.
template <class T> void LedgerRunner::set(T& field, T value, Change change) {
    if (field == value) return;
    field = std::move(value);
    if (onChange) onChange(change);
}

// On a network other than the test one the arguments are not even parsed, and the plain defaults
// come back. It keeps no state, so configure and attach each call it and get the same readings
// from the same arguments and network.
LedgerRunner::Tuning LedgerRunner::tuning(const std::vector<std::string>& arguments, std::string_view network,
                                          const LaunchArguments::Warn& warn) {
    Tuning out;
    if (network != rovanwire::VoverAvuwork::test) return out;
    const LaunchArguments launch(arguments, warn);
    if (const auto trust = launch.value("-ledger-trust", "no key is added to the trust")) {
        std::string_view rest = *trust;
        while (!rest.empty()) {
            // Cuts the list at each comma. For "K1,,K2" the pieces are K1, an empty one and K2;
            // the empty piece is skipped without a warning, while other text that does not decode
            // to 32 bytes is warned about and left out.
            const auto comma = rest.find(',');
            const std::string piece = lowerTrimmed(rest.substr(0, comma));
            rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
            const auto bytes = voveravu::fromHex(piece);
            if (bytes && bytes->size() == 32)
                out.extraTrust.push_back(piece);
            else if (!piece.empty())
                launch.warn("-ledger-trust", piece, "not a key of 64 hex digits", "left out of the trust");
        }
    }
    const std::string settleDefault = "settling for " + voveravu::fixedText(out.settle, 0) + " s";
    if (const auto settle = launch.number("-ledger-settle", settleDefault)) out.settle = *settle;
    // Hours become seconds, so 24 gives 86400. The bound is on the absolute value, so a negative
    // number, which sets the clock back, is held to the same limit. A value that fails the
    // comparison leaves clockAhead at 0.
    if (const auto hours = launch.number("-ledger-clock-ahead", "the clock keeps to the wall")) {
        // A clock that far off names no ledger day.
        if (std::fabs(*hours * 3600) < rovancore::LedgerDay::farthest)
            out.clockAhead = *hours * 3600;
        else
            launch.warn("-ledger-clock-ahead", voveravu::shortestText(*hours), "too far off in seconds",
                        "the clock keeps to the wall");
    }
    return out;
}

// Must run before the node is made, since the node takes its archive settings from this config.
// The network is stored first because the tuning and the folder both depend on it.
void LedgerRunner::configure(PeerNode::Config& config, std::string_view network) {
    set(network_, std::string(network), Change::network);
    // The trust is extended here, never narrowed.
    std::vector<std::string> texts = hexKeys(keys_->trust());
    const auto warn = [this](std::string_view line) { voveravu::writeLine(options_.log, line); };
    for (auto& key : tuning(options_.arguments, network_, warn).extraTrust)
        texts.push_back(std::move(key));
    keys_->setTrust(TallyTrust::of(ModerationBook::maintainerKeys(), texts));
    config.archive = TallyKeys::policy(keys_, ratingWorkBits);
    // A writer is known once seen riding; the trusted tally writers and the relay's own key are
    // known to the archive already.
    config.archive->known = [box = witness_](voveravu::ByteView writer) {
        // The writer arrives as bytes but the witness holds its keys as hex text, so it is
        // converted before the lookup. The lock is held only for that lookup, and a witness handed
        // to see later is used from the next call on.
        const std::string key = voveravu::hex(writer);
        return box->withLock([&](const RatingWitness& w) { return w.keys.contains(key); });
    };
    config.archives = true;
    config.archiveDirectory = ledgerBase(options_.dataFolder);
    config.archiveLog = options_.log;
}

std::filesystem::path LedgerRunner::folder() const {
    return voveravu::ArchiveLog::folder(ledgerBase(options_.dataFolder), network_);
}

// Expects configure to have run for the same network, because the folder and the launch tuning are
// worked out from network_. The clock given to the server is the wall clock plus the tuned lead;
// the wall function is copied so that the closure stands apart from the runner.
void LedgerRunner::attach(std::shared_ptr<PeerNode> node) {
    const Tuning tune = tuning(options_.arguments, network_);
    const double ahead = tune.clockAhead;
    auto wall = options_.wall;
    // Made first: a counts file that cannot be read throws before the runner takes the node.
    auto server = LedgerServer::make({
        .node = node,
        .keys = keys_,
        .folder = folder(),
        .witness = [box = witness_] { return box->withLock([](const RatingWitness& w) { return w; }); },
        .authors = [box = authors_] { return box->withLock([](const auto& a) { return a; }); },
        .ratingWorkBits = ratingWorkBits,
        .settle = tune.settle,
        .clock = [wall, ahead] { return wall() + ahead; },
        .work = options_.serverWork,
        .log = options_.log,
    });
    // From here on the runner holds both objects. The event callback below takes only a weak
    // pointer to the server, so the node's callback does not keep the server alive, and an event
    // that comes after the server is gone is dropped.
    node_ = std::move(node);
    server_ = std::move(server);
    set(running_, true, Change::running);
    // On the relay node the ledger server is the only consumer of events.
    node_->onEvent = [server = std::weak_ptr<LedgerServer>(server_)](const NetEvent& event) {
        if (auto s = server.lock()) s->take(event);
    };
    options_.print("[ledger] keeping the ledger for " + network_ + " as " +
                   voveravu::hex(node_->identity().publicKey()));
    extra_ = tune.extraTrust;
    // A new feed number makes the answer to any fetch begun before this attach count as stale.
    ++*feed_;
    gallery_ = options_.main->every(std::chrono::seconds(static_cast<int>(gallerySeconds)),
                                    [this] { fetchGallery(); });
    // Asks at once, so that gallery keys and names need not wait for the hourly timer.
    fetchGallery();
}

// Works in three hops: the feed number is read here, the blocking fetch runs in the background,
// and the answer is taken on the main queue. If the fetch starts under feed 1 and detach raises
// the number to 2, the answer finds 2 and is dropped.
void LedgerRunner::fetchGallery() {
    const std::uint64_t feed = *feed_;
    auto feedNow = feed_;
    auto home = home_;
    auto fetch = options_.fetchGallery;
    options_.background->post([this, feed, feedNow, home, fetch] {
        auto gallery = fetch();
        // Held across the check and the post, so the destructor cannot clear the queue pointer
        // between them.
        std::lock_guard guard(home->lock);
        if (!home->main) return; // the runner went while the fetch was under way
        home->main->post([this, feed, feedNow, home, gallery = std::move(gallery)] {
            {
                // Checked again because the runner may have gone while this task waited in the
                // queue. The lock can be let go before the members are used, since the destructor
                // runs on this same queue and cannot cut in.
                std::lock_guard again(home->lock);
                if (!home->main) return;
            }
            // The feed that asked was stopped or replaced meanwhile.
            if (*feedNow != feed) return;
            takeGallery(gallery, extra_);
        });
    });
}

void LedgerRunner::takeGallery(const std::optional<MapGallery>& gallery,
                               const std::vector<std::string>& extra) {
    // A failed fetch changes nothing: the trust, authors and names of the last good gallery stay
    // in use until a later fetch succeeds.
    if (!gallery) return;
    std::vector<std::string> tallies = gallery->tallies;
    // The trust is rebuilt from the maintainer keys and this gallery instead of from the present
    // trust, so the launch keys must be added again each time or they would be lost at the first
    // gallery.
    tallies.insert(tallies.end(), extra.begin(), extra.end());
    keys_->setTrust(TallyTrust::of(ModerationBook::maintainerKeys(), tallies));
    authors_->withLock([&](auto& a) { a = GalleryFeed::authors(&*gallery); });
    set(mapNames_, GalleryFeed::names(&*gallery), Change::mapNames);
}

std::vector<std::filesystem::path> LedgerRunner::unsaved() const {
    if (!server_) return {};
    if (auto counts = server_->unsavedCounts()) return {*counts};
    return {};
}

void LedgerRunner::detach() {
    // Raised before anything is let go, so that a fetch still under way cannot bring back gallery
    // data for the stopped feed.
    ++*feed_;
    gallery_.reset();
    server_.reset();
    node_.reset();
    set(running_, false, Change::running);
    set(archive_, voveravu::ArchiveStatus{}, Change::archive);
    set(tally_, LedgerServer::Status{}, Change::tally);
}

// Does nothing unless attached. The tick comes first, then the status and the survey are copied.
// The survey is not compared with the old one, so its change is reported on every refresh.
void LedgerRunner::refresh() {
    if (!node_ || !server_) return;
    server_->tick();
    set(archive_, node_->archiveStatus(), Change::archive);
    set(tally_, server_->status(), Change::tally);
    survey_ = server_->survey();
    if (onChange) onChange(Change::survey);
}

void LedgerRunner::see(RatingWitness witness) {
    witness_->withLock([&](RatingWitness& w) { w = std::move(witness); });
}

// Names a map by the first source that knows it: the built-in group, then the gallery's names,
// then the first eight characters of a custom map ID. Courses get names only on built-in maps.
// Where no name is found, the summary is handed none and decides for itself.
std::optional<RiddenSummary> LedgerRunner::totals() const {
    if (!survey_) return std::nullopt;
    const auto& groups = MapGroups::builtIn();
    const auto groupOf = [&](const std::string& map) -> const MapGroup* {
        const auto at =
            std::find_if(groups.begin(), groups.end(), [&](const MapGroup& g) { return g.id == map; });
        return at == groups.end() ? nullptr : &*at;
    };
    const auto mapName = [&](const std::string& map) -> std::optional<std::string> {
        if (const MapGroup* group = groupOf(map)) return group->name;
        if (const auto at = mapNames_.find(map); at != mapNames_.end()) return at->second;
        if (CustomMapNet::isMapID(map)) return "Map file " + map.substr(0, 8);
        return std::nullopt;
    };
    const auto courseName = [&](const std::string& map,
                                const std::string& course) -> std::optional<std::string> {
        if (const MapGroup* group = groupOf(map))
            for (const auto& design : group->courses)
                if (design && design->id == course) return design->name;
        return std::nullopt;
    };
    RiddenSummary summary(*survey_, mapName, courseName);
    // Built-in maps in catalogue order (a repeated id keeps its first place), then the rest.
    std::map<std::string, std::size_t> order;
    for (std::size_t i = 0; i < groups.size(); ++i)
        order.try_emplace(groups[i].id, i);
    const auto position = [&](const std::string& map) {
        // A map outside the catalogue ranks 1000, which puts it after the built-in maps as long as
        // the catalogue has no more than 1000 entries.
        const auto at = order.find(map);
        return at == order.end() ? std::size_t{1000} : at->second;
    };
    // Catalogue rank decides first. Maps of equal rank, as those outside the catalogue are, go by
    // riders, most first, then by name: with 5, 9 and 5 riders the 9 leads and the other two
    // follow by name. Full ties keep the summary's order.
    std::stable_sort(summary.maps.begin(), summary.maps.end(), [&](const auto& a, const auto& b) {
        const auto pa = position(a.id), pb = position(b.id);
        if (pa != pb) return pa < pb;
        if (a.riders != b.riders) return a.riders > b.riders;
        return a.name < b.name;
    });
    return summary;
}

} // namespace monitor
