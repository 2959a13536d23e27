/*
 * Reads the command line into a ServerOptions or a reason not to run, and puts together the help
 * text of both programs. Parsing takes out the "--" options, keeps the other arguments in order
 * for the model, and stops at the first request for help or the version or at the first unknown
 * option. The help is an opening for one program followed by a shared body, whose @ marks are
 * replaced by text that depends on the program or on the model's settings table. Nothing is
 * printed here and no state is kept between calls; the caller acts on the result.
 */
#include "Monitor/Programs/ServerOptions.hpp"

#include "Monitor/LaunchArguments.hpp"
#include "Monitor/MonitorModel.hpp"
#include "VoverAvu/Addressing/Endpoint.hpp"

namespace rovanserver {

namespace {

// rovan-serverd's own opening: what it runs and every line it prints.
const char* const headlessHead =
    "Usage: rovan-serverd [--loopback | --netns] [--verbose] [launch arguments]\n"
    "\n"
    "Runs the Rovan server without a window: the relay node on UDP 46881 (or the setting\n"
    "\"server.relayPort\"), which carries riders who cannot link directly, keeps the ledger and asks\n"
    "the router to open its port; and the watcher node, which follows the network and collects\n"
    "races, wins and lap records. Status lines go to standard output, each beginning with the UTC\n"
    "time (\"2026-12-17T08:31:03Z \") and a tag:\n"
    "\"[server] \" (at start: where the settings and the data are kept, and the short ids of the\n"
    "nodes' identities), \"[relay] \" (the relay's port and network, then whether it is reachable\n"
    "from the internet and at which address, and its seats, whenever that changes), \"[nodes] \"\n"
    "(the other servers, relays and tool nodes linked, whenever that changes), \"[port] \",\n"
    "\"[status] specials: \", \"[activity] \" (the activity log; riders who came and left are summed\n"
    "in one line a minute), \"[race] \" (each race under way with its leaders, every 30 s),\n"
    "\"[commentary] \", \"[ledger] \" (the key the relay signs tallies with, and the tally status\n"
    "whenever it changes) and \"[limits] \" (at most once a minute, when what other nodes sent\n"
    "reached \"server.peerDataMB\" and the oldest is dropped). Lines about the settings, the launch\n"
    "arguments and the files go to standard error.\n";

// rovan-server's own opening: the window, and the few lines it prints.
const char* const windowHead =
    "Usage: rovan-server [--loopback | --netns] [launch arguments]\n"
    "\n"
    "Runs the Rovan server with a window and a tray icon: the relay node on UDP 46881 (or the\n"
    "setting \"server.relayPort\"), which carries riders who cannot link directly, keeps the ledger\n"
    "and asks the router to open its port; and, while the window is open, the watcher node, which\n"
    "follows the network for the window's panes (the overview, the live race, the riders, the races,\n"
    "the records, the network, the network map, the ledger, the activity, the bots and a pane per\n"
    "course). Closing the window keeps the relay, the ledger and the bots running; \"Quit Rovan\n"
    "Server\" (Ctrl+Q) or SIGTERM saves the books and ends it. Where there is no display it refuses\n"
    "to start (run rovan-serverd) unless -snapshot is given, when it draws the pictures off screen.\n"
    "Status lines go to standard output, each beginning with the UTC time (\"2026-12-17T08:31:03Z \")\n"
    "and a tag: \"[server] \" (at start: where the settings and the data are kept, and the short\n"
    "ids of the nodes' identities), \"[relay] \" (the relay's port and network, then whether it is\n"
    "reachable from the internet and its seats, whenever that changes), \"[nodes] \" (the other\n"
    "servers, relays and tool nodes linked), \"[port] \", \"[status] specials: \", \"[ledger] \"\n"
    "(the key the relay signs tallies with), \"[limits] \" (when what other nodes sent reached\n"
    "\"server.peerDataMB\"), \"[activity] \" (only the lines naming the ports the relay and the\n"
    "watcher took; the rest of the activity, the races and the commentary are in the panes) and\n"
    "\"[window] \" (whether the tray holds the icon, and when the closed window stops the watcher).\n"
    "Lines about the settings, the launch arguments and the files go to standard error, and a start\n"
    "that fails is shown in a dialog as well.\n";

// What both programs share: the settings, the folders and the launch arguments.
const char* const sharedBody =
    "\n"
    "Settings are kept in $XDG_CONFIG_HOME/rovan-server/defaults.json (default ~/.config), a JSON\n"
    "object edited while the server is stopped; a value of the wrong kind or out of its range is\n"
    "named on standard error at start with what is used instead, and so is a key not read here (it\n"
    "stays in the file). The keys read:\n"
    "@KEYS@"
    "The node identities, the race book, the server statistics, the ratings and the fleet settings\n"
    "are kept in $XDG_DATA_HOME/rovan-server/ (default ~/.local/share). SIGTERM, SIGINT or SIGHUP\n"
    "saves the books and the ratings and ends the program.\n"
    "\n"
    "Launch arguments (a value is the argument after the first occurrence of the name; any other\n"
    "argument is named on standard error and ignored):\n"
    "  -bots N            the bot fleet's size, held to 1 up to the fleet's maximum\n"
    "  -deploy-bots       deploys the bot fleet at start\n"
    "  -status SOURCE     where the special events come from: live (the default), a web address or a\n"
    "                     file; off for none. Fetched at start and every 15 minutes\n"
    "@PANE@"
    "  -seed ADDR:PORT    a node the watcher greets at start, besides the local relay\n"
    "@SNAPSHOT@"
    "  -snapshot-delay S  seconds before the first picture (default 25)\n"
    "  -snapshot-every S  takes the pictures again every S seconds (default: once)\n"
    "On the test network only:\n"
    "  -bot-race-metres M       every race the bots ride ends after M metres (at least 1), so that a\n"
    "                           test run sees races finish within a minute\n"
    "For the ledger, on the test network only:\n"
    "  -ledger-trust KEYS       more tally writers to trust: public keys of 64 hex digits, separated\n"
    "                           by commas\n"
    "  -ledger-settle SECONDS   how long the ledger waits after start before its first tally\n"
    "                           (default 600)\n"
    "  -ledger-clock-ahead HOURS  runs the ledger's clock this many hours ahead\n"
    "\n"
    "Options:\n"
    "  --loopback         keeps every packet on this host: the nodes bind 127.0.0.1 only, with no\n"
    "                     hash table, no local-network service, no seed hosts, no router port\n"
    "                     mapping and no gallery fetch for the ledger; -seed must be a loopback\n"
    "                     address and the status feed reads only files. The nodes join\n"
    "                     \"rovan-test-2\" unless the settings name a network, and the watcher\n"
    "                     takes the UDP port after the relay's (46882), so that a rig reaches\n"
    "                     both: rovan-peer --script --seed 127.0.0.1:46881 --seed 127.0.0.1:46882\n"
    "  --netns            as --loopback, for a host in a network namespace that a test made: the\n"
    "                     nodes bind every address of the namespace and -seed may be any address;\n"
    "                     refused in the machine's own network namespace\n"
    "@VERBOSE@"
    "  --help             prints this text\n"
    "  --version          prints the program's version\n";

// The settings keys' lines, from the model's table: the key in quotes, its text from column 27.
std::string keyLines() {
    // Counted from zero: 27 characters stand before the help text. The two spaces and two quotes
    // take four of them, which leaves room for a key of up to 22 characters and one space.
    constexpr std::size_t column = 27;
    std::string out;
    for (const auto& [key, help] : monitor::MonitorModel::settingKeys) {
        std::string line = "  \"" + std::string(key) + "\"";
        // A 16-character key such as server.relayPort makes a line of 20 characters and gets 7
        // spaces. A key of 23 or more has reached the column, so it gets a single space and its
        // text starts further right, rather than the subtraction wrapping below zero.
        line.append(line.size() < column ? column - line.size() : 1, ' ');
        for (const char c : help) {
            line += c;
            // Indents the next line of a help text that runs over several, so the table's texts
            // hold bare newlines and no padding of their own. They shouldn't end in a newline, as
            // that would add a line of blanks.
            if (c == '\n') line.append(column, ' ');
        }
        // The newline after the last key matters too: the @KEYS@ mark has none after it in the
        // body, so the paragraph that follows would otherwise join the last key's line.
        out += line + "\n";
    }
    return out;
}

} // namespace

// Works on a copy of the body, which is filled in one mark at a time. A new mark in sharedBody
// needs its own put() below, or it shows up in the printed help.
std::string helpText(std::string_view program) {
    // The name must match exactly; any other name, a path included, gets the text of
    // rovan-serverd.
    const bool window = program == "rovan-server";
    std::string t = std::string(window ? windowHead : headlessHead) + sharedBody;
    // Replaces the first occurrence of the mark only. The mark has to be there: find() would
    // otherwise give npos, and replace() throws std::out_of_range for it. Each search starts at
    // the top of the text, so what is put in must not hold a mark that is still to be replaced.
    const auto put = [&t](std::string_view mark, std::string_view text) {
        t.replace(t.find(mark), mark.size(), text);
    };
    put("@KEYS@", keyLines());
    // This text and the next ones stand in for whole lines and so bring their own newline. Both
    // programs list -pane and -snapshot, since both accept them, but only rovan-server's text
    // names the panes.
    put("@PANE@",
        window ? "  -pane NAME         the pane the window opens on: " + monitor::paneNames() + "\n"
               : std::string("  -pane NAME         the pane a window would open on (rovan-server's)\n"));
    put("@SNAPSHOT@",
        window ? "  -snapshot FILE.png a picture of the pane shown (a second one beside it for the\n"
                 "                     live and map panes), written with the window off screen\n"
               : "  -snapshot FILE.png a picture of the pane a window shows, written by rovan-server;\n"
                 "                     rovan-serverd draws none\n");
    // The empty text takes the whole line away for the window program, as the mark has no newline
    // of its own in the body.
    put("@VERBOSE@", window ? "" : "  --verbose          prints a line for each rider who comes or goes\n");
    return t;
}

// The order of the arguments decides between outcomes: "--help --other" gives the help, while
// "--other --help" gives the error for the unknown option. What was read before such an early
// return is dropped.
ParsedOptions parseOptions(const std::vector<std::string>& arguments) {
    ServerOptions options;
    for (const auto& arg : arguments) {
        // The only option here with a single dash; other arguments with one dash go on to the
        // model. This test doesn't look at what came before, so "--help" is taken as the request
        // even right after a launch argument that expects a value.
        if (arg == "--help" || arg == "-h") return HelpAsked{};
        if (arg == "--version") return VersionAsked{};
        if (arg == "--loopback") {
            options.loopback = true;
            continue;
        }
        // Sets loopback as well, so code that asks only for loopback covers both modes. A later
        // --loopback doesn't clear netns, so the two can be given together in either order.
        if (arg == "--netns") {
            options.loopback = true;
            options.netns = true;
            continue;
        }
        if (arg == "--verbose") {
            options.verbose = true;
            continue;
        }
        // Has to come after the known options, which begin with "--" too. A launch argument's
        // value can't begin with "--" either, as names and values aren't told apart here.
        if (arg.starts_with("--")) return OptionError{"unknown option '" + arg + "'"};
        // A name and its value are kept as two entries: "-bots 12" adds "-bots" and then "12".
        // Their order must stay, because the value is found as the argument after the name. Names
        // the model doesn't know pass through without an error.
        options.arguments.push_back(arg);
    }
    // Checked after the loop, so that --loopback counts even when it stands after -seed. Without
    // loopback the seed isn't looked at here.
    if (options.loopback) {
        // The model warns about a -seed without a value.
        if (auto seed = monitor::LaunchArguments(options.arguments).value("-seed", {})) {
            const auto endpoint = voveravu::Endpoint::fromText(*seed);
            // The seed must parse as an endpoint in both modes; --netns lifts only the demand that
            // it be a loopback address. A seed elsewhere ends the start with an error, since
            // greeting it would send packets off this host.
            if (!endpoint || (!endpoint->isLoopback() && !options.netns))
                return OptionError{"-seed '" + *seed + "' isn't a loopback address with a port, which " +
                                   "--loopback needs"};
        }
    }
    // Reached only when no argument ended the parse early, so the caller gets complete options; an
    // empty command line gives the defaults.
    return options;
}

} // namespace rovanserver
