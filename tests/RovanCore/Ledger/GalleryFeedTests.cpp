// The gallery feed fetching a signed index from an HTTPS server on loopback, and the two maps it
// derives from an index.
#include "RovanCore/Ledger/GalleryFeed.hpp"

#include "RovanCore/Platform/HttpClient.hpp"
#include "RovanJSON/JSONEmit.hpp"
#include "tests/Common/FileText.hpp"
#include "tests/Common/HttpsFolderServer.hpp"
#include "tests/Common/TempDir.hpp"
#include "tests/RovanCore/Maps/GalleryTestSupport.hpp"

#include <gtest/gtest.h>

using namespace rovancore;

// Each response is a file in the served folder, and every refused one differs from the accepted
// one in a single respect: size, signer, status or being absent.
TEST(GalleryFeed, FetchesAVerifiedIndexFromLoopback) {
    ::setenv("no_proxy", "*", 1);
    ::setenv("NO_PROXY", "*", 1);
    // Declared before the server, so it is destroyed after it and the folder object outlives its
    // user.
    rovantest::TempDir dir;
    rovantest::HttpsFolderServer server(dir.path);
    if (!server.skipReason.empty()) GTEST_SKIP() << server.skipReason;
    CurlHttpClient client({server.caFile, {}});

    const auto maintainer = gallery_test::identity(0x51);
    const auto stranger = gallery_test::identity(0x52);
    // The stranger's key stays out of this list. Both signers sign the same document, so the
    // signature is all that sets foreign apart from good.
    const std::vector<std::string> trusted{gallery_test::keyHex(maintainer)};
    const auto doc = gallery_test::indexJSON({gallery_test::entryJSON(1)});
    const std::string good = JSONEmit::sortedCompact(gallery_test::signIndex(doc, maintainer));
    const std::string foreign = JSONEmit::sortedCompact(gallery_test::signIndex(doc, stranger));
    // Padded with spaces after the document, which the reader allows, to the cap and one byte over.
    const std::string full = good + std::string(GalleryFeed::maxBytes - good.size(), ' ');
    // One byte past maxBytes. With full accepted and over refused, the cap is shown to be
    // inclusive.
    const std::string over = full + " ";

    // The file holds the whole response, status line included, which lets a plain folder answer
    // with 304 or 500.
    const auto serve = [&](const std::string& name, const std::string& status, const std::string& body) {
        rovantest::writeText(dir.path / name, rovantest::response(status, body));
    };
    serve("gallery.json", "HTTP/1.0 200 OK", good);
    serve("full.json", "HTTP/1.0 200 OK", full);
    serve("over.json", "HTTP/1.0 200 OK", over);
    serve("foreign.json", "HTTP/1.0 200 OK", foreign);
    // The error answers carry the good, properly signed body, so a refusal can come only from the
    // status.
    serve("304.json", "HTTP/1.0 304 Not Modified", good);
    serve("404.json", "HTTP/1.0 404 Not Found", good);
    serve("500.json", "HTTP/1.0 500 Internal Server Error", good);

    const auto fetch = [&](const std::string& file) {
        return GalleryFeed::fetch(*URL::parse(server.address(file)), client, trusted);
    };
    // Asserted before use, because the following lines read through the optional and index its
    // first map.
    const auto gallery = fetch("gallery.json");
    ASSERT_TRUE(gallery);
    ASSERT_EQ(gallery->maps.size(), 1u);
    EXPECT_EQ(gallery->maps[0].id, gallery_test::mapID(1));
    EXPECT_TRUE(fetch("full.json"));
    // Nothing was written for absent.json, so it covers a file the server does not have.
    for (const std::string file :
         {"over.json", "foreign.json", "304.json", "404.json", "500.json", "absent.json"})
        EXPECT_FALSE(fetch(file)) << file;
}

TEST(GalleryFeed, AuthorsTakeTheLastEntryAndNamesTheFirst) {
    MapGallery gallery;
    const auto entry = [](std::string id, std::string name, std::optional<std::string> key) {
        MapGallery::Entry e;
        e.id = std::move(id);
        e.name = std::move(name);
        e.author.key = std::move(key);
        return e;
    };
    const std::string a(64, 'a'), b(64, 'b');
    // Id a comes twice with different keys and names, and b has no key. Hence authors ends with
    // a's second key and leaves b out, while names keeps a's "First" and still lists b.
    gallery.maps = {entry(a, "First", std::string(64, '1')), entry(b, "Keyless", std::nullopt),
                    entry(a, "Second", std::string(64, '2'))};
    EXPECT_EQ(GalleryFeed::authors(&gallery),
              (std::map<std::string, std::string>{{a, std::string(64, '2')}}));
    EXPECT_EQ(GalleryFeed::names(&gallery),
              (std::map<std::string, std::string>{{a, "First"}, {b, "Keyless"}}));
    // A null gallery is allowed and gives empty maps.
    EXPECT_TRUE(GalleryFeed::authors(nullptr).empty());
    EXPECT_TRUE(GalleryFeed::names(nullptr).empty());
}
