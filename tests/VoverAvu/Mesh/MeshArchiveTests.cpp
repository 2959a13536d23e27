// The archive on the node: loading the folder, restoring deliveries, own records and the status.
#include "ArchivePolicyHarness.hpp"
#include "MeshHarness.hpp"
#include "VoverAvu/Mesh/MeshNodeTestAccess.hpp"

#include "VoverAvu/Mesh/ArchiveRun.hpp"
#include "tests/Common/SmallDisk.hpp"
#include "tests/Common/TempDir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

using namespace mesh_test;

namespace {

// The first body byte carries the subject and the text follows it, so archiveItemOf(1, "a") has
// the body {1, 'a'}. Two items signed by one identity with the same topic and subject compete for
// one slot, whatever their text, which is how the tests below make a record replace another.
GossipItem archiveItemOf(std::uint8_t subject, std::string text, std::uint8_t topic = kept) {
    GossipItem item;
    item.topic = topic;
    item.scope = GossipItem::Scope::durable;
    item.body = Bytes{subject};
    item.body.insert(item.body.end(), text.begin(), text.end());
    return item;
}

// An empty body leaves no first byte to serve as the subject. Loading skips such a record and
// MeshNode::record() refuses the item, so it has no slot to go to.
GossipItem withoutSubject() {
    GossipItem item = archiveItemOf(0, "");
    item.body.clear();
    return item;
}

// The result of sign() is dereferenced unchecked, so only pass arguments that can be signed. `ms`
// becomes the record's time, which decides who wins a slot: at equal id and subject, 1000 beats
// 900.
Bytes signedRecord(const Identity& id, std::uint8_t subject, std::uint64_t ms, std::string text = "x") {
    return *MeshNode::sign(archiveItemOf(subject, std::move(text)), id, ms);
}

Key32 keyOf(const Identity& id) {
    return id.publicKey();
}

using rovantest::TempDir;

// Brings a run up by hand, with no node around it. The log has to be open before loadFromDisk()
// can read it, and `started` is set last, once the store is filled. `own` matters to a client,
// which takes only records written by that key; a server takes other writers too.
std::unique_ptr<ArchiveRun> openRun(bool server, const std::filesystem::path& dir, const Key32& own) {
    auto run = std::make_unique<ArchiveRun>(testPolicy(), server, 0);
    run->applyQuotas();
    run->openLog(dir, "net");
    run->loadFromDisk(own);
    run->started = true;
    return run;
}

// Binary mode keeps the bytes exact. A file that is missing or cannot be opened comes back as
// empty Bytes rather than as an error, so a caller comparing two results should first check that
// one has content.
Bytes fileBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Mirrors a record into both the store and the log. A failed ASSERT leaves only this helper: the
// log then gets nothing, but the calling test carries on with its next line.
void put(ArchiveRun& run, const Bytes& raw) {
    auto opened = run.policy->open(share(raw));
    ASSERT_TRUE(opened);
    ASSERT_TRUE(run.store.insert(opened->record, opened->slot).isStored());
    run.log->append(raw);
}

} // namespace

TEST(ArchiveRunLoad, KeepsOnlyGoodRecordsInFileOrder) {
    const Identity me = quickIdentity();
    const Identity other = quickIdentity();
    Bytes forged = signedRecord(me, 4, 1000);
    // A single flipped bit at the end is enough for the record to be refused.
    forged.back() ^= 1;
    std::vector<Bytes> records = {
        signedRecord(me, 1, 1000),
        signedRecord(other, 2, 1000),
        forged,
        *MeshNode::sign(archiveItemOf(3, "x", 7), me, 1000), // a topic not kept
        *MeshNode::sign(withoutSubject(), me, 1000),         // no subject
        Bytes{1, 2, 3},
        signedRecord(me, 1, 900), // older record of a held slot: file order, the newer stays
    };
    // One and four workers must agree, because the number of threads may change the speed of the
    // check but not which records pass or which one ends up in a slot.
    for (unsigned workers : {1u, 4u}) {
        ArchiveRun client(testPolicy(), false, 0);
        client.applyQuotas();
        // The return value counts records that pass the check, not slots filled. For the client
        // these are its records of subject 1 at 1000 and at 900; both belong to one slot, so the
        // store holds 1.
        EXPECT_EQ(client.loadRecords(records, keyOf(me), workers), 2);
        EXPECT_EQ(client.store.count(), 1);
        const auto slot = client.policy->open(share(records[0]))->slot;
        EXPECT_EQ(client.store.record(slot)->time, 1000u);

        ArchiveRun server(testPolicy(), true, 0);
        server.applyQuotas();
        // The server also takes the other writer's record: 3 pass, and they fill 2 slots from 2
        // writers.
        EXPECT_EQ(server.loadRecords(records, keyOf(me), workers), 3);
        EXPECT_EQ(server.store.count(), 2);
        EXPECT_EQ(server.store.writerCount(), 2);
    }
}

