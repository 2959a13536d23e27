// Stored-property defaults of Models' types, as the types are made with no
// arguments. Each type keeps its defaults in its own default member initialisers.
#include "RovanCore/Models/ChartBook.hpp"
#include "RovanCore/Models/CityKit.hpp"
#include "RovanCore/Models/CrowdBook.hpp"
#include "RovanCore/Models/FlockBook.hpp"
#include "RovanCore/Models/ForestBook.hpp"
#include "RovanCore/Models/HerdBook.hpp"
#include "RovanCore/Models/JPEGHeader.hpp"
#include "RovanCore/Models/LandmarkBook.hpp"
#include "RovanCore/Models/LifeBook.hpp"
#include "RovanCore/Models/MapProps.hpp"
#include "RovanCore/Models/ModelFolder.hpp"
#include "RovanCore/Models/ModelGround.hpp"
#include "RovanCore/Models/ModelListing.hpp"
#include "RovanCore/Models/ModelMaterials.hpp"
#include "RovanCore/Models/ModelVary.hpp"
#include "RovanCore/Models/OBJModel.hpp"
#include "RovanCore/Models/PropCopy.hpp"
#include "RovanCore/Models/PropScene.hpp"
#include "RovanCore/Models/RoadsideBoards.hpp"
#include "RovanCore/Models/RoadsideBook.hpp"
#include "RovanCore/Models/SignKit.hpp"
#include "RovanCore/Models/StructureBook.hpp"
#include "RovanCore/Models/VillageBook.hpp"
#include "RovanCore/Training/PowerCurve.hpp"

#include <gtest/gtest.h>

using namespace rovancore;

