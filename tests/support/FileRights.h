#pragma once
// Makes permission bits bind a test that runs as root, the way they bind a player: while one of
// these lives, the calling thread has no right to override file modes (capabilities belong to
// threads, and SQLite opens files on the thread that asks). Outside root it changes nothing.
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testing_support {

class FileModesBind {
 public:
  FileModesBind() {
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    header_.pid = 0;
    if (syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
    const unsigned overrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);
    reduced[0].effective &= ~overrides;
    active_ = syscall(SYS_capset, &header_, reduced) == 0;
  }
  ~FileModesBind() {
    if (active_) syscall(SYS_capset, &header_, saved_);
  }
  FileModesBind(const FileModesBind&) = delete;
  FileModesBind& operator=(const FileModesBind&) = delete;

 private:
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[2]{};
  bool active_ = false;
};

}  // namespace testing_support
