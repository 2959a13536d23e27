/*
 * Runs two network nodes: the watcher, which gathers what the window shows, and the relay, which
 * passes traffic on and carries the ledger. make() calls construct(), which reads the kept files,
 * then settings and launch arguments, and then starts the relay and, unless the program begins
 * hidden, the watcher. Node events pass through toMain() to the main queue and handle(). Each
 * start and stop raises a run number, so that ticks of an earlier run do nothing. Changed settings
 * restart the nodes that read them only at their start, and terminate() saves and lists what could
 * not be written.
 */
#include "Monitor/MonitorModel.hpp"

#include "Monitor/LaunchArguments.hpp"
#include "Monitor/LedgerRunner.hpp"
#include "Monitor/SettingRules.hpp"
#include "RovanCore/Courses/MapLap.hpp"
#include "RovanCore/Multiplayer/Network/NetStatus.hpp"
#include "RovanCore/Platform/Defaults.hpp"
#include "RovanWire/GameTopic.hpp"
#include "RovanWire/VoverAvuwork.hpp"
#include "VoverAvu/Archive/ArchiveLog.hpp"
#include "VoverAvu/Support/NumberText.hpp"
#include "VoverAvu/Support/WallClock.hpp"
#include "VoverAvu/Support/WorkQueue.hpp"
#include "VoverAvu/Transport/PacketTransport.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <unordered_set>

using rovancore::NetCacheStore;
using rovancore::PeerNode;
using rovanwire::VoverAvuwork;

