// The record archive on the node.
#include "VoverAvu/Mesh/MeshNode.hpp"

namespace voveravu {

void MeshNode::archiveStart() {}
bool MeshNode::archiveKeepsTopic(std::uint8_t) const {
    return false;
}
void MeshNode::archiveHeard(const SharedBytes&, const Bytes&) {}
void MeshNode::archiveStop() {}
void MeshNode::archiveTick(double) {}
void MeshNode::receiveLedger(Wire::LinkKind, ByteView, const Bytes&) {}

} // namespace voveravu

namespace voveravu {
void MeshNode::fillArchiveSnapshot(MeshSnapshot&, double) const {}
} // namespace voveravu
