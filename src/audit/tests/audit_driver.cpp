// The audit's command-line branch alone: `tolvane_audit_driver DIR` behaves as the program does
// with "--audit-fonts DIR".

#include "audit/audit_cli.h"

int main(int argc, char** argv) {
  return tolvane::run_audit_command(argc > 1 ? argv[1] : "C:/Windows/Fonts");
}
