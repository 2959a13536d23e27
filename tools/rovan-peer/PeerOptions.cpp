#include "tools/rovan-peer/PeerOptions.hpp"

#include "VoverAvu/Support/NumberText.hpp"

namespace rovanpeer {

const char* const helpText =
    "Usage: rovan-peer --publish --key FILE [options]\n"
    "       rovan-peer --observe [--pen SECONDS] [options]\n"
    "       rovan-peer --watch [options]\n"
    "       rovan-peer --script --seed ADDR:PORT [--riders N] [--lap-seconds S]\n"
    "       rovan-peer --archive FOLDER\n"
    "\n"
    "Runs one game peer node on loopback UDP (127.0.0.1) on the test network, with the public hash\n"
    "table and the local-network service off: it links only with the seeds given and with nodes\n"
    "that greet it. --publish, --observe and --watch print \"listening 127.0.0.1:PORT\" and \"key HEX\"\n"
    "first, then every network event as a line \"event KIND ...\" followed by the node's snapshot\n"
    "as lines \"snapshot ...\" and \"peer ...\" (a bot's with \"bot=\" and the short id of the server\n"
    "running it), and the snapshot again every 5 s. SIGINT or SIGTERM ends the program.\n"
    "\n"
    "  --publish          once linked, publish one message of every game topic: crossing, thumbs\n"
    "                     (to each peer that joins), report, hide list, result, lap, start, rating,\n"
    "                     ridden and tally (the last two as archive records)\n"
    "  --observe          only print (the default); the node serves as an archive, so the\n"
    "                     publisher's records reach it\n"
    "  --watch            only print, as an observer node that takes every channel, as a server's\n"
    "                     watcher does: its card says observer and it rides no channel, so that it\n"
    "                     hears the crossings, results and starts of every race; it serves as an\n"
    "                     archive as --observe does\n"
    "  --key FILE         the key that signs the published hide list: FILE holds 40 bytes (a key\n"
    "                     seed and its nonce) and is made, readable by its owner only, when absent.\n"
    "                     Required with --publish; never a built-in key\n"
    "  --script           a field of riders, each a node of its own on a port the system chooses,\n"
    "                     riding the calendar's races on the built-in maps at a quick pace, each\n"
    "                     ride a race of its own from its start (the calendar's race or a heat of\n"
    "                     it, at a whole minute): live state naming the race, its start as the\n"
    "                     field sets off, lap, sprint, summit and finish crossings, a lap record\n"
    "                     each lap, a result at the finish, all on the race's clock, and a map\n"
    "                     rating as the field lines up. Prints \"script ...\" lines; needs --seed\n"
    "  --pen SECONDS      observing, the node waits in the start pen of the calendar's race or heat\n"
    "                     that servers fill and that starts soonest, at least SECONDS (0 to 170)\n"
    "                     from now and within 180 s (its category A race when it splits), as a\n"
    "                     person waiting for fill bots; prints \"pen RACE64 START TITLE\" (the\n"
    "                     start in seconds since 1970), or \"pen none\" when no race starts then,\n"
    "                     and \"filled RACE64\" once a fill bot is in the race. A race that started\n"
    "                     5 s ago with none is given up for the next, with a new \"pen\" line\n"
    "  --archive FOLDER   prints the records that the archive folder (a network's folder of a\n"
    "                     server's Ledger folder, with its records.log) holds, without sending\n"
    "                     anything: \"archive frames=N bytes=B good=G\" (the log's frames, its size and\n"
    "                     the bytes up to the end of its last whole frame), then \"live SLOT TIME ID\"\n"
    "                     for the newest record of each slot (slot order), and \"superseded SLOT TIME\n"
    "                     ID\" for each older one; a record the ledger's policy refuses is \"refused ID\".\n"
    "                     A FOLDER that is not there, or not a folder, fails with status 1\n"
    "  --riders N         the script's riders, 1 to 200 (default 20)\n"
    "  --lap-seconds S    seconds the script's leader takes for a lap, 2 to 600 (default 20)\n"
    "  --port PORT        the UDP port to bind on 127.0.0.1 (default 0: the system chooses)\n"
    "  --seed ADDR:PORT   a node to greet at the start, 127.0.0.0/8 only; may repeat\n"
    "  --netns            for a host in a network namespace that a test made: the nodes bind every\n"
    "                     address of the namespace and --seed may be any IPv4 address; refused in\n"
    "                     the machine's own network namespace\n"
    "  --name NAME        the rider name on this node's card (default \"Loopback rider\")\n"
    "  --help             prints this text\n";

namespace {

OptionError error(std::string message) {
    return OptionError{std::move(message)};
}

} // namespace

ParsedOptions parseOptions(const std::vector<std::string>& arguments) {
    PeerOptions options;
    bool roleGiven = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        if (arg == "--help" || arg == "-h") return HelpAsked{};
        if (arg == "--publish" || arg == "--observe" || arg == "--script" || arg == "--watch") {
            const auto role = arg == "--publish"   ? PeerOptions::Role::publish
                              : arg == "--observe" ? PeerOptions::Role::observe
                              : arg == "--watch"   ? PeerOptions::Role::watch
                                                   : PeerOptions::Role::script;
            if (roleGiven && role != options.role)
                return error("--publish, --observe, --watch and --script exclude each other");
            options.role = role;
            roleGiven = true;
            continue;
        }
        if (arg == "--netns") {
            options.netns = true;
            continue;
        }
        if (arg != "--key" && arg != "--port" && arg != "--seed" && arg != "--name" && arg != "--riders" &&
            arg != "--lap-seconds" && arg != "--pen" && arg != "--archive")
            return error("unknown argument '" + arg + "'");
        if (i + 1 >= arguments.size()) return error(arg + " needs a value");
        const std::string& value = arguments[++i];
        if (arg == "--archive") {
            if (value.empty()) return error("--archive needs a folder");
            if (roleGiven && options.role != PeerOptions::Role::archive)
                return error("--archive excludes --publish, --observe, --watch and --script");
            options.role = PeerOptions::Role::archive;
            roleGiven = true;
            options.archiveFolder = value;
        } else if (arg == "--key") {
            if (value.empty()) return error("--key needs a file name");
            options.keyFile = value;
        } else if (arg == "--port") {
            const auto port = voveravu::parseUInt64(value);
            if (!port || *port > 65535)
                return error("--port '" + value + "' isn't a port number (0 to 65535)");
            options.port = static_cast<std::uint16_t>(*port);
        } else if (arg == "--seed") {
            const auto seed = voveravu::Endpoint::fromText(value);
            if (!seed || seed->port == 0) return error("--seed '" + value + "' isn't an address with a port");
            options.seeds.push_back(*seed);
        } else if (arg == "--riders") {
            const auto riders = voveravu::parseInt64(value);
            if (!riders || *riders < 1 || *riders > 200)
                return error("--riders '" + value + "' isn't 1 to 200");
            options.riders = *riders;
        } else if (arg == "--lap-seconds") {
            const auto seconds = voveravu::parseDecimal(value);
            if (!seconds || !(*seconds >= 2 && *seconds <= 600))
                return error("--lap-seconds '" + value + "' isn't 2 to 600 seconds");
            options.lapSeconds = *seconds;
        } else if (arg == "--pen") {
            const auto seconds = voveravu::parseDecimal(value);
            if (!seconds || !(*seconds >= 0 && *seconds <= 170))
                return error("--pen '" + value + "' isn't 0 to 170 seconds");
            options.penAhead = *seconds;
        } else {
            if (value.empty() || value.size() > 64) return error("--name needs 1 to 64 bytes");
            options.name = value;
        }
    }
    for (const auto& seed : options.seeds) {
        if (!options.netns && (!seed.isLoopback() || !seed.isV4()))
            return error("--seed '" + seed.description() + "' isn't an IPv4 loopback address (127.0.0.0/8)");
        if (!seed.isV4()) return error("--seed '" + seed.description() + "' isn't an IPv4 address");
    }
    if (options.role == PeerOptions::Role::script && options.seeds.empty())
        return error("--script needs --seed ADDR:PORT (the server's relay)");
    if (options.penAhead && options.role != PeerOptions::Role::observe)
        return error("--pen goes with --observe only");
    if (options.role == PeerOptions::Role::publish && !options.keyFile)
        return error("--publish needs --key FILE (the hide list's signing key)");
    return options;
}

} // namespace rovanpeer