TEST(ArchiveRunLoad, ParallelCheckMatchesOneThreadOnALargeLog) {
    const Identity me = quickIdentity();
    std::vector<Bytes> records;
    for (int i = 0; i < 3000; ++i) {
        // Subjects repeat every 200 records and times rise with i, so each slot sees 15 versions.
        // Subject 0 gets its last one at i = 2800, which is damaged below since 2800 is a multiple
        // of 7; with that refused, the version of i = 2600, time 3600, is the one to hold.
        Bytes raw = signedRecord(me, static_cast<std::uint8_t>(i % 200), 1000 + i, std::to_string(i));
        if (i % 7 == 0) raw[raw.size() - 10] ^= 0x40;
        records.push_back(std::move(raw));
    }
    ArchiveRun one(testPolicy(), true, 0);
    ArchiveRun many(testPolicy(), true, 0);
    // The two runs are compared only with each other: the same count passed, the same root and the
    // same records. Fixed numbers are checked in the smaller test above.
    EXPECT_EQ(one.loadRecords(records, keyOf(me), 1), many.loadRecords(records, keyOf(me), 8));
    EXPECT_EQ(one.store.root(), many.store.root());
    EXPECT_EQ(one.store.records(), many.store.records());
}

TEST(ArchiveRunLoad, ClientRestoresDeliveriesOnlyForTheSameRecord) {
    TempDir dir;
    const Identity me = quickIdentity();
    // Stands for the key of an archive that took the records; noteTaken() files the delivery under
    // the record's id.
    const Bytes archive(32, 0xA5);
    const Bytes first = signedRecord(me, 1, 1000);
    const Bytes second = signedRecord(me, 2, 1000);
    {
        auto run = openRun(false, dir.path, keyOf(me));
        put(*run, first);
        put(*run, second);
        for (const auto& raw : {first, second}) {
            auto opened = run->policy->open(share(raw));
            ASSERT_TRUE(run->store.noteTaken(opened->record.id, archive, 5000));
        }
        run->acksDirty = true;
        run->close();
    }
    {
        // A newer record replaces `second` in its slot behind the saved deliveries' back.
        ArchiveLog log(dir.path, "net");
        log.load();
        // Written straight to the log, so no run sees the change: the saved deliveries still speak
        // of the record of time 1000 while the slot's newest is now the one of 2000.
        log.append(signedRecord(me, 2, 2000));
        log.close();
    }
    auto run = openRun(false, dir.path, keyOf(me));
    EXPECT_EQ(run->store.count(), 2);
    const auto firstSlot = run->policy->open(share(first))->slot;
    const auto secondSlot = run->policy->open(share(second))->slot;
    ASSERT_TRUE(run->store.deliveries().count(firstSlot));
    EXPECT_EQ(run->store.deliveries().at(firstSlot).takenBy.size(), 1u);
    // No entry and an entry without takers mean the same here: no archive is known to have the
    // newer record. Carrying the old delivery over would count the record of 2000 as taken by an
    // archive that only took the one of 1000.
    EXPECT_TRUE(!run->store.deliveries().count(secondSlot) ||
                run->store.deliveries().at(secondSlot).takenBy.empty());
    EXPECT_EQ(run->store.record(secondSlot)->time, 2000u);
}

