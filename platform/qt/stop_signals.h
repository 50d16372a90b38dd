// platform/qt: SIGTERM, SIGINT and SIGHUP (a polite kill, Ctrl-C, the session or terminal
// ending) turned into an event of the Qt event loop, so that the reader ends with a save
// whatever it is doing when the signal arrives.
#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace qm::qt {

class StopSignals : public QObject {
 public:
  // onStop runs on the event loop (a message box's loop included) after each signal.
  explicit StopSignals(std::function<void()> onStop, QObject* parent = nullptr);
  ~StopSignals() override;  // the signals' default actions come back
  bool watching() const { return notifier_ != nullptr; }

 private:
  void Received();
  std::function<void()> onStop_;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace qm::qt
