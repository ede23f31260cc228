#pragma once

#include <QString>

namespace netrel {
struct MGraph;
struct SiteDesign;
}  // namespace netrel

class DialogSeam;
class LogModel;
class PopulationModel;
class QWidget;

// What the window writes to files. Each asks for the file, writes it and returns the line the
// status bar shows; an empty line when the user cancelled. A file without an extension gets
// the one of its kind. Errors are raised with the file's name, for the window to show.

// The most reliable individual of the final population as a two-line graph file, or as GML
// or GraphML with each link's reliability, by the extension the user gives. For a design over
// sites, GML and GraphML (".gml" when no extension is given) carry the sites' names and
// coordinates and each link's reliability, length and whether it is new.
QString SaveBestNetwork(DialogSeam& dialogs, const PopulationModel& population,
                        const netrel::SiteDesign* sites = nullptr);
// One design the same way, of reliability rel; what names it in the line returned ("The best
// design of the search").
QString SaveDesignNetwork(DialogSeam& dialogs, const netrel::MGraph& design, double rel,
                          const QString& what, const netrel::SiteDesign* sites = nullptr);
// The operation log of the last run as CSV, after two lines starting with "#": facts, what
// repeats the run (its seed, link reliability, method and sizes), and what the columns
// hold (the verdict codes, the units of the times).
QString ExportLog(DialogSeam& dialogs, const LogModel& log, const QString& facts);
// A view as a print-size PNG picture or, for a name ending in ".svg", an SVG drawing; facts
// (what the picture shows and how it was computed) is written on a line under it and kept in
// the file's description.
QString SavePicture(DialogSeam& dialogs, QWidget* view, const QString& facts = {});

// path with extension (".png") added when it has none.
QString WithExtension(const QString& path, const QString& extension);
