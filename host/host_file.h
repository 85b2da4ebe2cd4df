// Files of drive C: opened on the host. Bytes pass unchanged: text and
// binary are the same here. Only regular files are opened: a folder is no
// file to DOS, and a pipe or a device would block the read or the write.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace vorlanx {

// The C library mode for a DOS one ("rb", "wb", "r+b", "ab", ...).
std::string HostMode(const std::string& mode);

// A descriptor of the host file `host` opened for reading, without waiting
// (a pipe would block): from the folder's descriptor `dir_fd` by the name
// that begins at `name_at`, which spares the look-up of the folder's path
// for every file of a drop; by the whole path when `dir_fd` is -1. -1 when
// it cannot be opened.
int OpenToRead(int dir_fd, const std::string& host, std::size_t name_at);
// The file read from `fd`, read through a buffer of its own: the
// identification reads a few small pieces near the start of a file. It owns
// `fd`; nullptr (and `fd` closed) when it is no regular file.
// `known_regular`: the folder's listing shows it as one, and it needs no
// check of its own.
std::unique_ptr<File> ReadFileOf(int fd, bool known_regular);
// The host file `host` opened in the C library mode `mode`, one that writes
// (all but "rb"); nullptr when it is there but no regular file (a link
// among them), or cannot be opened. A file written anew ("w", or one that
// is missing) is made beside the name and renamed into place (in a folder
// that takes no new file, one with no other name is emptied in place); one
// appended to or updated is so in place while it has no other name, and is
// else copied into a new file that takes the name: nothing is ever written
// through a link or a second name. `before_in_place`, when given, is handed
// the descriptor of a new file before it takes the name; false from it
// leaves everything as it was. `made` tells whether the open made the name.
std::unique_ptr<File> OpenForWriting(const std::string& host, const std::string& mode, bool& made,
                                     const std::function<bool(int)>& before_in_place = {});

}  // namespace vorlanx
