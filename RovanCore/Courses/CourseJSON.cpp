/*
 * Turns a Course into a JSON object and back again. The two directions are tied together only by
 * their key names, so a key renamed in one must be renamed in the other. Segments, features,
 * forks, the request, the road and the profile convert themselves; the small helpers wrap and
 * unwrap the lists. Reading fills a default Course field by field, then checks that the lists
 * which refer to one another by position fit together, and only then hands it out. What does not
 * fit ends in a MapDecodeError that names its place in the JSON.
 */
#include "RovanCore/Courses/Course.hpp"
#include "RovanJSON/JSONFields.hpp"
#include "VoverAvu/Support/NumberText.hpp"

#include <utility>

namespace rovancore {
namespace {

JSONValue numbers(const std::vector<double>& values) {
    std::vector<JSONValue> out;
    out.reserve(values.size());
    for (const double value : values)
        out.emplace_back(value);
    return JSONValue::makeArray(std::move(out));
}

// Works for a record type with a toJSON() of its own. The order of the records is kept, and must
// be: starts runs parallel to the segments, and lapForks names forks by their position in the
// list.
template <class T> JSONValue objects(const std::vector<T>& records) {
    std::vector<JSONValue> out;
    out.reserve(records.size());
    for (const auto& record : records)
        out.push_back(record.toJSON());
    return JSONValue::makeArray(std::move(out));
}

// The reverse of numbers(). Each item is read with its own path, so that an error can point at the
// element and not just at the list.
std::vector<double> readNumbers(JSONFields& fields, std::string_view key) {
    return fields.list(
        key, [](const JSONValue& item, const std::string& path) { return JSONValue::number(item, path); });
}

std::string count(std::size_t n) {
    return voveravu::integerText(std::uint64_t{n});
}

} // namespace

JSONValue Course::toJSON() const {
    // One inner list per lap, holding positions in forks_ and not fork ids. A lap without forks
    // still writes its empty list, as in [[0,2],[]], because the number of lists has to match
    // lapStarts on reading.
    std::vector<JSONValue> laps;
    laps.reserve(lapForks_.size());
    for (const auto& lap : lapForks_) {
        std::vector<JSONValue> positions;
        positions.reserve(lap.size());
        for (const std::size_t position : lap)
            positions.emplace_back(std::uint64_t{position});
        laps.push_back(JSONValue::makeArray(std::move(positions)));
    }
    std::vector<std::pair<std::string, JSONValue>> members{
        {"id", JSONValue(id_.text())},
        {"name", JSONValue(name_)},
        {"subtitle", JSONValue(subtitle_)},
        {"request", request_.toJSON()},
        {"segments", objects(segments_)},
        {"starts", numbers(starts_)},
        {"totalLength", JSONValue(totalLength_)},
        {"raceStart", JSONValue(raceStart_)},
        {"raceFinish", JSONValue(raceFinish_)},
        {"elevations", numbers(elevations_)},
        {"features", objects(features_)},
        {"estDuration", JSONValue(estDuration_)},
        {"ascent", JSONValue(ascent_)},
        {"forks", objects(forks_)},
    };
    // Written only when set: fromJSON takes a missing key as "no road", so a course without one
    // comes back without one. The same goes for ownProfile.
    if (road_) members.emplace_back("road", road_->toJSON());
    if (ownProfile_) members.emplace_back("ownProfile", ownProfile_->toJSON());
    members.emplace_back("lapStarts", numbers(lapStarts_));
    members.emplace_back("lapForks", JSONValue::makeArray(std::move(laps)));
    return JSONValue::makeObject(std::move(members));
}

Course Course::fromJSON(const JSONValue& value, std::string_view path) {
    JSONFields fields(value, std::string(path));
    Course course;
    const std::string idText = fields.string("id");
    const auto id = voveravu::Uuid::parse(idText);
    if (!id) throw MapDecodeError(fields.at("id"), "not a course identifier: \"" + idText + "\"");
    course.id_ = *id;
    course.name_ = fields.string("name");
    course.subtitle_ = fields.string("subtitle");
    course.request_ = CourseRequest::fromJSON(fields.need("request"), fields.at("request"));
    course.segments_ = fields.list("segments", [](const JSONValue& item, const std::string& itemPath) {
        return Segment::fromJSON(item, itemPath);
    });
    course.starts_ = readNumbers(fields, "starts");
    course.totalLength_ = fields.number("totalLength");
    course.raceStart_ = fields.number("raceStart");
    course.raceFinish_ = fields.number("raceFinish");
    course.elevations_ = readNumbers(fields, "elevations");
    course.features_ = fields.list("features", [](const JSONValue& item, const std::string& itemPath) {
        return CourseFeature::fromJSON(item, itemPath);
    });
    course.estDuration_ = fields.number("estDuration");
    course.ascent_ = fields.number("ascent");
    course.forks_ = fields.list("forks", [](const JSONValue& item, const std::string& itemPath) {
        return CourseFork::fromJSON(item, itemPath);
    });
    if (const JSONValue* road = fields.value("road"))
        course.road_ = LapRoad::fromJSON(*road, fields.at("road"));
    if (const JSONValue* own = fields.value("ownProfile"))
        course.ownProfile_ = RoadProfile::fromJSON(*own, fields.at("ownProfile"));
    course.lapStarts_ = readNumbers(fields, "lapStarts");
    // The forks have to be read before lapForks, whose positions are checked against their number.
    const std::size_t forkCount = course.forks_.size();
    course.lapForks_ = fields.list("lapForks", [forkCount](const JSONValue& lap, const std::string& lapPath) {
        return JSONValue::list(lap, lapPath, [forkCount](const JSONValue& item, const std::string& itemPath) {
            // Read as a signed number, so that a negative position is reported with its sign and
            // the casts below cannot change the value. With 3 forks, 0 to 2 pass, while 3 and -1
            // throw.
            const std::int64_t position = JSONValue::int64(item, itemPath);
            if (position < 0 || static_cast<std::uint64_t>(position) >= forkCount)
                throw MapDecodeError(itemPath, "fork position " + voveravu::integerText(position) +
                                                   " is not one of the " + count(forkCount) + " forks");
            return static_cast<std::size_t>(position);
        });
    });

    // The queries index one array by another: refuse what does not fit together.
    if (course.starts_.size() != course.segments_.size())
        throw MapDecodeError(fields.at("starts"), "has " + count(course.starts_.size()) + " entries for " +
                                                      count(course.segments_.size()) + " segments");
    if (course.elevations_.empty())
        throw MapDecodeError(fields.at("elevations"), "is empty (a course has at least one height sample)");
    // Two lists in lapForks need three entries in lapStarts. With no lists at all one entry is
    // still required, so lapStarts is never empty in a course read here.
    if (course.lapStarts_.size() != course.lapForks_.size() + 1)
        throw MapDecodeError(fields.at("lapStarts"),
                             "has " + count(course.lapStarts_.size()) + " entries, not one more than the " +
                                 count(course.lapForks_.size()) + " lists of lapForks");
    return course;
}

} // namespace rovancore
