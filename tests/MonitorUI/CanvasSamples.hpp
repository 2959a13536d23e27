// Pixel checks of rendered canvases for canvas_samples.py (Pillow): the test lists where a fill of
// known colours, some ink or nothing at all must show, and the script judges the PNGs.
#pragma once

#include "VoverAvu/Support/NumberText.hpp"
#include "tests/Common/SourceDir.hpp"
#include "tests/MonitorUI/UiTesting.hpp"

#include <QColor>
#include <QImage>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace uitest {

class CanvasSamples {
public:
    explicit CanvasSamples(QColor background) : background_(background) {}

    // Layers, bottom first: a colour name of the script ("band3", "yellow", "white") at an opacity.
    using Layers = std::vector<std::pair<std::string, double>>;
    void fill(const std::string& image, const std::string& what, int x, int y, const Layers& layers) {
        std::string list;
        for (const auto& [name, opacity] : layers)
            list +=
                (list.empty() ? "" : ", ") + ("[\"" + name + "\", " + voveravu::fixedText(opacity, 3) + "]");
        add(image, what,
            "\"check\": \"fill\", \"x\": " + std::to_string(x) + ", \"y\": " + std::to_string(y) +
                ", \"layers\": [" + list + "]");
    }
    void ink(const std::string& image, const std::string& what, QRect box, const std::string& colour) {
        add(image, what, "\"check\": \"ink\", " + boxText(box) + ", \"colour\": \"" + colour + "\"");
    }
    void blank(const std::string& image, const std::string& what, QRect box) {
        add(image, what, "\"check\": \"blank\", " + boxText(box));
    }
    // Ink of both colours in the box, all of `left` at least `gap` pixels left of all of `right`.
    void apart(const std::string& image, const std::string& what, QRect box, const std::string& left,
               const std::string& right, int gap) {
        add(image, what,
            "\"check\": \"apart\", " + boxText(box) + ", \"left\": \"" + left + "\", \"right\": \"" + right +
                "\", \"gap\": " + std::to_string(gap));
    }

    // Writes the list beside the images and runs the script; gives its status and output.
    CommandResult check(const std::filesystem::path& folder) const {
        std::string json = "{\"background\": [" + std::to_string(background_.red()) + ", " +
                           std::to_string(background_.green()) + ", " + std::to_string(background_.blue()) +
                           "], \"checks\": [\n";
        for (std::size_t i = 0; i < checks_.size(); ++i)
            json += checks_[i] + (i + 1 < checks_.size() ? ",\n" : "\n");
        json += "]}\n";
        const auto file = folder / "samples.json";
        std::ofstream(file) << json;
        return run("/usr/bin/python3 " + rovantest::sourceDir() + "/tests/MonitorUI/canvas_samples.py " +
                   quoted(file.string()));
    }

private:
    static std::string boxText(QRect box) {
        return "\"box\": [" + std::to_string(box.left()) + ", " + std::to_string(box.top()) + ", " +
               std::to_string(box.right()) + ", " + std::to_string(box.bottom()) + "]";
    }
    void add(const std::string& image, const std::string& what, const std::string& rest) {
        checks_.push_back("{\"image\": \"" + image + "\", \"what\": \"" + what + "\", " + rest + "}");
    }

    QColor background_;
    std::vector<std::string> checks_;
};

} // namespace uitest
