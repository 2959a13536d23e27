// The model file reader: lines and words are byte ranges into the file, and text is made only for
// names, numbers, warnings and messages, so a 16 MiB file costs one pass and its meshes.
#include "RovanCore/Models/OBJModel.hpp"

#include "RovanCore/Courses/Atmosphere.hpp"
#include "RovanCore/Maps/MapIssue.hpp"
#include "VoverAvu/Support/AtomicFile.hpp"
#include "VoverAvu/Support/NumberText.hpp"
#include "VoverAvu/Support/UTF8.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace rovancore {

const OBJLimits OBJLimits::model{};
// The other limits keep their defaults; only the triangle count is set here.
const OBJLimits OBJLimits::far{.triangles = 5'000};

namespace {

using voveravu::integerText;
using voveravu::shortestText;
using Vec3 = OBJModel::Vec3;
using Vec2 = OBJModel::Vec2;

// Indexed by the numeric value of Opening::Way in toRaw and back in openingWayFromRaw, so the
// order here must follow the enumerators.
constexpr std::array<std::string_view, 5> wayNames{"up", "down", "left", "right", "turn"};
// Room for a keyword and 64 arguments. Words beyond that are dropped, which can't make a bad
// statement pass, since no statement read here takes more than 8 arguments.
constexpr std::size_t maxWords = 65;
constexpr std::size_t maxNumberBytes = 40;
// Ten digits, or a sign and nine digits. The bound also keeps the 64-bit sum in index from
// overflowing.
constexpr std::size_t maxIndexBytes = 10;
constexpr std::size_t quotedIndexBytes = 16;
constexpr std::size_t keywordBytes = 16;
constexpr std::size_t maxWarnings = 16;
// Lets rounding in an exporter's output through: 1.0005 is taken as 1, while 1.01 is refused.
constexpr float colourSlack = 0.001f;
// Quoted in error messages; it must say the same as ModelNames::isValid.
constexpr std::string_view nameRule = "1–64 of A–Z a–z 0–9 _ - .";
constexpr std::string_view opensRule =
    "# opens takes up, down, left, right or turn, how far (metres, or degrees for "
    "turn), and optionally how near a rider comes (metres)";

bool isBlank(char c) noexcept {
    return c == ' ' || c == '\t';
}
bool isDigit(char c) noexcept {
    return c >= '0' && c <= '9';
}

OBJError tooLarge(std::uint64_t bytes, const OBJLimits& limits) {
    return OBJError{0, "the file is " + integerText(bytes) + " bytes; a model may be " +
                           integerText(limits.bytes)};
}

// A word of the file as a message or warning quotes it: at most `most` bytes, repaired to UTF-8,
// with control characters escaped so that a NUL or ESC of the file reaches no one's screen.
std::string text(std::string_view bytes, std::size_t most) {
    // The cut comes before the repair, because it may split a multi-byte character and leave a
    // broken tail.
    return escapedForLog(voveravu::repairUTF8(bytes.substr(0, most)));
}

// An optional sign, digits with at most one point and at least one digit, then optionally an
// exponent with its own optional sign and at least one digit: nothing else.
bool decimalShape(std::string_view w) noexcept {
    // Run before from_chars, which would also take words such as "inf" and "nan". "-.5e+3" and
    // "2." pass; ".", "1e" and "1.2.3" don't.
    std::size_t i = 0;
    if (i < w.size() && (w[i] == '+' || w[i] == '-')) ++i;
    std::size_t digits = 0;
    bool point = false;
    for (; i < w.size(); ++i) {
        if (isDigit(w[i])) {
            ++digits;
        } else if (w[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0) return false;
    if (i == w.size()) return true;
    if (w[i] != 'e' && w[i] != 'E') return false;
    ++i;
    if (i < w.size() && (w[i] == '+' || w[i] == '-')) ++i;
    if (i == w.size()) return false;
    for (; i < w.size(); ++i)
        if (!isDigit(w[i])) return false;
    return true;
}

// The word rounded once to the nearest float, when it is a decimal number with a finite value.
std::optional<float> parseFloat(std::string_view w) {
    if (w.empty() || w.size() > maxNumberBytes || !decimalShape(w)) return std::nullopt;
    const bool negative = w.front() == '-';
    // from_chars takes no leading "+", so either sign is removed here and a minus is put back at
    // the end.
    const std::string_view digits = (w.front() == '+' || w.front() == '-') ? w.substr(1) : w;
    float value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // libstdc++ says "out of range" for underflow too: a magnitude that rounds to zero is zero.
        const std::optional<double> wide = voveravu::parseDecimal(digits);
        // Tells the two kinds of range error apart by the wider value: "1e-60" is below 1 and
        // becomes 0, "1e60" is refused. The sign is already gone, so one comparison is enough.
        if (!wide || !(*wide < 1)) return std::nullopt;
        value = 0;
    } else if (ec != std::errc{} || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    if (!std::isfinite(value)) return std::nullopt;
    return negative ? -value : value;
}

// Zero-based entries into the file's positions, texture coordinates and normals; -1 means the
// corner named none. Two corners become one mesh vertex only when all three agree.
struct Corner {
    std::int32_t v = -1, vt = -1, vn = -1;
    bool operator==(const Corner&) const = default;
};

struct CornerHash {
    std::size_t operator()(const Corner& c) const noexcept {
        // The cast through 32 bits keeps a -1 from spreading its sign over the upper half.
        // Collisions cost time but not correctness, as the map still compares whole corners.
        std::uint64_t h = static_cast<std::uint32_t>(c.v);
        h = h * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint32_t>(c.vt);
        h = h * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint32_t>(c.vn);
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

// A part while it is being read. Each material has one list of corners, three to a triangle; slots
// gives the material's place in lists, and order keeps the materials as they were first used,
// which an unordered map can't.
struct PartBuilder {
    std::optional<std::string> name;
    Vec3 pivot{};
    std::optional<OBJModel::Opening> opens;
    std::vector<std::vector<Corner>> lists;
    std::unordered_map<std::string, std::size_t> slots;
    std::vector<std::string> order;
};

// The words of a statement: byte ranges, at most 65, up to the first "#".
struct Words {
    std::array<std::string_view, maxWords> word;
    std::size_t count = 0;

    // The words are views into the line, so they are valid as long as the file's bytes are.
    explicit Words(std::string_view line) {
        std::size_t i = 0;
        while (count < maxWords) {
            while (i < line.size() && isBlank(line[i]))
                ++i;
            // A "#" ends the statement even in the middle of a word: "f 1 2 3#x" has four words.
            if (i == line.size() || line[i] == '#') break;
            const std::size_t start = i;
            while (i < line.size() && !isBlank(line[i]) && line[i] != '#')
                ++i;
            word[count++] = line.substr(start, i - start);
        }
    }
    // Needs at least one word, or the subtraction wraps round. statement makes sure of it by
    // skipping blank and comment lines, partComment by returning early.
    std::size_t arguments() const noexcept { return count - 1; }
};

// Reads a file in one pass: read cuts lines, statement sends each to its handler, and faces add
// corners to the list of the current part and material. finish then turns these lists into meshes.
// Indices are resolved as each face is read, so a face can refer only to entries above it. The
// first fault throws, and a reader serves one file: read, then finish, once each.
class OBJReader {
public:
    // The unnamed first part takes the faces that come before any "o", so parts_.back() always
    // exists.
    explicit OBJReader(const OBJLimits& limits) : limits_(limits) { parts_.emplace_back(); }

    void read(std::string_view bytes) {
        std::size_t start = 0;
        while (start < bytes.size()) {
            std::size_t end = bytes.find('\n', start);
            const bool last = end == std::string_view::npos;
            if (last) end = bytes.size();
            std::size_t stop = end;
            // One CR before the line feed is dropped, so files with CRLF endings read the same.
            // The length limit below doesn't count the ending.
            if (stop > start && bytes[stop - 1] == '\r') --stop;
            ++line_;
            if (static_cast<std::int64_t>(stop - start) > limits_.lineBytes)
                fail("the line is longer than " + integerText(limits_.lineBytes) + " bytes");
            statement(bytes.substr(start, stop - start));
            // After a final line feed start equals the size, so no empty extra line is counted.
            start = last ? bytes.size() : end + 1;
        }
    }

    // Moves the names out of the builders, so it can't be called twice.
    OBJModel finish() {
        line_ = 0;
        OBJModel model;
        for (PartBuilder& builder : parts_) {
            OBJModel::Part part;
            for (const std::string& material : builder.order)
                part.meshes.push_back(mesh(material, builder.lists[builder.slots.at(material)]));
            // A part without faces is dropped. That includes the unnamed first part when the file
            // opens with an "o".
            if (part.meshes.empty()) continue;
            part.name = std::move(builder.name);
            part.pivot = builder.pivot;
            part.opens = builder.opens;
            model.parts.push_back(std::move(part));
        }
        if (model.triangles() == 0) fail("the model has no faces");
        for (const std::string& keyword : ignored_)
            model.warnings.push_back("\"" + keyword + "\" lines were ignored");
        return model;
    }

private:
    [[noreturn]] void fail(std::string message) const { throw OBJError{line_, std::move(message)}; }

    void statement(std::string_view line) {
        std::size_t i = 0;
        while (i < line.size() && isBlank(line[i]))
            ++i;
        if (i == line.size()) return;
        if (line[i] == '#') {
            // Comments carry meaning only straight after an "o" line. Blank lines and further
            // comments keep that open, so "# pivot" and "# opens" may both follow in either order.
            if (pivotDue_) partComment(line.substr(i + 1));
            return;
        }
        const Words words(line.substr(i));
        // The first real statement after "o", even one that is ignored, ends the part's header;
        // later "# pivot" lines are plain comments.
        pivotDue_ = false;
        const std::string_view keyword = words.word[0];
        if (keyword == "v") {
            position(words);
        } else if (keyword == "vt") {
            textureCoordinate(words);
        } else if (keyword == "vn") {
            normal(words);
        } else if (keyword == "f") {
            face(words);
        } else if (keyword == "usemtl") {
            useMaterial(words);
        } else if (keyword == "o") {
            // "g", "s" and "mtllib" are common in OBJ files and skipped without a warning; other
            // unknown keywords are noted once each.
            object(words);
        } else if (keyword != "g" && keyword != "s" && keyword != "mtllib") {
            const std::string cut = text(keyword, keywordBytes);
            // Compared after the cut, so two keywords with the same first 16 bytes share a
            // warning. The cap keeps a junk file from filling the list.
            if (ignored_.size() < maxWarnings &&
                std::find(ignored_.begin(), ignored_.end(), cut) == ignored_.end())
                ignored_.push_back(cut);
        }
    }

    float number(std::string_view word) const {
        if (const std::optional<float> value = parseFloat(word)) return *value;
        fail("\"" + text(word, maxNumberBytes) + "\" isn't a number");
    }

    // The limit itself is allowed, in either direction, and applies to each axis alone rather than
    // to the distance.
    float coordinate(std::string_view word) const {
        const float value = number(word);
        if (!(std::fabs(value) <= limits_.coordinate))
            fail(shortestText(value) + " is further than " +
                 integerText(static_cast<std::int64_t>(std::round(limits_.coordinate))) +
                 " m from the origin");
        return value;
    }

    // Words 1 to 3 as coordinates, in order.
    Vec3 point(const Words& words) const {
        const float x = coordinate(words.word[1]);
        const float y = coordinate(words.word[2]);
        return {x, y, coordinate(words.word[3])};
    }

    // One more "v", "vt" or "vn" statement fits.
    void room(std::size_t have, std::string_view what) const {
        // Called before the push, so the list never grows past the limit. Positions, texture
        // coordinates and normals are each held to the same limit separately.
        if (static_cast<std::int64_t>(have) >= limits_.vertices)
            fail("more than " + integerText(limits_.vertices) + " " + std::string(what));
    }

    // A number in −0.001 to 1.001, clamped to 0–1.
    float unit(std::string_view word, std::string_view refusal) const {
        const float value = number(word);
        // Values within the slack are accepted and then clamped, so what is stored is exactly
        // within 0–1.
        if (!(value >= -colourSlack && value <= 1 + colourSlack))
            fail(std::string(refusal) + shortestText(value));
        return std::clamp(value, 0.0f, 1.0f);
    }

    // Takes three or six numbers; the last three are a colour.
    void position(const Words& words) {
        if (words.arguments() != 3 && words.arguments() != 6) fail("v takes x y z, or x y z r g b");
        room(positions_.size(), "vertices");
        positions_.push_back(point(words));
        std::optional<Vec3> colour;
        if (words.arguments() == 6) {
            constexpr std::string_view refusal = "vertex colours are 0–1 (sRGB), not ";
            const float r = unit(words.word[4], refusal);
            const float g = unit(words.word[5], refusal);
            colour = Vec3{r, g, unit(words.word[6], refusal)};
            anyColour_ = true;
        }
        // Pushed even without a colour, so that colours_ and positions_ keep the same length and
        // one index serves both.
        colours_.push_back(colour);
    }

    void textureCoordinate(const Words& words) {
        if (words.arguments() != 2 && words.arguments() != 3) fail("vt takes u v, or u v w");
        room(uvs_.size(), "texture coordinates");
        const float u = coordinate(words.word[1]);
        const float v = coordinate(words.word[2]);
        uvs_.push_back({u, v});
        float weight = 0;
        if (words.arguments() == 3) {
            weight =
                unit(words.word[3], "a texture coordinate's third number (how much it sways) is 0–1, not ");
            anyUVW_ = true;
        }
        // Kept in step with uvs_ in the same way: a "vt" of two numbers adds a weight of 0.
        uvw_.push_back(weight);
    }

    void normal(const Words& words) {
        if (words.arguments() != 3) fail("vn takes x y z");
        room(normals_.size(), "normals");
        const Vec3 n = point(words);
        const float length = PortableSimd::length(n);
        // Normals are stored at length 1. One too short to divide by, or whose length overflows,
        // becomes (0, 1, 0), so no NaN reaches a mesh.
        normals_.push_back(std::isfinite(length) && length > 1e-12f
                               ? Vec3{n.x / length, n.y / length, n.z / length}
                               : Vec3{0, 1, 0});
    }

    // Turns a 1-based or negative index of the file into a zero-based entry below count, or fails.
    // `what` names the kind of entry in the messages.
    std::int32_t index(std::string_view piece, std::size_t count, std::string_view what) const {
        std::size_t digits = 0;
        bool shaped = !piece.empty() && piece.size() <= maxIndexBytes;
        for (std::size_t i = 0; shaped && i < piece.size(); ++i) {
            if (isDigit(piece[i])) {
                // A sign counts only as the first character, and a sign alone fails for want of
                // digits.
                ++digits;
            } else if (i != 0 || (piece[i] != '+' && piece[i] != '-')) {
                shaped = false;
            }
        }
        if (!shaped || digits == 0)
            fail("\"" + text(piece, quotedIndexBytes) + "\" isn't a " + std::string(what) + " number");
        // Ten digits reach 9,999,999,999: parsed in 64 bits and held against the count before
        // anything narrows it to a corner's 32 bits.
        std::int64_t n = 0;
        for (const char c : piece)
            if (isDigit(c)) n = n * 10 + (c - '0');
        if (piece.front() == '-') n = -n;
        const auto total = static_cast<std::int64_t>(count);
        // Negative indices count back from the latest entry. With 5 entries, 5 and -1 both give 4,
        // 1 and -5 both give 0, while 6 gives 5 and -6 gives -1, which are refused below, as is 0.
        const std::int64_t entry = n > 0 ? n - 1 : total + n;
        if (n == 0 || entry < 0 || entry >= total)
            fail(std::string(what) + " " + integerText(n) + " doesn't exist (there are " +
                 integerText(total) + " so far)");
        return static_cast<std::int32_t>(entry);
    }

    void face(const Words& words) {
        const std::size_t corners = words.arguments();
        // Checked before the fixed array of eight is filled.
        if (corners < 3 || corners > 8)
            fail("a face has 3 to 8 corners, not " + integerText(std::uint64_t{corners}));
        std::array<Corner, 8> face;
        for (std::size_t k = 0; k < corners; ++k) {
            const std::string_view word = words.word[k + 1];
            std::array<std::string_view, 3> pieces;
            std::size_t count = 0;
            std::size_t start = 0;
            // Splits the corner at its slashes and keeps empty pieces, so "7//3" gives "7", "" and
            // "3". A fourth piece is refused before it could be written past the array.
            for (;;) {
                const std::size_t slash = word.find('/', start);
                if (count == 3) fail("a corner is v, v/vt, v//vn or v/vt/vn");
                pieces[count++] = word.substr(start, slash == std::string_view::npos ? slash : slash - start);
                if (slash == std::string_view::npos) break;
                start = slash + 1;
            }
            if (pieces[0].empty() || (count == 3 && pieces[2].empty()))
                fail("a corner is v, v/vt, v//vn or v/vt/vn");
            Corner& c = face[k];
            c.v = index(pieces[0], positions_.size(), "vertex");
            // An empty middle piece leaves vt at -1, the mark of a corner without a texture
            // coordinate.
            if (count >= 2 && !pieces[1].empty()) c.vt = index(pieces[1], uvs_.size(), "texture coordinate");
            if (count == 3) c.vn = index(pieces[2], normals_.size(), "normal");
        }
        // A face of n corners makes n - 2 triangles: 1 for a triangle, 6 for eight corners. The
        // total runs over the whole file and is tested before a corner is stored.
        const auto added = static_cast<std::int64_t>(corners - 2);
        if (triangles_ + added > limits_.triangles)
            fail("more than " + integerText(limits_.triangles) + " triangles");
        triangles_ += added;
        std::vector<Corner>& list = currentList();
        // A fan round the first corner, which keeps the file's winding. Five corners give 0-1-2,
        // 0-2-3 and 0-3-4.
        for (std::size_t k = 1; k + 1 < corners; ++k) {
            list.push_back(face[0]);
            list.push_back(face[k]);
            list.push_back(face[k + 1]);
        }
    }

    // Finds or starts the list for the current part and material and remembers it, so a run of
    // faces looks it up once. A material taken up again later in the same part continues its
    // earlier list and so stays one mesh.
    std::vector<Corner>& currentList() {
        PartBuilder& part = parts_.back();
        if (!current_) {
            auto [it, added] = part.slots.try_emplace(material_, part.lists.size());
            // Lists are made here, when a face needs one, so a material named without faces leaves
            // no empty mesh.
            if (added) {
                part.lists.emplace_back();
                part.order.push_back(material_);
            }
            current_ = &part.lists[it->second];
        }
        return *current_;
    }

    void useMaterial(const Words& words) {
        if (words.arguments() != 1 || !ModelNames::isValid(words.word[1]))
            fail("usemtl takes one name: " + std::string(nameRule));
        material_ = std::string(words.word[1]);
        // The remembered list belongs to the previous material; the next face looks up its own.
        current_ = nullptr;
        // A repeated name isn't inserted and can't trip the limit. Names count across the file,
        // whether or not a face uses them.
        if (materials_.insert(material_).second &&
            static_cast<std::int64_t>(materials_.size()) > limits_.materials)
            fail("more than " + integerText(limits_.materials) + " materials");
    }

    void object(const Words& words) {
        if (words.arguments() != 1 || !ModelNames::isValid(words.word[1]))
            fail("o takes one name: " + std::string(nameRule));
        if (static_cast<std::int64_t>(parts_.size()) >= limits_.parts)
            fail("more than " + integerText(limits_.parts) + " parts");
        parts_.emplace_back().name = std::string(words.word[1]);
        // Growing parts_ may move the builders and leave this pointer dangling, and the new part
        // needs lists of its own anyway. material_ is kept, so faces after "o" go on with the last
        // "usemtl".
        current_ = nullptr;
        pivotDue_ = true;
    }

    // Gets the text after the "#". Comments with another first word are passed over, but a
    // malformed "pivot" or "opens" is an error. A repeated one replaces the earlier.
    void partComment(std::string_view comment) {
        const Words words(comment);
        if (words.count == 0) return;
        PartBuilder& part = parts_.back();
        if (words.word[0] == "pivot") {
            if (words.arguments() != 3) fail("# pivot takes x y z");
            part.pivot = point(words);
        } else if (words.word[0] == "opens") {
            const std::optional<OBJModel::Opening::Way> way = words.arguments() == 2 || words.arguments() == 3
                                                                  ? openingWayFromRaw(words.word[1])
                                                                  : std::nullopt;
            if (!way) fail(std::string(opensRule));
            OBJModel::Opening opening{.way = *way, .amount = number(words.word[2])};
            // A turn may be negative, which gives its direction. A slide must be above 0, since
            // its direction is already in the way.
            if (*way == OBJModel::Opening::Way::turn) {
                if (!(std::fabs(opening.amount) <= 360)) fail("a door turns at most 360 degrees");
            } else if (!(opening.amount > 0 && opening.amount <= 50)) {
                fail("a door slides 0–50 m");
            }
            // Without a third argument reach keeps the default of Opening.
            if (words.arguments() == 3) {
                opening.reach = number(words.word[3]);
                if (!(opening.reach >= 2 && opening.reach <= 200))
                    fail("a door opens for riders within 2–200 m");
            }
            part.opens = opening;
        }
    }

    Vec3 linearColour(std::int32_t v) const {
        const std::optional<Vec3>& c = colours_[static_cast<std::size_t>(v)];
        // A vertex without a colour is white, so it can share a mesh with coloured ones.
        if (!c) return {1, 1, 1};
        return {Atmosphere::fromSRGB(c->x), Atmosphere::fromSRGB(c->y), Atmosphere::fromSRGB(c->z)};
    }

    // Turns a list of corners into an indexed mesh: equal corners share a vertex, and the optional
    // arrays are either empty or exactly as long as positions. Normals the file left out are
    // computed at the end.
    OBJModel::Mesh mesh(const std::string& material, const std::vector<Corner>& corners) const {
        OBJModel::Mesh mesh;
        mesh.material = material;
        const bool withUVs =
            std::any_of(corners.begin(), corners.end(), [](const Corner& c) { return c.vt >= 0; });
        // anyUVW_ covers the whole file, so a mesh with texture coordinates gets sway weights,
        // perhaps all 0, once one "vt" anywhere has a third number.
        const bool withSway = withUVs && anyUVW_;
        std::unordered_map<Corner, std::uint32_t, CornerHash> vertices;
        vertices.reserve(corners.size());
        mesh.indices.reserve(corners.size());
        std::vector<bool> fileNormal;
        for (const Corner& c : corners) {
            // A new corner gets the next free vertex number, a known one its old number. A first
            // face "f 1 2 3 4" comes in as six corners and leaves four vertices with the indices 0
            // 1 2 0 2 3.
            const auto [it, added] =
                vertices.try_emplace(c, static_cast<std::uint32_t>(mesh.positions.size()));
            mesh.indices.push_back(it->second);
            if (!added) continue;
            mesh.positions.push_back(positions_[static_cast<std::size_t>(c.v)]);
            if (anyColour_) mesh.colors.push_back(linearColour(c.v));
            if (withUVs) mesh.uvs.push_back(c.vt >= 0 ? uvs_[static_cast<std::size_t>(c.vt)] : Vec2{0, 0});
            if (withSway) mesh.sway.push_back(c.vt >= 0 ? uvw_[static_cast<std::size_t>(c.vt)] : 0.0f);
            // The zero is a placeholder that computeNormals overwrites; fileNormal marks which
            // entries are real.
            mesh.normals.push_back(c.vn >= 0 ? normals_[static_cast<std::size_t>(c.vn)] : Vec3{0, 0, 0});
            fileNormal.push_back(c.vn >= 0);
        }
        mesh.normalsFromFile = std::all_of(fileNormal.begin(), fileNormal.end(), [](bool b) { return b; });
        // A mesh may mix both kinds: normals from the file stay as they are and only the gaps are
        // filled.
        if (!mesh.normalsFromFile) computeNormals(mesh, fileNormal);
        return mesh;
    }

    // Area-weighted: the cross product is left at its length, so larger triangles weigh more.
    static void computeNormals(OBJModel::Mesh& mesh, const std::vector<bool>& fileNormal) {
        // Summed per mesh vertex, not per position: corners that share a position but differ in
        // texture coordinate are separate vertices, and each gathers just the triangles that use
        // it.
        std::vector<Vec3> sums(mesh.positions.size());
        for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
            const std::uint32_t i0 = mesh.indices[t], i1 = mesh.indices[t + 1], i2 = mesh.indices[t + 2];
            const Vec3 p0 = mesh.positions[i0], p1 = mesh.positions[i1], p2 = mesh.positions[i2];
            // The direction follows the winding: corners that run counter-clockwise as seen by the
            // viewer give a normal towards the viewer.
            const Vec3 n = PortableSimd::cross(Vec3{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z},
                                               Vec3{p2.x - p0.x, p2.y - p0.y, p2.z - p0.z});
            for (const std::uint32_t i : {i0, i1, i2}) {
                if (fileNormal[i]) continue;
                sums[i] = {sums[i].x + n.x, sums[i].y + n.y, sums[i].z + n.z};
            }
        }
        for (std::size_t i = 0; i < sums.size(); ++i) {
            if (fileNormal[i]) continue;
            const float length = PortableSimd::length(sums[i]);
            // Triangles without area add nothing, and opposite ones can cancel out. Such a vertex
            // gets (0, 1, 0) instead of a division by zero.
            mesh.normals[i] = std::isfinite(length) && length > 1e-20f
                                  ? Vec3{sums[i].x / length, sums[i].y / length, sums[i].z / length}
                                  : Vec3{0, 1, 0};
        }
    }

    // Held by reference, so the limits must outlive the reader; in OBJModel::read both last for
    // the call.
    const OBJLimits& limits_;
    int line_ = 0;
    std::vector<Vec3> positions_;
    std::vector<std::optional<Vec3>> colours_; // sRGB, as read
    bool anyColour_ = false;
    std::vector<Vec2> uvs_;
    std::vector<float> uvw_;
    bool anyUVW_ = false;
    std::vector<Vec3> normals_;
    std::vector<PartBuilder> parts_;
    std::string material_;
    std::set<std::string, std::less<>> materials_;
    std::vector<Corner>* current_ = nullptr; // the last part's list for material_, once it has one
    std::int64_t triangles_ = 0;
    // True from an "o" line to the next statement; while it is, comments are searched for a pivot
    // or an opening.
    bool pivotDue_ = false;
    std::vector<std::string> ignored_;
};

} // namespace

std::string OBJError::description() const {
    // Lines count from 1, so a smaller number marks a fault of the whole file and is left out of
    // the text.
    if (line < 1) return message;
    return "line " + integerText(std::int64_t{line}) + ": " + message;
}

// Tests bytes against ASCII ranges rather than the locale, so the result is the same everywhere
// and each byte of a multi-byte character is refused.
bool ModelNames::isValid(std::string_view name) noexcept {
    if (name.empty() || name.size() > 64) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || isDigit(c) || c == '_' || c == '-' ||
               c == '.';
    });
}

bool ModelNames::isValid(std::span<const std::uint8_t> name) noexcept {
    return isValid(std::string_view(reinterpret_cast<const char*>(name.data()), name.size()));
}

OBJModel OBJModel::read(std::span<const std::uint8_t> bytes, const OBJLimits& limits) {
    return read(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), limits);
}

OBJModel OBJModel::read(std::string_view bytes, const OBJLimits& limits) {
    // Tested before parsing starts, so an oversized input costs nothing more.
    if (static_cast<std::int64_t>(bytes.size()) > limits.bytes) throw tooLarge(bytes.size(), limits);
    OBJReader reader(limits);
    reader.read(bytes);
    return reader.finish();
}

OBJModel OBJModel::readFile(const std::filesystem::path& file, const OBJLimits& limits) {
    // A negative limit would turn into a huge unsigned number, so it is raised to 0 first.
    const auto most = static_cast<std::uint64_t>(std::max<std::int64_t>(limits.bytes, 0));
    const voveravu::FileRead got =
        voveravu::AtomicFile::read(file, most, voveravu::AtomicFile::Links::refuse);
    switch (got.status) {
    case voveravu::FileRead::Status::ok:
        return read(got.bytes, limits);
    case voveravu::FileRead::Status::absent:
        throw OBJError{0, "the file isn't there"};
    case voveravu::FileRead::Status::unreadable:
        break;
    }
    // An oversized file and a refused link both arrive as unreadable; the error code picks the
    // clearer message for them, and other errors keep the system's own text.
    if (got.error == std::errc::file_too_large) throw tooLarge(got.size, limits);
    if (got.error == std::errc::too_many_symbolic_link_levels)
        throw OBJError{0, "the file is a link, which isn't read"};
    throw OBJError{0, "the file can't be read: " + got.error.message()};
}

std::size_t OBJModel::Part::triangles() const noexcept {
    std::size_t n = 0;
    for (const Mesh& mesh : meshes)
        n += mesh.triangles();
    return n;
}

std::size_t OBJModel::triangles() const noexcept {
    std::size_t n = 0;
    for (const Part& part : parts)
        n += part.triangles();
    return n;
}

// Each material once, in the order the parts and meshes first use it.
std::vector<std::string> OBJModel::materials() const {
    std::vector<std::string> out;
    // The views point into the model's own strings, which don't change during the call, so names
    // are copied only into the result.
    std::set<std::string_view> seen;
    for (const Part& part : parts)
        for (const Mesh& mesh : part.meshes)
            if (seen.insert(mesh.material).second) out.push_back(mesh.material);
    return out;
}

namespace {

// Lowest and highest corner over the meshes `counts` takes; an axis that took nothing in keeps lo
// at +inf and hi at -inf.
template <class Counts> OBJModel::Bounds takenIn(const OBJModel& model, Counts counts) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    std::array<float, 3> lo{inf, inf, inf}, hi{-inf, -inf, -inf};
    for (const OBJModel::Part& part : model.parts) {
        for (const OBJModel::Mesh& mesh : part.meshes) {
            if (!counts(part, mesh)) continue;
            for (const OBJModel::Vec3& p : mesh.positions) {
                // Positions are relative to the part's pivot; adding it puts the parts into one
                // common space. A vertex at x = 1 in a part with its pivot at x = 3 counts as 4.
                const std::array<float, 3> at{p.x + part.pivot.x, p.y + part.pivot.y, p.z + part.pivot.z};
                for (std::size_t k = 0; k < 3; ++k) {
                    // A NaN is left out of its own axis only; the vertex's other coordinates still
                    // count.
                    if (std::isnan(at[k])) continue;
                    lo[k] = std::min(lo[k], at[k]);
                    hi[k] = std::max(hi[k], at[k]);
                }
            }
        }
    }
    return {{lo[0], lo[1], lo[2]}, {hi[0], hi[1], hi[2]}};
}

} // namespace

