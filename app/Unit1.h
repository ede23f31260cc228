#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QSettings>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/DesignController.h"
#include "app/Dialogs.h"
#include "app/FormLayout.h"
#include "app/JobRunner.h"
#include "app/TestPanel.h"

class LogModel;
class PopulationModel;
class QAction;
class TForm2;

// The main window: the fields of the genetic design, "Generate P", "START GENALG" and "DESIGN
// SEARCH", the population grid, the run's results, the operation log and, beside them, the
// views: the convergence of the run and the network of the individual selected in the
// population grid (or of the search's best design) with its reliability curve. The test commands of
// a single network live in a dock that View > "Show test commands" opens.
//
// The window is a view over one DesignController, which reads and checks the fields, keeps
// the design's state and runs the long commands on another thread; until one ends the
// fields and commands are disabled, Stop ends the job within a second, and the window only shows
// what the job reports. Every command first clears what it replaces, and the status bar names the
// command whose figures the window shows.
class TForm1 : public QMainWindow, private TestPanelHost {
  Q_OBJECT

 public:
  // dialogs: message boxes and the file dialogs (QtDialogs when null). settings: where the
  // fields are remembered between sessions (nothing is remembered when null).
  explicit TForm1(std::unique_ptr<DialogSeam> dialogs = nullptr,
                  std::unique_ptr<QSettings> settings = nullptr, QWidget* parent = nullptr);
  ~TForm1() override;

  // The representation window that Tools > "Trees" shows; it shows the selected network.
  void SetForm2(TForm2* form2);
  bool Running() const { return runner_->Busy(); }
  // What the window shows and drives.
  DesignController& Controller() override { return *controller_; }
  const DesignController& Controller() const { return *controller_; }

  // For scripts: the seed field, and the individual of a population to select (false when the
  // population has no such individual).
  void SetSeedText(const QString& seed);
  void SetSiteBudgetText(const QString& budget);
  // Shows the view tab of that title ("Network", "Links").
  void ShowView(const QString& title);
  bool SelectIndividual(bool final, int index);

 public slots:
  void FormCreate();
  void Edit6Change();
  void Button1Click();  // "Generate"
  void Button2Click();  // "Count"
  void Button3Click();  // "Back"
  void Button4Click();  // "Rel Y/N"
  void Button5Click();  // "Generate P"
  void Button6Click();  // "START GENALG"
  // "DESIGN SEARCH": the most reliable design within the budget and the diameter of the
  // fields START GENALG reads (over the loaded sites alike), off the window thread, the best
  // design drawn as it is found. The figures of the last command stay until the search has
  // its first design: a search refused by its own rules leaves them.
  void DesignSearchClick();
  void LoadClick();
  // What Load does with the file it is given: reads it in any network format, compares the
  // two evaluations in SG5 and shows the network with its curve.
  void LoadFile(const QString& path);
  // The questions about the links of the loaded network, off the window thread: the
  // importance of each link, and the best links to add (as many as the test panel's field).
  void ImportanceClick();
  void BestLinksClick();
  // Reads a sites file (asked for, or path) and makes the design commands work over its sites;
  // ClearSitesClick goes back to numbered nodes.
  void LoadSitesClick();
  void LoadSites(const QString& path);
  void ClearSitesClick();
  void StopClick();
  void Exit1Click();
  void rees1Click();
  void ShowTestCommands(bool shown);
  // A cell of the population grid became the current one: rows 0-1 the initial population,
  // rows 2-3 the final one, column i the individual i.
  void SG2SelectCell(int row, int col);
  void SaveBestNetworkClick();
  void ExportLogClick();
  void HelpClick();
  void AboutClick();

 signals:
  // A long command has ended: done, failed or stopped.
  void CommandFinished(bool done);
  // The reliability curve of the selected network is complete.
  void CurveFinished();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // TestPanelHost
  void RunTask(const QString& name, QPushButton* button, RunJob::Task work,
               std::function<void()> done, std::function<void(const QString&)> undone) override;
  void ShowLoaded(const LoadedComparison& loaded, const QString& path) override;
  void ClearLoaded(const QString& message) override;
  void LoadUndone(const QString& name, const QString& what,
                  const QString& known = QString()) override;
  bool Confirm(const QString& question) override;
  // A network read by Load, drawn with its names and places under caption.
  void DrawLoaded(const netrel::LoadedNetwork& loaded, const QString& caption);

  void CreateMenus();
  void Connect();

  // Runs a command, showing any error that ends it; nothing while a long command runs.
  void Guard(const std::function<void()>& command);
  // The same for commands that leave the run state alone, so they work during a run too.
  void ShowErrors(const std::function<void()>& command);

