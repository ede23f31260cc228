#pragma once

#include <QGroupBox>
#include <functional>
#include <memory>
#include <vector>

#include "app/DesignController.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class StringGrid;

// What the test commands need from the main window.
class TestPanelHost {
 public:
  virtual ~TestPanelHost() = default;
  virtual DesignController& Controller() = 0;
  // Runs work off the window thread with progress and Stop, as the command of button; done
  // runs on the window thread when the work has ended done, undone (with what happened) when
  // it failed or was stopped; a failure is shown by the host.
  virtual void RunTask(const QString& name, QPushButton* button, RunJob::Task work,
                       std::function<void()> done,
                       std::function<void(const QString&)> undone = {}) = 0;
  // Shows a network read by Load with its evaluation; clears what an earlier one showed.
  virtual void ShowLoaded(const LoadedComparison& loaded, const QString& path) = 0;
  virtual void ClearLoaded(const QString& message) = 0;
  // Load of the file name ended without a value (what: "stopped", "failed"): a network
  // already drawn stays, saying so, and with what is known of it all the same (known: the
  // bounds of one beyond exact reach; empty when nothing is).
  virtual void LoadUndone(const QString& name, const QString& what,
                          const QString& known = QString()) = 0;
  // A yes-or-no question to the user.
  virtual bool Confirm(const QString& question) = 0;
};

// The commands that try the core on a single network: a random network and its link vector
// ("Generate"), the network rebuilt from the vector ("Back"), the reliability check against a
// required value ("Rel Y/N"), the exact and the cumulative evaluation compared on the last
// individual a run saved ("Count") and on a network read from a file ("Load"). The panel
// shows what the window's controller computes; the links of a loaded network take the
// design's "Link reliability" unless the file gives their own.
//
// Every command first clears what it replaces, so what the panel shows always belongs to the
// last command; the evaluations run off the window thread.
class TestPanel : public QGroupBox {
  Q_OBJECT

 public:
  TestPanel(TestPanelHost& host, QWidget* parent = nullptr);

  void Generate();
  void Back();
  void RelYesNo();
  void Count();
  // Asks for a file and loads it.
  void LoadClick();
  // Loads the file and evaluates it; a network beyond the exact methods' reach is drawn, and
  // the user is asked whether to estimate its reliability instead (estimate: already asked).
  void Load(const QString& path, bool estimate = false);

  // Count works on the individual the last finished run saved.
  void SetCountEnabled(bool enabled);
  bool CountEnabled() const { return countEnabled_; }
  // Empties Count's comparison: the individual it was made on belongs to an earlier run.
  void ClearCount() { ClearComparison(SG3); }
  // All commands off while a long command runs.
  void SetBusy(bool busy);

  QLineEdit* Field(const char* name) const;
  std::function<QString()> openFile;  // the open dialog

 private:
  void Build();
  void ClearNetworkRows(int fromRow);
  void ClearComparison(StringGrid* grid);
  netrel::RelMethod LoadMethod() const;

  TestPanelHost& host_;
  bool countEnabled_ = false;
  bool busy_ = false;

 public:
  QLineEdit *Edit3, *Edit10, *Edit11, *LinkAttributeEdit, *AddLinksEdit;
  QLineEdit* TerminalsEdit;  // the nodes Load's evaluations join; empty: every node
  QPushButton *Button1, *Button2, *Button3, *Button4, *LoadButton, *ImportanceButton,
      *AddLinksButton;
  StringGrid *SG1, *SG3, *SG5;
  QLabel* Label8;
  QLabel* LoadBounds;     // the certified bounds of the network Load read
  QLabel* LoadTerminals;  // which nodes Load's value joins: all, or the k named
  QComboBox* MethodBox;
};
