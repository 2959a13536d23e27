// A package's identity list, identifier and signatures. Only the top-level signatures.json is left
// out of the list (skins/signatures.json is an ordinary skin), so signing never changes what is
// signed.
#include "RovanCore/Maps/MapWad.hpp"

#include "VoverAvu/Crypto/Identity.hpp"

#include <algorithm>
#include <charconv>

namespace rovancore {

using voveravu::Bytes;
using voveravu::ByteView;
using Signature = MapPackage::Signature;

namespace {

// Every signature of the list verified against one message, in order.
MapPackage::SignatureCheck check(const std::vector<Signature>& signatures, ByteView message) {
    // Each signature is verified with the key it carries, so good means that the signature matches
    // its own key and the message; whether anyone trusts that key isn't judged here.
    MapPackage::SignatureCheck result;
    for (const Signature& signature : signatures)
        (voveravu::Identity::verify(signature.signature, message, signature.key) ? result.good : result.bad)
            .push_back(signature);
    return result;
}

// The signatures of the file that read, none when it is absent or doesn't read as a whole.
std::vector<Signature> readableSignatures(const MapWad& wad, std::span<const std::string> trusting = {}) {
    try {
        return wad.signatureReading(trusting).signatures;
    } catch (const MapPackageError&) {
        // A file that can't be read counts as no signatures, so signatureCheck comes back empty
        // and countersigned starts a new list instead of failing.
        return {};
    }
}

} // namespace

// One line per file: path, size in decimal, SHA-256 in hex, separated by spaces. A 5-byte file
// "a.txt" gives "a.txt 5 ", its digest and a newline. Any change to the order or the separators
// changes contentHash and so breaks existing signatures.
Bytes MapWad::identityList() const {
    Bytes list;
    // std::map keeps the paths in byte order already.
    for (const auto& [path, bytes] : files) {
        if (path == signaturesEntry) continue;
        // The largest 64-bit size has 20 digits, so to_chars can't run out of room and its error
        // code needn't be read.
        char length[24];
        const auto end = std::to_chars(std::begin(length), std::end(length), bytes.size()).ptr;
        const std::string digest = voveravu::hex(voveravu::sha256(bytes));
        list.insert(list.end(), path.begin(), path.end());
        list.push_back(' ');
        list.insert(list.end(), std::begin(length), end);
        list.push_back(' ');
        list.insert(list.end(), digest.begin(), digest.end());
        list.push_back('\n');
    }
    return list;
}

// Computed anew on each call, hashing all listed files, so a caller that needs it repeatedly
// should keep the result.
voveravu::Digest32 MapWad::contentHash() const {
    return voveravu::sha256(identityList());
}

std::string MapWad::contentID() const {
    return voveravu::hex(contentHash());
}

Bytes MapWad::signedMessage() const {
    return MapPackage::signedMessage(contentHash());
}

// Unlike readableSignatures, this lets whatever parseSignatures throws reach the caller; only an
// absent file gives an empty list.
std::vector<Signature> MapWad::signatures() const {
    const auto file = files.find(std::string(signaturesEntry));
    if (file == files.end()) return {};
    return MapPackage::parseSignatures(file->second);
}

MapPackage::SignatureReading MapWad::signatureReading(std::span<const std::string> trusting) const {
    const auto file = files.find(std::string(signaturesEntry));
    if (file == files.end()) return {};
    return MapPackage::readSignatures(file->second, trusting);
}

MapPackage::SignatureCheck MapWad::signatureCheck(std::span<const std::string> trusting) const {
    return check(readableSignatures(*this, trusting), signedMessage());
}

MapWad MapWad::countersigned(const voveravu::Identity& identity) const {
    return countersigned(identity.publicKey(), [&](ByteView message) { return identity.sign(message); });
}

MapWad MapWad::countersigned(const voveravu::Key32& publicKey, const MapPackage::Signer& sign) const {
    const Bytes message = signedMessage();
    MapPackage holder;
    try {
        // Only signatures that verify against the present content are passed on. The new signature
        // is made over that same message, so the old ones stay valid beside it.
        holder.signatures =
            MapPackage::keptForCountersigning(check(readableSignatures(*this), message).good, publicKey);
    } catch (const MapPackageError& full) {
        throw MapWadError(full.message());
    }
    const auto signature = sign(message);
    if (!signature) throw MapWadError("the map couldn't be signed: signing with the key failed");
    holder.signatures.push_back({publicKey, *signature});
    MapWad out = *this;
    // The identity list leaves this entry out, so the copy has the same contentHash as the
    // original.
    out.files.insert_or_assign(std::string(signaturesEntry), holder.signaturesJSON());
    return out;
}

MapWad MapWad::replacing(const std::string& path, Bytes bytes) const {
    MapWad out = *this;
    out.files.insert_or_assign(path, std::move(bytes));
    // The old signatures cover the old list. Erasing comes after the insert, so a call with
    // signaturesEntry as its path also ends without that file.
    out.files.erase(std::string(signaturesEntry));
    return out;
}

} // namespace rovancore
