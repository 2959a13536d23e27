#include "Monitor/UI/ModelChanges.hpp"

#include "Monitor/MonitorModel.hpp"

namespace monitor {

ModelChanges::ModelChanges(std::shared_ptr<MonitorModel> model, QObject* parent)
    : QObject(parent), model_(std::move(model)) {
    model_->onChange = [this] { Q_EMIT changed(); };
}

ModelChanges::~ModelChanges() {
    model_->onChange = nullptr;
}

} // namespace monitor