  // The design commands.
  void StartDesign(RunJob::Kind kind);
  void ClearDesignFigures();
  void DesignEnded(RunJob& job);
  void Report(const RunBatch& batch);
  void ShowPopulationProgress(const netrel::PopulationProgress& progress);
  void ShowNotice(const QString& notice);
  void ShowRunResults();
  // The design search: its first design takes the place of the last command's figures, each
  // better design is drawn, and the end says what it found and why it ended.
  void AdoptSearch();
  // The run results as a search shows them (its result in place of the run's times and best
  // individual) or as the genetic commands do.
  void ShowSearchFigures(bool search);
  void ShowSearchBest(const netrel::DesignResult& best);
  // The best design on its own or on the sites' map; its R(p) curve waits for the search's
  // end (curveNote says so), where it costs no time of the search.
  void DrawSearchBest(const netrel::DesignResult& best, const QString& curveNote);
  void ShowSearchProgress(const netrel::DesignProgress& progress);
  void SearchEnded(RunJob& job, const netrel::DesignResult& result);
  // The result in lines: R and 1 - R, the lower bound and the gap, the design's size, and,
  // unless ended is empty, why the search ended with its rounds, evaluations and time.
  QString SearchResultText(const netrel::DesignResult& result, const QString& ended) const;
  // The seed, link reliability, method and sizes of the last design command, on one line.
  QString RunFactsText() const;
  void TickProgress();

  void StartJob(std::unique_ptr<RunJob> job, const QString& name, QPushButton* button,
                JobRunner::Ended ended);
  void SetRunning(bool running);
  void ShowStatus(const QString& text);
  // The command whose figures the window shows, and how it stands.
  void NameRun(const QString& text);

  void ShowSelected();
  // The fields that a design over sites replaces off, the ones it takes on, as sites are
  // loaded or not; all of them off while a command runs.
  void ApplySitesMode(bool running);
  // An individual of a design over sites on their map, its new links dashed, with its length
  // against the budget and its reliability.
  void ShowSiteDesign(const netrel::SiteDesign& sites, const netrel::MGraph& individual,
                      const QString& title, double rel, int diameter,
                      const QString& curveNote = {});
  // An individual drawn beside its R(p) curve, marked at its links' reliability, titled for
  // the curve by title and captioned by caption, in the second window too. With curveNote, no
  // curve is computed and the note stands in its place.
  void ShowIndividual(const netrel::Graph& network, const QString& title, const QString& caption,
                      double rel, const QStringList& names = {},
                      const std::vector<netrel::Point>& places = {}, const QString& curveNote = {});
  // The loaded network drawn again where something else has taken its place.
  void RedrawLoaded();
  void ShowImportance(const ImportanceResult& result);
  void ShowAdditions(const AdditionsResult& result);
  void SavePictureOf(QWidget* view, bool empty, const QString& why);

  std::unique_ptr<DialogSeam> dialogs_;
  std::unique_ptr<QSettings> settings_;
  DesignController* controller_;
  JobRunner* runner_;
  PopulationModel* population_;
  LogModel* log_;
  TestPanel* tests_;
  Form1Controls c_;
  QPointer<TForm2> form2_;
  QAction* ShowTestAction = nullptr;
  QAction *SaveConvergencePng = nullptr, *SaveNetworkPng = nullptr, *SaveCurvePng = nullptr;

  QPushButton* commandButton_ = nullptr;  // of the command going on
  QString stage_;                         // what a task reported it is doing
  int runNumber_ = 0;                     // of the last design command
  QString runName_;                       // "Run 3: START GENALG, seed 7"
  int plannedGenerations_ = 0;
  int plannedOperations_ = 0;
  int lastGeneration_ = 0;
  bool closeAfterJob_ = false;
  int selectedRow_ = -1, selectedCol_ = -1;
  QString drawnLoad_;  // the file of the network Load drew, which the controller keeps as loaded
  bool loadedDrawn_ = false;  // the drawing shows that network
  QString loadedTerminals_;   // the k-terminal scope of its value; empty: all-terminal
  // A design search until its first design, and its name then.
  std::optional<DesignController::Design> pendingSearch_;
  QString pendingName_;
  // What the progress bar showed before a search, back when the search ends without a design.
  struct ProgressShown {
    int minimum = 0, maximum = 1, value = 0;
    QString format;
  } progressBefore_;
  // The newest progress of the search shown.
  std::optional<netrel::DesignProgress> searchProgress_;
};
