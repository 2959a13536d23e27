// The model file writer: one pass into one buffer reserved up front, numbers written with integer
// arithmetic after a single rounding, so a large model is written without regrowing the text.
#include "RovanCore/Models/OBJWriter.hpp"

#include "RovanCore/Maps/MapIssue.hpp"
#include "VoverAvu/Support/NumberText.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace rovancore {

namespace {

using Vec3 = OBJModel::Vec3;

constexpr std::size_t bytesPerTriangle = 120;
// Texture coordinates, sway weights and normals keep five decimals under any `decimals(n)`,
// and vertex colours four: they need no more whatever the caller asks of positions.
constexpr int uvPlaces = 5;
constexpr int normalPlaces = 5;
constexpr int colourPlaces = 4;

constexpr std::array<double, 19> powersOfTen{1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                                             1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};

void checkPlaces(int n) {
    if (n < 0 || n > 18) throw std::invalid_argument("a model's numbers take 0 to 18 decimals");
}

float encode(float c) noexcept {
    c = c > 0 ? (c < 1 ? c : 1.0f) : 0.0f; // NaN fails c > 0 and becomes 0 too
    return c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 0.41666666f) - 0.055f;
}

// Zero of either sign is "0"; anything else the shortest text that reads back to the same float.
void appendExact(std::string& out, float x) {
    if (x == 0) {
        out.push_back('0');
        return;
    }
    voveravu::appendShortest(out, x);
}

class Writer {
public:
    Writer(std::string& out, OBJWriter::Precision precision) : out_(out), precision_(precision) {}

    void write(const OBJModel& model) {
        const bool colours = model.hasVertexColours();
        for (const OBJModel::Part& part : model.parts) {
            if (part.name) {
                out_ += "o ";
                out_ += *part.name;
                out_.push_back('\n');
                const Vec3 p = part.pivot;
                if (p.x != 0 || p.y != 0 || p.z != 0) {
                    out_ += "# pivot";
                    triple(p);
                    out_.push_back('\n');
                }
            }
            for (const OBJModel::Mesh& mesh : part.meshes)
                this->mesh(mesh, colours);
        }
    }

private:
    void position(float x) {
        if (precision_.kind() == OBJWriter::Precision::Kind::exact) {
            appendExact(out_, x);
        } else {
            OBJWriter::appendFixed(out_, x, precision_.places());
        }
    }

    void textureNumber(float x) {
        if (precision_.kind() == OBJWriter::Precision::Kind::exact) {
            appendExact(out_, x);
        } else {
            OBJWriter::appendFixed(out_, x, uvPlaces);
        }
    }

    // " x y z" as positions.
    void triple(Vec3 p) {
        for (const float c : {p.x, p.y, p.z}) {
            out_.push_back(' ');
            position(c);
        }
    }

    void mesh(const OBJModel::Mesh& mesh, bool colours) {
        const std::size_t count = mesh.positions.size();
        for (std::size_t i = 0; i < count; ++i) {
            out_ += "v";
            triple(mesh.positions[i]);
            if (colours) {
                const Vec3 c = OBJWriter::srgb(i < mesh.colors.size() ? mesh.colors[i] : Vec3{1, 1, 1});
                for (const float component : {c.x, c.y, c.z}) {
                    out_.push_back(' ');
                    OBJWriter::appendFixed(out_, component, colourPlaces);
                }
            }
            out_.push_back('\n');
        }

        const bool uvs = mesh.uvs.size() == count;
        if (uvs) {
            const bool sway = mesh.sway.size() == mesh.uvs.size();
            for (std::size_t i = 0; i < count; ++i) {
                out_ += "vt ";
                textureNumber(mesh.uvs[i].x);
                out_.push_back(' ');
                textureNumber(mesh.uvs[i].y);
                if (sway) {
                    out_.push_back(' ');
                    textureNumber(mesh.sway[i]);
                }
                out_.push_back('\n');
            }
        }

        // Computed normals stay out: the reader computes them again from the faces.
        const bool normals = mesh.normalsFromFile && mesh.normals.size() == count;
        if (normals) {
            for (const Vec3& n : mesh.normals) {
                out_ += "vn";
                for (const float c : {n.x, n.y, n.z}) {
                    out_.push_back(' ');
                    OBJWriter::appendFixed(out_, c, normalPlaces);
                }
                out_.push_back('\n');
            }
        }

        if (!mesh.material.empty()) {
            out_ += "usemtl ";
            out_ += mesh.material;
            out_.push_back('\n');
        }

        for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
            out_.push_back('f');
            for (std::size_t corner = 0; corner < 3; ++corner) {
                const std::uint64_t k = mesh.indices[t + corner];
                out_.push_back(' ');
                voveravu::appendInteger(out_, k + positionBase_);
                if (uvs) {
                    out_.push_back('/');
                    voveravu::appendInteger(out_, k + uvBase_);
                }
                if (normals) {
                    out_ += uvs ? "/" : "//";
                    voveravu::appendInteger(out_, k + normalBase_);
                }
            }
            out_.push_back('\n');
        }

