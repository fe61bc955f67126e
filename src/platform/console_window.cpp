/*
 * Judges console facts the caller has gathered, with no system call.
 */
#include "platform/console_window.h"

namespace trellisk::platform {

bool WindowClosesWithProcess(const ConsoleFacts& facts) {
  // Exactly 1: a count of 0 (no console) also gives false.
  return facts.attached_processes == 1 && facts.stdin_is_console && facts.stderr_is_console;
}

}  // namespace trellisk::platform
