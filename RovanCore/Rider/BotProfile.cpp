/*
 * Looks up computer riders and their genders in the built-in roster, and hashes a whole profile
 * field by field. The roster is short, so a linear search by id is enough.
 */
#include "RovanCore/Rider/BotProfile.hpp"

#include <algorithm>

namespace rovancore {

// roster() and genders(), the characters themselves, are in BotProfileRoster.cpp.

const BotProfile* BotProfile::find(std::string_view id) {
    const auto all = roster();
    const auto it = std::find_if(all.begin(), all.end(), [&](const BotProfile& p) { return p.id == id; });
    // The pointer refers to the roster's own element, not to the local span, so it stays usable
    // after the return.
    return it == all.end() ? nullptr : &*it;
}

std::optional<RiderGender> BotProfile::gender() const {
    const auto& table = genders();
    const auto it = table.find(id);
    if (it == table.end()) return std::nullopt;
    return it->second;
}

std::size_t BotProfile::hash() const {
    ValueHash h;
    h.field(id).field(name).field(shortName).field(emoji).field(colorHex);
    h.field(specialty).field(personality).field(bio).field(strength).field(aggression).field(chattiness);
    h.field(voiceLanguage).field(voicePitch).field(voiceRate).field(preferredVoices).field(signature);
    h.field(elevenVoice).field(openAIVoice).field(openAIStyle).field(pattern).field(team).field(leadsOut);
    h.field(kokoroVoice).field(kokoroSpeed);
    // The count goes in before the pairs, so the hash also reflects where this variable-length run
    // ends and the next fields begin.
    h.add(lines.size());
    for (const auto& [event, said] : lines)
        h.field(event).field(said);
    h.field(kit).field(jerseyTexture).field(jerseyTint);
    h.add(attach.size());
    for (const auto& [part, model] : attach)
        h.field(part).field(model);
    h.field(hides);
    return h.value;
}

} // namespace rovancore
