// Opening the records the fits read: a plain record (.tsv), a compressed
// chunk of the kept records (.tsv.xz, decompressed as it is read: nothing is
// unpacked to disk), or a folder, which stands for its every chunk
// (data/selfplay/renju, say: the whole set), in the order of their names.
#pragma once

#include <istream>
#include <memory>
#include <string>
#include <vector>

// The files a command line's record arguments stand for: each folder
// replaced by its .tsv.xz and .tsv files, sorted by name; files as given.
// A name that is neither a file nor a folder sets `error` and gives {}.
std::vector<std::string> expandRecordPaths(const std::vector<std::string>& names, std::string& error);

// A stream of the record's plain text; null with `error` set when the file
// cannot be opened. A corrupt or cut-off .xz ends the stream early and sets
// `error` (which must outlive the stream) to the cause: check it after
// reading.
std::unique_ptr<std::istream> openRecord(const std::string& path, std::string& error);