namespace monitor {

namespace {

// Seconds that must pass between two unforced saves of the race book.
constexpr double bookSaveInterval = 10;
// An identity file is 40 bytes; anything much larger is not one.
constexpr std::uint64_t maxIdentityBytes = 4096;

// Writes by length, since a view need not end in a zero byte. The flush matters when the output
// goes to a pipe or a file, where lines would otherwise wait in the buffer.
void printLine(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

double sanitisedMbps(double mbps) {
    // Tested before the clamp, which would hand a NaN straight back because every comparison with
    // it is false. A finite -5 becomes 0.
    if (!std::isfinite(mbps)) return MonitorModel::defaultRelayMbps;
    return std::clamp(mbps, 0.0, MonitorModel::maxRelayMbps);
}

// A node with the program's own socket when it opens one, else the mesh's.
std::shared_ptr<PeerNode> makeNode(const MonitorModel::Options& options, const voveravu::Identity& id,
                                   const rovanwire::PeerCard& card, PeerNode::Config config) {
    if (!options.openSocket) return PeerNode::make(id, card, std::move(config));
    // The socket is opened on the queue's own executor, so the queue must exist first. The port is
    // read from the config before the config is moved into the node.
    auto queue = voveravu::makeStrandQueue("rovan.monitor.node");
    auto socket = options.openSocket(config.port, *queue->serial());
    return PeerNode::make(id, card, std::move(config), std::move(socket), std::move(queue));
}

// A store that refuses a value (its file grew over its limit) leaves the setting for this run.
template <class Body> void store(Body&& body) {
    try {
        body();
    } catch (const std::exception&) {
    }
}

} // namespace

namespace {

// The overview has no entry: paneFromArgument gives it for a name not found here, and paneNames()
// lists just these names.
constexpr std::pair<std::string_view, Pane> paneArguments[] = {
    {"live", Pane::live},       {"riders", Pane::riders},     {"races", Pane::races},
    {"records", Pane::records}, {"network", Pane::network},   {"map", Pane::map},
    {"ledger", Pane::ledger},   {"activity", Pane::activity}, {"bots", Pane::bots},
};

} // namespace

// The match is exact, case included: "live" finds its pane and "Live" finds none.
std::optional<Pane> paneNamed(std::string_view name) {
    for (const auto& [text, pane] : paneArguments)
        if (text == name) return pane;
    return std::nullopt;
}

Pane paneFromArgument(std::string_view name) {
    return paneNamed(name).value_or(Pane::overview);
}

std::string paneNames() {
    std::string out;
    for (const auto& [text, pane] : paneArguments)
        out += (out.empty() ? "" : ", ") + std::string(text);
    return out;
}

// Works without a model, from the settings and arguments alone. Either argument overrides the
// stored wish to start hidden.
bool MonitorModel::startsHidden(const rovancore::Defaults& settings,
                                const std::vector<std::string>& arguments) {
    const LaunchArguments launch(arguments);
    return settings.boolean(startInMenuBarKey).value_or(false) && !launch.has("-snapshot") &&
           !launch.has("-pane");
}

// Gives one of the two known networks whatever was stored. Any other text is sorted by whether it
// contains "test": "my-test-2" becomes the test network, and "something" the main one.
std::string MonitorModel::savedNetwork(const std::optional<std::string>& stored) {
    if (!stored) return std::string(VoverAvuwork::main);
    if (*stored == VoverAvuwork::main || *stored == VoverAvuwork::test) return *stored;
    return std::string(stored->find("test") != std::string::npos ? VoverAvuwork::test : VoverAvuwork::main);
}

// Reads and settles in one go, for a caller that has not read the file ahead.
std::optional<voveravu::Identity> MonitorModel::storedIdentity(const std::filesystem::path& file, int bits,
                                                               const voveravu::FileLog& log) {
    return settledIdentity(file, voveravu::AtomicFile::readKept(file, maxIdentityBytes), bits, log);
}

// A good file gives its identity, an absent one a new identity, and a file that is no identity is
// moved aside first. No value means that the asked proof of work could not be met, and then
// nothing is written.
std::optional<voveravu::Identity> MonitorModel::settledIdentity(const std::filesystem::path& file,
                                                                const voveravu::FileRead& read, int bits,
                                                                const voveravu::FileLog& log) {
    std::optional<voveravu::Identity> identity;
    // Turns false when a bad file could not be moved aside. The new identity then serves this run
    // only, and the file stays as it is.
    bool writable = true;
    if (read.status == voveravu::FileRead::Status::ok) {
        if (auto restored = voveravu::Identity::fromExported(read.bytes)) {
            // What comes back may differ from what the file holds; the comparison below notices
            // that and writes it out.
            identity = restored->meetingWork(bits);
            if (!identity) return std::nullopt;
        } else {
            writable = voveravu::moveAside(file,
                                           "is not an identity (" + std::to_string(read.bytes.size()) +
                                               " bytes, not 40); a new identity takes its place",
                                           log)
                           .has_value();
        }
    } else if (read.status == voveravu::FileRead::Status::unreadable) {
        // Only a file too large to be an identity comes here: any other fault of the read throws.
        writable = voveravu::moveAside(file,
                                       "is not an identity (" + read.error.message() +
                                           "); a new identity takes its place",
                                       log)
                       .has_value();
    }
    if (!identity) identity = voveravu::Identity::generate(bits);
    if (!identity) return std::nullopt;
    const voveravu::Identity::Exported exported = identity->exported();
    // An unchanged identity is not written again. The status is part of the test because only a
    // successful read has bytes worth comparing.
    const bool same = read.status == voveravu::FileRead::Status::ok &&
                      std::equal(exported.begin(), exported.end(), read.bytes.begin(), read.bytes.end());
    // The result of the write is dropped on purpose: when it fails, the identity still serves for
    // this run.
    if (!same && writable)
        (void)voveravu::AtomicFile::write(file, exported, voveravu::AtomicFile::Access::secret);
    return identity;
}

std::uint16_t MonitorModel::relayPortSetting(const rovancore::Defaults& settings) {
    return static_cast<std::uint16_t>(settingInteger(settings, relayPortKey).value_or(defaultRelayPort));
}

// Tells the log function and the activity list alike, so a warning is seen with or without a
// window.
void MonitorModel::warn(std::string_view line) {
    voveravu::writeLine(options_.log, line);
    note(warningSymbol, std::string(line));
}

LaunchArguments MonitorModel::launchArguments() {
    // The reader lives no longer than the call that makes it.
    return LaunchArguments(options_.arguments, [this](std::string_view line) { warn(line); });
}

// Cleans the number once more, because startRelay() passes the setting as it was loaded. The
// fraction of a byte is cut off, and 0 stays 0.
std::int64_t MonitorModel::relayBudget(double mbps) {
    return static_cast<std::int64_t>(sanitisedMbps(mbps) * static_cast<double>(bytesPerMegabit));
}

// The first call uses the bytes that construct() read ahead; a later one reads the file itself.
std::optional<voveravu::Identity> MonitorModel::keptIdentity(std::string_view name,
                                                             std::optional<voveravu::FileRead>& read) const {
    const auto file = options_.supportFolder / name;
    if (!read) return storedIdentity(file, options_.powBits, options_.log);
    auto identity = settledIdentity(file, *read, options_.powBits, options_.log);
    // Lets go of the secret bytes and makes sure that an old read is not settled a second time.
    read.reset();
    return identity;
}

// Made on first use and then kept, so the reference stays good as long as the model does. Throws
// when the configured strength cannot be met.
const voveravu::Identity& MonitorModel::identity() {
    if (!cachedIdentity_) {
        cachedIdentity_ = keptIdentity(watcherIdentityName, identityRead_);
        if (!cachedIdentity_) throw std::invalid_argument("proof-of-work strength out of range");
    }
    return *cachedIdentity_;
}

std::vector<OperatorRow> MonitorModel::botsByOperator() {
    // No bots, no rows: asking for the identity would make the watcher's before it first starts.
    const auto riding = bots(riders_);
    if (riding.empty()) return {};
    return monitor::botsByOperator(riding, identity().shortID());
}

rovancore::NetSnapshot MonitorModel::emptySnapshot() {
    return rovancore::NetSnapshot{};
}

std::shared_ptr<MonitorModel> MonitorModel::make(Options options) {
    // Built in two steps because construct() uses weak_from_this(), which works only once a shared
    // pointer owns the model.
    auto model = std::make_shared<MonitorModel>(PassKey{}, std::move(options));
    model->construct();
    return model;
}

// Fills in the options the caller left out and reads no files. The main queue has no fallback:
// options.main is dereferenced here and must be set.
MonitorModel::MonitorModel(PassKey, Options options)
    : options_(std::move(options)), main_(*options_.main), settings_(options_.settings) {
    boundArenas();
    if (!options_.wall) options_.wall = voveravu::wallSeconds;
    if (!options_.print) options_.print = printLine;
    if (!options_.beginActivity)
        options_.beginActivity = [](std::string_view) -> std::shared_ptr<void> {
            return std::make_shared<int>(0);
        };
    // The two rating writers made in construct() share this queue.
    if (!options_.files) options_.files = voveravu::makeStrandQueue("rovan.monitor.files");
    files_ = options_.files;
    if (options_.ledger) {
        ledger_ = std::move(options_.ledger);
    } else {
        LedgerRunner::Options ledger;
        ledger.main = options_.main;
        ledger.dataFolder = options_.supportFolder;
        ledger.arguments = options_.arguments;
        ledger.wall = options_.wall;
        ledger.print = options_.print;
        ledger.log = options_.log;
        ledger.fetchGallery = options_.ledgerGallery;
        ledger_ = std::make_unique<LedgerRunner>(std::move(ledger));
    }
    loginItem_ = options_.loginItem ? std::move(options_.loginItem) : std::make_unique<IdleLoginItem>();
    commentary_.onChange = [this] { changed(); };
}

// Under the lock, so a thread that is using the gate finishes first and a later one finds no queue
// to post to.
MonitorModel::~MonitorModel() {
    std::lock_guard guard(botLogGate_->lock);
    botLogGate_->main = nullptr;
}

void MonitorModel::construct() {
    // Everything kept in the folder is read before anything is written or started, so that one
    // file that cannot be read stops the start (UnreadableFile) with nothing replaced. The
    // identities are settled (made when absent) only when first needed.
    voveravu::AtomicFile::keepFolder(options_.supportFolder);
    for (const std::string_view name : {watcherIdentityName, relayIdentityName})
        voveravu::AtomicFile::keepSecret(options_.supportFolder / name, options_.log);
    identityRead_ =
        voveravu::AtomicFile::readKept(options_.supportFolder / watcherIdentityName, maxIdentityBytes);
    relayIdentityRead_ =
        voveravu::AtomicFile::readKept(options_.supportFolder / relayIdentityName, maxIdentityBytes);

    // The stored choice wins over the default from the options, and both pass through
    // savedNetwork(), so the result is one of the two known networks.
    const auto storedNetwork = settings_->string(networkKey);
    network_ = savedNetwork(storedNetwork ? storedNetwork : options_.defaultNetwork);

    const double at = now();
    auto book = ServerFiles::loadBook(options_.supportFolder, options_.log);
    auto stats = ServerFiles::loadStats(options_.supportFolder, options_.log);
    auto fleet =
        rovancore::FleetFile::load(options_.supportFolder / rovancore::FleetFile::fileName, options_.log);
    // A file that gave no value means a fresh book dated now. The writable flags are kept because
    // saveBook(), saveStats() and setFleet() leave a file alone when its flag is false.
    book_ = book.value ? std::move(*book.value) : RaceBook::fresh(at);
    bookWritable_ = book.writable;
    stats_ = stats.value ? std::move(*stats.value) : ServerStats::fresh(at);
    statsWritable_ = stats.writable;
    statsSavedAt_ = at;
    fleet_ = std::move(fleet.settings);
    fleetWritable_ = fleet.writable;
    auto ratings = loadRatings(options_.supportFolder, at, options_.log);
    ratings_ = std::move(ratings.ratings);
    ratingBookWritable_ = ratings.bookWritable;
    witnessWritable_ = ratings.witnessWritable;
    const auto folder = options_.supportFolder / ratingsFolderName;
    peerDataMB_ = settingInteger(*settings_, peerDataKey).value_or(PeerDataBudget::defaultMegabytes);
    // The limit must stand before the charges below and before a node starts: the charges count
    // against it, and the nodes and the intake take their shares from it.
    budget_.setLimit(peerDataMB_ * PeerDataBudget::megabyte);
    intake_->limit = budget_.limit() / PeerDataBudget::linkPart;
    // The kept ratings answer to their writers; a saved book larger than the budget loses its
    // oldest at once, as it would have when they came.
    for (const auto& entry : ratings_.book.entries())
        charge(PeerDataBudget::Store::ratings, 0, voveravu::hex(entry.key) + entry.rating.map,
               {voveravu::hex(entry.key), {}});
    if (ratings.witnessRead) witnessWritten_ = ratings_.witness;
    // The ledger weighs raters by the saved witness from its first tally on, not by an empty one
    // until the first ratings pass.
    ledger_->see(ratings_.witness);
    ratingBookWriter_ = std::make_shared<voveravu::SerialWriter>(
        folder / ratingBookName, files_, voveravu::AtomicFile::Access::shared, options_.log);
    witnessWriter_ = std::make_shared<voveravu::SerialWriter>(
        folder / witnessName, files_, voveravu::AtomicFile::Access::shared, options_.log);
    startedAt_ = at;

    relayEnabled_ = settingBoolean(*settings_, relayKey).value_or(true);
    ledgerEnabled_ = settingBoolean(*settings_, ledgerKey).value_or(true);
    relayMbps_ = settingNumber(*settings_, relayMbpsKey).value_or(defaultRelayMbps);
    watchLimit_ = settingInteger(*settings_, watchLimitKey).value_or(defaultWatchLimit);
    opensPort_ = settingBoolean(*settings_, openPortKey).value_or(true);
    portMap_ = std::make_unique<PortMap>(main_, std::move(options_.portMap));
    startInMenuBar_ = settingBoolean(*settings_, startInMenuBarKey).value_or(false);
    opensAtLogin_ = loginItem_->registered();

    // Every stored value the model does not take as it stands, and every launch argument it does
    // not know, is told of before anything starts.
    for (const std::string& line : settingsProblems(*settings_))
        warn(line);
    const LaunchArguments launch = launchArguments();
    for (const std::string& line : unknownArguments(options_.arguments))
        warn(line);
    if (auto count =
            launch.integer("-bots", "the fleet keeps its count of " + std::to_string(fleet_.count))) {
        const std::int64_t most = rovancore::FleetSettings::maxBots();
        rovancore::FleetSettings asked = fleet_;
        // With a maximum of 50, an asked 0 becomes 1 and an asked 80 becomes 50. Only a number
        // that had to be changed is warned about.
        asked.count = std::min(most, std::max<std::int64_t>(1, *count));
        if (asked.count != *count)
            launch.warn("-bots", std::to_string(*count),
                        *count < 1 ? "below 1" : "above the fleet's maximum of " + std::to_string(most),
                        "taking " + std::to_string(asked.count));
        // Goes through the setter, so the count from the command line is also saved and stays for
        // later runs.
        setFleet(std::move(asked));
    }

    if (const auto metres = launch.number("-bot-race-metres", "the bots ride races whole")) {
        if (*metres >= 1)
            botRaceMetres_ = *metres;
        else
            launch.warn("-bot-race-metres", voveravu::shortestText(*metres), "below 1 metre",
                        "the bots ride races whole");
    }

    // The feed reads "live" unless told otherwise; "off" leaves the source unset and does not call
    // the follower.
    const std::string source = launch.value("-status", "the feed reads \"live\"").value_or("live");
    if (source != "off") {
        specialsSource_ = source;
        if (options_.followSpecials) options_.followSpecials(source);
    }

    // Set before startRelay(), which may open the port, so the first change of state is heard. The
    // weak pointer turns an answer that comes after the model has gone into nothing.
    portMap_->onChange = [weak = weak_from_this()](const PortMap::State& state) {
        if (auto model = weak.lock()) model->portChanged(state);
    };

    // The relay starts before the watcher because watcherSeeds() adds the local relay only when it
    // is already running.
    startRelay();
    if (!startsHidden(*settings_, options_.arguments)) start();
    if (auto name = launch.value("-pane", "the window shows the overview")) {
        // An unknown name is warned about and still goes on to setPane(), which then shows the
        // overview.
        if (!paneNamed(*name))
            launch.warn("-pane", *name, "not a pane (" + paneNames() + ")", "the window shows the overview");
        setPane(paneFromArgument(*name));
    }
    if (launch.has("-deploy-bots")) deployBots();
    // Until this is set, a ledger file that cannot be read makes startRelay() throw and so stops
    // the start; from here on it only leaves the relay off.
    constructed_ = true;
}

void MonitorModel::changed() {
    if (onChange) onChange();
}

void MonitorModel::setPane(std::optional<Pane> pane) {
    // An unchanged pane tells nobody, so a listener that sets the same pane again from onChange
    // ends here. The setters below hold to the same rule.
    if (pane == pane_) return;
    pane_ = pane;
    changed();
}

void MonitorModel::setTvMode(bool on) {
    if (on == tvMode_) return;
    tvMode_ = on;
    changed();
}

void MonitorModel::setBroadcastRace(std::optional<std::uint64_t> race) {
    if (race == broadcastRace_) return;
    broadcastRace_ = race;
    changed();
}

// New lines go in at the front, so cutting the end drops the oldest.
void MonitorModel::note(std::string_view symbol, std::string text) {
    log_.insert(log_.begin(), LogLine{voveravu::Uuid::random(), now(), std::string(symbol), std::move(text)});
    if (log_.size() > maxLogLines) log_.resize(maxLogLines);
    changed();
}

void MonitorModel::noteBot(std::string text) {
    // The text is copied here and moved only in the last line; the other way round, the bot log
    // would get an empty text.
    botLog_.insert(botLog_.begin(), LogLine{voveravu::Uuid::random(), now(), "cpu", text});
    if (botLog_.size() > maxBotLogLines) botLog_.resize(maxBotLogLines);
    note("cpu", std::move(text));
}

// The state is stored and announced only when it differs, but a line is printed for each report.
// The off state is printed and left out of the activity log.
void MonitorModel::portChanged(const PortMap::State& state) {
    if (!(state == portState_)) {
        portState_ = state;
        changed();
    }
    if (state.kind != PortMap::State::Kind::off) note("network", state.text());
    options_.print("[port] " + state.text());
}

void MonitorModel::setNetwork(const std::string& name) {
    if (name == network_) return;
    // Set before the nodes are started again, since nodeConfig() and both cards read it. Bots and
    // relay stop first and the watcher restarts last, so that it finds the new relay among its
    // seeds.
    network_ = name;
    store([&] { settings_->setString(networkKey, name); });
    changed();
    stopBots();
    stopRelay();
    startRelay();
    if (windowOpen_ || node_) restart();
}

void MonitorModel::setRelayEnabled(bool on) {
    if (on == relayEnabled_) return;
    relayEnabled_ = on;
    store([&] { settings_->setBool(relayKey, on); });
    changed();
    if (on)
        startRelay();
    else
        stopRelay();
}

void MonitorModel::setLedgerEnabled(bool on) {
    if (on == ledgerEnabled_) return;
    ledgerEnabled_ = on;
    store([&] { settings_->setBool(ledgerKey, on); });
    changed();
    // The ledger is tied to the relay node when that node is made, so a running relay has to be
    // replaced for the change to take hold.
    if (relay_) {
        stopRelay();
        startRelay();
    }
}

void MonitorModel::setRelayMbps(double mbps) {
    mbps = sanitisedMbps(mbps);
    if (mbps == relayMbps_) return;
    relayMbps_ = mbps;
    store([&] { settings_->setNumber(relayMbpsKey, mbps); });
    changed();
    // A running relay takes the new budget at once, without a restart that would cut its links.
    if (relay_) relay_->setRelayBudget(relayBudget(mbps));
}

void MonitorModel::setWatchLimit(std::int64_t links) {
    // Zero and negative numbers mean the default and not "no links"; the comparison below then
    // works on the corrected number.
    if (links < 1) links = defaultWatchLimit;
    if (links == watchLimit_) return;
    watchLimit_ = links;
    store([&] { settings_->setInteger(watchLimitKey, links); });
    changed();
    // The node gets its limit from the config it starts with, so a running watcher is restarted.
    if (node_) restart();
}

void MonitorModel::setOpensPort(bool on) {
    if (on == opensPort_) return;
    opensPort_ = on;
    store([&] { settings_->setBool(openPortKey, on); });
    changed();
    if (opensPort() && relay_)
        portMap_->open(relayPort_);
    else
        portMap_->close();
}

void MonitorModel::setStartInMenuBar(bool on) {
    // Stored before the comparison, unlike in the other setters, so that choosing the value
    // already in use still writes it when nothing was stored.
    store([&] { settings_->setBool(startInMenuBarKey, on); });
    if (on == startInMenuBar_) return;
    startInMenuBar_ = on;
    changed();
}

void MonitorModel::setOpensAtLogin(bool on) {
    loginAsked_ = on;
    loginError_ = loginItem_->set(on);
    // Read back from the login item and not taken from `on`, so the model shows what is registered
    // even when the request failed.
    opensAtLogin_ = loginItem_->registered();
    changed();
}

void MonitorModel::setFleet(rovancore::FleetSettings fleet) {
    if (fleet == fleet_) return;
    // The new fleet holds for this run whether or not it can be saved; fleetError_ tells of the
    // file alone.
    fleet_ = std::move(fleet);
    // The form promises nothing to lose, so a save that fails stays in view until one succeeds.
    const std::string name(rovancore::FleetFile::fileName);
    if (!fleetWritable_) {
        fleetError_ =
            "Couldn't save " + name + ": the bad file there could not be moved aside, so it is kept";
    } else if (const auto error = rovancore::FleetFile::save(
                   options_.supportFolder / rovancore::FleetFile::fileName, fleet_)) {
        fleetError_ = "Couldn't save " + name + ": " + error.message();
    } else {
        fleetError_.reset();
    }
    changed();
}

// What the watcher and the relay have in common; each adds its own links, budget and cache. The
// config is a fresh value, so a change of network or budget reaches a node only when it is started
// again.
PeerNode::Config MonitorModel::nodeConfig() const {
    PeerNode::Config config;
    config.network = network_;
    config.powBits = options_.powBits;
    // The nodes take their bounds from the budget when they start.
    config.gossipHeld = budget_.limit() / PeerDataBudget::gossipPart;
    // Captures nothing, so the node can keep it without regard to the model's lifetime. An index
    // with no lap gives no length.
    config.lapLength = [](std::uint8_t index) -> std::optional<float> {
        if (auto lap = rovancore::MapLap::ofIndex(index)) return static_cast<float>(lap->length());
        return std::nullopt;
    };
    return config;
}

std::vector<voveravu::Endpoint> MonitorModel::watcherSeeds(bool warn) {
    std::vector<voveravu::Endpoint> seeds;
    constexpr std::string_view noSeed = "the watcher greets no seed but the local relay";
    // With `warn` false the arguments are read without a handler, so asking for the seeds again
    // does not repeat the warnings in the log.
    const LaunchArguments launch = warn ? launchArguments() : LaunchArguments(options_.arguments);
    if (auto seed = launch.value("-seed", noSeed)) {
        if (auto endpoint = voveravu::Endpoint::fromText(*seed))
            seeds.push_back(*endpoint);
        else
            launch.warn("-seed", *seed, "not an address with a port", noSeed);
    }
    // Both tests count: relayPort_ keeps its last number after the relay stops, so the port alone
    // does not show that something is listening there.
    if (relay_ && relayPort_ != 0) seeds.push_back(voveravu::Endpoint::local(relayPort_));
    return seeds;
}

std::vector<voveravu::Endpoint> MonitorModel::relayLinked() const {
    std::vector<voveravu::Endpoint> linked;
    if (!relay_) return linked;
    // Only direct links with a known endpoint: a peer that is reached through a relay gives no
    // address the watcher could greet.
    for (const rovancore::PeerSnapshot& peer : relay_->snapshot().peers)
        if (peer.connected && !peer.viaRelay && peer.endpoint) linked.push_back(*peer.endpoint);
    return linked;
}

void MonitorModel::start() {
    // A second start while the watcher runs does nothing; restart() has to stop it first to bring
    // in new settings.
    if (node_) return;
    const voveravu::Identity& id = identity();
    PeerNode::Config config = nodeConfig();
    config.maxConnections = watchLimit_;
    // The watcher gets no bytes for relaying; that work is the relay node's.
    config.relayBudget = 0;
    config.cache = NetCacheStore::load(NetCacheStore::watcherKey, *settings_);
    config.seeds = watcherSeeds(true);
    // Riders and bots greet a watcher once, so one started again (the window reopened) greets them:
    // what the relay is linked with, and the fleet's hubs at the first refresh.
    {
        // insert() reports whether the endpoint was new, so one that is already a seed, such as a
        // linked peer that was also given by argument, is not added twice.
        std::unordered_set<voveravu::Endpoint> known(config.seeds.begin(), config.seeds.end());
        for (const voveravu::Endpoint& endpoint : relayLinked())
            if (known.insert(endpoint).second) config.seeds.push_back(endpoint);
    }
    hubsLinked_ = false;
    if (options_.tuneNode) options_.tuneNode(config);

    const auto card = rovanwire::PeerCard::observer(std::string(watcherName), network_, id.nonce);
    std::shared_ptr<PeerNode> node;
    try {
        // The config is passed as a copy, since the second try below still needs it when this one
        // fails.
        node = makeNode(options_, id, card, config);
    } catch (const std::exception&) {
    }
    // A port asked for and taken: the system chooses another, as for the relay.
    std::optional<std::uint16_t> taken;
    // A second try makes sense only after a fixed port was asked for: with port 0 the system has
    // already chosen and failed.
    if (!node && config.port != 0) {
        taken = config.port;
        config.port = 0;
        try {
            node = makeNode(options_, id, card, std::move(config));
        } catch (const std::exception&) {
        }
    }
    // node_ stays empty, so a later windowOpened() tries again.
    if (!node) {
        status_ = "Couldn't open a UDP socket";
        changed();
        return;
    }
    // Both handlers are in place before start(), so nothing the node reports early is missed.
    node->onEvent = toMain();
    // Holds the settings and not the model, so the node can save its cache without keeping the
    // model alive.
    node->setOnCache([settings = settings_](const voveravu::NetCache& cache) {
        NetCacheStore::save(cache, NetCacheStore::watcherKey, *settings);
    });
    node->start();
    node_ = node;
    startedAt_ = now();
    status_ = "Watching " + network_;
    changed();
    // Two lines, so that the one naming the port reads the same whether or not it was asked for.
    if (taken)
        note(watchingSymbol,
             "UDP " + std::to_string(*taken) + " is taken; the watcher takes a port the system chooses");
    note(watchingSymbol, "Watching " + network_ + " on UDP " + std::to_string(node->port()));

    // A tick acts only while its own run lasts. A restart raises the number twice, once in stop()
    // and once here: a tick queued in run 4 finds 6 and does nothing, although a node is running
    // again.
    const std::uint64_t run = ++watcherRun_;
    auto tick = [weak = weak_from_this(), run] {
        auto model = weak.lock();
        if (model && model->node_ && model->watcherRun_ == run) model->refresh();
    };
    poll_ = main_.every(std::chrono::seconds(1), tick);
    // Gives the window its first data at once and not after the first second.
    main_.post(tick);
}

std::function<void(const rovancore::NetEvent&)> MonitorModel::toMain() {
    // Events wait for the main queue within their share of the peers' data budget; past it they are
    // dropped, as the mesh drops what it cannot take.
    return [weak = weak_from_this(), main = &main_, intake = intake_](const rovancore::NetEvent& event) {
        const std::int64_t bytes = eventBytes(event);
        // With a limit of 1000 bytes and 900 held, an event of 100 still fits and one of 150 is
        // dropped. The dropped event is not queued for later.
        if (intake->held.load() + bytes > intake->limit.load()) return;
        intake->held += bytes;
        main->post([weak, event, intake, bytes] {
            // Given back before the model is looked up, so the share is freed even when the model
            // has gone.
            intake->held -= bytes;
            if (auto model = weak.lock()) model->handle(event);
        });
    };
}

// Ends the node and its ticks but leaves the riders and the last snapshot; restart() and
// windowClosed() clear what they need to.
void MonitorModel::stop() {
    ++watcherRun_;
    if (poll_) poll_->cancel();
    poll_.reset();
    if (node_) node_->stop();
    node_.reset();
}

void MonitorModel::restart() {
    stop();
    riders_.clear();
    crossings_.clear();
    crossingCount_ = 0;
    results_.clear();
    // The charges go together with the data they stood for; left in place they would use up budget
    // for crossings and results that are no longer held.
    budget_.clear(PeerDataBudget::Store::crossings);
    budget_.clear(PeerDataBudget::Store::results);
    history_.clear();
    start();
}

void MonitorModel::windowOpened() {
    if (!windowOpen_) {
        windowOpen_ = true;
        changed();
    }
    // Tried also when the window already counted as open, so a watcher that could not open its
    // socket gets another chance.
    if (!node_) start();
}

// Ends the watcher and empties what the window showed. The relay is left running, and so are the
// bots.
void MonitorModel::windowClosed() {
    windowOpen_ = false;
    stop();
    riders_.clear();
    snap_ = emptySnapshot();
    changed();
}

// Does nothing when the relay is switched off or already runs, and leaves it off when no identity
// can be made. relay_ is set only after the node has started, so the early returns leave no
// half-made relay behind.
void MonitorModel::startRelay() {
    if (!relayEnabled_ || relay_) return;
    // Kept between runs of the relay, so stopping and starting it again does not change who it is.
    if (!relayIdentity_) relayIdentity_ = keptIdentity(relayIdentityName, relayIdentityRead_);
    const auto& id = relayIdentity_;
    if (!id) return;
    PeerNode::Config config = nodeConfig();
    config.port = relayPortSetting(*settings_);
    config.maxConnections = relayLinks;
    config.relays = true;
    config.relayBudget = relayBudget(relayMbps_);
    config.cache = NetCacheStore::load(NetCacheStore::relayKey, *settings_);
    // Comes before the limits below, since they apply to the archive part of the config, which may
    // be filled in here.
    if (ledgerEnabled_) ledger_->configure(config, network_);
    if (config.archive) {
        // The strangers' share is cut from the whole budget first and a single stranger's part
        // from that share, so the second line depends on the first.
        config.archive->limits.strangerBytes = budget_.limit() / PeerDataBudget::strangersPart;
        config.archive->limits.perStrangerBytes =
            config.archive->limits.strangerBytes / PeerDataBudget::writerPart;
    }
    if (options_.tuneNode) options_.tuneNode(config);
    // Cleared first, so that a relay without a ledger does not leave terminate() looking at the
    // log of an earlier one.
    relayArchiveLog_.reset();
    if (config.archive && config.archiveDirectory)
        relayArchiveLog_ = voveravu::ArchiveLog::folder(*config.archiveDirectory, config.network) /
                           voveravu::ArchiveLog::logName;

    auto card =
        rovanwire::PeerCard::observer(std::string(watcherName) + " " + id->shortID(), network_, id->nonce);
    card.role = rovanwire::PeerCard::Role::node;
    card.node = "server";
    std::shared_ptr<PeerNode> node;
    std::optional<std::uint16_t> taken;
    try {
        node = makeNode(options_, *id, card, config);
    } catch (const std::exception&) {
        // Noted before the port is set to 0, because the log line below names the port that was
        // asked for.
        taken = config.port;
        try {
            config.port = 0;
            node = makeNode(options_, *id, card, config);
        } catch (const std::exception&) {
            return;
        }
    }
    node->setOnCache([settings = settings_](const voveravu::NetCache& cache) {
        NetCacheStore::save(cache, NetCacheStore::relayKey, *settings);
    });
    // The ledger is attached before the handler below is set: that one wraps the handler the node
    // holds at that moment, so in the other order the wrapping would miss the ledger's.
    if (ledgerEnabled_) {
        try {
            ledger_->attach(node);
        } catch (const voveravu::UnreadableFile& error) {
            // While the model is being built the fault goes up to the caller, so the program stops
            // at its start and does not run without its ledger.
            if (!constructed_) throw;
            // A later start leaves the relay off rather than replace the ledger's counts.
            note("exclamationmark.triangle", std::string("The relay stays off: ") + error.what());
            return;
        }
    }
    // The ledger's archive keeps every rating record it takes, also those of ratings that every
    // copy of the flood missed: they go to the rating book as well.
    node->onEvent = [ledger = node->onEvent, model = toMain()](const rovancore::NetEvent& event) {
        // The ledger sees each event directly, while the model gets only archived ratings, by way
        // of toMain() and so within the intake's limit.
        if (ledger) ledger(event);
        const auto* archived = std::get_if<rovancore::NetEvent::Archived>(&event.value);
        if (archived && archived->item.topic == rovanwire::toRaw(rovanwire::GameTopic::rating)) model(event);
    };
    node->start();
    relay_ = node;
    // What was counted for an earlier relay does not apply to this node, so the tick time, bytes
    // and seats begin afresh.
    relayTickAt_.reset();
    relayBytesSeen_ = 0;
    seatBytesSeen_.clear();
    seatMovedAt_.clear();
    relayKnowsBots_ = false;
    if (relayPort_ != node->port()) {
        relayPort_ = node->port();
        changed();
    }
    const std::string port = std::to_string(relayPort_);
    note(relayingSymbol, taken ? "UDP " + std::to_string(*taken) + " is taken; relaying on " + port
                               : "Relaying on UDP " + port);
    options_.print("[relay] UDP " + port + " on " + network_);
    if (opensPort())
        portMap_->open(relayPort_);
    else if (!options_.routerAsked)
        options_.print("[port] " + std::string(noRouterAsked));

    const std::uint64_t run = ++relayRun_;
    // Guarded by its run number just as the watcher's tick is, but with a counter of its own, so
    // restarting one node does not silence the other.
    auto tick = [weak = weak_from_this(), run] {
        auto model = weak.lock();
        if (model && model->relay_ && model->relayRun_ == run) model->refreshRelay();
    };
    relayPoll_ = main_.every(std::chrono::seconds(3), tick);
    main_.post(tick);
    keepAwake();
}

// Works also when no relay runs: the port is closed, the ledger detached and the snapshot emptied
// in either case.
void MonitorModel::stopRelay() {
    ++relayRun_;
    if (relayPoll_) relayPoll_->cancel();
    relayPoll_.reset();
    portMap_->close();
    if (relay_) {
        // Saved while the relay still stands, so what was tallied up to now is on disk before its
        // counters are dropped.
        saveStats();
        relay_->stop();
    }
    relay_.reset();
    ledger_->detach();
    relaySnap_ = emptySnapshot();
    changed();
    keepAwake();
}

void MonitorModel::stopBots() {
    if (!engine_) return;
    // Does not wait for the engine to end, unlike the stop in terminate(), since the program goes
    // on running.
    engine_->stop(false);
    engine_.reset();
    myBots_.clear();
    botState_ = rovancore::BotEngine::State::stopped();
    changed();
    keepAwake();
}

// Holds one activity token as long as the relay or the bots run. Called after either one starts or
// stops, it compares the need with what is held, so extra calls change nothing.
void MonitorModel::keepAwake() {
    const bool busy = relay_ || engine_;
    if (busy && !awake_) {
        awake_ = options_.beginActivity(activityReason);
        // A null token is replaced, because awake_ also records that the activity has begun; left
        // null, the next call would begin it again.
        if (!awake_) awake_ = std::make_shared<int>(0);
    } else if (!busy && awake_) {
        awake_.reset();
    }
}

void MonitorModel::terminate() {
    portMap_->close();
    saveStats();
    saveBook(true);
    // What peers sent since the last once-a-minute pass would otherwise be lost.
    saveRatings();
    // Stopped but not reset, because the archive's status is still read from it below.
    if (relay_) relay_->stop();
    // Filled only after the saves, from the marks they leave: a failed save keeps statsUnsaved_ or
    // bookDirty_ set, and a writer remembers its last error.
    unsavedAtStop_.clear();
    const auto& folder = options_.supportFolder;
    if (statsUnsaved_) unsavedAtStop_.push_back(folder / ServerFiles::statsName);
    if (bookDirty_) unsavedAtStop_.push_back(folder / ServerFiles::bookName);
    for (const auto* writer : {ratingBookWriter_.get(), witnessWriter_.get()})
        if (writer->lastError()) unsavedAtStop_.push_back(writer->file());
    // Records peers sent that the ledger's log could not take are in memory only.
    if (relay_ && relayArchiveLog_ && relay_->mesh()->archiveStatus().unwritten > 0)
        unsavedAtStop_.push_back(*relayArchiveLog_);
    for (auto& file : ledger_->unsaved())
        unsavedAtStop_.push_back(std::move(file));
    if (!engine_) return;
    // The engine tells the model nothing more from here: its last lines may come after the main
    // queue has gone. Its stop is waited for even while the bots prepare, so that no work of its
    // reads the program's static data while the exit destroys it; the stop ends their proof of
    // work within a few thousand tries.
    engine_->setOnLog(nullptr);
    engine_->stop(true);
}

// False when the book does not take the win; then nothing is marked for saving and nobody is told.
bool MonitorModel::addWin(const RaceBook::Win& win) {
    if (!book_.add(win, now())) return false;
    bookDirty_ = true;
    changed();
    return true;
}

// Gives the place the book reports, or no value when it does not take the lap. handleLap uses
// place 1 to announce a record.
std::optional<int> MonitorModel::addLap(const RaceBook::Lap& lap, const std::string& course) {
    auto place = book_.add(lap, course);
    if (place) {
        bookDirty_ = true;
        changed();
    }
    return place;
}

void MonitorModel::addRelayPoll(double seconds, std::int64_t bytes, std::int64_t carried,
                                const std::vector<std::string>& riders) {
    stats_.add(seconds, bytes, carried, riders, now());
    changed();
}

void MonitorModel::saveBook(bool force) {
    if (!bookDirty_) return;
    const double at = now();
    // After a save at 100, calls at 105 and at 110 are put off and one at 110.5 goes through, as
    // more than 10 seconds must have passed. The book stays dirty meanwhile, and `force` skips the
    // wait.
    if (!force && !(at - bookSavedAt_ > bookSaveInterval)) return;
    // Set before the attempt, so a save that keeps failing is tried again after the interval and
    // not at each call.
    bookSavedAt_ = at;
    // A book that did not reach its file stays to be saved at the next chance.
    if (bookWritable_ &&
        ServerFiles::save(options_.supportFolder / ServerFiles::bookName, book_.json(), options_.log))
        return;
    bookDirty_ = false;
}

void MonitorModel::saveStats() {
    // The statistics are written whole each time: a failed save is made good by the next one.
    if (statsWritable_)
        statsUnsaved_ = static_cast<bool>(
            ServerFiles::save(options_.supportFolder / ServerFiles::statsName, stats_.json(), options_.log));
    statsSavedAt_ = now();
}

void MonitorModel::commentate() {
    commentary_.commentate(races(), calls_.finishTimes(), now());
}

// The snapshot is renewed first, so that the steps after it work with the relay's present links.
// While the window is closed, this tick also looks after the ratings.
void MonitorModel::refreshRelay() {
    if (!relay_) return;
    relaySnap_ = relay_->snapshot();
    tallyRelay();
    ledger_->refresh();
    if (!windowOpen_) keepRatings();
    followEngine(!windowOpen_, false);
    changed();
}

} // namespace monitor
