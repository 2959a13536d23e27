// The ledger runner the relay node hosts: it adds the archive to the relay's settings, serves the
// ledger on the running relay and lets go of it when the relay stops. Confined to the main queue.
// IdleLedgerWatch keeps no ledger: it only remembers the node it was given.
#pragma once

#include "RovanCore/Multiplayer/Network/PeerNode.hpp"
#include "RovanCore/Multiplayer/RatingWitness.hpp"

#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

namespace monitor {

class LedgerWatch {
public:
    virtual ~LedgerWatch() = default;
    // Puts the ledger's archive into the relay's settings for `network`, before the node is made.
    virtual void configure(rovancore::PeerNode::Config& config, std::string_view network) = 0;
    // Serves the ledger on the started relay.
    virtual void attach(std::shared_ptr<rovancore::PeerNode> node) = 0;
    // Drops the node and the ledger's status.
    virtual void detach() = 0;
    // Ticks the ledger on the relay poll.
    virtual void refresh() = 0;
    virtual bool running() const = 0;
    // Takes a copy of the witness the ledger's rating tallies weigh raters by.
    virtual void see(rovancore::RatingWitness witness) { (void)witness; }
    // The ledger's own files whose last save failed.
    virtual std::vector<std::filesystem::path> unsaved() const { return {}; }
};

class IdleLedgerWatch final : public LedgerWatch {
public:
    void configure(rovancore::PeerNode::Config&, std::string_view) override {}
    void attach(std::shared_ptr<rovancore::PeerNode> node) override { node_ = std::move(node); }
    void detach() override { node_.reset(); }
    void refresh() override {}
    bool running() const override { return node_ != nullptr; }

private:
    std::shared_ptr<rovancore::PeerNode> node_;
};

} // namespace monitor
