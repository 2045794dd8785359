#pragma once

namespace tolvane {

// Ends the process with `status` once standard output and error are flushed, without running
// static destructors or atexit handlers: detached worker threads may still be inside a library
// (a digest, a font parse) whose global state those would tear down under them.
[[noreturn]] void leave_process(int status) noexcept;

}  // namespace tolvane
