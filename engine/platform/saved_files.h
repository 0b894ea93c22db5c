#pragma once
// Where a file that is written is not yet kept. On the desktop a file synced to disk is; in the
// browser the data folder lives in memory and the page's storage (IndexedDB) keeps a copy of it.
#include <string>

namespace ax {

/// Makes what is now under dir (the data folder) survive the app: in the browser, when dir lies in
/// a folder the page keeps in IndexedDB, that whole folder is copied there at once, in one
/// transaction, each copy stored after the ones made before it. Nothing to do on the desktop, nor
/// for a folder the page does not keep.
void persistFolder(const std::string& dir);

}  // namespace ax
