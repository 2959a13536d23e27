// The field readers that the forest and meadow recipes share: one object of a recipe read member by
// member against the book's plants, each member held to its bounds on the file's 64-bit number and
// kept as a float. Every refusal is a MapDecodeError at the member's JSON path. Pure; any thread.
// A RecipeFields refers to the value it reads and to the plants: both must outlive it.
#pragma once

#include "RovanCore/Models/ForestBook.hpp"
#include "RovanJSON/JSONFields.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore::forestreading {

class RecipeFields {
public:
    // Throws JSONFields' "expected an object { … }" at `path` when the value is no object.
    RecipeFields(const JSONValue& value, std::string path, const ForestBook::Plants& plants);

    std::string at(std::string_view key) const { return fields_.at(key); }
    const ForestBook::Plants& plants() const noexcept { return *plants_; }

    // A required list, each element read by `reader(element, path)` in order.
    template <class Reader> auto list(std::string_view key, Reader&& reader) {
        return fields_.list(key, reader);
    }

    // A required object member (absent or null: "is missing (it's required)"), or an optional one.
    RecipeFields object(std::string_view key);
    std::optional<RecipeFields> optObject(std::string_view key);

    // A number within [low, high], required when there is no fallback: "reach is 1–200".
    float number(std::string_view key, double low, double high, std::optional<double> fallback = {});
    // The same for an optional member with no fallback.
    std::optional<float> optNumber(std::string_view key, double low, double high);
    // A whole number within [low, high], `fallback` when absent: "tufts is 1–6".
    std::int64_t whole(std::string_view key, std::int64_t low, std::int64_t high, std::int64_t fallback);
    // [least, most] within [low, high], required when there is no fallback; anything else fails
    // with "size is [least, most], within 0.05–5".
    ForestBook::Range range(std::string_view key, double low, double high,
                            std::optional<ForestBook::Range> fallback = {});

    // A pick list in the forest form: a list, then exactly [text, number], then the name, then the
    // weight; 1–32 picks, or at most 32 when optional (absent then gives none).
    std::vector<ForestBook::Pick> picks(std::string_view key, bool optional = false);
    // A pick list in the meadow form: the weight is tested with the shape, before the name.
    std::vector<ForestBook::Pick> grass(std::string_view key);

    // A required text member naming a plant of the book.
    std::string plant(std::string_view key);
    // "palettes": 1–32 palettes of 1–16 "#rrggbb" colours.
    std::vector<ForestBook::Palette> palettes();
    // "contact": absent gives none.
    std::optional<ForestBook::Contact> contact();

    // The first member no read asked for fails with "isn't one of its fields (<members>)".
    void done(std::string_view members) const;

private:
    JSONFields fields_;
    const ForestBook::Plants* plants_;
};

// A text already read must name a plant of the book, else “name” isn't one of plants at `path`.
void known(std::string_view name, const std::string& path, const ForestBook::Plants& plants);

} // namespace rovancore::forestreading
