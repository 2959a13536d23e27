#include "Monitor/UI/ModelChanges.hpp"

#include "Monitor/LedgerRunner.hpp"
#include "Monitor/MonitorModel.hpp"

namespace monitor {

ModelChanges::ModelChanges(std::shared_ptr<MonitorModel> model, QObject* parent)
    : QObject(parent), model_(std::move(model)) {
    model_->onChange = [this] { Q_EMIT changed(); };
    // The ledger runner tells of the gallery's map names on its own, between the model's changes.
    if (auto* runner = dynamic_cast<LedgerRunner*>(&model_->ledger()))
        runner->onChange = [this](LedgerRunner::Change) { Q_EMIT changed(); };
}

ModelChanges::~ModelChanges() {
    model_->onChange = nullptr;
    if (auto* runner = dynamic_cast<LedgerRunner*>(&model_->ledger())) runner->onChange = nullptr;
}

} // namespace monitor
