/*
 * Starts named detached threads. os_thread_name cuts a name to the 15 bytes Linux keeps, backing
 * off past continuation bytes so no UTF-8 sequence is split. Each thread sets that name before
 * running its body. A std::system_error from starting the thread is returned as an IoError.
 */
#include "base/thread.h"

#include <pthread.h>

#include <system_error>
#include <thread>

namespace tolvane {

std::string os_thread_name(const std::string& name) {
  if (name.size() <= 15) return name;
  std::size_t cut = 15;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return name.substr(0, cut);
}

Result<void, IoError> spawn_detached(const std::string& name, std::function<void()> body) {
  try {
    std::thread t([short_name = os_thread_name(name), body = std::move(body)]() mutable {
      pthread_setname_np(pthread_self(), short_name.c_str());
      body();
    });
    t.detach();
    return {};
  } catch (const std::system_error& e) {
    return fail(io_error_from_errno(e.code().value()));
  }
}

}  // namespace tolvane
