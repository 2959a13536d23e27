// The kept map ratings and the rider witness: read at start, fed once a minute, written off the
// main queue.
#include "Monitor/MonitorModel.hpp"

#include "VoverAvu/Support/WorkQueue.hpp"

namespace monitor {

LoadedRatings MonitorModel::loadRatings(const std::filesystem::path& supportFolder, double now,
                                        const voveravu::FileLog& log) {
    const auto folder = supportFolder / ratingsFolderName;
    (void)voveravu::AtomicFile::makeFolder(folder);
    LoadedRatings loaded;

    // Read with the model's own limit, so a book saved under a smaller one loses nothing.
    rovancore::RatingBookLimits limits;
    limits.maxEntries = ratingEntries;
    limits.workBits = newBookWorkBits;
    auto book = rovancore::RatingBook::load(folder / ratingBookName, limits, log);
    loaded.ratings.book = std::move(book.book);
    loaded.bookWritable = book.mayWrite;
    loaded.ratings.book.maxEntries = ratingEntries;
    loaded.ratings.book.prune(now);

    const auto witnessFile = folder / witnessName;
    std::error_code error;
    const bool present = std::filesystem::exists(witnessFile, error);
    auto witness = rovancore::RatingWitness::load(witnessFile, newWitnessKeys, log);
    // Still there after the load: it was read, not moved aside.
    loaded.witnessRead = present && witness.mayWrite && std::filesystem::exists(witnessFile, error);
    loaded.ratings.witness = std::move(witness.witness);
    loaded.witnessWritable = witness.mayWrite;
    loaded.ratings.witness.maxKeys = witnessKeys;
    return loaded;
}

void MonitorModel::keepRatings() {
    const double at = now();
    if (!(at - ratingsSeenAt_ > ratingsInterval)) return;
    ratingsSeenAt_ = at;
    noteRiders(at);
    ledger_->see(ratings_.witness);
    writeRatings();
}

void MonitorModel::saveRatings() {
    noteRiders(now());
    writeRatings();
    // Both writers work on the files queue: once the saves handed to them there have run, what
    // still waits is written here.
    files_->sync([] {});
    ratingBookWriter_->flush();
    witnessWriter_->flush();
}

void MonitorModel::noteRiders(double at) {
    for (const auto* snap : {&snap_, &relaySnap_})
        for (const auto& peer : snap->peers)
            if (peer.card && peer.card->role == rovanwire::PeerCard::Role::rider)
                ratings_.witness.saw(peer.key, peer.card->bot.value_or(false), at);
}

void MonitorModel::writeRatings() {
    // A file whose last write failed is written again whatever changed since, until it succeeds.
    const bool dirty = ratingsDirty_ || ratingBookWriter_->lastError();
    ratingsDirty_ = false;
    if (witnessWriter_->lastError()) witnessWritten_.reset();
    if (dirty && ratingBookWritable_) {
        // Encoded here rather than on the files queue: a copy of a large book handed over there
        // would be held twice, and again for every save still waiting behind a busy queue.
        ratingBookWriter_->save(ratings_.book.encoded());
        // The allocator often places the file's bytes in its heaps, where the last file left room,
        // and keeps them once freed: they go back as soon as the file is written.
        files_->post([] { releaseFreeMemory(); });
    }
    // The witness changes at most once a day per rider: an unchanged one is not written again.
    if (witnessWritable_ && !(witnessWritten_ && *witnessWritten_ == ratings_.witness)) {
        witnessWritten_ = ratings_.witness;
        files_->post(
            [writer = witnessWriter_, witness = ratings_.witness] { writer->save(witness.encoded()); });
    }
}

} // namespace monitor
