// Saved games on disk: the tag test, a bounded read and an atomic write. Only
// regular files are ever opened, and never in a way that can block: a FIFO, a
// folder or a device is Unreadable.
#pragma once

#include <string>

enum class TSavedFileKind { Missing, Unreadable, Untagged, Tagged };
// What lies at the path; Tagged when its first line starts with the tag (case counts).
TSavedFileKind CheckSavedGameFile(const std::string& path);
// Whether the file is Tagged; sets exists to whether anything lies at the path.
bool FileHasSavedGameTag(const std::string& path, bool* exists = nullptr);
// At most 1 MiB of a regular file.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string* why = nullptr);
// Writes a temporary file in the same folder, flushes it to disk and renames it
// over `path`: the old file stays whole until the new one is complete. A symbolic
// link stays and its target is written; an existing file keeps its permission bits;
// a read-only file, a folder or anything else that is no regular file is refused.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string* why = nullptr);
