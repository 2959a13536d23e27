/*
 * Hashes a special's tag and carries it through JSON. The address travels as its text and is
 * parsed again on reading, so a tag without one writes no "link" at all.
 */
#include "RovanCore/Multiplayer/Specials.hpp"

#include "RovanJSON/JSONFields.hpp"

namespace rovancore {

std::size_t SpecialEvent::Tag::hash() const {
    ValueHash h;
    h.field(id).field(title).field(about);
    h.optional(link, [](ValueHash& v, const URL& url) { v.text(url.string()); });
    return h.value;
}

JSONValue SpecialEvent::Tag::toJSON() const {
    JSONObjectBuilder out;
    out.set("id", id);
    out.set("title", title);
    out.set("about", about);
    if (link) out.set("link", link->string());
    return out.value();
}

SpecialEvent::Tag SpecialEvent::Tag::fromJSON(const JSONValue& value, std::string_view path) {
    JSONFields fields(value, std::string(path));
    Tag tag;
    tag.id = fields.string("id");
    tag.title = fields.string("title");
    tag.about = fields.string("about");
    if (const auto text = fields.optString("link")) {
        // An absent link leaves the tag without one, but a text that URL::parse refuses fails the
        // whole tag.
        tag.link = URL::parse(*text);
        if (!tag.link) throw MapDecodeError(fields.at("link"), "not an absolute web address");
    }
    return tag;
}

} // namespace rovancore
