#pragma once
// Where the game keeps the player's files, and making sure that place exists.
#include <string>
#include <string_view>

namespace ax {

/// $XDG_DATA_HOME/<name> when that variable holds an absolute path, else ~/.local/share/<name>, for
/// the name the game gave its data folder (Application::setIdentity); empty (with a warning) when
/// no home directory can be found or the game has named no folder.
std::string defaultDataDir();

/// Creates the directory and any missing parents (mode 0700, like mkdir -p); true when it exists as
/// a directory afterwards. Logs nothing: on failure the reason goes to *whyNot when given.
bool ensureDir(const std::string& dir, std::string* whyNot = nullptr);

/// Creates a file that must not exist yet, writes the bytes and syncs them to disk. Never replaces
/// an existing file. Logs nothing: on failure the reason goes to *whyNot when given.
bool writeNewFile(const std::string& path, std::string_view bytes, std::string* whyNot = nullptr);

/// Renames a file, refusing to replace one already at `to`, so nothing of the player's is ever
/// overwritten. Atomic where the system can refuse in the rename itself (Linux's renameat2); where
/// it cannot (a file system without that flag, the browser's C library) the target is checked
/// first, which is enough with no other process writing the folder. Logs nothing: on failure the
/// reason goes to *whyNot when given.
bool renameNoReplace(const std::string& from, const std::string& to, std::string* whyNot = nullptr);

/// Reads a whole regular file of at most maxBytes into out. A folder, a device or pipe (which may
/// never end), a missing file or a larger one is refused. Logs nothing: on failure the reason goes
/// to *whyNot when given.
bool readWholeFile(const std::string& path, size_t maxBytes, std::string& out, std::string* whyNot = nullptr);

/// Appends the bytes to a file (created when missing, mode 0600) and flushes them to the
/// kernel before returning; for logs a person reads later. The file is opened without blocking and
/// refused unless it is a regular file (a pipe with no reader would wait forever). Logs nothing:
/// on failure the reason goes to *whyNot when given.
bool appendToFile(const std::string& path, std::string_view bytes, std::string* whyNot = nullptr);

/// Why what stands at path cannot be used as a file ("it is a FIFO (a named pipe), not a regular
/// file"), following symbolic links; empty when nothing is there or it is a regular file.
std::string notARegularFile(const std::string& path);

}  // namespace ax