        positionBase_ += count;
        if (uvs) uvBase_ += mesh.uvs.size();
        if (normals) normalBase_ += mesh.normals.size();
    }

    std::string& out_;
    OBJWriter::Precision precision_;
    // The 1-based numbers of each mesh's first position, texture coordinate and normal.
    std::uint64_t positionBase_ = 1;
    std::uint64_t uvBase_ = 1;
    std::uint64_t normalBase_ = 1;
};

} // namespace

OBJWriter::Precision OBJWriter::Precision::decimals(int n) {
    checkPlaces(n);
    return Precision(Kind::decimals, n);
}

std::string OBJWriter::write(const OBJModel& model, const std::vector<std::string>& header,
                             Precision precision) {
    std::string out;
    out.reserve(model.triangles() * bytesPerTriangle);
    // A line break in a header text would end the comment and make the rest a live statement.
    for (const std::string& line : header) {
        out += "# ";
        out += oneLine(line);
        out.push_back('\n');
    }
    Writer(out, precision).write(model);
    return out;
}

void OBJWriter::appendFixed(std::string& out, float x, int n) {
    checkPlaces(n);
    const double k = std::round(static_cast<double>(x) * powersOfTen[static_cast<std::size_t>(n)]);
    if (!std::isfinite(k) || k == 0) {
        out.push_back('0');
        return;
    }
    // The digits of |k|: integer arithmetic while it fits 64 bits. Beyond that the double is a
    // whole number already and to_chars writes its exact digits, so a large value under many
    // decimals (1 with n = 18) keeps its integer part instead of collapsing to zero.
    char digits[400];
    const double magnitude = std::fabs(k);
    const char* end =
        magnitude < 18446744073709551616.0
            ? std::to_chars(digits, digits + sizeof digits, static_cast<std::uint64_t>(magnitude)).ptr
            : std::to_chars(digits, digits + sizeof digits, magnitude, std::chars_format::fixed, 0).ptr;
    const auto length = static_cast<std::size_t>(end - digits);
    const auto places = static_cast<std::size_t>(n);
    if (k < 0) out.push_back('-');
    const std::size_t whole = length > places ? length - places : 0;
    if (whole > 0) {
        out.append(digits, whole);
    } else {
        out.push_back('0');
    }
    std::size_t last = length;
    while (last > whole && digits[last - 1] == '0')
        --last;
    if (last == whole) return;
    out.push_back('.');
    if (places > length) out.append(places - length, '0');
    out.append(digits + whole, last - whole);
}

std::string OBJWriter::fixed(float x, int n) {
    std::string out;
    appendFixed(out, x, n);
    return out;
}

Vec3 OBJWriter::srgb(Vec3 linear) noexcept {
    return {encode(linear.x), encode(linear.y), encode(linear.z)};
}

std::string OBJWriter::hex(Vec3 linear) {
    constexpr std::string_view hexDigits = "0123456789abcdef";
    const Vec3 c = srgb(linear);
    std::string out = "#";
    for (const float component : {c.x, c.y, c.z}) {
        const auto byte = static_cast<unsigned>(std::round(component * 255.0f));
        out.push_back(hexDigits[(byte >> 4) & 0xf]);
        out.push_back(hexDigits[byte & 0xf]);
    }
    return out;
}

} // namespace rovancore