OBJModel::Bounds OBJModel::bounds() const noexcept {
    Bounds all = takenIn(*this, [](const Part&, const Mesh&) { return true; });
    // An axis that took nothing in still has lo above hi; it becomes 0 to 0, so a model without
    // vertices gives a point at the origin and no infinities.
    for (float Vec3::*axis : {&Vec3::x, &Vec3::y, &Vec3::z})
        if (all.lo.*axis > all.hi.*axis) all.lo.*axis = all.hi.*axis = 0;
    return all;
}

std::optional<OBJModel::Bounds>
OBJModel::bounds(const std::function<bool(const Part&, const Mesh&)>& counts) const {
    const Bounds taken = takenIn(*this, counts);
    // When no vertex was taken in, x still runs from +inf to -inf. The caller gets nullopt here,
    // where the overload without a filter gives zeros.
    if (taken.lo.x > taken.hi.x) return std::nullopt;
    return taken;
}

bool OBJModel::hasVertexColours() const noexcept {
    for (const Part& part : parts)
        for (const Mesh& mesh : part.meshes)
            if (!mesh.colors.empty()) return true;
    return false;
}

const std::set<std::string, std::less<>>& OBJModel::movingParts() {
    // Built on the first call and kept until the program ends, so the reference stays valid. The
    // transparent comparison allows a look-up by string_view without making a string.
    static const std::set<std::string, std::less<>> names{
        "crank", "wheel-front", "wheel-rear", "leg-left", "leg-right", "arm-left", "arm-right",
        "sails", "rotor",       "propeller",  "door",     "stage-1",   "stage-2",  "flag"};
    return names;
}

std::string_view toRaw(OBJModel::Opening::Way way) {
    return wayNames[static_cast<std::size_t>(way)];
}

// The match is exact, case included, and the position in wayNames is the enumerator's value; an
// unknown word gives nullopt.
std::optional<OBJModel::Opening::Way> openingWayFromRaw(std::string_view raw) {
    for (std::size_t i = 0; i < wayNames.size(); ++i)
        if (wayNames[i] == raw) return static_cast<OBJModel::Opening::Way>(i);
    return std::nullopt;
}

} // namespace rovancore

std::size_t
std::hash<rovancore::OBJModel::Opening>::operator()(const rovancore::OBJModel::Opening& o) const noexcept {
    // Multiplying by 31 between the fields makes their order count, so swapping amount and reach
    // normally changes the hash.
    std::size_t h = std::hash<int>{}(static_cast<int>(o.way));
    h = h * 31 + std::hash<float>{}(o.amount);
    return h * 31 + std::hash<float>{}(o.reach);
}
