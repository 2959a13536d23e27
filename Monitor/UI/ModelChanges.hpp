// The model's one change callback (and its ledger runner's), taken once and handed on as a Qt
// signal that every view connects to. Lives on the GUI thread; gives the callbacks back when it
// goes.
#pragma once

#include <QObject>

#include <memory>

namespace monitor {

class MonitorModel;

class ModelChanges final : public QObject {
    Q_OBJECT
public:
    explicit ModelChanges(std::shared_ptr<MonitorModel> model, QObject* parent = nullptr);
    ~ModelChanges() override;

    MonitorModel& model() const { return *model_; }

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<MonitorModel> model_;
};

} // namespace monitor
