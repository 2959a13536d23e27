// A map's cast riding as computer riders: each cast rider becomes a bot profile dressed in its skin,
// and a route design picks its cast's bots in cast order. No random draw: the same design always
// gives the same bots.
#include "RovanCore/Courses/RouteDesign.hpp"
#include "RovanCore/Maps/Kit.hpp"
#include "RovanCore/Maps/MapCastRider.hpp"
#include "RovanCore/Maps/MapSkin.hpp"
#include "RovanCore/Rider/BotProfile.hpp"

#include <algorithm>
#include <map>

namespace rovancore {

BotProfile MapCastRider::bot(const MapSkin* skin, std::int64_t index) const {
    // The built-in rider of the same personality lends its voice; the roster's first when none has it.
    const std::span<const BotProfile> roster = BotProfile::roster();
    const auto same = std::find_if(roster.begin(), roster.end(), [&](const BotProfile& profile) {
        return profile.personality == personality;
    });
    const BotProfile& voice = same != roster.end() ? *same : roster.front();

    BotProfile profile;
    profile.id = botID();
    profile.name = name;
    profile.shortName = name;
    profile.emoji = emoji;
    const auto colours = static_cast<std::int64_t>(Kit::colors.size());
    const std::int64_t turn = (index % colours + colours) % colours;
    profile.colorHex = skin ? skin->nameColour() : Kit::colors[static_cast<std::size_t>(turn)];
    profile.specialty = specialty;
    profile.personality = personality;
    profile.bio = bio;
    profile.strength = strength;
    profile.aggression = aggression;
    profile.chattiness = chattiness;
    profile.voiceLanguage = voice.voiceLanguage;
    profile.voicePitch = voice.voicePitch;
    profile.voiceRate = voice.voiceRate;
    profile.preferredVoices = voice.preferredVoices;
    profile.elevenVoice = voice.elevenVoice;
    profile.openAIVoice = voice.openAIVoice;
    profile.openAIStyle = voice.openAIStyle;
    profile.pattern = skin ? skin->pattern : JerseyPattern::solid();
    profile.kokoroVoice = voice.kokoroVoice;
    profile.kokoroSpeed = voice.kokoroSpeed;
    profile.lines = lines;
    if (skin) {
        profile.kit = skin->kit();
        profile.jerseyTexture = skin->jerseyTexture;
        profile.jerseyTint = skin->jerseyTint;
        profile.attach = skin->attach;
        profile.hides = skin->hides;
    }
    return profile;
}

std::vector<BotProfile> RouteDesign::castBots(std::int64_t count) const {
    std::vector<BotProfile> bots;
    if (cast.empty() || count <= 0) return bots;
    std::map<std::string_view, const MapSkin*> byID;
    for (const MapSkin& skin : skins)
        byID.emplace(skin.id, &skin); // the first of a shared id stays
    const std::size_t taken = std::min(cast.size(), static_cast<std::size_t>(count));
    bots.reserve(taken);
    for (std::size_t i = 0; i < taken; ++i) {
        const MapCastRider& rider = cast[i];
        const MapSkin* skin = nullptr;
        if (rider.skin)
            if (const auto found = byID.find(*rider.skin); found != byID.end()) skin = found->second;
        bots.push_back(rider.bot(skin, static_cast<std::int64_t>(i)));
    }
    return bots;
}

} // namespace rovancore
