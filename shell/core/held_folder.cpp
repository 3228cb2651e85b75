#include "held_folder.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <utility>

namespace kiosque {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Deeper than anything the web engine or the toolkit makes in a temporary
// folder; what lies deeper stays.
constexpr int kDeepest = 16;

// Removes what is in the open folder, folders within it included, through
// the folder itself: never through a link, never outside it.
void remove_all_in(int folder, int depth = 0) {
  int listed = ::dup(folder);
  if (listed < 0) return;
  DIR* entries = ::fdopendir(listed);
  if (entries == nullptr) {
    ::close(listed);
    return;
  }
  while (const dirent* entry = ::readdir(entries)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    if (::unlinkat(folder, entry->d_name, 0) == 0 || errno != EISDIR || depth == kDeepest) continue;
    int inner = ::openat(folder, entry->d_name, kFolderFlags);
    if (inner < 0) continue;
    remove_all_in(inner, depth + 1);
    ::close(inner);
    ::unlinkat(folder, entry->d_name, AT_REMOVEDIR);
  }
  ::closedir(entries);
}

bool named_as_made(std::string_view name, std::string_view prefix) {
  if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) return false;
  for (char c : name.substr(prefix.size())) {
    bool alphanumeric = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alphanumeric) return false;
  }
  return true;
}

}  // namespace

std::optional<HeldFolder> HeldFolder::make(const std::string& parent, std::string_view prefix, std::string& error) {
  // A start that looks for abandoned folders may take a new one for such
  // between its making and its holding, and remove it: then make another.
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string path = parent + "/" + std::string(prefix) + "XXXXXX";
    if (::mkdtemp(path.data()) == nullptr) {
      error = std::strerror(errno);
      return std::nullopt;
    }
    int descriptor = ::open(path.c_str(), kFolderFlags);
    if (descriptor < 0) {
      error = std::strerror(errno);
      ::rmdir(path.c_str());
      return std::nullopt;
    }
    struct stat status;
    if (::flock(descriptor, LOCK_EX) == 0 && ::fstat(descriptor, &status) == 0 && status.st_nlink > 0) {
      return HeldFolder(std::move(path), descriptor);
    }
    ::close(descriptor);
  }
  error = "the folders made were removed by other starts";
  return std::nullopt;
}

HeldFolder::HeldFolder(HeldFolder&& other) noexcept
    : path_(std::move(other.path_)), descriptor_(std::exchange(other.descriptor_, -1)) {}

HeldFolder& HeldFolder::operator=(HeldFolder&& other) noexcept {
  if (this != &other) {
    remove();
    path_ = std::move(other.path_);
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}

HeldFolder::~HeldFolder() { remove(); }

void HeldFolder::remove() {
  if (descriptor_ < 0) return;
  // Held until it is gone: no other start takes it for abandoned meanwhile.
  remove_all_in(descriptor_);
  ::rmdir(path_.c_str());
  ::close(std::exchange(descriptor_, -1));
}

void remove_abandoned_folders(const std::string& parent, std::string_view prefix) {
  DIR* entries = ::opendir(parent.c_str());
  if (entries == nullptr) return;
  const int parent_descriptor = ::dirfd(entries);
  while (const dirent* entry = ::readdir(entries)) {
    if (!named_as_made(entry->d_name, prefix)) continue;
    int folder = ::openat(parent_descriptor, entry->d_name, kFolderFlags);
    if (folder < 0) continue;
    struct stat status;
    // A run holds its folder until it ends; a held one is in use.
    if (::fstat(folder, &status) == 0 && status.st_uid == ::geteuid() && ::flock(folder, LOCK_EX | LOCK_NB) == 0) {
      remove_all_in(folder);
      ::unlinkat(parent_descriptor, entry->d_name, AT_REMOVEDIR);
    }
    ::close(folder);
  }
  ::closedir(entries);
}

}  // namespace kiosque
