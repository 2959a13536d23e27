/*
 * Pins the exact results of the hash, Base64 and UUID helpers with fixed values, and with
 * OpenSSL's encoder for Base64. The hashes go one way only, while Base64 and UUID text is also
 * read back and must give the bytes it came from. Both parsers are strict, and a refusal shows as
 * std::nullopt, which keeps it apart from a valid empty result such as that of decoding "".
 */
#include "VoverAvu/Support/Base64.hpp"
#include "VoverAvu/Support/StableHash.hpp"
#include "VoverAvu/Support/Uuid.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>
#include <set>

using namespace voveravu;

TEST(StableHash, FNV1aPublishedVectors) {
    EXPECT_EQ(fnv1a64(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(fnv1a64("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(fnv1a64("foobar"), 0x85944171f73967e8ull);
}

TEST(StableHash, HashValueStableStartsFromItsOwnValueAndKeeps47Bits) {
    // Also proves that the function can run at compile time; the next line repeats the check at
    // run time.
    static_assert(hashValueStable("") == 17250528330627);
    EXPECT_EQ(hashValueStable(""), 17250528330627);
    EXPECT_EQ(hashValueStable("abc"), 1447634181885);
    // Over the UTF-8 bytes (computed with python3).
    EXPECT_EQ(hashValueStable("Zo\xC3\xAB"), 104925942740178);
    EXPECT_EQ(hashValueStable("\xF0\x9F\x9A\xB2|age"), 7234339440265);
    EXPECT_EQ(hashValueStable("0123abcd|traits"), 66238751751044);
}

// OpenSSL's encoder is the independent reference for the bytes of every length's padding.
TEST(Base64, EncodesAsOpenSSLDoesAndDecodesItsOwnOutput) {
    std::mt19937 rng(7);
    // Lengths 0 to 69 pass through every remainder modulo 3, and so through zero, one and two
    // padding characters.
    for (std::size_t length = 0; length < 70; ++length) {
        Bytes data(length);
        for (auto& b : data)
            b = static_cast<std::uint8_t>(rng());
        // Four characters for each started group of three bytes, plus one for the terminating zero
        // that EVP_EncodeBlock writes. Its return value leaves that zero out, so the resize cuts
        // it off: 4 bytes need (4 + 2) / 3 * 4 + 1 = 9, cut to 8.
        std::string expected((length + 2) / 3 * 4 + 1, '\0');
        expected.resize(static_cast<std::size_t>(EVP_EncodeBlock(
            reinterpret_cast<unsigned char*>(expected.data()), data.data(), static_cast<int>(length))));
        const std::string text = base64Encode(data);
        EXPECT_EQ(text, expected);
        EXPECT_EQ(base64Decode(text), data);
    }
}

TEST(Base64, DecodingRefusesEveryOtherForm) {
    EXPECT_EQ(base64Decode(""), Bytes{});
    EXPECT_EQ(base64Decode("Zg=="), toBytes("f"));
    EXPECT_EQ(base64Decode("Zm8="), toBytes("fo"));
    // '+' is 62 and '/' is 63, so the bits 111110 111111 111110 111111 regroup into FB FF BF.
    EXPECT_EQ(base64Decode("+/+/"), (Bytes{0xFB, 0xFF, 0xBF}));
    const char* const refused[] = {
        "Zg",       // padding missing
        "Zg=",      // length not a multiple of four
        "Zh==",     // bits after the last byte not zero
        "Zm9=",     // the same, with one padding character
        "Z===",     // three padding characters
        "Zg==Zg==", // padding in the middle
        "=Zg=",     // padding first
        "Zg=a",     // text after padding
        "Zm9v\n",   // line break
        " Zm9v",    // white space
        "Zm-v",     // URL alphabet
        "Zm_v",
        "Zm9v\xC3\xA9", // a non-ASCII character
    };
    for (const char* text : refused)
        EXPECT_EQ(base64Decode(text), std::nullopt) << text;
    // The explicit length keeps the zero byte in the view; built from the pointer alone, the view
    // would end at "Zm".
    EXPECT_EQ(base64Decode(std::string_view("Zm\0v", 4)), std::nullopt);
}

TEST(Uuid, RandomVersion4InUpperCaseText) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const Uuid id = Uuid::random();
        // The version sits in the high half of byte 6 and the variant, binary 10, in the top two
        // bits of byte 8. Byte 6 prints as characters 14 and 15, hence the '4' checked at
        // text[14].
        EXPECT_EQ(id.bytes[6] >> 4, 4);
        EXPECT_EQ(id.bytes[8] >> 6, 2);
        const std::string text = id.text();
        ASSERT_EQ(text.size(), 36u);
        for (std::size_t k = 0; k < text.size(); ++k) {
            if (k == 8 || k == 13 || k == 18 || k == 23)
                EXPECT_EQ(text[k], '-');
            else
                EXPECT_TRUE((text[k] >= '0' && text[k] <= '9') || (text[k] >= 'A' && text[k] <= 'F')) << text;
        }
        EXPECT_EQ(text[14], '4');
        EXPECT_EQ(Uuid::parse(text), id);
        seen.insert(text);
    }
    // The set drops duplicates, so 200 entries mean that no two ids were equal.
    EXPECT_EQ(seen.size(), 200u);
}

TEST(Uuid, ParseTakesEitherCaseAndNothingElse) {
    const auto id = Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    ASSERT_TRUE(id);
    EXPECT_EQ(id->text(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(id->bytes[0], 0xE6);
    EXPECT_EQ(id->bytes[15], 0x5F);
    // Besides wrong lengths, there are texts of the right 36 characters with an underscore for a
    // dash, a letter beyond F, or a dash one place early, so checking the length alone would not
    // do.
    for (const char* text : {"", "E621E1F8C36C495A93FC0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5",
                             "E621E1F8-C36C-495A-93FC-0C247A3E6E5FF", "E621E1F8-C36C-495A-93FC_0C247A3E6E5F",
                             "G621E1F8-C36C-495A-93FC-0C247A3E6E5F", "{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}",
                             "E621E1F-8C36C-495A-93FC-0C247A3E6E5F"})
        EXPECT_EQ(Uuid::parse(text), std::nullopt) << text;
}
