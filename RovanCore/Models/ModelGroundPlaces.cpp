// Where the package's books put each model on the ground, and the short list of places a
// grounding warning shows.
#include "RovanCore/Models/ModelGround.hpp"

#include "RovanCore/Courses/Scenery.hpp"
#include "VoverAvu/Support/NumberText.hpp"

#include <algorithm>
#include <set>
#include <utility>

namespace rovancore {

namespace {

using SceneNames = std::set<std::string, std::less<>>;

// Appends without sorting or dropping repeats, so a model's places keep the order in which
// places() visits the books. An entry is made only together with its first place, so no list is
// empty.
void add(ModelGround::Places& places, std::string_view model, std::string place) {
    // "library:name" is a model outside the package.
    if (model.find(':') != std::string_view::npos) return;
    auto entry = places.find(model);
    if (entry == places.end()) entry = places.emplace(std::string(model), std::vector<std::string>{}).first;
    entry->second.push_back(std::move(place));
}

// The head holds the file, a space and the JSON path; placesText() later splits the place at that
// first space.
std::string indexed(std::string_view head, std::size_t index) {
    return std::string(head) + "[" + voveravu::integerText(static_cast<std::uint64_t>(index)) + "]";
}

// A placement with a lift, or one along a course with a bend, counts as off the ground. A model
// placed so is dropped at once, but a scene is only noted by name, since another placement may
// still put it on the ground; places() weighs the two sets. The index counts skipped placements
// too, so it matches the entry's position in the book.
void gatherProps(const MapProps& props, ModelGround::Places& places, SceneNames& onGround,
                 SceneNames& offGround) {
    for (std::size_t i = 0; i < props.props.size(); ++i) {
        const MapProps::Placement& placement = props.props[i];
        // Null for any other kind of place, which leaves the lift alone to decide.
        const auto* along = std::get_if<MapProps::Along>(&placement.place);
        const bool off = placement.lift != 0 || (along && along->bend);
        if (const auto* model = std::get_if<MapProps::Thing::Model>(&placement.thing.value)) {
            if (!off) add(places, model->ref, indexed("props.json props", i));
        } else if (const auto* scene = std::get_if<MapProps::Thing::Scene>(&placement.thing.value)) {
            (off ? offGround : onGround).insert(scene->name);
        }
    }
}

// The boards of one table by the ascending text of the country's word, not the order of the
// countries themselves.
void gatherBoards(const RoadsideBoards::Table& table, std::string_view head, ModelGround::Places& places) {
    std::vector<std::pair<std::string_view, const RoadsideBoards::Board*>> boards;
    for (const auto& [biome, board] : table)
        boards.emplace_back(fileName(biome), &board);
    // Pairs compare by word first; the board's address would matter only between equal words.
    std::sort(boards.begin(), boards.end());
    for (const auto& [word, board] : boards)
        add(places, board->model, std::string(head) + std::string(word));
}

} // namespace

ModelGround::Places ModelGround::places(const Books& books) {
    Places places;
    // Both sets must be complete before the scenes are walked below, because a single placement on
    // the ground outweighs those off it.
    SceneNames onGround, offGround;
    if (books.props) gatherProps(*books.props, places, onGround, offGround);
    // This adds scene names and no places yet. A scene marked as water puts the names in all its
    // variants off the ground.
    if (books.roadside)
        for (const auto& [kind, scene] : books.roadside->scenes)
            for (const RoadsideBook::Variant& variant : scene.variants)
                for (const std::string& name : variant.scenes)
                    (scene.water ? offGround : onGround).insert(name);
    if (books.villages) {
        for (const auto& [name, kind] : books.villages->kinds)
            if (kind.square) onGround.insert(*kind.square);
        for (const auto& [village, scene] : books.villages->squares)
            onGround.insert(scene);
    }
    // A scene that nothing places is gathered too: only one placed off the ground alone is not.
    for (const auto& [name, scene] : books.scenes) {
        // A scene placed once with lift 0 and once with lift 2 is in both sets and its pieces are
        // gathered; placed with lift 2 alone, it is skipped.
        if (!onGround.contains(name) && offGround.contains(name)) continue;
        const std::string head = "scenes/" + name + ".json pieces";
        for (std::size_t k = 0; k < scene.pieces.size(); ++k) {
            const PropScene::Piece& piece = scene.pieces[k];
            // A lifted or flat piece is left out even when its scene stands on the ground; k still
            // counts it, so the index fits the file.
            if (piece.lift == 0 && !piece.flat) add(places, piece.model, indexed(head, k));
        }
    }
    // Only the crowd's own models: its gathering's parked vehicles stand where the race puts them.
    if (books.crowds)
        for (const auto& [name, crowd] : books.crowds->crowds)
            for (const std::string& model : crowd.models)
                add(places, model, "crowds.json crowds." + name);
    if (books.viewpoints) {
        gatherBoards(books.viewpoints->viewpoints, "viewpoints.json viewpoints.", places);
        gatherBoards(books.viewpoints->picnics, "viewpoints.json picnics.", places);
    }
    return places;
}

std::string ModelGround::placesText(std::span<const std::string> places, std::size_t most) {
    // Files in order of first appearance, each with its rests in order.
    std::vector<std::pair<std::string_view, std::vector<std::string_view>>> groups;
    // Asking a span for more than it holds is undefined, hence the min. The views taken below
    // point into the caller's strings, which outlive the call.
    for (std::string_view place : places.first(std::min(most, places.size()))) {
        const std::size_t space = place.find(' ');
        // Without a space, substr() up to npos takes the entire place as the file, and the rest is
        // empty.
        const std::string_view file = place.substr(0, space);
        const std::string_view rest =
            space == std::string_view::npos ? std::string_view{} : place.substr(space + 1);
        auto group =
            std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == file; });
        // Growing the vector may move its groups, so the iterator is taken anew from insert().
        if (group == groups.end()) group = groups.insert(groups.end(), {file, {}});
        group->second.push_back(rest);
    }
    std::string text;
    for (const auto& [file, rests] : groups) {
        if (!text.empty()) text += "; ";
        text += file;
        text += ' ';
        for (std::size_t i = 0; i < rests.size(); ++i) {
            if (i > 0) text += ", ";
            text += rests[i];
        }
    }
    // The test also guards the unsigned subtraction: 6 places with most 4 end in " and 2 more",
    // while 4 or fewer add nothing.
    if (places.size() > most)
        text += " and " + voveravu::integerText(static_cast<std::uint64_t>(places.size() - most)) + " more";
    return text;
}

} // namespace rovancore
