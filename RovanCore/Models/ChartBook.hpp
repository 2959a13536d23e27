// The chart book (chart.json): the look of a map's drawn chart. Its title and subtitle, whether the
// chart is a picture shipped beside the book (chart.png or chart.jpg), painted from the map's road
// network, or both, the tone of the chart and of its card, the colours and hidden names of its
// labels, the village kinds of its squares, and per kind of landmark the mark, badge and colour the
// chart shows it with. The strict reader refuses a file with its first fault; the check holds the
// book against the package's pictures, road network, landmarks and villages. Also the rule for
// the names of symbols, which badges and a world's symbol use. Plain values; any thread.
#pragma once

#include "RovanCore/Maps/MapIssue.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rovancore {

struct ChartBook {
    struct Tone {
        double brightness = 1; // 0.25–2
        double saturation = 1; // 0–3
        bool shade = false;

        bool operator==(const Tone&) const = default;
    };

    // How the chart shows the landmarks of one kind.
    struct Landmark {
        std::optional<std::string> name; // a label text
        std::uint32_t color = 0xFFFFFF;  // 0xRRGGBB
        std::vector<std::string> badge;  // up to 4 symbols' names, the first the system has is shown
        std::string mark = "dot";        // one of marks
        std::optional<std::string> rope; // a path's name (wad name)
        std::map<std::string, std::string, std::less<>> turning; // a model part's name to a mark

        bool operator==(const Landmark&) const = default;
    };

    // The package's files by path ("chart.png"), and sets of kind names.
    using Files = std::map<std::string, voveravu::Bytes, std::less<>>;
    using Kinds = std::set<std::string, std::less<>>;
    struct Checked; // what the check gives

    static constexpr std::string_view entry = "chart.json";
    static constexpr std::array<std::string_view, 2> pictures{"chart.png", "chart.jpg"};
    static constexpr std::size_t maxBytes = 262'144;
    // A picture's sides in pixels, both ends included.
    static constexpr std::pair<std::int64_t, std::int64_t> pictureSides{256, 4'096};
    // In ascending order, as the refusal of any other lists them.
    static constexpr std::array<std::string_view, 14> marks{
        "arch", "castle",      "chapel", "dishes", "domes",   "dot",       "lighthouse",
        "none", "observatory", "quay",   "tower",  "turbine", "waterfall", "windmill"};

    std::string title;
    std::optional<std::string> subtitle; // may hold "{route}"
    std::optional<std::string> picture;  // chart.png or chart.jpg
    bool painted = false;
    Tone tone;
    Tone card;
    std::optional<std::uint32_t> regions; // label colours, 0xRRGGBB
    std::optional<std::uint32_t> villages;
    std::vector<std::string> hide;                          // names the chart doesn't label
    std::optional<std::vector<std::string>> squares;        // village kinds
    std::map<std::string, Landmark, std::less<>> landmarks; // by landmark kind

    ChartBook() = default;
    explicit ChartBook(std::string title) : title(std::move(title)) {}

    bool operator==(const ChartBook&) const = default;

    // The whole book, or a MapDecodeError at the JSON path of its first fault; the byte cap comes
    // before the parse.
    static ChartBook read(std::span<const std::uint8_t> data);
    static ChartBook read(std::string_view data);

    // The subtitle with every "{route}" replaced by the route's name in upper case (the same
    // letters for every user, whatever their language); none without a subtitle.
    std::optional<std::string> subtitleFor(std::string_view route) const;

    // Why a picture is unfit for a chart ("isn't a PNG", "is 512×300 px: …"), or none. A name
    // ending in ".png" is measured as a PNG, any other as a JPEG.
    static std::optional<std::string> pictureProblem(std::span<const std::uint8_t> picture,
                                                     std::string_view name);

    // Reads chart.json and holds it against the package: the named picture and its size, pictures
    // it doesn't name, painting without a road network, landmark kinds that landmarks.json hasn't
    // got (none: no such book) and square kinds that villages.json hasn't got. A file that doesn't
    // read is one error. Never throws.
    static Checked check(std::span<const std::uint8_t> data, const Files& files, bool network,
                         const std::optional<Kinds>& landmarkKinds, const std::optional<Kinds>& villageKinds);
};

// What the check gives: the book when the file reads (even with issues), and every finding in the
// order found.
struct ChartBook::Checked {
    std::optional<ChartBook> book;
    std::vector<MapIssue> issues;
};

} // namespace rovancore
