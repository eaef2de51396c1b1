#pragma once
// What kind of file system a file lives on, as far as reading it safely goes. Each operating
// system's folder under common/platform/ answers it.

namespace kavun {

// True for file systems whose files are generated when read (their sizes are 0 or made up,
// and some block or never end): such a file is not served as a regular file.
bool generated_on_read(int fd);

}  // namespace kavun
