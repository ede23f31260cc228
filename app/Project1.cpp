// The workbench window program.
//
// Besides the window's own use it takes two options for scripts and checks:
//   --autorun-seed N   types N into the seed field and starts "START GENALG" at once
//   --screenshot FILE  when the run has ended (or at once without --autorun-seed), saves the
//                      window as a PNG to FILE and quits
//   --show-test-commands  opens with the test commands shown
//   --select N         after the run, selects individual N of the final population, so the
//                      picture shows its network and reliability curve
//   --trees FILE       with --select: also saves the representation window to FILE
//   --load FILE        reads the network in FILE as "Load" does; with --screenshot the
//                      picture waits for its reliability curve
//   --size WxH         opens the window at that size
//   --question Q       with --load: once loaded, asks "importance" (Link importance) or
//                      "links" (Best links); with --screenshot the picture waits for it
//   --sites FILE       reads FILE as Load sites does, then runs START GENALG over the sites
//                      with --budget LENGTH (and --autorun-seed, when given, as its seed)
//   --search           runs DESIGN SEARCH in place of START GENALG (with --autorun-seed, or
//                      over --sites)
//   --tab NAME         shows the view tab NAME (Convergence, Network, Links) in the picture
//   --field NAME=TEXT  types TEXT into the window's field NAME (its object name, "Edit4")
//                      before anything else; repeatable
//
// A run with any of these options (but --size and --show-test-commands) is a script: it
// never waits on a box. What would be a message box goes to stderr and the program ends with
// status 2; a warning goes to stderr and the run goes on.
//
// The window remembers its fields between sessions, except in runs that take a screenshot.
#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QLineEdit>
#include <QPixmap>
#include <QSettings>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>

#include "app/Dialogs.h"
#include "app/Unit1.h"
#include "app/Unit2.h"

