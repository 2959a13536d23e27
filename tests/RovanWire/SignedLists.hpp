// The maintainer-signed lists' independent side: signed_lists.py (PyNaCl, signed texts built in
// python) and openssl's Ed25519 over raw input. Callers skip when a tool is missing.
#pragma once

#include "VoverAvu/Crypto/Identity.hpp"
#include "VoverAvu/Support/Bytes.hpp"
#include "tests/Common/SourceDir.hpp"
#include "tests/Common/Subprocess.hpp"
#include "tests/Common/TempDir.hpp"
#include "tests/Common/TestBytes.hpp"

#include <chrono>
#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

namespace signed_lists {

inline const std::string python = "/usr/bin/python3";

inline bool hasNacl() {
    return rovantest::hasProgram(python) &&
           rovantest::runWithInput(python + " -c 'import nacl.signing'", "").has_value();
}

inline std::string script() {
    return python + " " + rovantest::sourceDir() + "/tests/RovanWire/signed_lists.py";
}

// "name rest-of-line" pairs of the script's output.
inline std::map<std::string, std::string> run(const std::string& mode, const std::string& input = "") {
    std::map<std::string, std::string> out;
    const auto text = rovantest::runWithInput(script() + " " + mode + " 2>/dev/null", input);
    if (!text) return out;
    std::istringstream lines(*text);
    std::string line;
    while (std::getline(lines, line)) {
        const auto space = line.find(' ');
        if (space != std::string::npos) out[line.substr(0, space)] = line.substr(space + 1);
    }
    return out;
}

using rovantest::identity;
using rovantest::text;

// The wall-clock time of the given seconds since 1970 (within the clock's range, up to 2262).
inline std::chrono::system_clock::time_point at(double seconds) {
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::duration<double>(seconds)));
}

// The maintainer key of the script's lists: seed 07 repeated.
inline voveravu::Identity scriptSigner() {
    return identity(7);
}

inline bool hasOpenSSLEd25519() {
    return rovantest::runWithInput("(openssl pkeyutl -help 2>&1 | grep -q rawin)", "").has_value();
}

// Writes the bytes into the folder; gives the file's path.
inline std::string writeFile(const rovantest::TempDir& dir, const std::string& name,
                             voveravu::ByteView bytes) {
    std::ofstream(dir.path / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return (dir.path / name).string();
}

// openssl's signature of the message with the Ed25519 key of `seed`; none when openssl fails.
inline std::optional<voveravu::Bytes> opensslSign(voveravu::ByteView seed, voveravu::ByteView message) {
    rovantest::TempDir dir;
    // PKCS #8 wrapping of a raw Ed25519 seed (RFC 8410).
    const auto der = *voveravu::fromHex("302e020100300506032b657004220420" + voveravu::hex(seed));
    const auto key = writeFile(dir, "key.der", der);
    const auto msg = writeFile(dir, "msg", message);
    const auto sig = (dir.path / "sig").string();
    if (!rovantest::runWithInput(
            "openssl pkeyutl -sign -rawin -keyform DER -inkey " + key + " -in " + msg + " -out " + sig, ""))
        return std::nullopt;
    std::ifstream in(sig, std::ios::binary);
    return voveravu::Bytes(std::istreambuf_iterator<char>(in), {});
}

// Whether openssl accepts the signature of the message by the raw 32-byte public key.
inline bool opensslVerifies(voveravu::ByteView publicKey, voveravu::ByteView message,
                            voveravu::ByteView signature) {
    rovantest::TempDir dir;
    // SubjectPublicKeyInfo of a raw Ed25519 key (RFC 8410).
    const auto der = *voveravu::fromHex("302a300506032b6570032100" + voveravu::hex(publicKey));
    const auto key = writeFile(dir, "pub.der", der);
    const auto msg = writeFile(dir, "msg", message);
    const auto sig = writeFile(dir, "sig", signature);
    return rovantest::runWithInput("openssl pkeyutl -verify -rawin -pubin -keyform DER -inkey " + key +
                                       " -in " + msg + " -sigfile " + sig + " >/dev/null",
                                   "")
        .has_value();
}

} // namespace signed_lists
