// Trellisk: converts the CSV exports in outgoing_questionnaire into one
// uniform layout. Takes no arguments and reads no environment variables.

#include <new>
#include <string>

#include "platform/env.h"
#include "run_driver.h"

int main() {
  trellisk::platform::Env& env = *trellisk::platform::Env::Default();
  try {
    trellisk::Run(env);
  } catch (const std::bad_alloc&) {
    // Run names the entry it converts; outside the entries the run loads
    // its settings and lists the exports.
    trellisk::EndForLackOfMemory(env, "load " + std::string(trellisk::ConfigFilename) +
                                          " and list " + std::string(trellisk::FilesDirname));
  }
  return 0;
}