namespace {

bool Save(QWidget& window, const QString& file) {
  const bool saved = window.grab().save(file, "PNG");
  if (!saved) std::fprintf(stderr, "netrel-workbench: cannot write %s\n", qPrintable(file));
  return saved;
}

void SaveAndQuit(TForm1& window, const QString& file) {
  QCoreApplication::exit(Save(window, file) ? 0 : ScriptDialogs::kFailed);
}

// A Load with terminals draws no R(p) curve: the all-terminal curve is not its value's.
bool DrawsNoCurve(const TForm1& window) {
  const auto* terminals = window.findChild<QLineEdit*>(QStringLiteral("TerminalsEdit"));
  return terminals && !terminals->text().trimmed().isEmpty();
}

// Two commands in a row for a script: next starts once the first command has ended done, and
// last runs once the second has ended done too. A command that ends otherwise ends the program
// with 2 (a failure has said why on stderr).
void AfterTwoCommands(TForm1& window, std::function<void()> next, std::function<void()> last) {
  auto ended = std::make_shared<int>(0);
  QObject::connect(&window, &TForm1::CommandFinished, &window,
                   [&window, ended, next = std::move(next), last = std::move(last)](bool done) {
                     if (!done) return QCoreApplication::exit(ScriptDialogs::kFailed);
                     if (++*ended == 1) {
                       QTimer::singleShot(0, &window, next);
                     } else {
                       last();
                     }
                   });
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("netrel"));
  QApplication::setApplicationName(QStringLiteral("netrel workbench"));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Reliable network design workbench"));
  parser.addHelpOption();
  const QCommandLineOption autorun(QStringLiteral("autorun-seed"),
                                   QStringLiteral("Start a run with this seed at once."),
                                   QStringLiteral("seed"));
  const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                      QStringLiteral("Save the window to a PNG file and quit."),
                                      QStringLiteral("file"));
  const QCommandLineOption testCommands(QStringLiteral("show-test-commands"),
                                        QStringLiteral("Open with the test commands shown."));
  const QCommandLineOption select(
      QStringLiteral("select"),
      QStringLiteral("After the run, select this individual of the final population."),
      QStringLiteral("individual"));
  const QCommandLineOption trees(QStringLiteral("trees"),
                                 QStringLiteral("With --select, also save the Trees window."),
                                 QStringLiteral("file"));
  const QCommandLineOption load(QStringLiteral("load"),
                                QStringLiteral("Read a network file as Load does."),
                                QStringLiteral("file"));
  const QCommandLineOption size(QStringLiteral("size"),
                                QStringLiteral("Open the window at this size, e.g. 1280x800."),
                                QStringLiteral("WxH"));
  const QCommandLineOption question(QStringLiteral("question"),
                                    QStringLiteral("With --load: importance or links."),
                                    QStringLiteral("question"));
  const QCommandLineOption sites(QStringLiteral("sites"),
                                 QStringLiteral("Read a sites file and design over it."),
                                 QStringLiteral("file"));
  const QCommandLineOption budget(QStringLiteral("budget"),
                                  QStringLiteral("With --sites: the budget in length."),
                                  QStringLiteral("length"));
  const QCommandLineOption search(QStringLiteral("search"),
                                  QStringLiteral("Run DESIGN SEARCH in place of START GENALG."));
  const QCommandLineOption tab(QStringLiteral("tab"),
                               QStringLiteral("The view tab the picture shows."),
                               QStringLiteral("name"));
  const QCommandLineOption field(QStringLiteral("field"),
                                 QStringLiteral("Type TEXT into the field NAME first."),
                                 QStringLiteral("NAME=TEXT"));
  parser.addOptions({autorun, screenshot, testCommands, select, trees, load, size, question, sites,
                     budget, search, tab, field});
  parser.process(app);
  const bool searching = parser.isSet(search);

  // Pictures for scripts start from the window's defaults, not from a remembered session.
  std::unique_ptr<QSettings> settings;
  if (!parser.isSet(screenshot)) settings = std::make_unique<QSettings>();
  bool scripted = false;
  for (const QCommandLineOption* option : {&autorun, &screenshot, &select, &trees, &load, &question,
                                           &sites, &budget, &search, &tab, &field}) {
    scripted = scripted || parser.isSet(*option);
  }
  std::unique_ptr<DialogSeam> dialogs;
  ScriptDialogs* scriptDialogs = nullptr;
  if (scripted) {
    auto own = std::make_unique<ScriptDialogs>();
    scriptDialogs = own.get();
    dialogs = std::move(own);
  }
  TForm1 form1(std::move(dialogs), std::move(settings));
  TForm2 form2;
  form1.SetForm2(&form2);
  if (parser.isSet(testCommands)) form1.ShowTestCommands(true);
  if (parser.isSet(size)) {
    const QStringList wh = parser.value(size).split(QLatin1Char('x'));
    if (wh.size() == 2) form1.resize(wh[0].toInt(), wh[1].toInt());
  }
  form1.show();
  for (const QString& typed : parser.values(field)) {
    const QString name = typed.section(QLatin1Char('='), 0, 0);
    auto* edit = form1.findChild<QLineEdit*>(name);
    auto* box = form1.findChild<QComboBox*>(name);
    const QString text = typed.section(QLatin1Char('='), 1);
    if (edit) {
      edit->setText(text);
    } else if (box && box->findText(text) >= 0) {
      box->setCurrentIndex(box->findText(text));
    } else {
      std::fprintf(stderr, "netrel-workbench: no field %s takes %s\n", qPrintable(name),
                   qPrintable(text));
      return ScriptDialogs::kFailed;
    }
  }

  const QString tabName = parser.value(tab);
  const auto grab = [&form1, tabName](const QString& file) {
    if (!tabName.isEmpty()) form1.ShowView(tabName);
    SaveAndQuit(form1, file);
  };
  // A question or a design over sites: two commands, the second once the first has ended.
  if (parser.isSet(load) && parser.isSet(question)) {
    const QString file = parser.value(screenshot);
    const QString asked = parser.value(question);
    if (asked != QLatin1String("importance") && asked != QLatin1String("links")) {
      std::fprintf(stderr, "netrel-workbench: --question takes importance or links, not %s\n",
                   qPrintable(asked));
      return ScriptDialogs::kFailed;
    }
    // The picture once the question is answered and the loaded network's curve is complete
    // (a k-terminal Load draws none).
    auto curveDone = std::make_shared<bool>(false);
    QObject::connect(&form1, &TForm1::CurveFinished, &form1, [curveDone] { *curveDone = true; });
    AfterTwoCommands(
        form1,
        [&form1, asked] {
          asked == QLatin1String("links") ? form1.BestLinksClick() : form1.ImportanceClick();
        },
        [&form1, curveDone, file, grab] {
          if (file.isEmpty()) return;
          if (*curveDone || DrawsNoCurve(form1)) {
            grab(file);
          } else {
            QObject::connect(&form1, &TForm1::CurveFinished, &form1, [file, grab] { grab(file); });
          }
        });
    const QString network = parser.value(load);
    QTimer::singleShot(0, &form1, [&form1, network] { form1.LoadFile(network); });
  } else if (parser.isSet(sites)) {
    const QString file = parser.value(screenshot);
    const QString length = parser.value(budget);
    // The picture as soon as the run has ended: the best design is drawn at once.
    AfterTwoCommands(
        form1,
        [&form1, length, searching] {
          form1.SetSiteBudgetText(length);
          searching ? form1.DesignSearchClick() : form1.Button6Click();
        },
        [file, grab] {
          if (!file.isEmpty()) grab(file);
        });
    const QString path = parser.value(sites);
    QTimer::singleShot(0, &form1, [&form1, path] { form1.LoadSites(path); });
  } else if (parser.isSet(load)) {
    const QString file = parser.value(screenshot);
    if (parser.isSet(screenshot)) {
      QObject::connect(&form1, &TForm1::CurveFinished, &form1,
                       [&form1, file] { SaveAndQuit(form1, file); });
      // A k-terminal Load draws no curve: the picture once the Load has ended.
      QObject::connect(&form1, &TForm1::CommandFinished, &form1, [&form1, file](bool done) {
        if (!done) return QCoreApplication::exit(ScriptDialogs::kFailed);
        if (DrawsNoCurve(form1)) SaveAndQuit(form1, file);
      });
    }
    const QString network = parser.value(load);
    QTimer::singleShot(0, &form1, [&form1, network] { form1.LoadFile(network); });
  } else if (parser.isSet(screenshot) && parser.isSet(select)) {
    // The picture waits for the curve of the selected individual.
    const QString file = parser.value(screenshot);
    const QString treesFile = parser.value(trees);
    QObject::connect(&form1, &TForm1::CurveFinished, &form1, [&form1, &form2, file, treesFile] {
      if (!treesFile.isEmpty() && !Save(form2, treesFile)) {
        QCoreApplication::exit(ScriptDialogs::kFailed);
      }
      SaveAndQuit(form1, file);
    });
    const int index = parser.value(select).toInt() - 1;
    QObject::connect(&form1, &TForm1::CommandFinished, &form1, [&form1, index, treesFile] {
      if (!treesFile.isEmpty()) form1.rees1Click();
      if (!form1.SelectIndividual(true, index)) {
        std::fprintf(stderr, "netrel-workbench: the final population has no individual %d\n",
                     index + 1);
        QCoreApplication::exit(ScriptDialogs::kFailed);
      }
    });
  } else if (parser.isSet(screenshot)) {
    const QString file = parser.value(screenshot);
    QObject::connect(&form1, &TForm1::CommandFinished, &form1,
                     [&form1, file] { SaveAndQuit(form1, file); });
    if (!parser.isSet(autorun))
      QTimer::singleShot(0, &form1, [&form1, file] { SaveAndQuit(form1, file); });
  }
  if (parser.isSet(autorun)) {
    form1.SetSeedText(parser.value(autorun));
    if (!parser.isSet(sites)) {
      QTimer::singleShot(0, &form1, [&form1, searching] {
        searching ? form1.DesignSearchClick() : form1.Button6Click();
      });
    }
  }
  const int status = app.exec();
  return scriptDialogs && scriptDialogs->Failed() ? ScriptDialogs::kFailed : status;
}
