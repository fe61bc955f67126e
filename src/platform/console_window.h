#ifndef TRELLISK_PLATFORM_CONSOLE_WINDOW_H_
#define TRELLISK_PLATFORM_CONSOLE_WINDOW_H_

namespace trellisk::platform {

// What a process can find out about the console it runs in.
struct ConsoleFacts {
  // Processes attached to the console, this one included; 0 without one.
  unsigned attached_processes = 0;
  // Whether standard input and standard error are that console rather than
  // a file, a pipe or a device.
  bool stdin_is_console = false;
  bool stderr_is_console = false;
};

// True when the console was opened for this process alone (as for a program
// started by a double-click) and the user both reads and answers in it: the
// window then closes, with everything written in it, the moment the process
// ends. A console shared with a command prompt or a script, or redirected
// input or error output, stays readable without a wait.
bool WindowClosesWithProcess(const ConsoleFacts& facts);

}  // namespace trellisk::platform

#endif  // TRELLISK_PLATFORM_CONSOLE_WINDOW_H_
