// A scratch folder for the fuzz targets' files, in memory where the host has one (rewriting a
// file on disk for every input costs more than the work on it), removed with all it holds at
// exit.
#pragma once
#include <dirent.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

inline void EmptyFolder(const std::string& folder) {
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      const std::string path = folder + "/" + name;
      if (unlink(path.c_str()) != 0) {
        EmptyFolder(path);
        rmdir(path.c_str());
      }
    }
    closedir(d);
  }
}

inline const std::string& ScratchFolder() {
  static const std::string folder = [] {
    char shm[] = "/dev/shm/r40fuzz.XXXXXX";
    char tmp[] = "/tmp/r40fuzz.XXXXXX";
    const char* dir = mkdtemp(shm);
    if (!dir) dir = mkdtemp(tmp);
    if (!dir) std::abort();
    return std::string(dir);
  }();
  static const bool cleanup = [] {
    std::atexit([] {
      EmptyFolder(folder);
      rmdir(folder.c_str());
    });
    return true;
  }();
  (void)cleanup;
  return folder;
}

// Replaces the file at path by the bytes given.
inline void WriteFile(const std::string& path, const uint8_t* data, std::size_t size) {
  unlink(path.c_str());
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

}  // namespace fuzz
