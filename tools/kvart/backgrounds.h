#pragma once

// The backgrounds of windows, pages and lists. Stretched pictures only need
// a pleasant shape; tiled ones (lists) are textures that repeat without seams.

#include <QImage>

namespace kv::art {

QImage MainWindowBackground();     // the window frame, top-aligned
QImage DrivesPageBackground();     // stretched: Drives and Viruslist pages, path editor
QImage InternetPageBackground();   // stretched: Internet page
QImage UpdatePageBackground();     // stretched: update page
QImage FolderTreeBackground();     // tiled: folder tree, resource list; stretched in the scheduler
QImage DownloadListBackground();   // tiled: download-folder list
QImage ReportBackground();         // tiled: the report lists
QImage LogBackground();            // tiled: the log viewer, ruled like a ledger

}  // namespace kv::art