// Members that start as nullopt can tell "not given" from a given 0, while plain members such as
// glow start at a usable value. Turning one kind into the other changes what code reading the
// material has to test for.
TEST(Defaults, ModelMaterials) {
    EXPECT_TRUE(ModelMaterials{}.materials.empty());
    // C++ accepts a const object with no initialiser only if its class sets up its own members. A
    // plain number added to Material without a default should therefore stop this line compiling,
    // before a test runs.
    const ModelMaterials::Material material;
    EXPECT_EQ(material.build, std::nullopt);
    EXPECT_EQ(material.color, std::nullopt);
    EXPECT_EQ(material.hex, std::nullopt);
    EXPECT_EQ(material.project, std::nullopt);
    EXPECT_EQ(material.roughness, std::nullopt);
    EXPECT_EQ(material.texture, std::nullopt);
    EXPECT_FALSE(material.doubleSided);
    EXPECT_EQ(material.glow, 0);
    const ModelMaterials::Projection projection;
    EXPECT_EQ(projection.normal, std::nullopt);
    // The extra parentheses keep the macro from taking the comma between the braces as the start
    // of another argument. Other braced values in these tests are wrapped for the same reason.
    EXPECT_EQ(projection.tile, (Simd2<float>{1, 1}));
    EXPECT_EQ(projection.grain, ModelMaterials::Projection::Axis::y);
    EXPECT_EQ(projection.rotate, 0);
    EXPECT_EQ(projection.contrast, 1);
    EXPECT_FALSE(projection.own);
    EXPECT_EQ(projection.bump, 1);
    // Braces zero a plain member that has no initialiser of its own, so this form of check sees 0
    // whether or not the type spells the default out.
    EXPECT_EQ(ModelMaterials::Build{}.seed, 0);
    EXPECT_EQ(ModelMaterials::limits.bytes, 16'777'216u); // 16 MiB
    EXPECT_EQ(ModelMaterials::limits.materials, 4'096u);
    EXPECT_EQ(ModelMaterials::WorldLook{}.normal, std::nullopt);
    EXPECT_EQ(ModelMaterials::worldLooksLimit, 16);
}

TEST(Defaults, OBJModel) {
    // Even if no two triangles share a corner, 50,000 of them need 150,000 vertices, which fits
    // under the limit of 250,000. Raising the triangle limit past 83,333 would end that.
    const OBJLimits limits;
    EXPECT_EQ(limits.bytes, 16'777'216); // 16 MiB
    EXPECT_EQ(limits.coordinate, 100'000);
    EXPECT_EQ(limits.lineBytes, 4'096); // 4 KiB
    EXPECT_EQ(limits.materials, 256);
    EXPECT_EQ(limits.parts, 1'024);
    EXPECT_EQ(limits.triangles, 50'000);
    EXPECT_EQ(limits.vertices, 250'000);
    // The named preset and a default-made OBJLimits must stay equal, so a limit changed in one
    // place has to be changed in the other too.
    EXPECT_EQ(limits, OBJLimits::model);
    const OBJModel model;
    EXPECT_TRUE(model.parts.empty());
    EXPECT_TRUE(model.warnings.empty());
    const OBJModel::Mesh mesh;
    // The flag starts true although normals starts empty, so on a fresh mesh it doesn't show that
    // there are normals to use; look at the normals list for that.
    EXPECT_TRUE(mesh.normalsFromFile);
    EXPECT_TRUE(mesh.colors.empty());
    EXPECT_TRUE(mesh.indices.empty());
    EXPECT_TRUE(mesh.normals.empty());
    EXPECT_TRUE(mesh.positions.empty());
    EXPECT_TRUE(mesh.sway.empty());
    EXPECT_TRUE(mesh.uvs.empty());
    EXPECT_EQ(mesh.material, "");
    const OBJModel::Part part;
    EXPECT_TRUE(part.meshes.empty());
    EXPECT_EQ(part.name, std::nullopt);
    EXPECT_EQ(part.opens, std::nullopt);
    EXPECT_EQ(part.pivot, (Simd3<float>{0, 0, 0}));
    EXPECT_EQ(OBJModel::Opening{}.reach, 30);
    EXPECT_EQ(OBJError{}.line, 0);
}

TEST(Defaults, MapProps) {
    const MapProps::Limits limits;
    EXPECT_EQ(limits.bytes, 16'777'216u); // 16 MiB
    EXPECT_EQ(limits.placements, 20'000u);
    EXPECT_EQ(limits.scatter, 5'000);
    EXPECT_EQ(limits.copies, 50'000);
    // As with OBJLimits, the default and the named standard are held together: a value changed in
    // just one of them fails here.
    EXPECT_EQ(limits, MapProps::Limits::standard);
    EXPECT_TRUE(MapProps{}.props.empty());
    // The designated initialisers give a thing and a place, and the members left out fall back to
    // their own defaults, which the lines below check. C++ wants such names in the order the
    // members are declared, so reordering Placement can break this line.
    const MapProps::Placement placement{.thing = {MapProps::Thing::Model{"gate"}},
                                        .place = MapProps::Point{}};
    EXPECT_EQ(placement.scale, 1);
    EXPECT_EQ(placement.vary, std::nullopt);
    EXPECT_EQ(placement.clear, 0);
    EXPECT_EQ(placement.lift, 0);
    EXPECT_EQ(placement.yaw, 0);
    const MapProps::Along along;
    EXPECT_EQ(along.every, std::nullopt);
    EXPECT_EQ(along.from, 0);
    EXPECT_EQ(along.to, 1);
    // This side is MapProps' own and starts at right, while a roadside scene's side, a different
    // type, starts at either.
    EXPECT_EQ(along.side, MapProps::Side::right);
    EXPECT_EQ(along.offset, 0);
    EXPECT_FALSE(along.bend);
    EXPECT_EQ(MapProps::Billboard{}.image, std::nullopt);
    EXPECT_EQ(MapProps::Billboard{}.mount, MapProps::Billboard::Mount::stand);
    EXPECT_EQ(MapProps::Billboard{}.sides, 1);
    EXPECT_FALSE(MapProps::Billboard{}.lit);
    // A placement's scale is a plain 1, but a scatter's is optional, so code handling both can't
    // read them the same way.
    EXPECT_EQ(MapProps::Scatter{}.scale, std::nullopt);
    // The starting seed is 1 here, but 0 for a material's build and for a flock, so one shared
    // default would not suit all three.
    EXPECT_EQ(MapProps::Scatter{}.seed, 1u);
}

TEST(Defaults, PropCopy) {
    // Only the thing is given, so tints and bend show what a copy holds before anything else sets
    // them.
    const PropCopy copy{.thing = {MapProps::Thing::Model{"gate"}}};
    EXPECT_TRUE(copy.tints.empty());
    // Bend is optional here but a plain bool in MapProps::Along, so an unset bend is a state of
    // its own in a copy.
    EXPECT_EQ(copy.bend, std::nullopt);
}

TEST(Defaults, PropScene) {
    EXPECT_TRUE(PropScene{}.pieces.empty());
    const PropScene::Piece piece;
    EXPECT_EQ(piece.scale, 1);
    EXPECT_TRUE(piece.tint.empty());
    EXPECT_FALSE(piece.flat);
    EXPECT_EQ(piece.lift, 0);
    EXPECT_EQ(piece.yaw, 0);
    EXPECT_EQ(PropScene::limits.bytes, 1'048'576u); // 1 MiB
    EXPECT_EQ(PropScene::limits.pieces, 2'000u);
}

TEST(Defaults, ModelVary) {
    // ModelVary describes the choice and its Copy holds one outcome: scale is an optional range in
    // the first and a single number in the second. A default Copy has scale 1 and no tints.
    const ModelVary vary;
    EXPECT_EQ(vary.scale, std::nullopt);
    EXPECT_TRUE(vary.tint.empty());
    const ModelVary::Copy copy;
    EXPECT_EQ(copy.scale, 1);
    EXPECT_TRUE(copy.tints.empty());
}

TEST(Defaults, CrowdHerdFlockBooks) {
    EXPECT_TRUE(CrowdBook{}.crowds.empty());
    EXPECT_EQ(CrowdBook::Crowd{}.gather, std::nullopt);
    const CrowdBook::Gather gather;
    // CrowdBook::read also gives 1 when a file leaves turnout out, which CrowdBookTests checks, so
    // changing this default means keeping the two in step.
    EXPECT_EQ(gather.turnout, 1);
    EXPECT_TRUE(gather.tints.empty());
    EXPECT_TRUE(HerdBook{}.herds.empty());
    EXPECT_TRUE(FlockBook{}.flocks.empty());
}

TEST(Defaults, SignKit) {
    const SignKit kit;
    EXPECT_EQ(kit.foot, (SignKit::Pair{0.5, 0.16}));
    EXPECT_EQ(kit.postColor, (SignKit::Colour{0.5f, 0.5f, 0.5f}));
    // The comparison is exact, and 0.12 has no exact binary form. It holds for a double member; a
    // float one would round differently and fail against this double literal.
    EXPECT_EQ(kit.postWidth, 0.12);
    EXPECT_TRUE(kit.areas.empty());
    EXPECT_TRUE(kit.styles.empty());
    EXPECT_EQ(kit.street, std::nullopt);
}

TEST(Defaults, LandmarkPieces) {
    const LandmarkBook::Sign sign;
    EXPECT_EQ(sign.yaw, 0);
    EXPECT_TRUE(sign.routes.empty());
    const LandmarkBook::Board board;
    EXPECT_TRUE(board.textures.empty());
    EXPECT_EQ(board.frames, 1);
    // pictures() is worked out, not stored: with no textures it gives 0 even though frames is 1,
    // so frames alone doesn't show that a board has something to display.
    EXPECT_EQ(board.pictures(), 0);
    EXPECT_EQ(board.dwell, 4);
    EXPECT_EQ(board.here, "");
    EXPECT_EQ(board.range, 900);
    const LandmarkBook::Landmark kind;
    EXPECT_EQ(kind.model, std::nullopt);
    EXPECT_TRUE(kind.turn.empty());
    EXPECT_TRUE(kind.fitted.empty());
    EXPECT_EQ(kind.table, std::nullopt);
    EXPECT_EQ(kind.herd, std::nullopt);
    EXPECT_TRUE(kind.footprint.empty());
    EXPECT_EQ(kind.place, LandmarkBook::Placing::spot);
    EXPECT_EQ(kind.from, std::nullopt);
    EXPECT_EQ(kind.gap, 0);
    EXPECT_EQ(kind.side, (LandmarkBook::Vec2{1, 0}));
    EXPECT_EQ(kind.building, std::nullopt);
    EXPECT_EQ(kind.margin, (LandmarkBook::Vec2{2.5, 6}));
    EXPECT_EQ(kind.shift, 4);
    EXPECT_FALSE(kind.river);
    // Footings and sight start on, while river, skyscraper and cluster start off. A landmark that
    // wants neither of the first two has to turn them off explicitly.
    EXPECT_TRUE(kind.footings);
    EXPECT_TRUE(kind.sight);
    EXPECT_EQ(kind.clearTrees, 0);
    EXPECT_FALSE(kind.skyscraper);
    EXPECT_FALSE(kind.cluster);
    EXPECT_TRUE(kind.signs.empty());
    EXPECT_EQ(kind.board, std::nullopt);
    const LandmarkBook::Turn turn;
    EXPECT_FALSE(turn.vertical);
    EXPECT_EQ(turn.direction, 1);
    EXPECT_EQ(turn.facing, 0);
    EXPECT_EQ(turn.period(3), 0); // none to cycle through
    // Like period, phase gives 0 for a turn that holds no values, so a default turn can be asked
    // without checking first that it is empty.
    EXPECT_EQ(turn.phase(3), 0);
    const LandmarkBook::Placed placed;
    EXPECT_EQ(placed.far, std::nullopt);
    EXPECT_EQ(placed.yaw, 0);
    // A placed landmark's table is a bool that starts true, while the table of the landmark kind
    // above is an optional that starts unset. The shared name hides two different types.
    EXPECT_TRUE(placed.table);
    const LandmarkBook::Site site;
    // An unset y stays distinct from a y of 0, whereas lift is a plain number that starts at 0.
    EXPECT_EQ(site.y, std::nullopt);
    EXPECT_EQ(site.lift, 0);
    EXPECT_EQ(site.yaw, 0);
    EXPECT_EQ(site.height, 10);
    EXPECT_TRUE(site.paths.empty());
}

TEST(Defaults, ChartBook) {
    // The title goes in through the constructor; the rest of the book is left to its defaults.
    const ChartBook book("Coast");
    EXPECT_EQ(book.title, "Coast");
    EXPECT_EQ(book.subtitle, std::nullopt);
    EXPECT_EQ(book.picture, std::nullopt);
    EXPECT_FALSE(book.painted);
    EXPECT_EQ(book.tone, (ChartBook::Tone{1, 1, false}));
    // Card is compared with tone rather than with written-out values, so the two defaults have to
    // change together.
    EXPECT_EQ(book.card, book.tone);
    EXPECT_EQ(book.regions, std::nullopt);
    EXPECT_EQ(book.villages, std::nullopt);
    EXPECT_TRUE(book.hide.empty());
    EXPECT_EQ(book.squares, std::nullopt);
    EXPECT_TRUE(book.landmarks.empty());
    const ChartBook::Landmark landmark;
    EXPECT_EQ(landmark.name, std::nullopt);
    // With all three bytes full this is white, whichever order the channels are stored in.
    EXPECT_EQ(landmark.color, 0xFFFFFFu);
    EXPECT_TRUE(landmark.badge.empty());
    EXPECT_EQ(landmark.mark, "dot");
    EXPECT_EQ(landmark.rope, std::nullopt);
    EXPECT_TRUE(landmark.turning.empty());
    // 262,144 bytes is 256 KiB, a quarter of the 1 MiB that JPEGHeader::looked allows on the next
    // line.
    EXPECT_EQ(ChartBook::maxBytes, 262'144u);
    EXPECT_EQ(JPEGHeader::looked, 1'048'576u);
}

TEST(Defaults, CityKit) {
    const CityKit kit;
    // The lists are joined into one condition, so a failure shows that one of them isn't empty but
    // not which. The same goes for the other joined checks below.
    EXPECT_TRUE(kit.styles.empty() && kit.colours.empty() && kit.numbers.empty() && kit.parts.empty() &&
                kit.trees.empty() && kit.traffic.empty() && kit.bridges.empty() && kit.palettes.empty());
    const CityKit::Style style;
    EXPECT_TRUE(style.windows);
    EXPECT_FALSE(style.parades || style.period);
    EXPECT_EQ(style.roof, std::nullopt);
    EXPECT_EQ(style.slate, std::nullopt);
    EXPECT_EQ(CityKit::Tree{}.tint, (std::array<float, 3>{1, 1, 1}));
    EXPECT_EQ(CityKit::maxBytes, 1'048'576u);
}

TEST(Defaults, LifeBook) {
    const LifeBook book;
    EXPECT_TRUE(book.movers.empty() && book.flocks.empty() && book.moving.empty() && book.timelines.empty());
    const LifeBook::Mover mover;
    EXPECT_EQ(mover.count, 1);
    // Height is compared as a whole value made by its at function, so the kind of height counts as
    // well as the number if its equality covers both.
    EXPECT_EQ(mover.height, LifeBook::Height::at(0));
    EXPECT_EQ(mover.scale, 1);
    EXPECT_TRUE(mover.routes.empty() && mover.tints.empty());
    EXPECT_EQ(mover.bob, std::nullopt);
    EXPECT_EQ(mover.facing, std::nullopt);
    EXPECT_EQ(mover.lean, std::nullopt);
    EXPECT_EQ(mover.name, std::nullopt);
    EXPECT_EQ(mover.spin, std::nullopt);
    const LifeBook::Flock flock;
    EXPECT_TRUE(flock.routes.empty());
    EXPECT_EQ(flock.name, std::nullopt);
    EXPECT_EQ(flock.phase, 0);
    EXPECT_EQ(flock.seed, 0u);
    EXPECT_EQ(flock.slower, 0);
    EXPECT_EQ(LifeBook::Graze{}.dip, 40);
    const LifeBook::Timeline timeline;
    // The field which tells the kinds of start apart, and a timeline given no start is on the
    // clock kind.
    EXPECT_EQ(timeline.start.which, LifeBook::Timeline::Start::Case::clock);
    EXPECT_TRUE(timeline.effects.empty() && timeline.moments.empty());
    EXPECT_EQ(timeline.name, std::nullopt);
    EXPECT_EQ(timeline.yaw, 0);
    const LifeBook::Timeline::Effect effect;
    EXPECT_EQ(effect.below, std::nullopt);
    EXPECT_EQ(effect.with, std::nullopt);
    const LifeBook::Timeline::Part part;
    EXPECT_TRUE(part.keys.empty() && part.shown.empty());
    EXPECT_EQ(part.flicker, std::nullopt);
    EXPECT_EQ(part.hideAbove, std::nullopt);
    EXPECT_EQ(part.stretch, std::nullopt);
    EXPECT_EQ(part.with, std::nullopt);
    EXPECT_FALSE(part.additive);
    // 4,194,304 bytes is 4 MiB, four times the limit of the city, village, forest, landmark and
    // structure books.
    EXPECT_EQ(LifeBook::maxBytes, 4'194'304u);
    EXPECT_EQ(LifeBook::maxMovers, 512u);
    EXPECT_EQ(LifeBook::maxPoints, 4'000u);
    EXPECT_EQ(LifeBook::Timeline::Key{}.ease, LifeBook::Timeline::Key::Ease::linear);
    EXPECT_EQ(effect.opacity, 1);
    EXPECT_TRUE(LifeBook::Timeline::Place{}.routes.empty());
}

TEST(Defaults, VillageBook) {
    const VillageBook book;
    EXPECT_TRUE(book.styles.empty() && book.villageStyles.empty() && book.regionStyles.empty() &&
                book.kinds.empty() && book.squares.empty() && book.shopSigns.empty() && book.signs.empty());
    EXPECT_EQ(book.otherwise, "");
    EXPECT_EQ(book.chalets, std::nullopt);
    EXPECT_EQ(book.town, std::nullopt);
    const VillageBook::Style style;
    EXPECT_TRUE(style.odd.empty() && style.shutters.empty());
    EXPECT_EQ(style.socle, std::nullopt);
    EXPECT_EQ(style.chimney, std::nullopt);
    EXPECT_FALSE(style.surrounds);
    // The odd list starts empty and its chance starts at 0, so the two agree; the same holds for
    // socle, which is unset and has a chance of 0.
    EXPECT_EQ(style.oddChance, 0);
    EXPECT_EQ(style.socleChance, 0);
    const VillageBook::Choice choice;
    EXPECT_TRUE(choice.walls.empty());
    EXPECT_FALSE(choice.shop);
    EXPECT_EQ(choice.share, 0);
    const VillageBook::Kind kind;
    // These four start on and the flags checked below start off, so a kind that sets nothing gets
    // bunting, flowers, street life and washing but no kerb, lamp, square or quay.
    EXPECT_TRUE(kind.bunting && kind.flowers && kind.streetLife && kind.washing);
    EXPECT_TRUE(kind.cars.empty() && kind.core.empty() && kind.edge.empty() && kind.inner.empty() &&
                kind.shops.empty());
    EXPECT_FALSE(kind.kerb || kind.lamp || kind.lane || kind.light || kind.square);
    EXPECT_FALSE(kind.boats || kind.jetties || kind.pier || kind.quay);
    const VillageBook::Shop shop;
    // The single fill has a value while the fills list starts empty, so a shop without a list
    // still has a colour. The text's bytes are all far higher than the fill's, which puts light
    // lettering on a dark ground.
    EXPECT_EQ(shop.fill, 0x2A2A2Au);
    EXPECT_EQ(shop.text, 0xF4EFE2u);
    EXPECT_TRUE(shop.fills.empty());
    EXPECT_EQ(shop.table, std::nullopt);
    EXPECT_EQ(VillageBook::Sign{}.sub, std::nullopt);
    EXPECT_EQ(VillageBook::maxBytes, 1'048'576u);
}

TEST(Defaults, RoadsideBook) {
    const RoadsideBook book;
    EXPECT_TRUE(book.decks.empty() && book.scenes.empty() && book.spacing.empty() &&
                book.villageEdges.empty());
    EXPECT_EQ(book.bridgeheads, std::nullopt);
    EXPECT_EQ(book.junctions, std::nullopt);
    EXPECT_EQ(book.summits, std::nullopt);
    EXPECT_EQ(book.farDetail, 25);
    EXPECT_EQ(RoadsideBook::Deck{}.snowy, std::nullopt);
    const RoadsideBook::Line line;
    EXPECT_EQ(line.end, std::nullopt);
    EXPECT_TRUE(line.bend == 0 && line.block == 0 && line.climb == 0 && line.climbAt == 0);
    const RoadsideBook::Scene scene;
    EXPECT_TRUE(scene.variants.empty());
    EXPECT_TRUE(scene.aboveRoad == std::nullopt && scene.line == std::nullopt &&
                scene.slopeAbove == std::nullopt && scene.water == std::nullopt);
    EXPECT_FALSE(scene.anySide || scene.beach || scene.big);
    EXPECT_EQ(scene.straight, 0);
    // Here landmarks is a number, although LandmarkBook and ChartBook use the same name for a
    // list. It starts at 55, while straight starts at 0.
    EXPECT_EQ(scene.landmarks, 55);
    EXPECT_EQ(scene.side, RoadsideBook::Side::either);
    const RoadsideBook::Variant variant;
    EXPECT_EQ(variant.arms, std::nullopt);
    EXPECT_EQ(variant.snowy, std::nullopt);
}

TEST(Defaults, ForestBook) {
    const ForestBook book;
    EXPECT_TRUE(book.plants.empty() && book.forests.empty() && book.meadows.empty());
    const ForestBook::Plant plant;
    // The underscore is needed because or is a reserved word in C++, another spelling of ||.
    EXPECT_EQ(plant.or_, std::nullopt);
    EXPECT_EQ(plant.height, std::nullopt);
    EXPECT_EQ(ForestBook::Stand{}.spacing, std::nullopt);
    EXPECT_EQ(ForestBook::Meadow{}.contact, std::nullopt);
    const ForestBook::Forest forest;
    EXPECT_EQ(forest.snags, std::nullopt);
    EXPECT_EQ(forest.edges, std::nullopt);
    EXPECT_EQ(forest.water, std::nullopt);
    // Ground is held directly in the forest, so it can be reached without a test, but flowers,
    // litter and contact inside it are optional and need one.
    EXPECT_EQ(forest.ground.flowers, std::nullopt);
    EXPECT_EQ(forest.ground.litter, std::nullopt);
    EXPECT_EQ(forest.ground.contact, std::nullopt);
    EXPECT_EQ(ForestBook::maxBytes, 1'048'576u);
    // Arrays compare element by element, so the order of the names counts as well as the names.
    // Adding a fifth changes the array's type, and this line must change with it.
    EXPECT_EQ(ForestBook::flavours,
              (std::array<std::string_view, 4>{"mediterranean", "alpine", "temperate", "other"}));
}

TEST(Defaults, LandmarkBookViewpointsStructures) {
    const LandmarkBook book;
    EXPECT_TRUE(book.landmarks.empty() && book.boats.empty() && book.placed.empty() && book.sites.empty());
    EXPECT_EQ(book.avenue, std::nullopt);
    EXPECT_EQ(book.heights, std::nullopt);
    // The book's avenue is optional and starts unset, so a start and an end of 0 belong to an
    // avenue that has been made, not to a missing one.
    const LandmarkBook::Avenue avenue;
    EXPECT_EQ(avenue.start, 0);
    EXPECT_EQ(avenue.end, 0);
    EXPECT_EQ(LandmarkBook::maxBytes, 1'048'576u);
    const RoadsideBoards boards;
    EXPECT_TRUE(boards.viewpoints.empty() && boards.picnics.empty());
    // 65,536 bytes is 64 KiB, a sixteenth of the 1 MiB that the landmark and structure books
    // allow.
    EXPECT_EQ(RoadsideBoards::maxBytes, 65'536u);
    const StructureBook structures;
    EXPECT_TRUE(structures.climbs.empty() && structures.galleries.empty());
    EXPECT_FALSE(structures.findBends);
    const StructureBook::Climb climb;
    EXPECT_EQ(climb.name, std::nullopt);
    EXPECT_TRUE(climb.routes.empty());
    EXPECT_EQ(StructureBook::maxBytes, 1'048'576u);
}

TEST(Defaults, ModelGround) {
    const ModelGround::Books books;
    EXPECT_TRUE(books.scenes.empty());
    // These members are read as booleans and start false, while scenes is a container and starts
    // empty. Code that uses a Books has to test these before reaching into them.
    EXPECT_FALSE(books.props || books.roadside || books.villages || books.crowds || books.viewpoints);
    EXPECT_EQ(ModelGround::sunkTolerance, 0.25f);
    EXPECT_EQ(ModelGround::sunkShare, 0.25f);
    // The f matters here: 0.05 rounds differently as a float and as a double, so the exact
    // comparison needs both sides to be floats. For 0.25, which both hold exactly, it makes no
    // difference.
    EXPECT_EQ(ModelGround::floatTolerance, 0.05f);
    EXPECT_EQ(ModelGround::panelShare, 0.25f);
}

TEST(Defaults, ModelListingAndFolders) {
    const ModelListing listing;
    EXPECT_TRUE(listing.parts.empty() && listing.tints.empty() && listing.triangles.empty());
    EXPECT_EQ(listing.category, std::nullopt);
    EXPECT_EQ(listing.problem, std::nullopt);
    EXPECT_EQ(listing.title, std::nullopt);
    EXPECT_EQ(listing.size, (OBJModel::Vec3{0, 0, 0}));
    EXPECT_EQ(ModelListing::Part{}.count, 0);
    EXPECT_EQ(ModelListing::catalogueFile, "catalog.json");
    EXPECT_EQ(BaseFolder::name, "Base");
    // The full paths are written out, so renaming the folder means changing name, models and
    // textures together.
    EXPECT_EQ(BaseFolder::models, "Base/models");
    EXPECT_EQ(BaseFolder::textures, "Base/textures");
}
