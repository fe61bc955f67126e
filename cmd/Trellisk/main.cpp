// Trellisk: converts the CSV exports in outgoing_questionnaire into one
// uniform layout. Takes no arguments and reads no environment variables.

#include "platform/env.h"
#include "run_driver.h"

int main() {
  trellisk::Run(*trellisk::platform::Env::Default());
  return 0;
}