// A log that exists but cannot be read is a disk error from the start, and the client's saved
// deliveries are not rewritten from the empty store it loaded.
TEST(ArchiveRunLoad, AnUnreadableLogIsADiskErrorAndTheFolderIsLeftAsItIs) {
    TempDir dir;
    const Identity me = quickIdentity();
    const auto folder = ArchiveLog::folder(dir.path, "net");
    {
        auto run = openRun(false, dir.path, keyOf(me));
        for (std::uint8_t s = 1; s <= 3; ++s) {
            const Bytes raw = signedRecord(me, s, 1000);
            put(*run, raw);
            ASSERT_TRUE(
                run->store.noteTaken(run->policy->open(share(raw))->record.id, Bytes(32, 0xA5), 5000));
        }
        run->close();
    }
    const Bytes acks = fileBytes(folder / "acks.bin");
    // Makes sure there is something to lose. fileBytes() gives empty for a missing file, so
    // without this the comparison at the end could pass on two empty results.
    ASSERT_GT(acks.size(), 9u);
    // The log becomes unreadable (a folder in its place, which stops root too).
    std::filesystem::rename(folder / "records.log", dir.path / "saved");
    std::filesystem::create_directory(folder / "records.log");
    // The log goes out, a folder takes its name, and the log is moved inside it. The name must be
    // free before the folder can be made, and keeping the old file allows its size to be checked
    // at the end.
    std::filesystem::rename(dir.path / "saved", folder / "records.log" / "saved");

    auto run = openRun(false, dir.path, keyOf(me));
    EXPECT_EQ(run->store.count(), 0);
    EXPECT_TRUE(run->status(0, 0).diskError);
    // Storing, appending and marking the deliveries as changed give close() every reason to write;
    // the folder must still come out as it was.
    auto opened = run->policy->open(share(signedRecord(me, 4, 2000)));
    run->store.insert(opened->record, opened->slot);
    run->log->append(opened->record.bytes());
    run->acksDirty = true;
    run->close();
    EXPECT_EQ(fileBytes(folder / "acks.bin"), acks);
    EXPECT_TRUE(std::filesystem::is_directory(folder / "records.log"));
    // Each record takes 4 bytes in the log besides its own, and these records are equally long, so
    // exactly three are there and the fourth, appended above, did not reach the old log.
    EXPECT_EQ(std::filesystem::file_size(folder / "records.log" / "saved"),
              3 * (4 + signedRecord(me, 1, 1000).size()));
}

