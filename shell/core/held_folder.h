// Folders of a run's own among the user's temporary files. A run holds each
// one (an exclusive lock on the folder) for as long as it lives, so that a
// later start can tell what a run that no longer lives left behind (after a
// SIGKILL or a crash) from what another running instance is using.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kiosque {

class HeldFolder {
 public:
  // Makes a new folder "<parent>/<prefix>XXXXXX" (the X replaced, mode 0700)
  // and holds it. Nothing where it cannot be made; `error` then says why.
  static std::optional<HeldFolder> make(const std::string& parent, std::string_view prefix, std::string& error);

  HeldFolder(HeldFolder&& other) noexcept;
  HeldFolder& operator=(HeldFolder&& other) noexcept;
  // Removes the folder, with all that is in it.
  ~HeldFolder();

  const std::string& path() const { return path_; }

 private:
  HeldFolder(std::string path, int descriptor) : path_(std::move(path)), descriptor_(descriptor) {}
  void remove();

  std::string path_;
  int descriptor_;
};

// Removes from `parent` each folder named `prefix` and six letters or digits,
// as HeldFolder::make names them, that the user owns and that no run holds,
// with all that is in it. Never follows a link, and leaves whatever is held.
void remove_abandoned_folders(const std::string& parent, std::string_view prefix);

}  // namespace kiosque