TEST(ArchiveRunLoad, ClientKeepsItsWholeOutboxBeyondTheDefaultWriterQuota) {
    const Identity me = quickIdentity();
    auto policy = testPolicy();
    // Takes the whole body as the subject instead of its first byte, so every text gets a slot of
    // its own. Otherwise all 5,200 records would replace each other in the slot of subject 1 and
    // no quota would be reached.
    policy.subject = [](std::uint8_t, ByteView body, ByteView) -> std::optional<Bytes> {
        return Bytes(body.begin(), body.end());
    };
    ArchiveRun client(policy, false, 0);
    client.applyQuotas();
    std::int64_t stored = 0;
    for (int i = 0; i < 5'200; ++i) {
        auto opened = policy.open(share(signedRecord(me, 1, 1000 + i, std::to_string(i))));
        ASSERT_TRUE(opened);
        // Refusals are summed up instead of asserted one by one, so a quota that cut in would show
        // as the number of records it let through.
        stored += client.store.insert(opened->record, opened->slot).isStored() ? 1 : 0;
    }
    EXPECT_EQ(stored, 5'200);
}

TEST(ArchiveRunStatus, CountsSettledRecordsAndTidiesBoundedMaps) {
    const Identity me = quickIdentity();
    ArchiveRun run(testPolicy(), false, 0);
    run.applyQuotas();
    run.started = true;
    std::vector<ArchiveStore::Record> held;
    for (std::uint8_t s = 1; s <= 3; ++s) {
        auto opened = run.policy->open(share(signedRecord(me, s, 1000)));
        run.store.insert(opened->record, opened->slot);
        held.push_back(opened->record);
    }
    const Bytes a(32, 1), b(32, 2);
    run.store.noteTaken(held[0].id, a, 100);
    run.store.noteTaken(held[0].id, b, 100); // two copies: settled
    run.store.noteTaken(held[1].id, a, 100); // one copy: settled only after a week
    auto s = run.status(200, 3);
    EXPECT_TRUE(s.enabled);
    EXPECT_FALSE(s.server);
    EXPECT_EQ(s.stored, 3);
    // At time 200 only held[0], with its two copies, is settled. held[1] has one copy that is 100
    // seconds old and held[2] has none, so both are pending.
    EXPECT_EQ(s.outboxDelivered, 1);
    EXPECT_EQ(s.outboxPending, 2);
    EXPECT_EQ(s.archivePeers, 3);
    EXPECT_EQ(s.byTopic.at(kept), 3);
    EXPECT_EQ(s.writers, 1);
    EXPECT_FALSE(s.diskError);
    // No log was ever opened, which gives zero bytes without a disk error, unlike a folder that
    // could not be made.
    EXPECT_EQ(s.diskBytes, 0);
    // 604,800 seconds are a week, counted from the delivery at 100. held[1] is now settled with
    // its single copy; held[2] stays pending, as no time settles a record without any copy.
    EXPECT_EQ(run.status(100 + 604'800, 0).outboxDelivered, 2);

    const Bytes peer(32, 7);
    // Requests are dropped by age: at 150 the one from 0 is gone and the one from 95 stays. The
    // busyFrom values work the other way, as times until which an entry holds, so 90 has passed
    // and 200 is still ahead.
    run.awaiting[peer][ArchiveSlot{1, 1}] = 0;
    run.awaiting[peer][ArchiveSlot{1, 2}] = 95;
    run.busyFrom[peer][21] = 90;
    run.busyFrom[peer][20] = 200;
    // The `<=` adds one entry more than refusedMax allows. tidy() then empties the whole map
    // instead of trimming it back to the limit.
    for (std::uint64_t i = 0; i <= ArchiveRun::refusedMax; ++i)
        run.refused[ArchiveSlot{0, i}] = 1;
    run.tidy(150, nullptr);
    EXPECT_EQ(run.awaiting.at(peer).size(), 1u);
    EXPECT_EQ(run.busyFrom.at(peer).size(), 1u);
    EXPECT_TRUE(run.refused.empty());
    // Same time as before, but the predicate now matches the peer, and its remaining request from
    // 95 goes too, although its age alone had let it stay.
    run.tidy(150, [&](const Bytes& k) { return k == peer; });
    EXPECT_TRUE(run.awaiting.empty());

    EXPECT_EQ(ArchiveRun().status(0, 0), ArchiveStatus{});
}

TEST(ArchiveRunStatus, FolderThatCannotBeMadeRunsInMemory) {
    TempDir dir;
    // A plain file where the parent folder should be makes creating a folder below it fail for any
    // user. The inner scope closes the stream, so the file is there before openLog() runs.
    const auto blocker = dir.path / "file";
    { std::ofstream(blocker) << "x"; }
    ArchiveRun run(testPolicy(), true, 0);
    run.openLog(blocker, "net");
    run.started = true;
    // The run goes on without a log, so `log` can be null in a started run and has to be tested
    // before use.
    EXPECT_FALSE(run.log);
    EXPECT_TRUE(run.status(0, 0).diskError);
    EXPECT_EQ(run.status(0, 0).diskBytes, 0);
}

// Records stored while the disk is full wait in memory, the newest of each slot; the disk's refusal
// is told once, and once there is room again the next upkeep writes them in the order they came and
// says so once. Every record the store holds is in the log after a restart.
TEST(ArchiveRunDisk, RecordsKeptOnAFullDiskReachTheLogOnceThereIsRoom) {
    TempDir dir;
    rovantest::SmallDisk disk(dir.path / "disk", "64k");
    if (!disk.ready()) GTEST_SKIP() << disk.why();
    const Identity own = quickIdentity();
    const Identity writer = quickIdentity();
    // Declared before the run because the callback given to openLog() writes into it by reference,
    // and locals are destroyed in reverse order. The callback copies each line into a string, so
    // nothing depends on how long the view lives.
    std::vector<std::string> lines;
    auto run = std::make_unique<ArchiveRun>(testPolicy(), true, 0);
    run->applyQuotas(keyOf(own));
    run->openLog(disk.path(), "net", [&](std::string_view line) { lines.emplace_back(line); });
    run->loadFromDisk(keyOf(own));
    run->started = true;
    const auto keep = [&](const Bytes& raw) {
        const auto opened = run->policy->open(share(raw));
        ASSERT_TRUE(opened);
        ASSERT_EQ(run->keep(*opened), ArchiveStore::Outcome::Kind::stored);
    };
    // Holds the last record handed in for each subject, which is exactly what the store should
    // have after the restart.
    std::map<std::uint8_t, Bytes> newest;
    for (std::uint8_t s = 1; s <= 5; ++s)
        keep(newest[s] = signedRecord(writer, s, 1000, std::string(900, 'a')));

    disk.fill();
    std::uint64_t ms = 2000;
    // Times run from 2000 to 2039, so subjects 1 to 5 replace their records of time 1000. With the
    // first five, 45 × 900 = 40,500 bytes of text are to be saved, which fits the 64k disk once it
    // has room again.
    for (std::uint8_t s = 1; s <= 40; ++s, ++ms)
        keep(newest[s] = signedRecord(writer, s, ms, std::string(900, 'b')));
    // `ms` is 2040 after the loop, so this record gets 2041 and beats the one of 2002 that subject
    // 3 received while the disk was full.
    keep(newest[3] = signedRecord(writer, 3, ++ms, std::string(900, 'c'))); // replaces one that waits
    ASSERT_TRUE(run->log->behind());
    // Kept as a copy from the time the disk was full: the count falls to 0 once the records are
    // written, and the message checked below must name this number.
    const auto status = run->status(0, 0);
    EXPECT_TRUE(status.diskError);
    EXPECT_GT(status.unwritten, 0);
    run->upkeep(10, {}); // still full: nothing more said
    const std::string file = (run->log->folder() / "records.log").string();
    // The whole list is compared, so one line is all that may have come from the many records kept
    // on the full disk and the upkeep after them.
    EXPECT_EQ(lines, std::vector<std::string>{"could not save " + file + ": No space left on device"});

    disk.makeRoom();
    run->upkeep(20, {});
    EXPECT_FALSE(run->status(0, 0).diskError);
    EXPECT_EQ(run->status(0, 0).unwritten, 0);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "saved " + file + " again: " + std::to_string(status.unwritten) +
                            " records that waited are written");
    const auto contents = ArchiveLog::read(run->log->folder());
    // The size found by reading the folder afresh must match the log's own count, which has to
    // stay right through failed writes and the later catching up.
    EXPECT_EQ(contents.bytes, run->log->fileBytes());

    run->close();
    run = std::make_unique<ArchiveRun>(testPolicy(), true, 0);
    run->applyQuotas(keyOf(own));
    run->openLog(disk.path(), "net");
    run->loadFromDisk(keyOf(own));
    // Subjects 1 to 40 have one slot each; the replaced versions add nothing to the count.
    EXPECT_EQ(run->store.count(), 40);
    for (const auto& [s, raw] : newest) {
        const auto opened = run->policy->open(share(raw));
        const auto* held = run->store.record(opened->slot);
        // The cast makes a failure print the subject as a number, since a std::uint8_t would be
        // streamed as a character.
        ASSERT_TRUE(held) << int(s);
        EXPECT_EQ(held->time, opened->record.time) << int(s);
    }
}

namespace {

struct ArchiveNodes : SimWorld {
    TempDir dir;
    // Every node made with `disk` on gets the same folder, which is how a second node with the
    // same identity finds the log of the first. With `disk` off no directory is set and the
    // archive lives in memory.
    SimNode& archived(const Identity& id, bool server, bool disk = true) {
        return add(
            NodeRole::peer, MemorySwitch::NAT::open,
            [&](MeshConfig& config) {
                config.archive = testPolicy();
                config.archives = server;
                if (disk) config.archiveDirectory = dir.path;
            },
            id);
    }
};

// The records arrive through a callback that runs from the node's queue. The queue has to be
// drained before returning, both to get the answer and because the callback refers to the local
// `out`.
std::vector<Bytes> recordsOf(SimNode& n) {
    std::vector<Bytes> out;
    n.node->archivedRecords([&](std::vector<Bytes> r) { out = std::move(r); });
    n.queue->drain();
    return out;
}

} // namespace

TEST(MeshArchive, NodeWithoutPolicyKeepsNothing) {
    SimWorld world;
    auto& n = world.add();
    const Identity& id = n.node->identity();
    EXPECT_FALSE(n.node->record(archiveItemOf(1, "a")));
    EXPECT_FALSE(n.node->keep(signedRecord(id, 1, 1000)));
    world.run(1);
    EXPECT_FALSE(n.node->archiveStatus().enabled);
    EXPECT_TRUE(recordsOf(n).empty());
}

TEST(MeshArchive, ClientRestartsFromItsLogWithRecordsIntact) {
    ArchiveNodes world;
    const Identity id = quickIdentity();
    const Identity stranger = quickIdentity();
    // This hides the topic constant `kept` within the test. archiveItemOf() is not affected, since
    // its default argument was bound to the constant where the function is declared.
    std::vector<Bytes> kept;
    {
        auto& n = world.archived(id, false);
        for (std::uint8_t s = 1; s <= 3; ++s) {
            auto raw = n.node->record(archiveItemOf(s, "ride"));
            ASSERT_TRUE(raw);
            kept.push_back(*raw);
        }
        EXPECT_FALSE(n.node->record(archiveItemOf(4, "other topic", 3)));
        EXPECT_FALSE(n.node->record(withoutSubject()));
        // keep() takes a finished record, where record() signs a new one. A client accepts it only
        // if its own key wrote it: the old time 1 is no obstacle, the stranger's signature is.
        EXPECT_TRUE(n.node->keep(signedRecord(id, 5, 1)));
        EXPECT_FALSE(n.node->keep(signedRecord(stranger, 6, 1)));
        Bytes forged = signedRecord(id, 7, 1);
        forged.back() ^= 1;
        EXPECT_FALSE(n.node->keep(forged));
        world.run(1);
        auto status = n.node->archiveStatus();
        EXPECT_TRUE(status.enabled);
        // Three from record() and one from keep(). All four are pending, since no archive is there
        // to take them.
        EXPECT_EQ(status.stored, 4);
        EXPECT_EQ(status.outboxPending, 4);
        EXPECT_GT(status.diskBytes, 0);
        EXPECT_EQ(recordsOf(n).size(), 4u);
        n.node->stop();
    }
    // The first node is stopped and then destroyed before another opens the same folder. `n` ended
    // with the block above, so no reference to the cleared nodes remains.
    world.nodes.clear();
    auto& again = world.archived(id, false);
    world.run(1);
    const auto records = recordsOf(again);
    EXPECT_EQ(records.size(), 4u);
    for (const auto& raw : kept)
        EXPECT_NE(std::find(records.begin(), records.end(), raw), records.end());
    EXPECT_EQ(again.node->archiveStatus().stored, 4);
    again.node->stop();
}

TEST(MeshArchive, ServerRaisesArchivedForOwnRecordsAndFetchAnswersHeldSlotsAtOnce) {
    ArchiveNodes world;
    const Identity id = quickIdentity();
    auto& n = world.archived(id, true, false);
    std::vector<ArchiveEvent> events;
    n.node->onArchive = [&](const ArchiveEvent& e) { events.push_back(e); };
    auto raw = n.node->record(archiveItemOf(1, "a"));
    ASSERT_TRUE(raw);
    n.queue->drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(*std::get<ArchiveEvent::Archived>(events[0].value).raw, *raw);

    const Key32& key = id.publicKey();
    const Bytes slot = MeshNode::slot(ByteView(key.data(), key.size()), kept, Bytes{1});
    // Slots one byte short and one byte long must be passed over without an event. Only the right
    // one is answered, from the node's own store, which brings the events from 1 to 2.
    Bytes shortSlot(slot.begin(), slot.end() - 1);
    Bytes longSlot = slot;
    longSlot.push_back(0);
    n.node->fetch({shortSlot, longSlot, slot});
    n.queue->drain();
    EXPECT_EQ(events.size(), 2u);
    world.run(1);
    auto status = n.node->archiveStatus();
    EXPECT_TRUE(status.server);
    EXPECT_EQ(status.stored, 1);
    EXPECT_EQ(status.diskBytes, 0);
    EXPECT_FALSE(status.diskError);
}

TEST(MeshArchive, OwnRecordsBeforeTheStartWaitAndTheOverflowIsDropped) {
    SimWorld world;
    auto transport = world.net->makeTransport(MemorySwitch::NAT::open, false, false);
    auto queue = std::make_shared<ManualQueue>();
    MeshConfig config("test");
    config.autoTick = false;
    config.useDHT = false;
    config.useLAN = false;
    config.powBits = 0;
    config.archive = testPolicy();
    config.archives = true;
    Identity id = quickIdentity();
    // The card reads id.nonce here, before `id` is moved into the node below.
    NodeCard card{NodeRole::peer, "test", "tests", id.nonce, toBytes("profile")};
    auto node = MeshNode::make(
        std::move(id), card, config, transport, queue, [&] { return world.time; },
        [&] { return world.wallBase + world.time; });
    std::vector<ArchiveEvent> events;
    node->onArchive = [&](const ArchiveEvent& e) { events.push_back(e); };
    // Each record is 0.01 later than the one before, so within a subject the last one in wins.
    // record() succeeds even for the item that no longer fits; the loss shows only in what start()
    // delivers.
    for (int i = 0; i < 1001; ++i, world.time += 0.01) // later records replace earlier ones
        ASSERT_TRUE(node->record(archiveItemOf(static_cast<std::uint8_t>(i % 200), std::to_string(i))));
    queue->drain();
    // Draining the queue does not archive anything before start(): the records wait in `early`,
    // and no event is raised.
    EXPECT_EQ(MeshNodeTestAccess(node).archive()->early.size(), ArchiveRun::earlyMax);
    EXPECT_TRUE(events.empty());
    node->start();
    queue->drain();
    const auto* run = MeshNodeTestAccess(node).archive();
    EXPECT_EQ(run->store.count(), 200);
    EXPECT_EQ(run->fresh.size(), 200u);
    // All 1,000 waiting records raise an event, also those replaced later, while the store keeps
    // one for each of the 200 subjects.
    ASSERT_EQ(events.size(), 1000u);
    // In the order handed in: the last record of each subject is the one held.
    const auto& last = std::get<ArchiveEvent::Archived>(events.back().value);
    // Skips the subject byte to get at the text. The last one is "999", so it was the newest item,
    // i = 1000, that found no room, and subject 0 stays at i = 800.
    EXPECT_EQ(std::string(last.item.body.begin() + 1, last.item.body.end()), "999");
    node->stop();
}

// A flood of records from 10,000 writers never seen otherwise: what they hold in memory stays within
// its bound in all and per writer, records.log grows only by what was taken, and the records of a
// known writer and the server's own stay, on disk too.
TEST(ArchiveRunStrangers, AFloodOfFreshWritersStaysWithinItsBoundsAndKnownRecordsStay) {
    TempDir dir;
    const Identity own = quickIdentity();
    const Identity known = quickIdentity();
    auto policy = testPolicy();
    // Holds its own copy of the key. The comparison takes both ends of both ranges, so a writer of
    // another length is simply not known.
    policy.known = [key = keyOf(known)](ByteView writer) {
        return std::equal(writer.begin(), writer.end(), key.begin(), key.end());
    };
    policy.limits.strangerBytes = 300'000;
    policy.limits.perStrangerBytes = 1'000;
    // Used for the first start and for the restart, so both runs work with the same policy, limits
    // and folder.
    auto openServer = [&] {
        auto run = std::make_unique<ArchiveRun>(policy, true, 0);
        run->applyQuotas(keyOf(own));
        run->openLog(dir.path, "net");
        run->loadFromDisk(keyOf(own));
        run->started = true;
        return run;
    };
    auto run = openServer();
    auto keep = [&](const Bytes& raw) {
        auto opened = run->policy->open(share(raw));
        EXPECT_TRUE(opened);
        // A record that cannot be opened fails the test and is reported as `held`, so it never
        // adds to `taken`.
        return opened ? run->keep(*opened) : ArchiveStore::Outcome::Kind::held;
    };
    using Kind = ArchiveStore::Outcome::Kind;

    std::vector<Bytes> mine;
    std::int64_t taken = 0;
    const Identity first = quickIdentity();
    for (int w = 0; w < 10'000; ++w) {
        // The first stranger is kept by name: it arrives while there is still room and can send
        // newer versions after the flood.
        const Identity stranger = w == 0 ? first : quickIdentity();
        for (std::uint8_t s = 1; s <= 3; ++s) {
            const Bytes raw = signedRecord(stranger, s, 1000, std::string(100, 'f'));
            if (keep(raw) == Kind::stored) ++taken;
        }
        if (w % 50 == 0) {
            // Goes from 1 at w = 0 to 200 at w = 9,950, so every own and known record has a slot
            // to itself and none replaces another. That is why each of the 400 in `mine` can be
            // expected after the restart.
            const auto s = static_cast<std::uint8_t>(w / 50 % 250 + 1);
            for (const Identity* id : {&own, &known}) {
                mine.push_back(signedRecord(*id, s, 1000 + static_cast<std::uint64_t>(w)));
                EXPECT_EQ(keep(mine.back()), Kind::stored) << w;
            }
        }
        // Checked after every writer, not just at the end, so going over the bound for a moment
        // fails as well.
        ASSERT_LE(run->store.strangerBytes(), policy.limits.strangerBytes);
        ASSERT_LE(run->store.strangerBytes(keyOf(stranger)), policy.limits.perStrangerBytes);
    }
    EXPECT_GT(taken, 0);
    // Each record carries more than 100 bytes, so fewer than 3,000 fit into the 300,000 allowed to
    // strangers, out of the 30,000 that were sent.
    EXPECT_LT(taken, 3'000) << "the flood filled its part and no more";
    // A stranger who was taken sends newer versions of one record: the log is compacted.
    for (std::uint64_t t = 1; t <= 2'000; ++t)
        EXPECT_EQ(keep(signedRecord(first, 1, 1000 + t, std::string(100, 'g'))), Kind::stored);

    std::int64_t ownBytes = 0;
    for (const Bytes& raw : mine)
        ownBytes += static_cast<std::int64_t>(raw.size()) + 4;
    // What the log would take if it held just the current records, at 4 extra bytes each.
    const std::int64_t live = run->store.bytes() + 4 * run->store.count();
    EXPECT_LE(live, ownBytes + policy.limits.strangerBytes);
    // Appended records may not have reached the file yet, so its size is read only after a flush.
    run->log->flush();
    const auto onDisk =
        static_cast<std::int64_t>(std::filesystem::file_size(run->log->folder() / "records.log"));
    // Replaced versions may stay in the file until it is compacted, so the bound is the larger of
    // twice the live size and compactAbove(), with some slack, and not the live size itself.
    EXPECT_LE(onDisk, std::max(2 * live, run->log->compactAbove()) + 1'200);

    // What the server and the known writer wrote is all there after a restart.
    run->close();
    // Destroys the old run first. Assigning alone would call openServer() on the same folder while
    // the old run still existed.
    run.reset();
    run = openServer();
    for (const Bytes& raw : mine) {
        const auto opened = run->policy->open(share(raw));
        const auto* held = run->store.record(opened->slot);
        ASSERT_TRUE(held);
        EXPECT_EQ(held->time, opened->record.time);
    }
    // Loading from disk has to respect the bound for strangers too, not only keep().
    EXPECT_LE(run->store.strangerBytes(), policy.limits.strangerBytes);
}
